// The panel: its children placed at its boundaries, hit only over children or an opaque
// background, events and focus through it; and the automatic controls a skin form lists.
#include "ui/controls/panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/controls/frame.h"
#include "ui/controls/scroll_bar.h"
#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

using skinner::ControlButton;
using skinner::ControlPanel;
using ::testing::ElementsAre;

class PanelTest : public ControlsTest {
 protected:
  // The panel "p" at (20, 30), 100 x 50, from the template "Inner" (100 x 50) holding the buttons
  // "near" at (10, 10) and "far" anchored to the far edges at (70, 30), both 20 x 20.
  skinwriter::Skin skin(const std::function<void(skinwriter::Node&)>& more = {}) {
    skinwriter::Skin s = new_skin();
    place(test_form(s).control(L"p2"), 150, 200, 20, 20);
    skinwriter::Node& p = place(s.forms.back().control(L"p"), 20, 30, 100, 50);
    p.text(L"FormTemplate", L"Inner");
    // more runs before Inner is added, so it extends the panel's own node. From here on the test
    // form is forms.front() and the template is forms.back(), and tests that edit the returned
    // skin rely on that order.
    if (more) more(p);
    skinwriter::Form& inner = s.form(L"Inner");
    inner.point(L"Size", 100, 50);
    place(inner.control(L"near"), 10, 10, 20, 20);
    place(inner.control(L"far"), 70, 30, 20, 20).text(L"AnchorX", L"MAX_SIDE").text(L"AnchorY", L"MAX_SIDE");
    return s;
  }
};

TEST_F(PanelTest, ChildrenFollowThePanelRectangle) {
  RecordingForm& form = make_form(skin());
  ControlPanel panel(form, L"p");
  ControlButton near_button(panel.container(), L"near");
  ControlButton far_button(panel.container(), L"far");
  // Skin coordinates are relative to the panel, while position() answers in form coordinates: 20 +
  // 10 and 30 + 10 for near, 20 + 70 and 30 + 30 for far.
  EXPECT_EQ(near_button.position(), (Point{30, 40}));
  EXPECT_EQ(far_button.position(), (Point{90, 60}));
  // The panel grows by 50 x 10. near keeps its offset from the top left corner; far moves by the
  // growth, to 70 + 50 and 30 + 10, which keeps its gaps of 10 to the right edge and 0 to the
  // bottom.
  panel.set_rect({0, 0}, {150, 60});
  EXPECT_EQ(near_button.position(), (Point{10, 10}));
  EXPECT_EQ(far_button.position(), (Point{120, 40}));
  EXPECT_EQ(far_button.position() + far_button.size(), (Point{140, 60}));
}

TEST_F(PanelTest, HitOnlyOverChildrenWithoutABackground) {
  RecordingForm& form = make_form(skin());
  ControlPanel panel(form, L"p");
  ControlButton near_button(panel.container(), L"near");
  EXPECT_TRUE(panel.hit_test({35, 45}));
  // The point lies inside the panel, which spans x 20 to 119, but beside near, which ends at x 49.
  // Without a background that is a miss.
  EXPECT_FALSE(panel.hit_test({60, 45}));
  near_button.set_visible(false);
  EXPECT_FALSE(panel.hit_test({35, 45}));
}

TEST_F(PanelTest, OpaqueBackgroundIsHitAndTheTemplatePictureWins) {
  put_picture("own", ui_test::plain_image(2, 2, 0xFFFF0000));
  put_picture("tpl", ui_test::plain_image(2, 2, 0xFF00FF00));
  skinwriter::Skin s = skin([&](skinwriter::Node& p) { p.picture(L"Background", picture(L"own", 2, 2)); });
  skinwriter::Picture tpl = picture(L"tpl", 2, 2);
  tpl.stretch = true;
  // forms.back() is the template by now. It gets the green picture and the panel's own node the
  // red one, so the pixel read at the end tells which of them was painted.
  s.forms.back().picture(L"Background", tpl);
  RecordingForm& form = make_form(s);
  ControlPanel panel(form, L"p");
  // No child control is created in this test, so the hit comes from the background alone.
  EXPECT_TRUE(panel.hit_test({60, 45}));
  // x 120 is 20 + 100, the first column past the panel: the right edge is exclusive.
  EXPECT_FALSE(panel.hit_test({120, 45}));
  ui_test::Target target(240, 260, 0xFF000000);
  panel.paint(target.canvas, {0, 0}, {240, 260});
  EXPECT_EQ(target.rgb(60, 45), 0x00FF00u);
}

