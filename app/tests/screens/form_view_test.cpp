// The track viewer on the built skin: the start view, the items' styles, taps, keys, the points
// panel, the selection commands and the menu on a track with five marks, the analysis run (its
// passes, a change of selection during it, a cancel), the level palette and bar, the pinned
// track across the change of day, and screenshots of the viewer at both sizes.
#include "app/screens/form_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/controls/control_levels.h"
#include "app/tests/screen_fixture.h"
#include "gps/kmz.h"
#include "gps/track_reader.h"
#include "model/document.h"
#include "model/marks.h"
#include "platform/window/window.h"
#include "ui/draw/font.h"
#include "ui/menu/menu_item.h"

namespace {

using screen_test::ScreenTest;
namespace pw = platform::window;
namespace headless = platform::window::headless;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The expected numbers below come from these two lines: segments begin at points 0, 20, 40, 60 and
// 80, and the last one ends at point 99. A boundary point belongs to both neighbours, so the
// segments hold 21, 21, 21, 21 and 20 points, 104 in all.
constexpr int kPoints = 100;
constexpr int kMarks[] = {0, 20, 40, 60, 80};

// 2008-05-17 08:00:00 UTC as a file time.
constexpr uint64_t kStart = 128554848000000000ull;

// A loop near 10 E, 47 N, a point a second, speed and height rising to the middle and falling.
void add_points(gps::Track& track, int count) {
  // One turn is spread over the points. With 100 points, point 25 is the easternmost at 10.004 E,
  // and point 50 the northernmost at 47.006 N, where height and speed peak at 600 and 10.
  for (int i = 0; i < count; ++i) {
    const double t = i * 2 * std::numbers::pi / count;
    gps::Point p;
    p.longitude = 10.0 + 0.004 * std::sin(t);
    p.latitude = 47.0 + 0.003 * (1 - std::cos(t));
    p.altitude = 500 + 100 * std::sin(t / 2);
    p.speed = 2.0 + 8.0 * std::sin(t / 2);
    p.satellites = 8;
    p.hdop = 1.0;
    // File times count 100 ns ticks, so 10000000 of them make the one second between points.
    p.time.set_file_time(kStart + static_cast<uint64_t>(i) * 10000000ull);
    // A failed ASSERT returns from this function only, which is why the loop sits in a void
    // helper. The caller would go on with a shorter track.
    ASSERT_TRUE(track.add(p, false));
  }
}

// Needs at least one point, because the date is read from point 0. The marks stay at the kMarks
// positions whatever the count: with one point, marks 1 to 4 lie past the end, and with 600 the
// last segment runs from 80 to 599.
std::unique_ptr<MarkedTrack> make_track(const std::wstring& base, int count = kPoints) {
  auto track = std::make_unique<MarkedTrack>(base);
  add_points(track->track(), count);
  track->date = track->track().get_point(0).time;
  const int32_t types[] = {MarkType::Track_begin, MarkType::Break, MarkType::Pushpin, MarkType::Disconnect,
                           MarkType::Pass};
  // Only mark 2 gets a name, which the panel tests look for. The trailing true leaves each mark
  // checked, so tests uncheck what they need.
  for (size_t i = 0; i < std::size(kMarks); ++i)
    track->marks.emplace_back(i == 2 ? L"Summit" : L"", kMarks[i], types[i], 0.0, true);
  return track;
}

// Records the analysis' order and lets a test act between two points.
class TestView : public FormView {
 public:
  using FormView::FormView;
  // The analysis calls this after each point, which makes it the tests' way into a running
  // analysis. A segment is recorded only when it differs from the last one recorded, so 1,1,1,3,3
  // is kept as 1,3. The count goes up before the hook runs, so the hook sees the current point
  // included, and the real message handling comes last.
  void pump_messages() override {
    if (segment_order.empty() || segment_order.back() != analysing_segment())
      segment_order.push_back(analysing_segment());
    ++points;
    if (between_points) between_points(*this);
    FormView::pump_messages();
  }
  // Stands in for the statistics screen: it notes which record was passed and answers at once with
  // the choice the test prepared, so no second modal form opens.
  StatisticsChoice run_statistics(const TrackStatistics& record) override {
    shown.push_back(record.points);
    return choice;
  }
  std::vector<int> segment_order;
  int points = 0;
  // Empty unless a test sets it, hence the check before the call.
  std::function<void(TestView&)> between_points;
  std::vector<int> shown;  // the points of each record the statistics screen was opened on
  StatisticsChoice choice;
};

std::vector<bool> checked(const MarkedTrack& t) {
  std::vector<bool> out;
  for (const Mark& m : t.marks) out.push_back(m.checked);
  return out;
}

// Writes the flags straight into the marks without any redraw. A test that looks at the drawing
// has to trigger an update afterwards. There must be no more flags than marks.
void set_checked(MarkedTrack& t, std::vector<bool> flags) {
  for (size_t i = 0; i < flags.size(); ++i) t.marks[i].checked = flags[i];
}

class Viewer : public ScreenTest {
 protected:
  // The factory hands back a null driver and the volume size is a fixed number, so the Document
  // depends on neither a receiver nor the disk of the machine running the tests.
  void SetUp() override {
    ScreenTest::SetUp();
    Document::Seams seams;
    seams.driver_factory = [](gps::Driver::Listener*) { return std::unique_ptr<gps::Driver>(); };
    seams.volume_size = [](const std::wstring&) { return 1e9; };
    document_ = std::make_unique<Document>(seams);
  }
  // Builds a fresh track and viewer but runs no modal loop and no analysis. The old viewer goes
  // before the track it points to. A reference from an earlier call dangles after the next one, so
  // tests finish with one viewer before opening another.
  TestView& open(bool with_track = true, int count = kPoints) {
    view_.reset();
    track_.reset();
    // The counter gives each track opened within one test its own base path, so their files cannot
    // collide.
    if (with_track) track_ = make_track(path("track" + std::to_string(++tracks_)), count);
    view_ = std::make_unique<TestView>(nullptr, *main_, *document_, with_track ? track_.get() : nullptr);
    view_->set_active(true);
    return *view_;
  }
  void TearDown() override {
    // The viewer holds a pointer to the track and a reference to the Document, so it is destroyed
    // first, and the base fixture with the main form last.
    view_.reset();
    track_.reset();
    document_.reset();
    ScreenTest::TearDown();
  }
  // The colour index of the items of each segment (all one per segment, or -1 when mixed).
  std::vector<int> segment_colours() const {
    // -2 marks a segment for which no item has been seen yet. It stays in the result if a segment
    // was never drawn, so such a case cannot pass as colour 0.
    std::vector<int> out(std::size(kMarks), -2);
    for (const ControlTrack::Item& item : view_->ctrl_track().items()) {
      if (!item.joined || item.point_index >= kPoints) continue;
      // The last mark at or before the point gives the segment: point 19 finds mark 20 as the next
      // one and yields 0, point 20 finds 40 and yields 1. As the first mark is 0, the result is
      // not negative for a valid index.
      const size_t seg = static_cast<size_t>(
          std::upper_bound(std::begin(kMarks), std::end(kMarks), item.point_index) - std::begin(kMarks) - 1);
      const int c = item.style.color_index;
      // Differing colours above 0 collapse to 99, the sign of colouring by level. A mix of 0 with
      // anything else becomes -1 and stays so. Colours 5, 7, 3 give 5, 99, 99, while 5, 0, 3 give
      // 5, -1, -1.
      out[seg] = out[seg] == -2 ? c : out[seg] == c ? c : (out[seg] > 0 && c > 0 ? 99 : -1);
    }
    return out;
  }
  std::unique_ptr<Document> document_;
  std::unique_ptr<MarkedTrack> track_;
  std::unique_ptr<TestView> view_;
  int tracks_ = 0;
};

TEST_P(Viewer, StartsWithTheCheckedRangeInViewAndTheMarksInThePanel) {
  TestView& v = open();
  const skinner::Point s = v.ctrl_track().size();
  EXPECT_GT(v.transformation().scale(), 0.0);
  EXPECT_GT(v.scale_bar_length(), 0.0);
  EXPECT_FALSE(v.frm_scale().text().empty());
  // Every point lies inside the control at the start scale.
  double x = 0, y = 0;
  // Every seventh point is enough to go round the whole loop. The extra pixel in the bounds allows
  // for the integer halving of an odd size and for rounding.
  for (int i = 0; i < kPoints; i += 7) {
    gps::Point p = track_->track().get_point(i);
    ASSERT_TRUE(v.transformation().to_plane(p.longitude, p.latitude, x, y));
    EXPECT_LE(std::fabs(x), s.x / 2 + 1) << i;
    EXPECT_LE(std::fabs(y), s.y / 2 + 1) << i;
  }
  EXPECT_FALSE(v.panel_points().own_visible());
  // The panel has one entry more than there are marks: entry 5 stands for the end of the track,
  // point 99. An index of -1 maps to no point.
  ASSERT_EQ(v.panel_points().items.size(), std::size(kMarks) + 1);
  EXPECT_EQ(v.panel_points().items[2].substr(0, 7), L"Summit ");
  EXPECT_EQ(v.mark_point(5), kPoints - 1);
  EXPECT_EQ(v.mark_point(-1), -1);
  // Opening alone does not analyse, so there is neither a total nor a level bar yet.
  EXPECT_FALSE(v.ctrl_levels().own_visible());
  EXPECT_FALSE(v.total_ready());
}

TEST_P(Viewer, WithoutATrackOrWithOnePointNothingBreaks) {
  TestView& empty = open(false);
  empty.on_menu_item_click_broadcast(L"Points");
  empty.on_menu_item_click_broadcast(L"Select_all");
  skinner::MenuItem menu(L"Menu", L"");
  empty.before_menu_popup_broadcast(menu);
  // With no track the viewer adds nothing to its own menu, although the id matches.
  EXPECT_TRUE(menu.items.empty());
  empty.analyse_track();
  EXPECT_FALSE(empty.total_ready());
  // Enter still counts as handled without a track, while an arrow key is refused because there is
  // nothing to pan.
  EXPECT_TRUE(empty.on_key_down(skinner::KEY_ENTER));
  EXPECT_FALSE(empty.on_key_down(skinner::KEY_LEFT));
  // One point has no radius: the scale and the bar still get a length.
  TestView& one = open(true, 1);
  EXPECT_GT(one.transformation().scale(), 0.0);
  EXPECT_GT(one.scale_bar_length(), 0.0);
  // Four of the five marks lie past the single point, and the run must still finish with a total.
  one.analyse_track();
  EXPECT_TRUE(one.total_ready());
}

TEST_P(Viewer, AllMarksPastTheEndStillShowTheWholeTrack) {
  track_ = make_track(path("track"));
  // The marks now sit at 1000 to 1080 on a track of 100 points. They are moved before the viewer
  // is built because the start view is settled in its constructor, so open() cannot be used here.
  for (Mark& m : track_->marks) m.index += 1000;  // a checked range without points
  view_ = std::make_unique<TestView>(nullptr, *main_, *document_, track_.get());
  gps::Point p = track_->track().get_point(kPoints / 2);
  double x = 0, y = 0;
  ASSERT_TRUE(view_->transformation().to_plane(p.longitude, p.latitude, x, y));
  // The bound is the full width, twice what the start view test allows, since only a rough fit of
  // the whole track is asked for.
  EXPECT_LE(std::fabs(x), view_->ctrl_track().size().x);
  EXPECT_GT(view_->transformation().scale(), 1.0);
}

TEST_P(Viewer, ItemStylesFollowTheCheckedSegmentsTheLevelsAndTheSelection) {
  struct Case {
    std::vector<bool> checked;
    bool analysed;
    std::vector<int> colours;  // per segment: 0 unchecked, 1 checked before the run, 99 by level
  };
  const Case cases[] = {
      {{true, true, true, true, true}, false, {1, 1, 1, 1, 1}},
      {{true, false, true, false, false}, false, {1, 0, 1, 0, 0}},
      {{false, false, false, false, false}, false, {0, 0, 0, 0, 0}},
      {{false, true, true, false, false}, true, {0, 99, 99, 0, 0}},
  };
  for (const Case& c : cases) {
    TestView& v = open();
    // The flags change after the viewer has drawn itself, so the items are stale until
    // update_screen_track rebuilds them. The analysis, where a case wants it, has to come before
    // that for the level colours to exist.
    set_checked(*track_, c.checked);
    if (c.analysed) v.analyse_track();
    v.update_screen_track();
    EXPECT_EQ(segment_colours(), c.colours);
  }
  // A selection from mark 1 to the pointer at point 50: wide inside, dimmed outside.
  TestView& v = open();
  v.on_menu_item_click_broadcast(L"Points");
  // The selection starts at mark 1, which is point 20, and the pointer is then put on point 50.
  // The range is half open: items 20 to 49 are inside, and 50 is not.
  v.panel_points().set_index(1);
  v.on_menu_item_click_broadcast(L"Start_selection");
  v.centre_on_point(-1, 50);
  for (const ControlTrack::Item& item : v.ctrl_track().items()) {
    if (item.point_index >= 20 && item.point_index < 50) {
      EXPECT_TRUE(item.style.wide && !item.style.dimmed) << item.point_index;
    } else if (!item.style.pointer) {
      // The pointer's own item has a style of its own and is left out here, as its index 50 would
      // otherwise count as outside. The search below checks that it exists.
      EXPECT_TRUE(item.style.dimmed && !item.style.wide) << item.point_index;
    }
  }
  EXPECT_TRUE(
      std::any_of(v.ctrl_track().items().begin(), v.ctrl_track().items().end(),
                  [](const ControlTrack::Item& i) { return i.style.pointer && i.point_index == 50; }));
  // The skin's mode button switches between speed and height.
  skinner::Control* mode = v.find_control(L"btnMode");
  ASSERT_NE(mode, nullptr);
  // Two clicks must lead from mode 0 to 1 and back, which shows a toggle and not a one-way switch.
  v.on_click_broadcast(mode, skinner::ClickEvent{});
  EXPECT_EQ(v.view_mode(), 1);
  v.on_click_broadcast(mode, skinner::ClickEvent{});
  EXPECT_EQ(v.view_mode(), 0);
  // Icons on: each mark's first item carries its type.
  v.on_menu_item_click_broadcast(L"Show_icons");
  // Exactly one item per mark may carry a type. A count above five would mean an icon repeated
  // along a segment.
  int icons = 0;
  for (const ControlTrack::Item& item : v.ctrl_track().items()) icons += item.style.mark_type != 0;
  EXPECT_EQ(icons, 5);
}

TEST_P(Viewer, ATapShowsThePointWithinAFifthOfTheDiagonalAndTheTooltipStaysOnTheForm) {
  TestView& v = open();
  const skinner::Point at = v.ctrl_track().position(), s = v.ctrl_track().size();
  const double cx = at.x + s.x * 0.5, cy = at.y + s.y * 0.5;
  // The square of a fifth of the diagonal, kept in integers so the comparison is exact. For a
  // control of 200 by 150 it is (40000 + 22500) / 25 = 2500, a radius of 50 pixels.
  const int64_t limit = (int64_t{s.x} * s.x + int64_t{s.y} * s.y) / 25;
  // The largest squared distance within the limit and the smallest beyond it.
  int64_t inside = 0, outside = limit * 4;
  skinner::Point in_d, out_d;
  // Tries each whole-pixel offset in one quarter of the control. Its corner lies half a diagonal
  // away, well beyond a fifth, so offsets on both sides of the limit are found, and the two kept
  // are the closest to it.
  for (int dx = 0; dx <= s.x / 2; ++dx)
    for (int dy = 0; dy <= s.y / 2; ++dy) {
      const int64_t d = int64_t{dx} * dx + int64_t{dy} * dy;
      if (d <= limit && d > inside) inside = d, in_d = {dx, dy};
      if (d > limit && d < outside) outside = d, out_d = {dx, dy};
    }
  // An odd size puts the centre on half a pixel, and the tap is cut to whole pixels.
  const skinner::Point tap{static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
  auto tap_with_item_at = [&](skinner::Point d) {
    auto& items = v.ctrl_track().items();
    // A single item replaces the drawing, so the answer depends on its distance alone and no
    // neighbour can catch the tap.
    items.clear();
    ControlTrack::Item item;
    // Items are placed from the control's centre with y pointing up. Adding the part lost in the
    // cut makes the offset from the tap exactly d: with a centre y of 70.5 and a tap at 70, item.y
    // is 0.5 + d.y.
    item.x = (tap.x - cx) + d.x;
    item.y = (cy - tap.y) + d.y;
    item.point_index = 10;
    items.push_back(item);
    v.on_track_down(tap);
    v.on_track_click(tap);
    return v.frm_tooltip().own_visible();
  };
  EXPECT_TRUE(tap_with_item_at(in_d)) << inside << " of " << limit;
  EXPECT_THAT(v.frm_tooltip().text(), ::testing::HasSubstr(L"Satellites: 8"));
  EXPECT_TRUE(v.frm_pointer().own_visible());
  // This tap follows one that showed the tooltip, so it also proves that a miss hides both the
  // tooltip and the pointer.
  EXPECT_FALSE(tap_with_item_at(out_d)) << outside << " of " << limit;
  EXPECT_FALSE(v.frm_pointer().own_visible());

  // Near the right and bottom edges the tooltip moves left and up by its own size.
  v.frm_tooltip().set_text(L"Speed: 1\nHeight: 2");
  // The size is measured after the text is set, because the shift near an edge equals the size of
  // the current text.
  const skinner::Point size = v.frm_tooltip().measure_text(), form = v.get_size();
  v.show_pointer(form.x - 2, form.y - 2);
  EXPECT_EQ(v.frm_tooltip().design_position(), (skinner::Point{form.x - 2 - size.x, form.y - 2 - size.y}));
  v.show_pointer(3, 4);
  EXPECT_EQ(v.frm_tooltip().design_position(), (skinner::Point{3, 4}));
}

TEST_P(Viewer, ArrowKeysPanByAQuarterAndTheDigitKeysZoomOnRelease) {
  TestView& v = open();
  const skinner::Point s = v.ctrl_track().size();
  struct Case {
    skinner::Key key;
    // In plane coordinates, with y pointing up. Panning left moves the view's centre to the left,
    // so the old centre ends up on the right, at +x. Panning up leaves it below, at -y.
    double x, y;  // where the old centre lies afterwards
  };
  // Integer division on purpose of the expected value: a width of 230 pans by 57 pixels, not 57.5,
  // and the tolerance of 0.01 would catch the difference.
  const double qx = s.x / 4, qy = s.y / 4;
  const Case cases[] = {{skinner::KEY_LEFT, qx, 0},
                        {skinner::KEY_RIGHT, -qx, 0},
                        {skinner::KEY_UP, 0, -qy},
                        {skinner::KEY_DOWN, 0, qy}};
  for (const Case& c : cases) {
    // The centre is read again for each key, as the pans add up from case to case.
    const double lon = v.transformation().center_longitude(), lat = v.transformation().center_latitude();
    EXPECT_TRUE(v.on_key_down(c.key));
    double x = 0, y = 0;
    ASSERT_TRUE(v.transformation().to_plane(lon, lat, x, y));
    EXPECT_NEAR(x, c.x, 0.01) << c.key;
    EXPECT_NEAR(y, c.y, 0.01) << c.key;
  }
  {
    // A drag moves the drawing with the stylus.
    const double lon = v.transformation().center_longitude(), lat = v.transformation().center_latitude();
    // Screen y points down, so a drag of -6 goes upward and the old centre is expected at +6 in
    // the plane.
    skinner::Point delta{10, -6};
    v.on_track_drag(delta);
    double x = 0, y = 0;
    ASSERT_TRUE(v.transformation().to_plane(lon, lat, x, y));
    EXPECT_NEAR(x, 10, 0.01);
    EXPECT_NEAR(y, 6, 0.01);
  }
  const double scale = v.transformation().scale();
  // A greater scale value means a wider view. Key 1 zooms out and key 3 zooms in, and the press is
  // only claimed while the release does the work.
  EXPECT_TRUE(v.on_key_down(skinner::Key(skinner::KEY_0 + 1)));
  EXPECT_EQ(v.transformation().scale(), scale) << "the press alone does not zoom";
  EXPECT_TRUE(v.on_key_up(skinner::Key(skinner::KEY_0 + 1)));
  EXPECT_GT(v.transformation().scale(), scale * 1.5);
  // Key 3 is used twice because the first one only takes back the zoom-out. The second brings the
  // scale below where it started.
  EXPECT_TRUE(v.on_key_down(skinner::Key(skinner::KEY_0 + 3)));
  EXPECT_TRUE(v.on_key_up(skinner::Key(skinner::KEY_0 + 3)));
  EXPECT_TRUE(v.on_key_down(skinner::Key(skinner::KEY_0 + 3)));
  EXPECT_TRUE(v.on_key_up(skinner::Key(skinner::KEY_0 + 3)));
  EXPECT_LT(v.transformation().scale(), scale);
  EXPECT_FALSE(v.on_key_down(skinner::KEY_A));
  // At the finest scale a zoom-in is ignored.
  for (int i = 0; i < 40; ++i) v.on_click_broadcast(&v.btn_zoom_in(), skinner::ClickEvent{});
  const double finest = v.transformation().scale();
  // The last accepted step may land below min_scale, so this is no exact match. From there the
  // scale must not change at all, which allows the plain equality below.
  EXPECT_LE(finest, FormView::min_scale);
  v.on_click_broadcast(&v.btn_zoom_in(), skinner::ClickEvent{});
  EXPECT_EQ(v.transformation().scale(), finest);
}

// A mark's flag stands for the segment that starts at it. The before commands act on marks below
// the index, the after commands on the index and those above. Keep, add and remove act on the
// half-open range between start and index, in either order: start 4 with index 1 covers marks 1, 2
// and 3.
TEST_P(Viewer, SelectionCommandsOnFiveMarks) {
  struct Case {
    const wchar_t* command;
    // The panel entry current when the command is given, and the entry where a selection was
    // started before, or -1 for none. Keep_selection without a start leaves the flags alone, and
    // Select_before drops a started selection even when no mark lies before the index.
    int index, start;
    std::vector<bool> before, after;
    int start_after;
  };
  const std::vector<bool> all(5, true), none(5, false);
  const Case cases[] = {
      {L"Select_all", 2, -1, none, all, -1},
      {L"Select_before", 2, -1, none, {true, true, false, false, false}, -1},
      {L"Select_before", 0, 3, none, none, -1},
      {L"Deselect_before", 3, -1, all, {false, false, false, true, true}, -1},
      {L"Select_after", 3, -1, none, {false, false, false, true, true}, -1},
      {L"Deselect_after", 1, -1, all, {true, false, false, false, false}, -1},
      {L"Start_selection", 3, -1, all, all, 3},
      {L"Keep_selection", 3, 1, all, {false, true, true, false, false}, -1},
      {L"Keep_selection", 3, -1, none, none, -1},
      {L"Add_selection", 1, 4, {true, false, false, false, false}, {true, true, true, true, false}, -1},
      {L"Remove_selection", 4, 1, all, {true, false, false, false, true}, -1},
      {L"Cancel_selection", 4, 1, all, all, -1},
  };
  for (const Case& c : cases) {
    TestView& v = open();
    v.on_menu_item_click_broadcast(L"Points");
    // Set after the panel opens, since opening it picks an entry by the flags. The index is then
    // set by hand in any case.
    set_checked(*track_, c.before);
    v.panel_points().set_index(c.index);
    if (c.start >= 0) {
      // Start_selection takes the current entry as the start, so the index goes to the start first
      // and to the wanted entry afterwards.
      v.panel_points().set_index(c.start);
      v.on_menu_item_click_broadcast(L"Start_selection");
      v.panel_points().set_index(c.index);
    }
    v.on_menu_item_click_broadcast(c.command);
    EXPECT_EQ(checked(*track_), c.after) << platform::text::utf16_to_utf8(c.command) << " at " << c.index;
    EXPECT_EQ(v.selection_start(), c.start_after) << platform::text::utf16_to_utf8(c.command);
  }
}

TEST_P(Viewer, StatisticsOfTheCheckedTotalOrOfTheSelectedRange) {
  TestView& v = open();
  v.analyse_track();
  v.on_menu_item_click_broadcast(L"Points");
  v.panel_points().set_index(3);
  v.on_menu_item_click_broadcast(L"Start_selection");
  v.on_menu_item_click_broadcast(L"Statistics");  // start equals the index: the total
  v.panel_points().set_index(1);
  // The answer the statistics screen will give: view mode 1 and point 70. The checks below follow
  // both into the viewer.
  v.choice = {1, 70};
  v.on_menu_item_click_broadcast(L"Statistics");  // segments 1 and 2: points 20..40 and 40..60
  // The selection started at 3 is still open at the second call, so index 1 covers segments 1 and
  // 2 with 21 points each, 42 together. The boundary at 40 counts twice.
  EXPECT_THAT(v.shown, ElementsAre(v.total().points, 42));
  // All segments are checked, so the total is 104 for a track of 100 points.
  EXPECT_GT(v.total().points, kPoints);
  EXPECT_EQ(v.view_mode(), 1);
  EXPECT_EQ(v.pointer_index(), 70) << "the panel closed for the chosen point, which became the pointer";
  EXPECT_FALSE(v.panel_points().own_visible());
  EXPECT_NEAR(v.transformation().center_latitude(), track_->track().get_point(70).latitude, 1e-6);
}

TEST_P(Viewer, OpeningThePointsPanelPicksTheNearestMarkOrTheFirstChecked) {
  TestView& v = open();
  set_checked(*track_, {false, false, true, true, true});
  v.on_menu_item_click_broadcast(L"Points");  // the whole track in view
  EXPECT_TRUE(v.panel_points().own_visible());
  // With the whole track in view the first checked mark wins, here mark 2, and the pointer goes to
  // its point 40.
  EXPECT_EQ(v.panel_points().get_index(), 2);
  EXPECT_EQ(v.pointer_index(), kMarks[2]);
  // The skin supplies both sizes of the track panel as named controls, so the test follows the
  // skin and holds no pixel numbers.
  const skinner::Control* small = v.find_control(L"panelTrack_smallsize");
  const skinner::Control* big = v.find_control(L"panelTrack_bigsize");
  ASSERT_TRUE(small && big);
  EXPECT_EQ(v.panel_track().size(), small->size()) << "the track makes room for the panel";
  // The same command closes the panel again, which also takes the pointer away and gives the track
  // its full height.
  v.on_menu_item_click_broadcast(L"Points");
  EXPECT_FALSE(v.panel_points().own_visible());
  EXPECT_EQ(v.pointer_index(), -1);
  EXPECT_EQ(v.panel_track().size(), big->size());
  // Zoomed in on point 78: mark 4 (at 80) is the nearest.
  v.centre_on_point(-1, 78);
  // Close up, the mark nearest the centre counts and no longer the first checked one: from point
  // 78, mark 4 is two points away and mark 3 eighteen.
  for (int i = 0; i < 6; ++i) v.on_click_broadcast(&v.btn_zoom_in(), skinner::ClickEvent{});
  EXPECT_EQ(v.nearest_mark(), 4);
}

TEST_P(Viewer, TheMenuOffersWhatTheStateAllows) {
  // Writes each entry as one string: the id, a star if it is checked, its children in brackets
  // with a space after each, and a bar if a separator follows. One comparison then covers order,
  // state and grouping.
  auto ids = [](const skinner::MenuItem& menu) {
    std::vector<std::string> out;
    for (const skinner::MenuItem& i : menu.items) {
      std::string s = platform::text::utf16_to_utf8(i.id);
      if (i.checked) s += "*";
      if (!i.items.empty()) {
        s += "(";
        for (const skinner::MenuItem& j : i.items) s += platform::text::utf16_to_utf8(j.id) + " ";
        s += ")";
      }
      if (i.separator_after) s += "|";
      out.push_back(s);
    }
    return out;
  };
  struct Case {
    std::function<void(TestView&)> setup;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {[](TestView&) {}, {"Points", "Show_icons|", "Speed*", "Height|"}},
      {[](TestView& v) { v.analyse_track(); }, {"Statistics|", "Points", "Show_icons|", "Speed*", "Height|"}},
      {[this](TestView& v) {
         // One unchecked mark is enough for Select_all to be offered while the panel is closed.
         track_->marks[1].checked = false;
         v.on_menu_item_click_broadcast(L"Show_icons");
         v.on_menu_item_click_broadcast(L"Height");
       },
       {"Points", "Show_icons*", "Select_all|", "Speed", "Height*|"}},
      {[this](TestView& v) {
         // Index 2 has one checked and one unchecked mark before it, and both kinds from it
         // onward, so each command would change something and all are offered.
         set_checked(*track_, {true, false, true, true, false});
         v.on_menu_item_click_broadcast(L"Points");
         v.panel_points().set_index(2);
       },
       {"Points*", "Show_icons",
        "Selection(Start_selection Select_before Deselect_before Select_after Deselect_after Select_all )|",
        "Speed*", "Height|"}},
      {[this](TestView& v) {
         // Nothing lies before index 0 and nothing is checked, so the before commands and both
         // deselect commands are left out.
         set_checked(*track_, {false, false, false, false, false});
         v.on_menu_item_click_broadcast(L"Points");
         v.panel_points().set_index(0);
       },
       {"Points*", "Show_icons", "Selection(Start_selection Select_after Select_all )|", "Speed*",
        "Height|"}},
      {[this](TestView& v) {
         // The range from 1 to 3 holds marks 1 and 2. Mark 2 can be added, mark 1 removed, and
         // keeping the range would uncheck the others, so all three are offered beside the cancel.
         set_checked(*track_, {true, true, false, true, true});
         v.on_menu_item_click_broadcast(L"Points");
         v.panel_points().set_index(1);
         v.on_menu_item_click_broadcast(L"Start_selection");
         v.panel_points().set_index(3);
       },
       {"Points*", "Show_icons",
        "Selection(Keep_selection Add_selection Remove_selection Cancel_selection )|", "Speed*", "Height|"}},
      {[](TestView& v) {
         // Start and index are the same, so the range is empty and only the cancel remains.
         v.on_menu_item_click_broadcast(L"Points");
         v.panel_points().set_index(2);
         v.on_menu_item_click_broadcast(L"Start_selection");
       },
       {"Points*", "Show_icons", "Selection(Cancel_selection )|", "Speed*", "Height|"}},
  };
  for (const Case& c : cases) {
    // The viewer's choices are the Document's settings: each case starts from their defaults.
    document_->view_mode = 0;
    // open() replaces the viewer and the track but not the Document, so the Height and Show_icons
    // choices of one case would otherwise leak into the next.
    document_->view_icons = false;
    TestView& v = open();
    c.setup(v);
    skinner::MenuItem menu(L"Menu", L"");
    v.before_menu_popup_broadcast(menu);
    EXPECT_EQ(ids(menu), c.expected);
    // A menu with another id must pass through without a single entry added.
    skinner::MenuItem other(L"Other", L"");
    v.before_menu_popup_broadcast(other);
    EXPECT_TRUE(other.items.empty());
  }
}

// A segment runs from its mark to the next one, both included, and stops at the last point. Marks
// 0, 30, 30 give 31 points, then 1 for the repeated mark, then 70 for points 30 to 99. A mark past
// the end still gets a record, with 0 points.
TEST_P(Viewer, SegmentsRunFromMarkToMarkWithTheBoundaryInBoth) {
  struct Case {
    std::vector<int> marks;
    std::vector<int> points;  // of each segment's record
  };
  const Case cases[] = {
      {{0}, {kPoints}},
      {{0, 20, 40, 60, 80}, {21, 21, 21, 21, 20}},
      {{0, 30, 30}, {31, 1, 70}},
      {{0, 50, 150}, {51, 50, 0}},
      {{150}, {0}},
  };
  for (const Case& c : cases) {
    TestView& v = open();
    // The marks are replaced after opening, which works because the run reads them from the track
    // when it starts.
    track_->marks.clear();
    for (int m : c.marks) track_->marks.emplace_back(L"", m, MarkType::Break, 0.0, true);
    v.analyse_track();
    std::vector<int> points;
    for (const TrackStatistics& s : v.segments()) points.push_back(s.points);
    EXPECT_EQ(points, c.points);
  }
}

TEST_P(Viewer, TheRunAnalysesTheCheckedSegmentsFirstAndColoursThemBeforeTheRest) {
  TestView& v = open();
  // Marks 1 and 3 make up the first pass, and 0, 2 and 4 the second.
  set_checked(*track_, {false, true, false, true, false});
  bool coloured_before_second_pass = false;
  std::vector<double> progress;
  v.between_points = [&](TestView& view) {
    progress.push_back(view.progress());
    // Segment 0 opens the second pass, so its first point is the earliest moment at which the
    // colours of the first pass must already be there.
    if (view.analysing_segment() == 0 && !coloured_before_second_pass)
      coloured_before_second_pass = view.total_ready() && view.ctrl_levels().own_visible();
  };
  v.analyse_track();
  EXPECT_THAT(v.segment_order, ElementsAre(1, 3, 0, 2, 4));
  EXPECT_TRUE(coloured_before_second_pass);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // Progress is analysed points over the track's points: 104 / 100 ends at 1.04. Whatever shows it
  // has to cope with values above 1.
  EXPECT_GT(progress.back(), 1.0) << "boundary points count twice";
  EXPECT_EQ(v.total().points, 42);
}

TEST_P(Viewer, UncheckingDuringTheSecondPassRebuildsTheTotalOnce) {
  TestView& v = open();
  set_checked(*track_, {true, true, false, false, false});
  int redraws_at_change = -1;
  v.between_points = [&](TestView& view) {
    // The first pass covers segments 0 and 1, so segment 3 lies within the second. The guard makes
    // the change happen once, at that segment's first point.
    if (view.analysing_segment() == 3 && redraws_at_change < 0) {
      track_->marks[1].checked = false;
      redraws_at_change = view.redraws();
    }
  };
  v.analyse_track();
  // A single redraw has to serve both the change and the end of the run. The total falls from 42
  // points to 21.
  EXPECT_EQ(v.redraws(), redraws_at_change + 1);
  EXPECT_EQ(v.total().points, 21) << "only segment 0 is left checked";
}

TEST_P(Viewer, MarksAddedDuringTheRunStayOutOfItsLoops) {
  TestView& v = open();
  v.between_points = [&](TestView&) {
    // Growing the vector can move all marks in memory, so the run may hold neither references into
    // it nor a live count across a pump.
    if (track_->marks.size() < 12) track_->marks.emplace_back(L"", 99, MarkType::Pass, 0.0, true);
  };
  v.analyse_track();
  EXPECT_EQ(v.segments().size(), 5u);
  // All twelve marks are checked now but only five have records. The sum must stop at the records
  // and give 104 points.
  v.on_menu_item_click_broadcast(L"Select_all");
  v.sum_checked();
  EXPECT_EQ(v.total().points, 21 * 4 + 20);
}

TEST_P(Viewer, CloseDuringTheRunStopsAfterThePointInHandAndSkipsTheModalLoop) {
  TestView& v = open();
  // Segment 0 takes 21 points, so the close comes at the sixth point of segment 1, in the middle
  // of the first pass.
  const int k = 27;
  std::wstring shown_at_10;
  v.between_points = [&](TestView& view) {
    if (view.points == 10) {
      // Only the viewer's own timer updates the progress text. Ten points of a hundred have been
      // analysed here, so the text goes from 0% to 10% with that timer and not before.
      view.on_timer(view.progress_timer() + 1000);  // not the viewer's timer: it goes on to the form
      EXPECT_EQ(view.frm_progress().text(), L"0%") << "shown at the start, kept by a foreign timer";
      view.on_timer(view.progress_timer());
      shown_at_10 = view.frm_progress().text();
      EXPECT_DOUBLE_EQ(view.pb_status().value(), 0.1);
    }
    // Given from inside the pump, as a tap on the menu would be. No further point may be started
    // after it, so the count stays at 27.
    if (view.points == k) view.on_menu_item_click_broadcast(L"Close");
  };
  v.do_modal();  // returns without a modal loop: nothing else closes it here
  EXPECT_EQ(v.points, k);
  EXPECT_EQ(shown_at_10, L"10%");
  EXPECT_TRUE(v.cancelled());
  EXPECT_TRUE(v.total_ready()) << "the first pass was cut short, the screen still coloured";
  EXPECT_EQ(v.segments()[1].points, 27 - 21);
  // The record of a segment that was never reached exists and is empty.
  EXPECT_EQ(v.segments()[2].points, 0);
  EXPECT_FALSE(v.frm_progress().own_visible());
  EXPECT_FALSE(v.pb_status().own_visible());
}

TEST_P(Viewer, TheLevelPaletteHas201EntriesFromColor0ThroughTheThreeLevels) {
  struct Case {
    skinner::Color c0, l0, l1, l2;
    size_t index;
    skinner::Color expected;
  };
  const skinner::Color grey{128, 128, 128, 255}, blue{0, 0, 200, 255}, amber{200, 100, 0, 255},
      red{255, 0, 0, 255};
  // Entry 0 is the first colour, and entries 1 to 101 run from the first level to the second in
  // 100 steps: entry 2 is blue plus a hundredth of the way, {2, 1, 198}. The upper part uses the
  // same step from 101, so entry 200 is 99 steps along, {254, 1, 0}, just short of red.
  const Case cases[] = {
      {grey, blue, amber, red, 0, grey},
      {grey, blue, amber, red, 1, blue},
      {grey, blue, amber, red, 2, {2, 1, 198, 255}},
      {grey, blue, amber, red, 101, amber},
      {grey, blue, amber, red, 200, {254, 1, 0, 255}},
      {grey, red, red, red, 150, red},
  };
  for (const Case& c : cases) {
    const auto palette = build_level_palette(c.c0, c.l0, c.l1, c.l2);
    ASSERT_EQ(palette.size(), 201u);
    EXPECT_EQ(palette[c.index], c.expected) << c.index;
  }
  // A level of 0.0 gives entry 1, as entry 0 is not part of the scale, and 1.0 gives the last
  // entry, not one past it.
  EXPECT_EQ(level_color_index(201, 0.0), 1);
  EXPECT_EQ(level_color_index(201, 1.0), 200);
  EXPECT_EQ(level_color_index(201, 0.5), 101);
  // The viewer's own palette comes from the skin's colours.
  TestView& v = open();
  ASSERT_EQ(v.ctrl_track().palette().size(), 201u);
  // The addresses are compared: the bar uses the track control's palette itself, so the two cannot
  // drift apart.
  EXPECT_EQ(v.ctrl_levels().palette(), &v.ctrl_track().palette());
}

TEST_P(Viewer, AViewerOpenAcrossTheChangeOfDayLosesNoPoint) {
  set("TZ", "UTC0");
  // The zone is fixed to UTC before any fix arrives, so the day changes at the same moment on
  // every machine.
  tzset();
  // A reference to the fixture's pointer, not a second owner. The reset at the end therefore
  // leaves nothing for TearDown to destroy.
  std::unique_ptr<Document>& document = document_;
  // 08:00 plus 15 hours and 58 minutes is 23:58, two minutes before the day changes.
  constexpr uint64_t k235800 = kStart + (15 * 3600 + 58 * 60) * 10000000ull;  // 2008-05-17 23:58 UTC
  auto fix = [&](int seconds) {
    gps::Point p;
    p.longitude = 10.0;
    p.latitude = 47.0;
    p.altitude = 500;
    p.speed = 1.0;
    p.satellites = 7;
    p.hdop = 1.0;
    p.time.set_file_time(k235800 + static_cast<uint64_t>(seconds) * 10000000ull);
    document->on_point(nullptr, p, p.time);
  };
  fix(0);
  fix(30);
  ASSERT_EQ(document->track()->date.day(), 17u);
  document->add_mark(L"", MarkType::Disconnect, 0.0);  // the day rule applies to the next day's fix
  MarkedTrack* shown = document->track();
  bool kept = false;
  // Queued here and run by the viewer's modal loop, because run_track_viewer does not return until
  // the form closes. The closing call is therefore the last step.
  headless::call([&] {
    for (int s = 180; s <= 240; s += 30) fix(s);  // 00:01 to 00:02 of the next day
    // The pointer comparison proves that the track was not replaced. Two fixes before midnight and
    // three after it, at 180, 210 and 240 seconds, make five points.
    kept = document->track() == shown && shown->track().count(0) == 5;
    skinner::Form::current_form()->close();
  });
  run_track_viewer(nullptr, *main_, *document, shown);
  EXPECT_TRUE(kept) << "the shown track stayed and took the new day's points";
  EXPECT_FALSE(document->track_pinned());
  // At 00:02:30, with the track no longer pinned, the old track is archived under its own day and
  // a new one begins. The pointer taken before is not used after this.
  fix(270);  // the first fix after the viewer closed runs the day rule
  const std::filesystem::path archive = dir_ / "docs" / "Morlenta" / "2008-05-17.kmz";
  ASSERT_TRUE(std::filesystem::exists(archive));
  EXPECT_EQ(document->track()->date.day(), 18u);
  gps::GoogleEarthKMZ kmz(platform::internal_path(archive.string()), gps::GoogleEarthKMZ::mode_read);
  std::filesystem::create_directories(dir_ / "out");
  ASSERT_TRUE(kmz.extract(L"track.0", platform::internal_path((dir_ / "out").string())));
  // Five records of 32 bytes: the three fixes after midnight went into the old day's archive, and
  // the sixth fix did not.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "out" / "track.0"), 5u * 32u);
  // The Document is destroyed while UTC still applies, and only then is the zone given back for
  // later tests.
  document.reset();
  unsetenv("TZ");
  tzset();
}

// The handheld turned while the viewer shows the altitude: the legend keeps the altitude's icon,
// and the viewer fits the turned screen with its scale bar above the soft keys, as one opened so.
TEST_P(Viewer, ATurnWhileOpenKeepsTheLegendAndFitsTheScreen) {
  TestView& v = open();
  // Queued before the loop starts, so do_modal runs the analysis and comes back at once. The
  // viewer object lives on and can still be asked about its state.
  headless::call([&] { v.close(); });
  v.do_modal();
  ASSERT_TRUE(v.total_ready());
  v.on_menu_item_click_broadcast(L"Height");
  auto stem = [&] {
    // A picture without a key yields an empty string, which fails the comparison instead of
    // crashing the test.
    const skinner::PictureKey* key = v.pic_mode().picture().get_key();
    return key ? key->stem : std::wstring();
  };
  EXPECT_EQ(stem(), L"mode_height");
  // Turned to landscape and back, so the layout must also recover the size it began with.
  for (skinner::Point turned : {skinner::Point{320, 240}, skinner::Point{240, 320}}) {
    ASSERT_TRUE(pw::set_screen_size(turned.x, turned.y));
    // The main form loads its skin again for the new size, and the viewer is expected to follow
    // without a call of its own.
    main_->load(main_->get_file_name(), turned, {0, 0});
    EXPECT_EQ(stem(), L"mode_height") << turned.x;
    const pw::RECT work = pw::work_area();
    EXPECT_LE(v.get_size().y, work.height()) << turned.x;
    EXPECT_LE(v.frm_scale().position().y + v.frm_scale().size().y, v.get_size().y) << turned.x;
  }
}

// A mark with a long name: its label in the points panel keeps the name's start and the time
// whole, the name cut with an ellipsis, so the centred label is never clipped on both sides.
TEST_P(Viewer, ALongMarkNameIsCutAtItsEndInThePointsPanel) {
  track_ = make_track(path("long"), kPoints);
  track_->marks[2].name = L"Summit cafe & Aussicht auf den Gipfel";
  // A local viewer on the fixture's track: it is gone when the test body ends, before TearDown
  // frees the track.
  TestView v(nullptr, *main_, *document_, track_.get());
  v.set_active(true);
  v.on_menu_item_click_broadcast(L"Points");
  ASSERT_GT(v.panel_points().items.size(), 2u);
  const std::wstring label = v.panel_points().items[2];
  EXPECT_EQ(label.rfind(L"Summit", 0), 0u) << test_support::narrow(label);
  EXPECT_NE(label.find(L"\u2026"), std::wstring::npos) << test_support::narrow(label);
  const skinner::FontHandle font = main_->get_font(L"TplPoints", L"btnItem", L"Normal", {});
  // Measured in the font the skin gives the panel's button, so the check is on the width really
  // drawn and not on a number of characters.
  EXPECT_LE(font.get_text_extent(label).x, v.panel_points().btn_item().size().x);
  // The steps wait for do_modal and run in this order: choose the entry, take the picture, close.
  headless::call([&] { v.panel_points().set_index(2); });
  screenshot("viewer_long_mark");
  headless::call([&] { v.close(); });
  v.do_modal();
}

// The behaviour tests run at one size only. The screenshots have a suite of their own for all
// sizes; deriving from Viewer shares the fixture but does not repeat its tests.
INSTANTIATE_TEST_SUITE_P(Viewer, Viewer, ::testing::Values(screen_test::Screen{240, 320}),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

// ---- Screenshots at both sizes ---------------------------------------------------------------

class ViewerScreens : public Viewer {};

TEST_P(ViewerScreens, TheViewerAfterTheRunWithThePointsPanelAndATooltip) {
  // With 600 points the marks still sit at 0 to 80, so the last segment holds 520 of them and the
  // loop is drawn densely. Mark 1 is unchecked so that the picture shows both states.
  track_ = make_track(path("track"), 600);
  track_->marks[1].checked = false;
  TestView v(nullptr, *main_, *document_, track_.get());
  v.set_active(true);
  headless::call([&] {
    v.on_menu_item_click_broadcast(L"Points");
    v.panel_points().set_index(2);
  });
  screenshot("viewer_points");
  headless::call([&] {
    // The panel is still open from the first picture, so the same command closes it and the track
    // gets its full size back before the item is located.
    v.on_menu_item_click_broadcast(L"Points");
    const ControlTrack::Item& item = v.ctrl_track().items()[v.ctrl_track().items().size() / 3];
    const skinner::Point at = v.ctrl_track().position(), s = v.ctrl_track().size();
    // Turns an item's place into a tap on the form: from the control's centre, with y subtracted
    // because the plane's y points up. The tap lands on the item, so the tooltip is in the
    // picture.
    v.on_track_click(
        {static_cast<int32_t>(at.x + s.x * 0.5 + item.x), static_cast<int32_t>(at.y + s.y * 0.5 - item.y)});
  });
  screenshot("viewer");
  headless::call([&] { v.close(); });
  v.do_modal();
  EXPECT_TRUE(v.total_ready());
}

INSTANTIATE_TEST_SUITE_P(ViewerScreens, ViewerScreens, ::testing::ValuesIn(screen_test::kScreens),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace
