// The scroll bar: its range invariants, the layout of its parts, the drag mapping and the
// auto-repeat of a held part on the virtual clock; the auto-scroll panel's client arithmetic.
#include "ui/controls/scroll_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

using skinner::ControlScrollBar;
using skinner::Placement;
using skinner::ScrollRange;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ScrollRange, InvariantsAreRepairedInOrder) {
  struct Case {
    ScrollRange in, out;
  };
  // The fields are min, max, page and position. max is raised to min first, then page is held
  // between 0 and max - min, and position last between min and max - page, since each bound needs
  // the one before it: {5, 2, 1, 0} ends with max 5, page 0 and position 5. In the last row max -
  // min does not fit in int32_t, so the arithmetic has to be wider.
  const Case cases[] = {
      {{0, 10, 20, 0}, {0, 10, 10, 0}},
      {{5, 2, 1, 0}, {5, 5, 0, 5}},
      {{0, 10, 1, -5}, {0, 10, 1, 0}},
      {{0, 10, 3, 10}, {0, 10, 3, 7}},
      {{0, 10, -2, 4}, {0, 10, 0, 4}},
      {{0, 10, 3, 7}, {0, 10, 3, 7}},
      {{INT32_MIN, INT32_MAX, 5, INT32_MAX}, {INT32_MIN, INT32_MAX, 5, INT32_MAX - 5}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skinner::repair_scroll_range(c.in), c.out) << c.in.min << " " << c.in.max;
}

TEST(ScrollBarLayout, PartsAlongAVerticalBar) {
  const Point origin{5, 10}, size{12, 100}, ext{0, 4}, buttons{10, 10};
  const skinner::ScrollBarLayout layout =
      skinner::layout_scroll_bar(origin, size, true, {0, 100, 25, 25}, ext, buttons, buttons);
  // The order is min arrow, max arrow, space before, thumb, space after. The arrows leave 100 - 20
  // = 80. The 4 of ext is set aside and the remaining 76 is scaled: 25 of 100 gives 19 before the
  // thumb and 19 + 4 = 23 for the thumb, which leaves 38 after it.
  EXPECT_THAT(layout.parts, ElementsAre(Placement{{5, 10}, {12, 10}}, Placement{{5, 100}, {12, 10}},
                                        Placement{{5, 20}, {12, 19}}, Placement{{5, 39}, {12, 23}},
                                        Placement{{5, 62}, {12, 38}}));
  // Across the bar an arrow takes the full width, so its 10 becomes 12.
  EXPECT_EQ(layout.min_button_size, (Point{12, 10}));

  // An empty range: the thumb fills the track.
  const skinner::ScrollBarLayout full =
      skinner::layout_scroll_bar(origin, size, true, {0, 0, 0, 0}, ext, buttons, buttons);
  // With max - min at 0 there is nothing to divide by, so this range cannot go through the usual
  // scaling.
  EXPECT_EQ(full.parts[skinner::SCROLL_TRACK], (Placement{{5, 20}, {12, 80}}));
  EXPECT_EQ(full.parts[skinner::SCROLL_SPACE_AFTER].size.y, 0);
}

TEST(ScrollBarLayout, HorizontalKeepsTheArrowWidths) {
  const skinner::ScrollBarLayout layout =
      skinner::layout_scroll_bar({0, 200}, {100, 12}, false, {0, 10, 5, 5}, {}, {8, 8}, {10, 10});
  // The arrows take 8 and 10 and leave 82. A page of 5 in 10 gives a thumb of 41, and position 5
  // puts it at 8 + 41 = 49, so the space after it is empty but still placed, at x 90.
  EXPECT_THAT(layout.parts, ElementsAre(Placement{{0, 200}, {8, 12}}, Placement{{90, 200}, {10, 12}},
                                        Placement{{8, 200}, {41, 12}}, Placement{{49, 200}, {41, 12}},
                                        Placement{{90, 200}, {0, 12}}));
}

TEST(ScrollBarLayout, TooShortOrEmptyBarsHaveNoNegativeParts) {
  // Shorter than its two arrows: nothing is of negative length.
  const skinner::ScrollBarLayout short_bar =
      skinner::layout_scroll_bar({5, 10}, {12, 15}, true, {0, 10, 1, 3}, {0, 4}, {10, 10}, {10, 10});
  for (const Placement& part : short_bar.parts) {
    EXPECT_GE(part.size.x, 0);
    EXPECT_GE(part.size.y, 0);
  }
  // No length at all: every part at the bar's own origin, with nothing to show.
  for (Point size : {Point{12, 0}, Point{12, -3}}) {
    const skinner::ScrollBarLayout none =
        skinner::layout_scroll_bar({5, 10}, size, true, {0, 10, 1, 3}, {0, 4}, {10, 10}, {10, 10});
    for (const Placement& part : none.parts) EXPECT_EQ(part, (Placement{{5, 10}, {0, 0}}));
  }
}

TEST(ScrollBarLayout, DragFollowsTheThumbAndClamps) {
  const Point origin{5, 10}, size{12, 100}, ext{0, 4}, buttons{12, 10};
  const ScrollRange range{0, 100, 25, 0};
  auto at = [&](int32_t top) {
    // The point passed is the thumb's top left corner, not the pointer.
    return skinner::scroll_drag_position(origin, size, true, range, ext, buttons, buttons, {5, top});
  };
  // The inverse of the vertical layout: the track starts at 20 and 80 - 4 = 76 is left to travel,
  // so (39 - 20) * 100 / 76 = 25.
  EXPECT_EQ(at(39), 25);
  EXPECT_EQ(at(20), 0);
  EXPECT_EQ(at(-100), 0);
  EXPECT_EQ(at(500), 100);  // set_position then keeps it at max - page
  // A track without length maps everything to the start.
  EXPECT_EQ(skinner::scroll_drag_position(origin, {12, 24}, true, range, ext, buttons, buttons, {5, 30}), 0);
}

class ScrollBarTest : public ControlsTest {
 protected:
  RecordingForm& make() {
    skinwriter::Skin skin = new_skin();
    place(test_form(skin).control(L"sb"), 5, 10, 12, 100)
        .integer(L"Vertical", 1)
        .integer(L"MinButtonSize", 10)
        .integer(L"MaxButtonSize", 10);
    return make_form(skin);
  }
  static std::vector<std::string> scrolls(RecordingForm& form) {
    std::vector<std::string> out;
    // Clicks are kept beside the scrolls so that a test can show that none was raised. rfind()
    // from position 0 is a prefix test.
    for (const std::string& e : form.take())
      if (e.rfind("on_scroll_broadcast", 0) == 0 || e.rfind("on_click", 0) == 0) out.push_back(e);
    return out;
  }
};

TEST_F(ScrollBarTest, PositionChangesRaiseAScrollAndLayOut) {
  RecordingForm& form = make();
  ControlScrollBar bar(form, L"sb");
  EXPECT_TRUE(bar.vertical());
  bar.set_range(0, 100);
  bar.set_page(20);
  // Narrowing the range cuts the page to 10, and widening it again does not bring back 20. The
  // largest position below is therefore 100 - 10 = 90.
  bar.set_range(0, 10);
  EXPECT_EQ(bar.get_page(), 10);
  EXPECT_EQ(bar.get_position(), 0);
  bar.set_range(0, 100);
  bar.set_position(-5);
  EXPECT_THAT(scrolls(form), IsEmpty());
  EXPECT_EQ(bar.get_position(), 0);
  bar.set_position(100);
  EXPECT_EQ(bar.get_position(), 90);
  bar.set_position(90);
  // One event from three set_position() calls: -5 is clamped to the 0 already held, and the second
  // 90 changes nothing.
  EXPECT_THAT(scrolls(form), ElementsAre("on_scroll_broadcast sb"));
  // The thumb sits at the end of the track.
  EXPECT_EQ(bar.part(skinner::SCROLL_TRACK).position().y + bar.track_size().y, 100);
  EXPECT_EQ(bar.part(skinner::SCROLL_MAX_BUTTON).position(), (Point{5, 100}));
}

TEST_F(ScrollBarTest, HeldArrowStepsAtOnceThenFromTheSixthTickOnEveryTick) {
  RecordingForm& form = make();
  ControlScrollBar bar(form, L"sb");
  bar.set_range(0, 100);
  bar.set_page(10);
  ControlScrollBar::Button& down = bar.part(skinner::SCROLL_MAX_BUTTON);
  const uint32_t start = now();
  form.on_pointer_down({10, 105}, false);
  EXPECT_EQ(bar.get_position(), 1);
  // Ticks come every 100 ms. The five up to 500 run the countdown to 0 without a step.
  run_until(start, 550);
  EXPECT_EQ(bar.get_position(), 1);
  EXPECT_EQ(down.repeat_countdown(), 0);
  // The sixth to ninth ticks, at 600 to 900, step once each: 1 + 4 = 5.
  run_until(start, 950);
  EXPECT_EQ(bar.get_position(), 5);
  form.on_pointer_up({10, 105}, false);
  run_until(start, 2000);
  EXPECT_EQ(bar.get_position(), 5);
  EXPECT_EQ(down.repeat_countdown(), 0);
  const std::vector<std::string> events = scrolls(form);
  EXPECT_EQ(std::count(events.begin(), events.end(), "on_scroll_broadcast sb"), 5);
  // scrolls() lets clicks through too, so a total equal to the number of scrolls means that the
  // release raised no click.
  EXPECT_EQ(events.size(), 5u);  // no click
}

TEST_F(ScrollBarTest, PageAreasStepByAPageAndTheThumbDrags) {
  RecordingForm& form = make();
  ControlScrollBar bar(form, L"sb");
  bar.set_range(0, 100);
  bar.set_page(25);
  // The page area after the thumb.
  const Point after = bar.part(skinner::SCROLL_SPACE_AFTER).position() + Point{1, 1};
  // The clock does not move between press and release, so the step made by the press is the whole
  // effect: 0 + 25.
  form.on_pointer_down(after, false);
  form.on_pointer_up(after, false);
  EXPECT_EQ(bar.get_position(), 25);
  // Grab the thumb 2 pixels below its top and drag it far up, then far down.
  const Point thumb = bar.part(skinner::SCROLL_TRACK).position() + Point{1, 2};
  form.on_pointer_down(thumb, false);
  form.on_pointer_move({thumb.x, -50});
  EXPECT_EQ(bar.get_position(), 0);
  form.on_pointer_move({thumb.x, 400});
  // Held to max - page, 100 - 25, however far the pointer goes past the track.
  EXPECT_EQ(bar.get_position(), 75);
  form.on_pointer_up({thumb.x, 400}, false);
}

TEST(ScrollContent, BarsAreAddedOnlyWhenTheContentNeedsThem) {
  skinner::ScrollMetrics m;
  m.scroll_width = m.scroll_height = 10;
  m.border_min = m.border_max = {1, 1};
  m.scroll_border_min = {1, 1};
  m.scroll_border_max = {2, 2};
  // A panel of 100 x 100 at (0, 0): a client area of 98 x 98 at (1, 1); a bar takes 13.
  struct Case {
    Point content;
    bool vertical, horizontal;
    Point client;
  };
  // A bar for one axis takes 13 from the other, which may then need a bar too. Content of 99 x 90
  // is too wide; the horizontal bar cuts the height to 98 - 13 = 85, and 90 no longer fits. A
  // height of 50 still does, so 99 x 50 gets one bar.
  const Case cases[] = {
      {{98, 98}, false, false, {98, 98}}, {{99, 50}, false, true, {98, 85}}, {{99, 90}, true, true, {85, 85}},
      {{50, 99}, true, false, {85, 98}},  {{90, 99}, true, true, {85, 85}},
  };
  for (const Case& c : cases) {
    const skinner::ScrollContentPlacement p = skinner::place_scroll_content({0, 0}, {100, 100}, c.content, m);
    EXPECT_EQ(p.client_origin, (Point{1, 1}));
    EXPECT_EQ(p.client_size, c.client) << c.content.x << "x" << c.content.y;
    EXPECT_EQ(p.vertical, c.vertical) << c.content.x << "x" << c.content.y;
    EXPECT_EQ(p.horizontal, c.horizontal) << c.content.x << "x" << c.content.y;
  }
  // The bar lies past the client area at x 1 + 85 + 1 = 87, and its length is 85 less the scroll
  // borders of 1 and 2. The horizontal bar swaps the axes.
  EXPECT_EQ(skinner::vertical_bar_rect({1, 1}, {85, 85}, m), (Placement{{87, 2}, {10, 82}}));
  EXPECT_EQ(skinner::horizontal_bar_rect({1, 1}, {85, 85}, m), (Placement{{2, 87}, {82, 10}}));
}

}  // namespace
}  // namespace controls_test