TEST_F(PanelTest, EventsAndFocusPassThrough) {
  RecordingForm& form = make_form(skin());
  ControlPanel panel(form, L"p");
  ControlButton near_button(panel.container(), L"near");
  form.on_pointer_down({35, 45}, false);
  form.on_pointer_up({35, 45}, false);
  // The nested button's events reach the outer form under the button's own name, and the click
  // point stays in form coordinates instead of becoming (15, 15). ElementsAre also fixes the
  // order, with the click after both state changes.
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast near", "on_state_change_broadcast near",
                                       "on_click_broadcast near at 35,45"));
  // The press focused the panel, and the panel's container its button.
  EXPECT_EQ(form.focused(), &panel);
  EXPECT_TRUE(near_button.has_focus());
  // The panel hands focus changes on to its container. The container has to remember which child
  // had the focus, because on_focus_enter() names none.
  panel.on_focus_leave();
  EXPECT_FALSE(near_button.has_focus());
  panel.on_focus_enter();
  EXPECT_TRUE(near_button.has_focus());
}

TEST_F(PanelTest, FocusingANestedControlFocusesThePanel) {
  RecordingForm& form = make_form(skin());
  ControlButton outside(form, L"p2");
  ControlPanel panel(form, L"p");
  ControlButton near_button(panel.container(), L"near");
  outside.set_focus();
  // Asserted so that the panel's focus below is known to result from near_button.set_focus().
  ASSERT_EQ(form.focused(), &outside);
  near_button.set_focus();
  EXPECT_EQ(form.focused(), &panel);
  EXPECT_TRUE(near_button.has_focus());
}

TEST_F(ControlsTest, AutomaticControlsOfKnownKindsOnly) {
  skinwriter::Skin s = new_skin();
  skinwriter::Form& f = test_form(s);
  // Each entry pairs a control name with a kind. Auto.Grid is not a kind the form creates, and
  // auto.button differs from Auto.Button in case alone, so neither yields a control and four of
  // the six remain.
  f.auto_controls = {{L"autoButton", L"Auto.Button"}, {L"autoOther", L"Auto.Grid"},
                     {L"autoFrame", L"Auto.Frame"},   {L"autoPicture", L"Auto.Picture"},
                     {L"autoPanel", L"Auto.Panel"},   {L"autoCase", L"auto.button"}};
  place(f.control(L"autoButton"), 0, 0, 10, 10);
  place(f.control(L"autoFrame"), 0, 10, 10, 10).text(L"Text", L"hello");
  place(f.control(L"autoPicture"), 0, 20, 10, 10);
  place(f.control(L"autoPanel"), 0, 30, 10, 10);
  RecordingForm& form = make_form(s);
  EXPECT_NE(dynamic_cast<ControlButton*>(form.find_control(L"autoButton")), nullptr);
  auto* frame = dynamic_cast<skinner::ControlFrame*>(form.find_control(L"autoFrame"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->text(), L"hello");
  EXPECT_NE(dynamic_cast<skinner::ControlPicture*>(form.find_control(L"autoPicture")), nullptr);
  auto* panel = dynamic_cast<ControlPanel*>(form.find_control(L"autoPanel"));
  ASSERT_NE(panel, nullptr);
  // This panel names no FormTemplate and still has a container. Addresses are compared, so the
  // container must share the form's properties object and not hold an equal copy.
  EXPECT_EQ(&panel->container().get_properties(), &form.get_properties());
  EXPECT_EQ(form.find_control(L"autoOther"), nullptr);
  EXPECT_EQ(form.find_control(L"autoCase"), nullptr);
  EXPECT_EQ(form.children().size(), 4u);
  // The container makes its automatic controls unwilling to take the focus.
  EXPECT_FALSE(form.find_control(L"autoButton")->wants_focus());
}

}  // namespace
}  // namespace controls_test

