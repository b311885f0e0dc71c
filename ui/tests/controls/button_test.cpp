// Buttons and the check box: the press rules and the order of their events, the choice of look,
// the caption rectangle, the mask hit test, and the check box's taps.
#include "ui/controls/button.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ui/controls/state_style.h"
#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

using skinner::ControlButton;
using skinner::ControlCheckBox;
using skinner::Look;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ButtonTest : public ControlsTest {
 protected:
  // A form with one button "b" at (10, 20), 40 x 20, and whatever else the test adds.
  skinwriter::Skin skin_with_button(const std::function<void(skinwriter::Node&)>& more = {}) {
    skinwriter::Skin skin = new_skin();
    skinwriter::Form& form = skin.form(L"Form");
    form.point(L"Size", 240, 260);
    skinwriter::Node& b = place(form.control(L"b"), 10, 20, 40, 20);
    if (more) more(b);
    form.control(L"other");
    return skin;
  }
};

TEST_F(ButtonTest, ClickOnlyWhenThePressEndsOverTheButton) {
  RecordingForm& form = make_form(skin_with_button());
  ControlButton b(form, L"b");
  const Point inside{15, 25}, outside{100, 100};

  // A tap: state change down, state change up, then the click where the pointer came up.
  b.on_pointer_down(inside, false);
  b.on_pointer_up(inside, false);
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b",
                                       "on_click_broadcast b at 15,25"));

  // Released elsewhere: no click.
  b.on_pointer_down(inside, false);
  b.on_pointer_up(outside, false);
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b"));

  // A double tap marks the click repeated.
  b.on_pointer_down(inside, true);
  b.on_pointer_up(inside, true);
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b",
                                       "on_click_broadcast b repeated at 15,25"));
}

TEST_F(ButtonTest, TheLastSourceToLetGoClicksAndOnlyItsOwnRelease) {
  RecordingForm& form = make_form(skin_with_button());
  ControlButton b(form, L"b");
  const Point inside{15, 25};

  // Pointer, then Enter: the pointer's release leaves the key holding; the key's release clicks at
  // the centre, not repeated.
  b.on_pointer_down(inside, false);
  EXPECT_TRUE(b.on_key_down(skinner::KEY_ENTER));
  EXPECT_TRUE(b.on_key_down(skinner::KEY_ENTER));
  b.on_pointer_up(inside, false);
  EXPECT_TRUE(b.is_pressed());
  EXPECT_TRUE(b.on_key_up(skinner::KEY_ENTER));
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b",
                                       "on_click_broadcast b at 30,30"));

  // Other keys are not the button's.
  EXPECT_FALSE(b.on_key_down(skinner::KEY_SPACE));
  EXPECT_FALSE(b.on_key_up(skinner::KEY_SPACE));
  EXPECT_FALSE(b.is_pressed());

  // set_pressed holds the button like a third source; letting go clicks.
  b.set_pressed(true);
  b.on_pointer_down(inside, false);
  b.on_pointer_up(inside, false);
  b.set_pressed(false);
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b",
                                       "on_click_broadcast b at 30,30"));

  // Losing the focus lets the key go without a click; the pointer keeps holding.
  b.on_key_down(skinner::KEY_ENTER);
  b.on_focus_leave();
  EXPECT_FALSE(b.is_pressed());
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b"));
}

TEST_F(ButtonTest, DisabledButtonNeverClicks) {
  RecordingForm& form = make_form(skin_with_button());
  ControlButton b(form, L"b");
  b.set_enabled(false);
  b.on_pointer_down({15, 25}, false);
  b.on_pointer_up({15, 25}, false);
  b.click();
  b.set_pressed(true);
  b.set_pressed(false);
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b",
                                       "on_state_change_broadcast b", "on_state_change_broadcast b"));
}

TEST_F(ButtonTest, MenuItemClickWithItsOwnNameClicksAndGoesNoFurther) {
  RecordingForm& form = make_form(skin_with_button());
  ControlButton b(form, L"b");
  b.on_menu_item_click_broadcast(L"other");
  EXPECT_THAT(form.take(), IsEmpty());
  b.on_menu_item_click_broadcast(L"b");
  EXPECT_THAT(form.take(), ElementsAre("on_click_broadcast b at 30,30"));
}

