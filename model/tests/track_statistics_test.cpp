// Track statistics from small synthetic profiles, and the merge rules.
#include "model/track_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kBaseLatitude = 46.0;
constexpr double kLongitude = 7.0;

DateTime base_time() {
  DateTime t;
  t.set_date(2008, 2, 10);
  t.set_time(10, 0, 0.0);
  return t;
}

// A fix `north` metres north of the base point along one meridian, so that horizontal distances
// are exactly the differences of `north`.
gps::Point fix(double north, double altitude, double seconds, double speed) {
  gps::Point p;
  p.latitude = kBaseLatitude + north / gps::metres_per_degree_latitude;
  p.longitude = kLongitude;
  p.altitude = altitude;
  p.speed = speed;
  p.satellites = 6;
  p.time.set_ticks(base_time().count() + static_cast<int64_t>(std::llround(seconds * 1e7)));
  return p;
}

// The slope angle of a rise over a distance: the ratio as a float, its angle found another way
// than the code's (atan2 in long double), stored as a float.
double slope_angle(double ratio) {
  const long double r = static_cast<float>(ratio);
  return static_cast<float>(std::atan2(r, std::sqrt(1.0L - r * r)));
}

// Builds a profile point by point, each point one step after the last.
class Profile {
 public:
  TrackStatistics stats;
  double north = 0.0, altitude = 100.0, seconds = 0.0;
  int32_t index = 0;

  void add(double speed) { stats.add_point(fix(north, altitude, seconds, speed), index++); }
  // `count` points, each `dn` metres further north, `dh` metres higher and `dt` seconds later.
  void walk(int count, double dn, double dh, double dt, double speed) {
    for (int i = 0; i < count; ++i) {
      north += dn;
      altitude += dh;
      seconds += dt;
      add(speed);
    }
  }
};

TEST(TrackStatistics, FirstPointSetsExtremesOnly) {
  TrackStatistics s;
  s.add_point(fix(0, 250.0, 0, 3.0), 7);
  EXPECT_EQ(s.points, 1);
  EXPECT_EQ(s.speed_sum, 3.0);
  EXPECT_EQ(s.max_speed, 3.0);
  EXPECT_EQ(s.min_speed, 3.0);
  EXPECT_EQ(s.max_speed_index, 7);
  EXPECT_EQ(s.max_altitude, 250.0);
  EXPECT_EQ(s.max_altitude_index, 7);
  EXPECT_EQ(s.min_altitude, 250.0);
  EXPECT_EQ(s.min_altitude_index, 7);
  EXPECT_EQ(s.total_time, 0.0);
  EXPECT_EQ(s.total_distance, 0.0);
  EXPECT_EQ(s.lift_points + s.slope_points, 0);
  ASSERT_EQ(s.window.size(), 1u);
  EXPECT_EQ(s.window[0].angle, 0.0);
  EXPECT_EQ(s.average_speed(), 3.0);
  EXPECT_EQ(s.average_lift_speed(), 0.0);
  EXPECT_EQ(s.average_slope_angle(), 0.0);
}

// Up 4 m and on 3 m per second (5 m steps at 5 m/s), twice, then down twice. The third step goes
// down but the window still rises overall, so it counts as lift; the fourth is a slope.
TEST(TrackStatistics, FivePointClimbAndDescent) {
  TrackStatistics s;
  const double alts[] = {100, 104, 108, 104, 100};
  for (int i = 0; i < 5; ++i) s.add_point(fix(3.0 * i, alts[i], i, 5.0), i);
  const double a = slope_angle(0.8);

  EXPECT_EQ(s.points, 5);
  EXPECT_NEAR(s.total_distance, 20.0, 1e-6);
  EXPECT_DOUBLE_EQ(s.total_time, 4.0);
  EXPECT_DOUBLE_EQ(s.moving_time, 4.0);
  EXPECT_EQ(s.stopped_time, 0.0);
  EXPECT_DOUBLE_EQ(s.ascent, 8.0);
  EXPECT_DOUBLE_EQ(s.descent, 8.0);

  EXPECT_EQ(s.lift_points, 3);
  EXPECT_DOUBLE_EQ(s.lift_time, 3.0);
  EXPECT_NEAR(s.lift_distance, 15.0, 1e-6);
  EXPECT_NEAR(s.longest_lift_run, 15.0, 1e-6);
  EXPECT_EQ(s.slope_points, 1);
  EXPECT_DOUBLE_EQ(s.slope_time, 1.0);
  EXPECT_NEAR(s.slope_distance, 5.0, 1e-6);
  EXPECT_NEAR(s.current_slope_run, 5.0, 1e-6);
  EXPECT_EQ(s.current_lift_run, 0.0);

  // Weighted means of the oldest angles {0, a}, {0, a, a}, {0, a, a, -a}, {0, a, a, -a, -a}.
  EXPECT_NEAR(s.lift_angle_sum, 2 * a / 3 + 5 * a / 6 + a / 10, 1e-6);
  EXPECT_NEAR(s.max_lift_angle, 5 * a / 6, 1e-6);
  EXPECT_EQ(s.max_lift_angle_index, 2);
  EXPECT_NEAR(s.max_slope_angle, 4 * a / 15, 1e-6);
  EXPECT_EQ(s.max_slope_angle_index, 4);
  EXPECT_NEAR(s.average_lift_angle(), (2 * a / 3 + 5 * a / 6 + a / 10) / 3, 1e-6);
  EXPECT_NEAR(s.average_slope_angle(), 4 * a / 15, 1e-6);

  EXPECT_EQ(s.max_altitude, 108.0);
  EXPECT_EQ(s.max_altitude_index, 2);
  EXPECT_EQ(s.min_altitude, 100.0);
  EXPECT_EQ(s.min_altitude_index, 0);
  EXPECT_EQ(s.max_lift_speed, 5.0);
  EXPECT_EQ(s.max_lift_speed_index, 1);
  EXPECT_EQ(s.max_slope_speed, 5.0);
  EXPECT_EQ(s.max_slope_speed_index, 4);
  EXPECT_DOUBLE_EQ(s.average_speed(), 5.0);
  EXPECT_DOUBLE_EQ(s.average_lift_speed(), 5.0);
  EXPECT_DOUBLE_EQ(s.average_slope_speed(), 5.0);

  ASSERT_EQ(s.window.size(), 5u);
  EXPECT_EQ(s.window[1].angle, a);  // to the last bit: 0.8 is where the float arcsine is off
  EXPECT_EQ(s.window[3].angle, -a);
}

// Two lifts and two runs with waits of 12 s between them, long enough to empty the trend window.
TEST(TrackStatistics, SkiDayWithLiftsAndRuns) {
  Profile day;
  day.add(0.0);
  day.walk(60, 4.0, 2.0, 1.0, 4.0);     // lift 1: 60 steps
  day.walk(12, 0.0, 0.0, 1.0, 0.0);     // wait at the top
  day.walk(40, 10.0, -3.0, 1.0, 10.0);  // run 1
  day.walk(12, 0.0, 0.0, 1.0, 0.0);     // wait at the bottom
  day.walk(30, 4.0, 2.0, 1.0, 4.0);     // lift 2
  day.walk(12, 0.0, 0.0, 1.0, 0.0);
  const int32_t run2_start = day.index;
  day.walk(20, 10.0, -3.0, 1.0, 12.0);  // run 2, faster
  const TrackStatistics& s = day.stats;
  const double lift_step = std::sqrt(16.0 + 4.0), run_step = std::sqrt(100.0 + 9.0);

  EXPECT_EQ(s.points, 187);
  EXPECT_EQ(s.lift_points, 90);
  EXPECT_EQ(s.slope_points, 60);
  EXPECT_DOUBLE_EQ(s.total_time, 186.0);
  EXPECT_DOUBLE_EQ(s.stopped_time, 36.0);
  EXPECT_DOUBLE_EQ(s.moving_time, 150.0);
  EXPECT_DOUBLE_EQ(s.lift_time, 90.0);
  EXPECT_DOUBLE_EQ(s.slope_time, 60.0);
  EXPECT_NEAR(s.lift_distance, 90 * lift_step, 1e-6);
  EXPECT_NEAR(s.slope_distance, 60 * run_step, 1e-6);
  EXPECT_NEAR(s.total_distance, 90 * lift_step + 60 * run_step, 1e-6);
  EXPECT_NEAR(s.longest_lift_run, 60 * lift_step, 1e-6);
  EXPECT_NEAR(s.longest_slope_run, 40 * run_step, 1e-6);
  EXPECT_DOUBLE_EQ(s.ascent, 180.0);
  EXPECT_DOUBLE_EQ(s.descent, 180.0);

  // Once the window holds only climbing steps the mean is their common angle.
  EXPECT_NEAR(s.max_lift_angle, slope_angle(2.0 / lift_step), 1e-6);
  EXPECT_NEAR(s.max_slope_angle, slope_angle(3.0 / run_step), 1e-6);
  EXPECT_LT(s.average_lift_angle(), s.max_lift_angle);
  EXPECT_GT(s.average_lift_angle(), 0.9 * s.max_lift_angle);

  EXPECT_EQ(s.max_speed, 12.0);
  EXPECT_EQ(s.max_speed_index, run2_start);
  EXPECT_EQ(s.max_slope_speed, 12.0);
  EXPECT_EQ(s.max_slope_speed_index, run2_start);
  EXPECT_EQ(s.max_lift_speed, 4.0);
  EXPECT_EQ(s.max_lift_speed_index, 1);
  EXPECT_DOUBLE_EQ(s.average_lift_speed(), 4.0);
  EXPECT_DOUBLE_EQ(s.average_slope_speed(), (40 * 10.0 + 20 * 12.0) / 60);
  EXPECT_DOUBLE_EQ(s.max_altitude, 220.0);
  EXPECT_EQ(s.max_altitude_index, 60);
  EXPECT_DOUBLE_EQ(s.min_altitude, 100.0);
  EXPECT_EQ(s.min_altitude_index, 0);
  // A stop sets the minimum speed to 0.0, which counts as not set: the next speed replaces it.
  EXPECT_EQ(s.min_speed, 12.0);
}

