// The cyclobox: refresh and set_index, the arrows' auto-repeat on the virtual clock, and its keys.
#include "ui/controls/cyclobox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

using skinner::ControlCyclobox;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CycloboxIndex, NormalisedByModuloOrClamped) {
  struct Case {
    int64_t index;
    size_t count;
    bool cyclic;
    int32_t out;
  };
  // Cyclic indices are taken modulo the count with a result that is never negative: -4 of 3 gives
  // 2, where the plain C++ remainder would be -1. Otherwise they are clamped, so 3 of 3 becomes 2
  // and -1 becomes 0. A count of 0 must give 0 without dividing.
  const Case cases[] = {
      {3, 3, true, 0}, {3, 3, false, 2}, {-1, 3, true, 2}, {-1, 3, false, 0}, {-4, 3, true, 2},
      {7, 0, true, 0}, {1, 3, true, 1},  {1, 3, false, 1}, {-7, 1, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skinner::normalise_cyclobox_index(c.index, c.count, c.cyclic), c.out)
        << c.index << " of " << c.count << (c.cyclic ? " cyclic" : "");
}

class CycloboxTest : public ControlsTest {
 protected:
  // The cyclobox "cb" at (10, 10), 100 x 20, from the template "Spin": left arrow, item, right arrow.
  RecordingForm& make() {
    skinwriter::Skin skin = new_skin();
    // The control's own node holds only its place and the name of the template; the three parts
    // come from the form "Spin", under the names given to them there.
    place(test_form(skin).control(L"cb"), 10, 10, 100, 20).text(L"FormTemplate", L"Spin");
    skinwriter::Form& spin = skin.form(L"Spin");
    spin.point(L"Size", 100, 20);
    place(spin.control(L"btnLeft"), 0, 0, 20, 20);
    place(spin.control(L"btnItem"), 20, 0, 60, 20);
    place(spin.control(L"btnRight"), 80, 0, 20, 20);
    return make_form(skin);
  }
  // Takes the record, so each call returns only what happened since the last one. Despite the name
  // it keeps everything except state changes, clicks included.
  static std::vector<std::string> selections(RecordingForm& form) {
    std::vector<std::string> out;
    for (const std::string& e : form.take())
      if (e.rfind("on_state_change", 0) != 0) out.push_back(e);
    return out;
  }
  // Form coordinates, with the template's offset of 10 added: the left arrow covers x 10 to 29,
  // the item 30 to 89 and the right arrow 90 to 109.
  static constexpr Point kLeft{15, 15}, kItem{50, 15}, kRight{100, 15};
};

TEST_F(CycloboxTest, RefreshAndSetIndex) {
  RecordingForm& form = make();
  ControlCyclobox cb(form, L"cb");
  EXPECT_EQ(cb.btn_item().text(), L"");
  // With no items there is nowhere to step, so both arrows are disabled and the index stays at 0.
  cb.refresh();
  EXPECT_FALSE(cb.btn_left().is_enabled());
  EXPECT_FALSE(cb.btn_right().is_enabled());
  EXPECT_EQ(cb.get_index(), 0);

  cb.items = {L"A", L"B", L"C"};
  cb.set_index(2);
  EXPECT_EQ(cb.btn_item().text(), L"C");
  EXPECT_TRUE(cb.btn_left().is_enabled());
  // The arrow is disabled at the last item although the box is cyclic: wrapping is open to
  // set_index, as the next calls show, but not to the arrows.
  EXPECT_FALSE(cb.btn_right().is_enabled());
  cb.set_index(3);
  EXPECT_EQ(cb.get_index(), 0);
  EXPECT_EQ(cb.btn_item().text(), L"A");
  cb.set_index(-1);
  EXPECT_EQ(cb.btn_item().text(), L"C");
  EXPECT_THAT(selections(form),
              ElementsAre("on_selection_change_broadcast cb", "on_selection_change_broadcast cb",
                          "on_selection_change_broadcast cb"));

  cb.set_cyclic(false);
  // Clamped from 3 to 2, which is already the index, so no selection change is raised.
  cb.set_index(3);
  EXPECT_EQ(cb.btn_item().text(), L"C");
  EXPECT_THAT(selections(form), IsEmpty());
  EXPECT_TRUE(cb.select_text(L"B"));
  // Texts are compared with their case, and a failed search leaves the index where it was.
  EXPECT_FALSE(cb.select_text(L"b"));
  EXPECT_EQ(cb.get_index(), 1);
  EXPECT_THAT(selections(form), ElementsAre("on_selection_change_broadcast cb"));
}

TEST_F(CycloboxTest, TapsStepOnceAndTheItemButtonClickGoesUp) {
  RecordingForm& form = make();
  ControlCyclobox cb(form, L"cb");
  cb.items = {L"A", L"B", L"C"};
  // The items are a plain member, so filling them does not touch the arrows; refresh brings the
  // buttons into line before the first tap.
  cb.refresh();
  form.on_pointer_down(kRight, false);
  form.on_pointer_up(kRight, false);
  EXPECT_EQ(cb.btn_item().text(), L"B");
  form.on_pointer_down(kItem, false);
  form.on_pointer_up(kItem, false);
  EXPECT_THAT(selections(form),
              ElementsAre("on_selection_change_broadcast cb", "on_click_broadcast btnItem at 50,15"));
  // Back to the start, where the left arrow is disabled: the second tap does nothing.
  form.on_pointer_down(kLeft, false);
  form.on_pointer_up(kLeft, false);
  form.on_pointer_down(kLeft, false);
  form.on_pointer_up(kLeft, false);
  EXPECT_EQ(cb.get_index(), 0);
  EXPECT_THAT(selections(form), ElementsAre("on_selection_change_broadcast cb"));
}

TEST_F(CycloboxTest, HeldArrowRepeatsAtHalvingIntervalsAndTheReleaseStepsTwiceOverTheButton) {
  struct Case {
    Point release;
    int32_t index;  // after four repeats
    size_t selections;
  };
  // The end of the repeat is a step; the ordinary click of a release over the button another.
  const Case cases[] = {{kRight, 6, 2}, {kItem, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    RecordingForm& form = make();
    ControlCyclobox cb(form, L"cb");
    // Twenty items keep the last one out of reach, so the arrow stays enabled through all the
    // repeats and both release steps.
    for (int i = 0; i < 20; ++i) cb.items.push_back(std::to_wstring(i));
    cb.refresh();
    const uint32_t start = now();
    form.on_pointer_down(kRight, false);
    std::vector<int> steps;
    // The clock moves one millisecond at a time, and the time is noted whenever the index has
    // grown. The waits are 500, 250, 125 and 62 ms, halved in whole numbers, which puts the steps
    // at 500, 750, 875 and 937; the walk stops at 950, soon after the fourth.
    for (uint32_t t = 0; t <= 950; t += 1) {
      run_until(start, t);
      if (steps.size() < static_cast<size_t>(cb.get_index())) steps.push_back(static_cast<int>(t));
    }
    EXPECT_THAT(steps, ElementsAre(500, 750, 875, 937));
    // The repeats raise no selection change.
    EXPECT_THAT(selections(form), IsEmpty());
    // The index is 4 here. Over the arrow the release adds two steps and two events, giving 6;
    // over the item it adds one of each, giving 5.
    form.on_pointer_up(c.release, false);
    EXPECT_EQ(cb.get_index(), c.index);
    EXPECT_EQ(selections(form), std::vector<std::string>(c.selections, "on_selection_change_broadcast cb"));
    // Running on well past the release shows that no repeat timer was left alive.
    run_until(start, 3000);
    EXPECT_EQ(cb.get_index(), c.index);
  }
}

TEST_F(CycloboxTest, HoldingUpToTheLastItemNeverWraps) {
  RecordingForm& form = make();
  ControlCyclobox cb(form, L"cb");
  cb.items = {L"A", L"B", L"C"};
  cb.refresh();
  const uint32_t start = now();
  form.on_pointer_down(kRight, false);
  // Long enough for many repeats, yet from index 0 only two steps are possible before the right
  // arrow is disabled at index 2.
  run_until(start, 3000);
  EXPECT_EQ(cb.get_index(), 2);
  // At the end of the list the release, which elsewhere adds a step, must add none; with a cyclic
  // box it would land on 0.
  form.on_pointer_up(kRight, false);
  EXPECT_EQ(cb.get_index(), 2);
  EXPECT_EQ(cb.btn_item().text(), L"C");
}

TEST_F(CycloboxTest, KeysPressTheButtonsWhileEnabled) {
  RecordingForm& form = make();
  ControlCyclobox cb(form, L"cb");
  cb.items = {L"A", L"B", L"C"};
  cb.refresh();
  // Down and up together make one click of the right arrow, hence one step; too short a press for
  // the auto-repeat.
  EXPECT_TRUE(cb.on_key_down(skinner::KEY_RIGHT));
  EXPECT_TRUE(cb.on_key_up(skinner::KEY_RIGHT));
  EXPECT_EQ(cb.get_index(), 1);
  EXPECT_TRUE(cb.on_key_down(skinner::KEY_ENTER));
  EXPECT_TRUE(cb.on_key_up(skinner::KEY_ENTER));
  // A key the box does not use is reported as unhandled. Enter went to the item button, whose
  // click is given at its centre: 30 + 60 / 2 = 60 and 10 + 20 / 2 = 20.
  EXPECT_FALSE(cb.on_key_down(skinner::KEY_UP));
  EXPECT_THAT(selections(form),
              ElementsAre("on_selection_change_broadcast cb", "on_click_broadcast btnItem at 60,20"));
  cb.set_enabled(false);
  EXPECT_FALSE(cb.on_key_down(skinner::KEY_LEFT));
  EXPECT_EQ(cb.get_index(), 1);
  // Focus leaving releases a held key without a step past what the click gives.
  cb.set_enabled(true);
  cb.on_key_down(skinner::KEY_LEFT);
  // No key-up follows, so this call alone has to end the hold. The index goes from 1 to 0, a
  // single step.
  cb.on_focus_leave();
  EXPECT_EQ(cb.get_index(), 0);
}

}  // namespace
}  // namespace controls_test
