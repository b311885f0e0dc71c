// The statistics screen: its lines in two unit systems, what each line reports when chosen, taps
// beside the lines, the cells on pixels, and screenshots at both sizes.
#include "app/screens/form_statistics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/screen_fixture.h"
#include "model/units.h"
#include "ui/tests/controls/controls_fixture.h"

namespace {

using screen_test::ScreenTest;
namespace headless = platform::window::headless;

// Fixes the unit system for a test and returns translation keys unchanged, so that expected texts
// can hold keys such as "Kmh" and need no language file.
class FixedUnits : public UnitContext {
 public:
  explicit FixedUnits(int system) : system_(system) {}
  int unit_system() const override { return system_; }
  std::wstring translate(const std::wstring& key) const override { return key; }

 private:
  int system_;
};

// Gives each extreme its own index, 11 to 17, so that a line reporting another line's point is
// noticed. Speeds are in m/s, lengths in metres, times in seconds and angles in radians.
TrackStatistics sample_record(bool with_slopes) {
  TrackStatistics r;
  r.clear();
  r.points = 100;
  r.lift_points = 40;
  // Without slopes only the point count becomes 0, while the other slope fields keep their values.
  // A dash in the slope lines must therefore come from the count, not from a zero value.
  r.slope_points = with_slopes ? 30 : 0;
  r.total_time = 3725;
  r.moving_time = 3000;
  r.lift_time = 1200;
  r.slope_time = 900;
  r.total_distance = 12345;
  r.lift_distance = 4000;
  r.slope_distance = 3500;
  r.longest_lift_run = 1500;
  r.longest_slope_run = 800;
  r.max_speed = 10;
  r.max_speed_index = 11;
  r.max_lift_speed = 5;
  r.max_lift_speed_index = 12;
  r.max_slope_speed = 8;
  r.max_slope_speed_index = 13;
  r.max_altitude = 1234;
  r.max_altitude_index = 14;
  r.min_altitude = 456;
  r.min_altitude_index = 15;
  r.ascent = 700;
  r.descent = 650;
  // 0.2 radians is 11.46 degrees, shown as 11.5.
  r.max_lift_angle = 0.2;
  r.max_lift_angle_index = 16;
  r.max_slope_angle = 0.3;
  r.max_slope_angle_index = 17;
  r.speed_sum = 500;  // average 5 m/s
  // Averages are sums divided by the matching point count: 120 / 40 gives 3 m/s, or 10.8 km/h, and
  // the slope sum 180 / 30 gives 6 m/s, or 21.6 km/h.
  r.lift_speed_sum = 120;
  r.slope_speed_sum = 180;
  // 4 / 40 and 3 / 30 both give 0.1 radians, which is why both average angles read 5.7 degrees.
  r.lift_angle_sum = 4;
  r.slope_angle_sum = 3;
  return r;
}

// Flattens each line into one UTF-8 string, so that a mismatch prints readably. Headers get a "# "
// prefix, and one without a unit ends in "= " with nothing after it.
std::vector<std::string> texts(const std::vector<ValueLine>& lines) {
  std::vector<std::string> out;
  for (const ValueLine& l : lines)
    out.push_back((l.header ? "# " : "") + platform::text::utf16_to_utf8(l.key) + " = " +
                  platform::text::utf16_to_utf8(l.value));
  return out;
}

// Compares the complete list, order included, once in metric with slopes and once in miles and
// feet without them. In the second case even the descent, Total_slope, turns into a dash.
TEST(StatisticsLines, TwentyEightLinesInTheUnitSystemWithADashWithoutPoints) {
  struct Case {
    int system;
    bool with_slopes;
    std::vector<std::string> expected;
  };
  // Units follow the size of the value: 1500 m reads 1.5 Km but 800 m stays in metres, and 1500 m
  // stays in feet while 4000 m becomes 2.5 miles. 3725 s reads 1:02 Hour without its 5 seconds.
  // The feet use 0.305 m per foot: 1234 / 0.305 = 4045.9, so changing that factor changes these
  // texts.
  const Case cases[] = {
      {0,
       true,
       {"# Speed = Kmh",
        "Max_speed = 36",
        "Average_speed = 18",
        "Max_lift_speed = 18",
        "Max_slope_speed = 28.8",
        "Average_lift_speed = 10.8",
        "Average_slope_speed = 21.6",
        "# Distance = ",
        "Total_distance = 12.3 Km",
        "Total_lift_distance = 4 Km",
        "Total_slope_distance = 3.5 Km",
        "Longest_lift_distance = 1.5 Km",
        "Longest_slope_distance = 800 Meter",
        "# Time = ",
        "Total_time = 1:02 Hour",
        "Moving_time = 50:00 Min",
        "Lift_time = 20:00 Min",
        "Slope_time = 15:00 Min",
        "# Altitude = Meter",
        "Max_altitude = 1234",
        "Min_altitude = 456",
        "Total_lift = 700",
        "Total_slope = 650",
        "# Angles = ",
        "Max_lift_angle = 11.5\u00b0",
        "Max_slope_angle = 17.2\u00b0",
        "Average_lift_angle = 5.7\u00b0",
        "Average_slope_angle = 5.7\u00b0"}},
      {1,
       false,
       {"# Speed = Mileh",
        "Max_speed = 22.4",
        "Average_speed = 11.2",
        "Max_lift_speed = 11.2",
        "Max_slope_speed = -",
        "Average_lift_speed = 6.7",
        "Average_slope_speed = -",
        "# Distance = ",
        "Total_distance = 7.7 Mile",
        "Total_lift_distance = 2.5 Mile",
        "Total_slope_distance = -",
        "Longest_lift_distance = 4918 Foot",
        "Longest_slope_distance = -",
        "# Time = ",
        "Total_time = 1:02 Hour",
        "Moving_time = 50:00 Min",
        "Lift_time = 20:00 Min",
        "Slope_time = -",
        "# Altitude = Foot",
        "Max_altitude = 4045.9",
        "Min_altitude = 1495.1",
        "Total_lift = 2295.1",
        "Total_slope = -",
        "# Angles = ",
        "Max_lift_angle = 11.5\u00b0",
        "Max_slope_angle = -",
        "Average_lift_angle = 5.7\u00b0",
        "Average_slope_angle = -"}},
  };
  for (const Case& c : cases) {
    FixedUnits units(c.system);
    // Installs the units until the end of the loop body. It is declared after units, so it is
    // destroyed first and does not outlast the object it refers to.
    ScopedUnitContext scope(units);
    EXPECT_EQ(texts(statistics_lines(sample_record(c.with_slopes))), c.expected);
  }
}

// Lists the lines in display order with the graph and track point each one leads to. Only maxima
// and minima have a point. The lift and slope distances and times open graph 1, while the overall
// totals open none.
TEST(StatisticsLines, ChoosingALineGivesItsGraphAndItsExtremesPoint) {
  const TrackStatistics r = sample_record(true);
  struct Case {
    const wchar_t* key;
    // In both fields -1 stands for nothing: no graph to open, or no single point to show.
    int graph, point;
  };
  const Case cases[] = {
      {L"Speed", 0, -1},
      {L"Max_speed", 0, 11},
      {L"Average_speed", 0, -1},
      {L"Max_lift_speed", 0, 12},
      {L"Max_slope_speed", 0, 13},
      {L"Average_lift_speed", 0, -1},
      {L"Average_slope_speed", 0, -1},
      {L"Distance", -1, -1},
      {L"Total_distance", -1, -1},
      {L"Total_lift_distance", 1, -1},
      {L"Total_slope_distance", 1, -1},
      {L"Longest_lift_distance", 1, -1},
      {L"Longest_slope_distance", 1, -1},
      {L"Time", -1, -1},
      {L"Total_time", -1, -1},
      {L"Moving_time", -1, -1},
      {L"Lift_time", 1, -1},
      {L"Slope_time", 1, -1},
      {L"Altitude", 1, -1},
      {L"Max_altitude", 1, 14},
      {L"Min_altitude", 1, 15},
      {L"Total_lift", 1, -1},
      {L"Total_slope", 1, -1},
      {L"Angles", -1, -1},
      {L"Max_lift_angle", 1, 16},
      {L"Max_slope_angle", 1, 17},
      {L"Average_lift_angle", 1, -1},
      {L"Average_slope_angle", 1, -1},
  };
  const std::vector<ValueLine> lines = statistics_lines(r);
  // Fatal, because the loop indexes cases with the position in lines and would run past its end if
  // there were more lines.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].key, cases[i].key);
    EXPECT_EQ(statistics_graph(lines[i].key), cases[i].graph) << i;
    EXPECT_EQ(statistics_point(lines[i].key, r), cases[i].point) << i;
  }
}