TEST(TrackStatistics, NoMovement) {
  Profile still;
  still.add(0.0);
  still.walk(19, 0.0, 0.0, 1.0, 0.0);
  const TrackStatistics& s = still.stats;
  EXPECT_EQ(s.points, 20);
  EXPECT_DOUBLE_EQ(s.total_time, 19.0);
  EXPECT_DOUBLE_EQ(s.stopped_time, 19.0);
  EXPECT_EQ(s.moving_time, 0.0);
  EXPECT_EQ(s.total_distance, 0.0);
  EXPECT_EQ(s.lift_points + s.slope_points, 0);
  EXPECT_EQ(s.ascent + s.descent, 0.0);
  EXPECT_EQ(s.window.size(), 10u);
  EXPECT_EQ(s.average_speed(), 0.0);
  EXPECT_EQ(s.average_lift_speed(), 0.0);
  EXPECT_EQ(s.average_slope_speed(), 0.0);
  EXPECT_EQ(s.average_lift_angle(), 0.0);
  EXPECT_EQ(s.average_slope_angle(), 0.0);
}

TEST(TrackStatistics, ShortOrSlowStepsAreStops) {
  struct Case {
    double step, speed;
    bool moving;
  } cases[] = {
      {0.4, 3.0, false},  // shorter than the threshold
      {0.5, 0.4, false},  // slower than the threshold
      {0.5, 0.5, true},
  };
  for (const Case& c : cases) {
    Profile p;
    p.add(c.speed);
    p.walk(1, c.step, 0.0, 1.0, c.speed);
    EXPECT_EQ(p.stats.moving_time, c.moving ? 1.0 : 0.0) << c.step << " " << c.speed;
    EXPECT_EQ(p.stats.stopped_time, c.moving ? 0.0 : 1.0) << c.step << " " << c.speed;
  }
}

