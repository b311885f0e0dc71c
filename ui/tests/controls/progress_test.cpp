// The progress bar: its geometry in the four orientations, the value under the pointer, the value
// clamped, and the drag that asks the listener.
#include "ui/controls/progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

using skinner::ControlProgress;
using skinner::Placement;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ProgressGeometry, FourOrientations) {
  // A 100 x 40 bar at (10, 20) with a thumb of 10, at a quarter.
  const Point p{10, 20}, s{100, 40};
  struct Case {
    int32_t orientation;
    Placement thumb, filled, background;
    bool progress_first;
  };
  // The thumb travels the bar's length less its own 10. Orientation 3 runs left to right: 0.25 *
  // 90 = 22.5, cut to 22, puts it at x 32. Orientation 1 runs right to left: 0.75 * 90 = 67.5, cut
  // to 67, gives x 77. Orientations 0 and 2 do the same downwards and upwards over a travel of 30,
  // with offsets of 7 and 22.
  const Case cases[] = {
      {0, {{10, 27}, {100, 10}}, {{10, 20}, {100, 7}}, {p, s}, false},
      {1, {{77, 20}, {10, 40}}, {p, s}, {{10, 20}, {67, 40}}, true},
      {2, {{10, 42}, {100, 10}}, {p, s}, {{10, 20}, {100, 22}}, true},
      {3, {{32, 20}, {10, 40}}, {{10, 20}, {22, 40}}, {p, s}, false},
  };
  for (const Case& c : cases) {
    const skinner::ProgressGeometry g = skinner::progress_geometry(c.orientation, p, s, 10, 0.25);
    EXPECT_EQ(g.thumb, c.thumb) << c.orientation;
    EXPECT_EQ(g.filled, c.filled) << c.orientation;
    EXPECT_EQ(g.background, c.background) << c.orientation;
    // The part that spans the whole bar has to be painted first, or it would cover the shorter
    // one. For orientations 1 and 2 that is the filled part.
    EXPECT_EQ(g.progress_first, c.progress_first) << c.orientation;
  }
}

