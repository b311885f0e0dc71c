// Fix validity and plausibility, and the flat-earth offsets and distances.
#include "gps/point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gps {
namespace {

// A point that is valid unless the caller makes it otherwise: 8 satellites, hdop 1 and the zero
// speed of a new Point. All share the time 08:30:00, so tests of elapsed time must move it
// themselves.
Point fix(double latitude, double longitude, double altitude = 400.0, int satellites = 8) {
  Point p;
  p.latitude = latitude;
  p.longitude = longitude;
  p.altitude = altitude;
  p.satellites = static_cast<uint8_t>(satellites);
  p.hdop = 1.0;
  p.time.set_date(2025, 6, 14);
  p.time.set_time(8, 30, 0.0);
  return p;
}

TEST(Point, NewPointIsZeroAndInvalid) {
  Point p;
  EXPECT_EQ(p.latitude, 0.0);
  EXPECT_EQ(p.longitude, 0.0);
  EXPECT_EQ(p.altitude, 0.0);
  EXPECT_EQ(p.speed, 0.0);
  EXPECT_EQ(p.course, 0.0);
  EXPECT_EQ(p.hdop, 0.0);
  EXPECT_EQ(p.satellites, 0);
  EXPECT_TRUE(p.time.empty());
  EXPECT_FALSE(p.is_valid());
}

TEST(Point, CopyRebuildsTheTimeWhileAssignmentCopiesItExactly) {
  Point p = fix(47.0, 8.0);
  DateTime::Fields f = p.time.fields();
  // 1.007 has no exact double and lies just below, so cutting it to whole milliseconds gives 6.
  // Setting the fields directly keeps the 7 to start with.
  f.second = 1;
  f.milli = 7;
  p.time.set_system_time(f);
  // Declared first and assigned afterwards: "Point assigned = p" would call the copy constructor
  // instead.
  Point assigned;
  assigned = p;
  EXPECT_EQ(assigned.time.millisecond(), 7u);
  EXPECT_TRUE(assigned.time == p.time);
  Point copied(p);  // through the double seconds: 7 ms come back as 6
  EXPECT_EQ(copied.time.millisecond(), 6u);
  EXPECT_EQ(copied.latitude, 47.0);
  Point from;
  from.copy_from(p);
  EXPECT_EQ(from.time.millisecond(), 6u);
  EXPECT_EQ(from.satellites, 8);
}

// The limits are inclusive: at least 3 satellites, hdop up to 8, speed up to 100. A zero position
// is refused only when the altitude is zero too, as the second row shows.
TEST(Point, Validity) {
  struct Case {
    double latitude, longitude, altitude;
    int satellites;
    double hdop, speed;
    bool valid;
  } cases[] = {
      {0.0, 0.0, 0.0, 12, 1.0, 0.0, false},  // the never-set position, however many satellites
      {0.0, 0.0, 1.0, 3, 1.0, 0.0, true},    {47.0, 8.0, 0.0, 2, 1.0, 0.0, false},
      {47.0, 8.0, 0.0, 3, 8.0, 0.0, true},   {47.0, 8.0, 0.0, 3, 8.000001, 0.0, false},
      {47.0, 8.0, 0.0, 3, 1.0, 100.0, true}, {47.0, 8.0, 0.0, 3, 1.0, 100.000001, false},
  };
  for (const Case& c : cases) {
    Point p = fix(c.latitude, c.longitude, c.altitude, c.satellites);
    p.hdop = c.hdop;
    p.speed = c.speed;
    EXPECT_EQ(p.is_valid(), c.valid) << c.latitude << " " << c.altitude << " sats " << c.satellites
                                     << " hdop " << c.hdop << " speed " << c.speed;
  }
}

// Speed is not part of the position, but altitude is, and there is no tolerance: a tenth of a
// micrometre already counts as a move.
TEST(Point, SamePositionIsExact) {
  Point a = fix(47.0, 8.0, 400.0), b = a;
  b.speed = 3.0;
  EXPECT_TRUE(a.same_position(b));
  b.altitude = 400.0000001;
  EXPECT_FALSE(a.same_position(b));
}

// The limits grow with the time since the previous point. For one second they are 100 m of
// distance, 15 of speed change and 50 m of climb.
TEST(Point, PlausibilityAgainstThePreviousPoint) {
  Point previous = fix(47.0, 8.0);
  // One second later, moved north by exactly the distance given.
  auto later = [&](double metres) {
    Point p = previous;
    p.time.set_time(8, 30, 1.0);
    p.latitude += metres / metres_per_degree_latitude;
    return p;
  };
  Point near = later(99.999), far = later(100.01);
  // Adding metres as degrees to 47.0 rounds, so the steps stay slightly off 100 m, and this
  // confirms that the near one is really within it.
  ASSERT_LE(distance(previous, near, true), 100.0);
  EXPECT_TRUE(near.is_plausible(previous));
  EXPECT_FALSE(far.is_plausible(previous));

  Point invalid_previous;  // never set
  // With no valid predecessor there is nothing to compare against, so even the far point passes;
  // the new point must still be valid itself.
  EXPECT_TRUE(far.is_plausible(invalid_previous));
  Point invalid = far;
  invalid.satellites = 0;
  EXPECT_FALSE(invalid.is_plausible(invalid_previous));

  Point same_time = previous;
  // With no time elapsed every limit is zero: an unchanged point passes, a speed change of 0.5
  // does not.
  EXPECT_TRUE(same_time.is_plausible(previous));
  same_time.speed = 0.5;
  EXPECT_FALSE(same_time.is_plausible(previous));
  Point older = previous;  // even unchanged: no distance is below a negative limit
  older.time.set_time(8, 29, 59.0);
  EXPECT_FALSE(older.is_plausible(previous));

  Point faster = later(10.0);
  faster.speed = 15.0;
  EXPECT_TRUE(faster.is_plausible(previous));
  faster.speed = 15.01;
  EXPECT_FALSE(faster.is_plausible(previous));

  // 10 m north and 50 m up is about 51 m in all, well below the distance limit, so only the climb
  // can decide here.
  Point climbing = later(10.0);
  climbing.altitude += 50.0;
  EXPECT_TRUE(climbing.is_plausible(previous));
  climbing.altitude += 0.01;
  EXPECT_FALSE(climbing.is_plausible(previous));
}

TEST(Point, SharpTurnsCountOnlyWhenFastAndSoon) {
  Point previous = fix(47.0, 8.0);
  previous.speed = 6.0;
  previous.course = 6.2;
  Point next = previous;
  // The raw difference is 6.1 radians, while the real turn is about 0.18. The position stays the
  // same, so distance plays no part. Waiting two seconds, or slowing both points to 5, makes the
  // same course change acceptable.
  next.course = 0.1;  // a small turn across north, but measured without wrap-around
  next.time.set_time(8, 30, 1.0);
  EXPECT_FALSE(next.is_plausible(previous));
  next.time.set_time(8, 30, 2.0);
  EXPECT_TRUE(next.is_plausible(previous));
  next.time.set_time(8, 30, 1.0);
  next.speed = previous.speed = 5.0;
  EXPECT_TRUE(next.is_plausible(previous));
}

TEST(Geometry, OffsetsOnTheFlatEarth) {
  Vector3 across = local_offset(fix(0.0, 179.5), fix(0.0, -179.5), true);
  EXPECT_NEAR(across.x, metres_per_degree_longitude, 1e-6);  // one degree east, not 359 west
  EXPECT_DOUBLE_EQ(local_offset(fix(0.0, -179.5), fix(0.0, 179.5), false).x, -metres_per_degree_longitude);
  // 721 degrees is two full turns plus one, so more than a single turn has to be removed.
  EXPECT_NEAR(local_offset(fix(0.0, 10.0), fix(0.0, 10.0 + 721.0), false).x, metres_per_degree_longitude,
              1e-6);

  // Height enters the offset only when the last argument is true: 450 - 400 = 50, otherwise 0.
  Vector3 north = local_offset(fix(47.0, 8.0, 400.0), fix(48.0, 8.0, 450.0), true);
  EXPECT_DOUBLE_EQ(north.y, metres_per_degree_latitude);
  EXPECT_EQ(north.x, 0.0);
  EXPECT_EQ(north.z, 50.0);
  EXPECT_EQ(local_offset(fix(47.0, 8.0, 400.0), fix(48.0, 8.0, 450.0), false).z, 0.0);

  // The parallel is measured at the latitude farther from the equator, in either direction.
  double at60 = metres_per_degree_longitude * std::cos(60.0 * 0.017453292519943295);
  // The cosine of 60 degrees is 0.5, so a degree of longitude counts half its equatorial length.
  // Swapping the points changes only the sign.
  EXPECT_DOUBLE_EQ(local_offset(fix(10.0, 0.0), fix(-60.0, 1.0), false).x, at60);
  EXPECT_DOUBLE_EQ(local_offset(fix(60.0, 1.0), fix(10.0, 0.0), false).x, -at60);
  // Latitudes beyond the poles are clamped.
  EXPECT_DOUBLE_EQ(local_offset(fix(89.0, 0.0), fix(95.0, 0.0), false).y, metres_per_degree_latitude);

  EXPECT_DOUBLE_EQ(distance(fix(47.0, 8.0, 0.0), fix(47.0, 8.0, 30.0), true), 30.0);
  EXPECT_EQ(distance(fix(47.0, 8.0, 0.0), fix(47.0, 8.0, 30.0), false), 0.0);
}

TEST(Geometry, DistanceToASegment) {
  const double m = 1.0 / metres_per_degree_latitude;  // one metre north in degrees
  // The segment runs 100 m north from the equator, where the cosine is practically 1, so metres
  // east convert to degrees without it.
  Point a = fix(0.0, 0.0, 0.0), b = fix(100 * m, 0.0, 0.0);
  Point east_of_middle = fix(50 * m, 30.0 / metres_per_degree_longitude, 0.0);
  EXPECT_NEAR(distance_to_segment(east_of_middle, a, b, false), 30.0, 1e-6);
  // 40 m before the start and 30 m to the side: the nearest point is the end a, at sqrt(40² + 30²)
  // = 50 m. The endless line would give 30.
  Point before_a = fix(-40 * m, 30.0 / metres_per_degree_longitude, 0.0);
  EXPECT_NEAR(distance_to_segment(before_a, a, b, false), 50.0, 1e-6);
  Point beyond_b = fix(140 * m, 30.0 / metres_per_degree_longitude, 0.0);
  EXPECT_NEAR(distance_to_segment(beyond_b, a, b, false), 50.0, 1e-6);
  // A segment of zero length counts as its single point, again 50 m away.
  EXPECT_NEAR(distance_to_segment(beyond_b, b, b, false), 50.0, 1e-6);
  Point above = fix(50 * m, 0.0, 20.0);
  EXPECT_NEAR(distance_to_segment(above, a, b, true), 20.0, 1e-6);
  EXPECT_NEAR(distance_to_segment(above, a, b, false), 0.0, 1e-6);
}

}  // namespace
}  // namespace gps