TEST(TrackStatistics, GapOverTenSecondsBreaksRunsAndAgesTheWindow) {
  Profile p;
  p.add(4.0);
  p.walk(5, 4.0, 2.0, 1.0, 4.0);
  const double step = std::sqrt(20.0);
  ASSERT_NEAR(p.stats.current_lift_run, 5 * step, 1e-6);

  p.walk(1, 30.0, 0.0, 15.0, 4.0);  // 15 s later: distance and time count, nothing else
  const TrackStatistics& s = p.stats;
  EXPECT_NEAR(s.total_distance, 5 * step + 30.0, 1e-6);
  EXPECT_DOUBLE_EQ(s.total_time, 20.0);
  EXPECT_DOUBLE_EQ(s.moving_time, 5.0);
  EXPECT_EQ(s.stopped_time, 0.0);
  EXPECT_EQ(s.current_lift_run, 0.0);
  EXPECT_EQ(s.current_slope_run, 0.0);
  EXPECT_EQ(s.lift_points, 5);
  EXPECT_EQ(s.window.size(), 7u);

  // The next step drops the points from before the gap, so only the two newest make the trend.
  p.walk(1, 4.0, 2.0, 1.0, 4.0);
  EXPECT_EQ(s.window.size(), 2u);
  EXPECT_EQ(s.lift_points, 6);
  EXPECT_NEAR(s.current_lift_run, step, 1e-6);
  EXPECT_NEAR(s.longest_lift_run, 5 * step, 1e-6);

  // A point older than the one before: no time, runs restart.
  p.walk(1, 4.0, 2.0, -3.0, 4.0);
  EXPECT_DOUBLE_EQ(s.total_time, 21.0);
  EXPECT_EQ(s.current_lift_run, 0.0);
  EXPECT_EQ(s.lift_points, 6);
}

// At 5 fixes a second the times carry milliseconds; the window keeps them exactly, so the steps
// add up to the whole span.
TEST(TrackStatistics, MillisecondTimesAddUpExactly) {
  Profile p;
  p.add(5.0);
  p.walk(100, 1.0, 0.0, 0.2, 5.0);
  EXPECT_NEAR(p.stats.total_time, 20.0, 1e-6);
  EXPECT_NEAR(p.stats.moving_time, 20.0, 1e-6);
  TrackStatistics copy = p.stats;
  for (std::size_t i = 0; i < copy.window.size(); ++i)
    EXPECT_EQ(copy.window[i].point.time, p.stats.window[i].point.time) << i;
}

TEST(TrackStatistics, ClearEmptiesEverything) {
  Profile p;
  p.add(4.0);
  p.walk(12, 4.0, 2.0, 1.0, 4.0);
  p.stats.clear();
  EXPECT_EQ(p.stats.points, 0);
  EXPECT_EQ(p.stats.total_distance, 0.0);
  EXPECT_EQ(p.stats.max_altitude, 0.0);
  EXPECT_TRUE(p.stats.window.empty());
}

// A record with every summed field and every extreme set by hand, and `window_points` window
// entries whose times are `first_second` onwards.
TrackStatistics record(double base, int32_t index_base, int window_points, double first_second) {
  TrackStatistics r;
  r.points = 10 + static_cast<int32_t>(base);
  r.lift_points = 4;
  r.slope_points = 3;
  r.total_time = base + 1;
  r.moving_time = base + 2;
  r.stopped_time = base + 3;
  r.lift_time = base + 4;
  r.slope_time = base + 5;
  r.total_distance = base + 6;
  r.lift_distance = base + 7;
  r.slope_distance = base + 8;
  r.ascent = base + 9;
  r.descent = base + 10;
  r.current_lift_run = base + 11;
  r.current_slope_run = base + 12;
  r.speed_sum = base + 13;
  r.lift_speed_sum = base + 14;
  r.slope_speed_sum = base + 15;
  r.lift_angle_sum = base + 16;
  r.slope_angle_sum = base + 17;
  r.longest_lift_run = base + 18;
  r.longest_slope_run = base + 19;
  r.max_speed = base + 20;
  r.max_speed_index = index_base + 1;
  r.max_lift_speed = base + 21;
  r.max_lift_speed_index = index_base + 2;
  r.max_slope_speed = base + 22;
  r.max_slope_speed_index = index_base + 3;
  r.max_altitude = base + 23;
  r.max_altitude_index = index_base + 4;
  r.max_lift_angle = base + 24;
  r.max_lift_angle_index = index_base + 5;
  r.max_slope_angle = base + 25;
  r.max_slope_angle_index = index_base + 6;
  r.min_speed = base + 26;
  r.min_altitude = base + 27;
  r.min_altitude_index = index_base + 7;
  for (int i = 0; i < window_points; ++i)
    r.window.emplace_back(fix(0, 100, first_second + i, 1.0), first_second + i);
  return r;
}