TEST(ProgressGeometry, ValueUnderThePointerCentresTheThumb) {
  const Point p{10, 20}, s{100, 100};
  struct Case {
    int32_t orientation, track;
    Point point;
    double value;
  };
  // Half the thumb is taken off the pointer's offset: for orientation 3, (60 - 10 - 5) / 90 = 0.5.
  // Results are held between 0 and 1, and the coordinate across the bar is ignored. The unknown
  // orientation 7 gives 0, and so does a thumb as long as the bar, where the travel to divide by
  // is 0.
  const Case cases[] = {
      {3, 10, {15, 0}, 0.0},  {3, 10, {60, 0}, 0.5}, {3, 10, {105, 0}, 1.0}, {3, 10, {500, 0}, 1.0},
      {3, 10, {-50, 0}, 0.0}, {3, 0, {35, 0}, 0.25}, {1, 10, {60, 0}, 0.5},  {1, 10, {15, 0}, 1.0},
      {0, 10, {0, 70}, 0.5},  {2, 10, {0, 25}, 1.0}, {2, 10, {0, 115}, 0.0}, {7, 10, {60, 60}, 0.0},
      {3, 100, {60, 0}, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(skinner::progress_value_at(c.orientation, p, s, c.track, c.point), c.value)
        << c.orientation << " " << c.point.x << "," << c.point.y;
}

class ProgressTest : public ControlsTest {
 protected:
  RecordingForm& make(const std::function<void(skinwriter::Node&)>& more = {}) {
    skinwriter::Skin skin = new_skin();
    skinwriter::Node& bar = place(test_form(skin).control(L"bar"), 10, 10, 100, 20);
    bar.integer(L"TrackSize", 10);
    if (more) more(bar);
    return make_form(skin);
  }
};

TEST_F(ProgressTest, ValuesAreClampedAndOnlyChangesAreRaised) {
  RecordingForm& form = make();
  ControlProgress bar(form, L"bar");
  EXPECT_EQ(bar.orientation(), 3);
  bar.set_value(1.5);
  EXPECT_EQ(bar.value(), 1.0);
  bar.set_value(1.0);
  bar.set_value(-2);
  EXPECT_EQ(bar.value(), 0.0);
  // Moves the value off 0 first, so that the fall back to 0 on NaN shows as a change. NaN compares
  // false with both bounds, so a plain pair of comparisons would let it through.
  bar.set_value(0.5);
  bar.set_value(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(bar.value(), 0.0);
  bar.set_value(std::numeric_limits<double>::infinity());
  EXPECT_EQ(bar.value(), 1.0);
  // 1.5, -2, 0.5, NaN and infinity each change the stored value, which makes five events.
  // set_value(1.0) raises none, because 1.5 was already clamped to 1.
  EXPECT_THAT(form.take(), ElementsAre("on_state_change_broadcast bar", "on_state_change_broadcast bar",
                                       "on_state_change_broadcast bar", "on_state_change_broadcast bar",
                                       "on_state_change_broadcast bar"));
}

TEST_F(ProgressTest, DraggingAsksTheListenerAndChangesNothingItself) {
  RecordingForm& form = make();
  ControlProgress bar(form, L"bar");
  bar.on_pointer_down({60, 15}, true);  // a double tap is ignored
  EXPECT_FALSE(bar.dragging());
  bar.on_pointer_down({60, 15}, false);
  bar.on_pointer_move({200, 15});
  bar.on_pointer_up({200, 15}, false);
  bar.on_pointer_move({15, 15});
  // The press at x 60 asks for (60 - 10 - 5) / 90 = 0.5 and the move to x 200 is clamped to 1. The
  // release asks for nothing and ends the drag, so the move to x 15, which would map to 0, is
  // ignored.
  EXPECT_THAT(form.take(), ElementsAre("on_value_change_broadcast bar 0.500000",
                                       "on_value_change_broadcast bar 1.000000"));
  EXPECT_EQ(bar.value(), 0.0);
}

TEST_F(ProgressTest, PaintsBackgroundProgressAndThumb) {
  put_picture("back", ui_test::plain_image(2, 2, 0xFF0000FF));
  put_picture("done", ui_test::plain_image(2, 2, 0xFF00FF00));
  put_picture("thumb", ui_test::plain_image(2, 2, 0xFFFF0000));
  auto stretched = [&](const wchar_t* stem) {
    skinwriter::Picture p = picture(stem, 2, 2);
    p.stretch = true;
    return p;
  };
  RecordingForm& form = make([&](skinwriter::Node& bar) {
    bar.picture(L"Background", stretched(L"back")).picture(L"Progress", stretched(L"done"));
    bar.picture(L"Track", stretched(L"thumb"));
  });
  ControlProgress bar(form, L"bar");
  bar.set_value(0.5);  // filled 45 wide, thumb at x 55..64
  ui_test::Target target(240, 260, 0xFF000000);
  bar.paint(target.canvas, {0, 0}, {240, 260});
  EXPECT_EQ(target.rgb(12, 15), 0x00FF00u);
  // The last filled column, directly before the thumb's first at x 55.
  EXPECT_EQ(target.rgb(54, 15), 0x00FF00u);
  EXPECT_EQ(target.rgb(56, 15), 0xFF0000u);
  EXPECT_EQ(target.rgb(70, 15), 0x0000FFu);
  // Disabled, without a disabled thumb: no thumb.
  bar.set_enabled(false);
  bar.paint(target.canvas, {0, 0}, {240, 260});
  // This pixel was red after the first paint. It turns blue and not green because the filled part
  // still ends at x 54 when the thumb is left out.
  EXPECT_EQ(target.rgb(58, 15), 0x0000FFu);
}

}  // namespace
}  // namespace controls_test