TEST(ButtonLook, ChoiceByStateFocusAndPointer) {
  struct Case {
    bool enabled, pressed, highlighted, focused;
    Look look;
  };
  const Case cases[] = {
      {false, true, true, true, Look::disabled},     {true, true, true, true, Look::pressed},
      {true, true, false, false, Look::pressed},     {true, false, true, true, Look::highlighted_focus},
      {true, false, true, false, Look::highlighted}, {true, false, false, true, Look::normal_focus},
      {true, false, false, false, Look::normal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skinner::choose_look(c.enabled, c.pressed, c.highlighted, c.focused), c.look)
        << c.enabled << c.pressed << c.highlighted << c.focused;
}

TEST(ButtonProperties, NamesAreMatchedExactly) {
  EXPECT_EQ(skinner::parse_h_alignment(L"RIGHT"), 2);
  EXPECT_EQ(skinner::parse_h_alignment(L"right"), 1);
  EXPECT_EQ(skinner::parse_h_alignment(L"VCENTER"), 1);
  EXPECT_EQ(skinner::parse_v_alignment(L"BOTTOM"), 2);
  EXPECT_EQ(skinner::parse_v_alignment(L"TOP"), 0);
  EXPECT_EQ(skinner::parse_v_alignment(L"LEFT"), 1);
  EXPECT_EQ(skinner::parse_action(L"BUTTON_NO_MENU", 3), 17);
  EXPECT_EQ(skinner::parse_action(L"NOTHING", 3), 0);
  EXPECT_EQ(skinner::parse_action(L"button_ok", 3), 3);
  EXPECT_EQ(skinner::parse_action(L"BUTTON_OK ", 3), 3);
}

TEST_F(ButtonTest, LooksFallBackAndPaintTheirPictures) {
  put_picture("red", ui_test::plain_image(4, 4, 0xFFFF0000));
  put_picture("green", ui_test::plain_image(4, 4, 0xFF00FF00));
  put_picture("blue", ui_test::plain_image(4, 4, 0xFF0000FF));
  RecordingForm& form = make_form(skin_with_button([&](skinwriter::Node& b) {
    b.picture(L"Normal", picture(L"red", 4, 4));
    b.picture(L"Highlighted", picture(L"green", 4, 4));
    b.picture(L"Disabled", picture(L"blue", 4, 4));
  }));
  ControlButton b(form, L"b");
  auto painted = [&] {
    ui_test::Target target(240, 320, 0xFF000000);
    b.paint(target.canvas, {0, 0}, {240, 320});
    return target.rgb(30, 30);
  };
  EXPECT_EQ(painted(), 0xFF0000u);
  // Pressed falls back to Normal.
  b.set_pressed(true);
  EXPECT_EQ(painted(), 0xFF0000u);
  b.set_pressed(false);
  // Under the pointer and focused: HighlightedFocus falls back to Highlighted.
  form.set_hovered(&b);
  b.set_focus();
  ASSERT_TRUE(b.has_focus());
  EXPECT_EQ(painted(), 0x00FF00u);
  b.set_enabled(false);
  EXPECT_EQ(painted(), 0x0000FFu);
}

TEST_F(ButtonTest, CaptionIsInsetByTheBorders) {
  RecordingForm& form = make_form(skin_with_button([](skinwriter::Node& b) {
    b.point(L"BorderMin", 3, 4).text(L"HAlignment", L"LEFT").text(L"VAlignment", L"TOP").text(L"Text", L"W");
    b.color(L"Normal", 255, 255, 255).font(L"Normal", L"20 1 0 0 DejaVu Sans");
  }));
  ControlButton b(form, L"b");
  EXPECT_EQ(b.border_max(), (Point{3, 4}));
  ui_test::Target target(240, 320, 0xFF000000);
  b.paint(target.canvas, {0, 0}, {240, 320});
  // Nothing left of x = 13 or above y = 24; the clip keeps the text inside the insets at the other
  // sides too.
  int left = 240, top = 320;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x)
      if (target.rgb(x, y)) left = std::min(left, x), top = std::min(top, y);
  EXPECT_GE(left, 13);
  EXPECT_LE(left, 16);
  EXPECT_GE(top, 24);
}