void expect_same(const TrackStatistics& a, const TrackStatistics& b) {
  EXPECT_EQ(a.points, b.points);
  EXPECT_EQ(a.lift_points, b.lift_points);
  EXPECT_EQ(a.slope_points, b.slope_points);
  EXPECT_EQ(a.total_time, b.total_time);
  EXPECT_EQ(a.speed_sum, b.speed_sum);
  EXPECT_EQ(a.slope_angle_sum, b.slope_angle_sum);
  EXPECT_EQ(a.longest_slope_run, b.longest_slope_run);
  EXPECT_EQ(a.max_speed, b.max_speed);
  EXPECT_EQ(a.max_speed_index, b.max_speed_index);
  EXPECT_EQ(a.min_speed, b.min_speed);
  EXPECT_EQ(a.min_altitude, b.min_altitude);
  EXPECT_EQ(a.min_altitude_index, b.min_altitude_index);
  EXPECT_EQ(a.max_slope_angle_index, b.max_slope_angle_index);
  ASSERT_EQ(a.window.size(), b.window.size());
  for (std::size_t i = 0; i < a.window.size(); ++i) {
    EXPECT_EQ(a.window[i].point.time, b.window[i].point.time);
    EXPECT_EQ(a.window[i].angle, b.window[i].angle);
  }
}

TEST(TrackStatisticsMerge, EmptyRecords) {
  const TrackStatistics full = record(0, 0, 4, 0);
  TrackStatistics empty;

  TrackStatistics a = full;
  a.merge(empty);
  expect_same(a, full);

  TrackStatistics b;
  b.merge(full);
  expect_same(b, full);

  // A record without points counts as empty whatever else it holds.
  TrackStatistics c = full;
  TrackStatistics no_points = record(100, 100, 3, 50);
  no_points.points = 0;
  c.merge(no_points);
  expect_same(c, full);

  TrackStatistics d;
  d.merge(empty);
  EXPECT_EQ(d.points, 0);
  EXPECT_TRUE(d.window.empty());
}

TEST(TrackStatisticsMerge, SumsAddAndRunsTakeTheLonger) {
  TrackStatistics a = record(0, 0, 0, 0);
  const TrackStatistics b = record(100, 1000, 0, 0);
  a.merge(b);
  EXPECT_EQ(a.points, 120);
  EXPECT_EQ(a.lift_points, 8);
  EXPECT_EQ(a.slope_points, 6);
  const double sums[] = {a.total_time,     a.moving_time,    a.stopped_time,     a.lift_time,
                         a.slope_time,     a.total_distance, a.lift_distance,    a.slope_distance,
                         a.ascent,         a.descent,        a.current_lift_run, a.current_slope_run,
                         a.speed_sum,      a.lift_speed_sum, a.slope_speed_sum,  a.lift_angle_sum,
                         a.slope_angle_sum};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(sums[i], 100 + 2 * (i + 1)) << i;
  EXPECT_EQ(a.longest_lift_run, 118.0);
  EXPECT_EQ(a.longest_slope_run, 119.0);
}