class Statistics : public ScreenTest {};

// The click only has to fall on a cell. What is chosen comes from the current row, and a valid
// choice also ends the form.
TEST_P(Statistics, EnterChoosesTheCurrentLineAndATapBesideTheLinesChoosesNothing) {
  const TrackStatistics record = sample_record(true);
  struct Case {
    int32_t column, row;
    bool chosen;
  };
  // Rows run from 0 to 27, so 28 is one past the end, and -1 marks a place outside the columns or
  // rows. The case on row 27 still yields point 11, since row 1 is the current one.
  const Case cases[] = {{1, 1, true}, {-1, 1, false}, {3, 28, false}, {0, 27, true}, {2, -1, false}};
  for (const Case& c : cases) {
    // A new form for each case, since a valid choice ends the form and leaves its result in the
    // list.
    FormStatistics form(nullptr, *main_, record);
    ListValues& list = form.values();
    ASSERT_EQ(list.row_count(), 28);
    EXPECT_EQ(list.current_row(), 0);
    list.set_current_row(1);  // "Max_speed"
    skinner::GridCellEvent cell;
    cell.column = c.column;
    cell.row = c.row;
    list.on_item_click_broadcast(&list, cell);
    EXPECT_EQ(form.end_requested(), c.chosen) << c.column << "," << c.row;
    EXPECT_EQ(list.chosen_point(), c.chosen ? 11 : -1);
  }
  FormStatistics form(nullptr, *main_, record);
  // Row 20 is reached by counting headers as rows too: Altitude is 18, Max_altitude 19 and
  // Min_altitude 20.
  form.values().set_current_row(20);  // "Min_altitude"
  EXPECT_TRUE(form.values().on_key_down(skinner::KEY_ENTER));
  EXPECT_TRUE(form.end_requested());
  EXPECT_EQ(form.values().chosen_graph(), 1);
  EXPECT_EQ(form.values().chosen_point(), 15);
}