TEST_F(ButtonTest, MaskedPictureIsHitOnlyWhereOpaque) {
  // 4 x 4, the left half opaque; drawn over the 40 x 20 button it covers x 10..29.
  put_picture("shape", ui_test::plain_image(4, 4, 0xFFFF0000));
  put_picture("shape_1",
              ui_test::image_of(4, 4, [](int x, int) { return x < 2 ? 0xFFFFFFFFu : 0xFF000000u; }));
  RecordingForm& form = make_form(skin_with_button([&](skinwriter::Node& b) {
    skinwriter::Picture p = picture(L"shape", 4, 4);
    p.stretch = true;
    b.picture(L"Normal", p);
  }));
  ControlButton b(form, L"b");
  EXPECT_TRUE(b.hit_test({12, 25}));
  EXPECT_FALSE(b.hit_test({45, 25}));
  EXPECT_FALSE(b.hit_test({50, 25}));  // the right edge is outside
  // Released over the transparent part: no click.
  b.on_pointer_down({12, 25}, false);
  b.on_pointer_up({45, 25}, false);
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b"));
}

TEST_F(ButtonTest, CheckBoxTapTogglesThenClicks) {
  RecordingForm& form = make_form(
      skin_with_button([](skinwriter::Node& b) { b.text(L"Text", L"off").text(L"CheckedText", L"on"); }));
  ControlCheckBox box(form, L"b");
  EXPECT_EQ(box.text(), L"off");
  box.on_pointer_down({15, 25}, false);
  box.on_pointer_up({15, 25}, false);
  EXPECT_TRUE(box.is_checked());
  EXPECT_EQ(box.text(), L"on");
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast b", "on_state_change_broadcast b",
                                       "on_selection_change_broadcast b", "on_click_broadcast b at 15,25"));
  // The same state again raises nothing.
  box.set_checked(true);
  EXPECT_THAT(form.take(), IsEmpty());
  // Enter toggles back.
  box.on_key_down(skinner::KEY_ENTER);
  box.on_key_up(skinner::KEY_ENTER);
  EXPECT_FALSE(box.is_checked());
  EXPECT_EQ(box.text(), L"off");
  // One text for both states.
  box.set_text(L"both");
  box.set_checked(true);
  EXPECT_EQ(box.text(), L"both");
  box.set_state_text(L"yes", true);
  EXPECT_EQ(box.text(), L"yes");
  box.set_state_text(L"no", false);
  EXPECT_EQ(box.text(), L"yes");
}

TEST_F(ButtonTest, CheckBoxStartsCheckedFromTheSkinAndKeepsItsCaptionsOnReload) {
  put_picture("red", ui_test::plain_image(4, 4, 0xFFFF0000));
  put_picture("blue", ui_test::plain_image(4, 4, 0xFF0000FF));
  RecordingForm& form = make_form(skin_with_button([&](skinwriter::Node& b) {
    b.integer(L"Checked", 1).text(L"CheckedText", L"on");
    b.picture(L"Normal", picture(L"red", 4, 4)).picture(L"CheckedNormal", picture(L"blue", 4, 4));
  }));
  ControlCheckBox box(form, L"b");
  EXPECT_TRUE(box.is_checked());
  EXPECT_EQ(box.text(), L"on");
  EXPECT_EQ(box.unchecked_text(), L"");
  ui_test::Target target(240, 320, 0xFF000000);
  box.paint(target.canvas, {0, 0}, {240, 320});
  EXPECT_EQ(target.rgb(30, 30), 0x0000FFu);
  box.reload_properties();
  EXPECT_EQ(box.unchecked_text(), L"");
  box.set_checked(false);
  EXPECT_EQ(box.text(), L"");
}

}  // namespace
}  // namespace controls_test