TEST(TrackStatisticsMerge, ExtremesComeWithTheirIndexes) {
  // Other's maxima are greater: they are taken with other's indexes.
  TrackStatistics a = record(0, 0, 0, 0);
  a.merge(record(100, 1000, 0, 0));
  EXPECT_EQ(a.max_speed, 120.0);
  EXPECT_EQ(a.max_speed_index, 1001);
  EXPECT_EQ(a.max_lift_speed_index, 1002);
  EXPECT_EQ(a.max_slope_speed_index, 1003);
  EXPECT_EQ(a.max_altitude, 123.0);
  EXPECT_EQ(a.max_altitude_index, 1004);
  EXPECT_EQ(a.max_lift_angle_index, 1005);
  EXPECT_EQ(a.max_slope_angle, 125.0);
  EXPECT_EQ(a.max_slope_angle_index, 1006);
  // ... and this one's minima are the lesser: they stay.
  EXPECT_EQ(a.min_speed, 26.0);
  EXPECT_EQ(a.min_altitude, 27.0);
  EXPECT_EQ(a.min_altitude_index, 7);

  // The other way round: maxima stay, minima are taken.
  TrackStatistics b = record(100, 1000, 0, 0);
  b.merge(record(0, 0, 0, 0));
  EXPECT_EQ(b.max_speed, 120.0);
  EXPECT_EQ(b.max_speed_index, 1001);
  EXPECT_EQ(b.max_slope_angle_index, 1006);
  EXPECT_EQ(b.min_speed, 26.0);
  EXPECT_EQ(b.min_altitude, 27.0);
  EXPECT_EQ(b.min_altitude_index, 7);

  // Equal maxima keep this one's index.
  TrackStatistics c = record(0, 0, 0, 0);
  c.merge(record(0, 500, 0, 0));
  EXPECT_EQ(c.max_speed_index, 1);
  EXPECT_EQ(c.min_altitude_index, 7);

  // A minimum of 0.0 is not set: other's value replaces it, whatever its size.
  TrackStatistics d = record(0, 0, 0, 0);
  d.min_speed = 0.0;
  d.min_altitude = 0.0;
  d.merge(record(100, 1000, 0, 0));
  EXPECT_EQ(d.min_speed, 126.0);
  EXPECT_EQ(d.min_altitude, 127.0);
  EXPECT_EQ(d.min_altitude_index, 1007);
}

TEST(TrackStatisticsMerge, WindowsFollowOnAndKeepTheNewestTen) {
  TrackStatistics a = record(0, 0, 6, 0);
  a.merge(record(100, 1000, 3, 100));
  ASSERT_EQ(a.window.size(), 9u);
  EXPECT_EQ(a.window[5].angle, 5.0);
  EXPECT_EQ(a.window[6].angle, 100.0);
  EXPECT_EQ(a.window[8].angle, 102.0);

  TrackStatistics b = record(0, 0, 8, 0);
  b.merge(record(100, 1000, 7, 100));
  ASSERT_EQ(b.window.size(), 10u);
  EXPECT_EQ(b.window.front().angle, 5.0);  // the five oldest left
  EXPECT_EQ(b.window[2].angle, 7.0);
  EXPECT_EQ(b.window[3].angle, 100.0);
  EXPECT_EQ(b.window.back().angle, 106.0);
  EXPECT_EQ(b.window.back().point.time, fix(0, 100, 106, 1.0).time);
}

TEST(TrackStatisticsMerge, WithItselfDoublesTheSums) {
  TrackStatistics a = record(0, 0, 6, 0);
  a.merge(a);
  EXPECT_EQ(a.points, 20);
  EXPECT_EQ(a.total_time, 2.0);
  ASSERT_EQ(a.window.size(), 10u);
  EXPECT_EQ(a.window.front().angle, 2.0);
  EXPECT_EQ(a.window.back().angle, 5.0);
}

// Segments merged in order give the counts and sums of their steps, as the viewer's total does.
TEST(TrackStatisticsMerge, SegmentsOfAProfile) {
  Profile first, second;
  first.add(4.0);
  first.walk(8, 4.0, 2.0, 1.0, 4.0);
  second.north = first.north;
  second.altitude = first.altitude;
  second.seconds = first.seconds;
  second.index = first.index - 1;
  second.add(10.0);  // the point at the mark belongs to both segments
  second.walk(8, 10.0, -3.0, 1.0, 10.0);

  TrackStatistics total;
  total.merge(first.stats);
  total.merge(second.stats);
  EXPECT_EQ(total.points, 18);
  EXPECT_EQ(total.lift_points, 8);
  EXPECT_EQ(total.slope_points, 8);
  EXPECT_DOUBLE_EQ(total.total_time, 16.0);
  EXPECT_DOUBLE_EQ(total.ascent, 16.0);
  EXPECT_DOUBLE_EQ(total.descent, 24.0);
  EXPECT_EQ(total.max_speed, 10.0);
  EXPECT_EQ(total.max_speed_index, 8);
  EXPECT_EQ(total.max_altitude, 116.0);
  EXPECT_EQ(total.max_altitude_index, 8);  // the mark's point, top of both segments: the first keeps it
  EXPECT_DOUBLE_EQ(total.min_altitude, 92.0);
  EXPECT_EQ(total.min_altitude_index, 16);
  EXPECT_EQ(total.window.size(), 10u);
}

}  // namespace