namespace controls_test {
namespace {

TEST_F(ControlsTest, AutoScrollPanelPlacesItsContentAndShowsTheBarsItNeeds) {
  skinwriter::Skin skin = new_skin();
  // BorderMax and a scroll height are not given. The sizes checked below need a far border of 1
  // and a horizontal bar 10 high, so the two follow BorderMin and ScrollWidth.
  place(test_form(skin).control(L"as"), 10, 10, 100, 100)
      .integer(L"ScrollWidth", 10)
      .point(L"BorderMin", 1, 1)
      .point(L"ScrollBorderMin", 1, 1)
      .point(L"ScrollBorderMax", 2, 2)
      .text(L"KindScroll", L"vbar")
      .text(L"KindHScroll", L"hbar");
  skin.kind(L"vbar").integer(L"Vertical", 1);
  skin.kind(L"hbar");
  RecordingForm& form = make_form(skin);
  skinner::ControlPanelAutoScroll panel(form, L"as");
  test_support::Probe content(panel.container(), L"");
  EXPECT_TRUE(panel.vertical_bar().vertical());
  EXPECT_FALSE(panel.horizontal_bar().vertical());
  EXPECT_FALSE(panel.vertical_bar().wants_focus());

  panel.place_content(content, {98, 98});
  EXPECT_EQ(content.position(), (Point{11, 11}));
  EXPECT_EQ(content.size(), (Point{98, 98}));
  EXPECT_FALSE(panel.vertical_bar().is_visible());
  EXPECT_FALSE(panel.horizontal_bar().is_visible());

  panel.place_content(content, {99, 90});
  panel.place_scroll_bars();
  // The content gets the client area, 98 - 13 = 85 each way, and not the 99 x 90 asked for.
  EXPECT_EQ(content.size(), (Point{85, 85}));
  EXPECT_TRUE(panel.vertical_bar().is_visible());
  EXPECT_TRUE(panel.horizontal_bar().is_visible());
  // 11 + 85 + 1 = 97 and 11 + 1 = 12, counted from the client origin at (11, 11).
  EXPECT_EQ(panel.vertical_bar().position(), (Point{97, 12}));
  EXPECT_EQ(panel.vertical_bar().size(), (Point{10, 82}));
  EXPECT_EQ(panel.horizontal_bar().position(), (Point{12, 97}));
  EXPECT_EQ(panel.horizontal_bar().size(), (Point{82, 10}));
}

}  // namespace
}  // namespace controls_test