namespace controls_test {
namespace {

TEST_F(ControlsTest, ALanguageFileCannotChangeStructuralTexts) {
  // Every structural text of the skin below is also a key of the language table.
  const std::string language =
      "BUTTON_CLOSE BUTTON_OK\nLEFT RIGHT\nTOP BOTTOM\nInner Other\nkindA kindB\nT Translated\n";
  put("xx.lng", language);
  skinwriter::Skin s = new_skin();
  skinwriter::Form& f = test_form(s);
  place(f.control(L"b"), 0, 0, 40, 20)
      .text(L"Action", L"BUTTON_CLOSE")
      .text(L"HAlignment", L"LEFT")
      .text(L"Text", L"T");
  place(f.control(L"f"), 0, 20, 40, 20).text(L"VAlignment", L"TOP");
  place(f.control(L"p"), 0, 40, 40, 20).text(L"FormTemplate", L"Inner");
  place(f.control(L"sb"), 0, 60, 40, 20).text(L"KindMin", L"kindA");
  s.form(L"Inner").point(L"Size", 40, 20);
  s.kind(L"kindA").point(L"Size", 7, 7);
  RecordingForm& form = make_form(s);
  // Loaded before the controls are created, so that what their constructors read from the skin is
  // read with the table in force.
  ASSERT_TRUE(form.get_properties().load_language(path("xx.lng")));
  skinner::ControlButton b(form, L"b");
  skinner::ControlFrame frame(form, L"f");
  ControlPanel panel(form, L"p");
  skinner::ControlScrollBar bar(form, L"sb");
  // Shows that the table is at work. Without this check the ones below would also pass if nothing
  // were translated.
  EXPECT_EQ(b.text(), L"Translated");
  EXPECT_EQ(b.action(), skinner::ACTION_BUTTON_CLOSE);
  EXPECT_EQ(b.h_alignment(), 0);
  EXPECT_EQ(frame.v_alignment(), 0);
  EXPECT_EQ(panel.container().form_name(), L"Inner");
  EXPECT_EQ(bar.part(skinner::SCROLL_MIN_BUTTON).kind_name(), L"kindA");
}

}  // namespace
}  // namespace controls_test

namespace controls_test {
namespace {

TEST_F(PanelTest, FormPaintsThePanelsChildrenInItsWindow) {
  put_picture("red", ui_test::plain_image(2, 2, 0xFFFF0000));
  skinwriter::Skin s = skin();
  skinwriter::Picture red = picture(L"red", 2, 2);
  red.stretch = true;
  s.forms.back().controls.front().picture(L"Normal", red);  // "near" in the template
  put_picture("black", ui_test::plain_image(2, 2, 0xFF000000));
  skinwriter::Picture black = picture(L"black", 2, 2);
  black.stretch = true;
  // front() is the test form. The panel has no background of its own, so (60, 45), beside near,
  // must show this black through it.
  s.forms.front().picture(L"Background", black);
  RecordingForm& form = make_form(s);
  ControlPanel panel(form, L"p");
  ControlButton near_button(panel.container(), L"near");
  form.invalidate_all();
  paint_now(form);
  EXPECT_EQ(rgb(form, 35, 45), 0xFF0000u);
  EXPECT_EQ(rgb(form, 60, 45), 0u);
  near_button.set_visible(false);
  // invalidate_all() is not called again, so the test leaves it to set_visible() to get the
  // button's area repainted.
  paint_now(form);
  EXPECT_EQ(rgb(form, 35, 45), 0u);
}

}  // namespace
}  // namespace controls_test