TEST_P(Statistics, Screenshot) {
  // Metric units with untranslated keys keep the picture independent of the language files.
  FixedUnits units(0);
  ScopedUnitContext scope(units);
  const TrackStatistics record = sample_record(true);
  FormStatistics form(nullptr, *main_, record);
  form.values().set_current_row(3);
  form.set_active(true);
  expect_screen("statistics");
  // Queued before do_modal(), which blocks until the form closes.
  headless::call([&] { form.close(); });
  form.do_modal();
}

INSTANTIATE_TEST_SUITE_P(Statistics, Statistics, ::testing::ValuesIn(screen_test::kScreens),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

// ---- The cells on pixels, on a skin of plain colours ----------------------------------------

class StatisticsCells : public controls_test::ControlsTest {};

// Builds a skin in which each picture has its own plain colour, so that a single pixel tells which
// picture the list chose for a cell.
TEST_F(StatisticsCells, BackgroundsByColumnRowParityHeaderAndSelection) {
  struct Colour {
    const char* stem;
    uint32_t rgb;
  };
  const Colour colours[] = {{"white", 0xFFFFFF},   {"blue", 0x0000FF}, {"green", 0x00FF00},
                            {"navy", 0x000080},    {"red", 0xFF0000},  {"yellow", 0xFFFF00},
                            {"magenta", 0xFF00FF}, {"cyan", 0x00FFFF}};
  // The high byte makes the pictures opaque. With transparency, the pixels read back would be
  // mixed with what lies beneath.
  for (const Colour& c : colours) put_picture(c.stem, ui_test::plain_image(2, 2, 0xFF000000 | c.rgb));
  auto pic = [](const char* stem, uint16_t w = 2) {
    skinwriter::Picture p = picture(platform::text::utf8_to_utf16(stem), 2, 2);
    p.stretch = true;
    (void)w;
    return p;
  };
  skinwriter::Skin s = new_skin();
  // At 20 pixels a row, a height of 260 shows 13 rows, enough for row 7, the last one sampled.
  skinwriter::Node& n = place(test_form(s).control(L"lstValues"), 0, 0, 240, 260);
  // These numbers set the columns: 10 pixels for column 0 and 60 for column 3. Column 2 takes its
  // 2 pixels from the LineNormal picture, and column 1 gets the remaining 168.
  n.integer(L"ItemHeight", 20).integer(L"Indent", 10).integer(L"ValueWidth", 60);
  n.picture(L"ItemNormal", pic("white"))
      .picture(L"ItemSelection", pic("blue"))
      .picture(L"ItemEven", pic("green"));
  n.picture(L"HeadBack", pic("navy")).picture(L"LineNormal", pic("red")).picture(L"LineEven", pic("yellow"));
  n.picture(L"LineSelected", pic("magenta")).picture(L"LineHead", pic("cyan"));
  n.font(L"ItemNormal", L"9 0 0 0 DejaVu Sans")
      .color(L"ItemNormal", 0, 0, 0)
      .color(L"ItemSelection", 255, 255, 255);
  controls_test::RecordingForm& form = make_form(s);
  const TrackStatistics record = sample_record(true);
  ListValues list(form, L"lstValues", skinner::KIND_FORM_CONTROL, record);
  // Row 3 is odd, so its colours also show that the selection wins over the row's parity.
  list.set_current_row(3);
  ASSERT_EQ(list.column_width(2), 2) << "column 2 is as wide as LineNormal";
  form.invalidate_all();
  // x2 is 179, the second pixel of column 2, which covers 178 and 179. Here the form is painted
  // after the selection was set, so the pixels include it.
  paint_now(form);
  // Columns: 0 is 0..9 (Indent), 2 sits left of the 60 value pixels, 3 the last 60.
  const int x0 = 2, x2 = 240 - 60 - 1, x3 = 240 - 2;
  struct Case {
    int row;
    uint32_t column0, column2, column3;
  };
  // The look is decided in steps: a header ignores parity, as rows 0 and 7 show, the selection
  // comes before odd and even, and parity settles the rest.
  const Case cases[] = {
      {0, 0x000080, 0x00FFFF, 0x000080},  // a header: HeadBack, LineHead
      {1, 0xFFFFFF, 0xFF0000, 0xFFFFFF},  // odd: the item look, LineNormal
      {2, 0x00FF00, 0xFFFF00, 0x00FF00},  // even: ItemEven, LineEven
      {3, 0x0000FF, 0xFF00FF, 0x0000FF},  // selected
      {7, 0x000080, 0x00FFFF, 0x000080},  // the header "Distance" on an odd row
  };
  for (const Case& c : cases) {
    // Samples one pixel below the row's upper edge, so row 7 is read at y = 141.
    const int y = c.row * 20 + 1;
    EXPECT_EQ(rgb(form, x0, y), c.column0) << c.row;
    EXPECT_EQ(rgb(form, x2, y), c.column2) << c.row;
    EXPECT_EQ(rgb(form, x3, y), c.column3) << c.row;
  }
  // The value text is drawn centred in column 3 of a value line, in the look's colour.
  bool ink = false;
  // Row 1 is white in column 3 and the item colour is black, so a pure black pixel can come only
  // from the value's text. The search stops at the first one found.
  for (int x = 240 - 60; x < 240 && !ink; ++x)
    for (int y = 20; y < 40 && !ink; ++y) ink = rgb(form, x, y) == 0x000000;
  EXPECT_TRUE(ink);
}

}  // namespace
