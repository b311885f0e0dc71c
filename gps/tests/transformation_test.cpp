// The projection's known values, round trips, the fold across the 180th meridian, refused input
// and values far outside any real position.
#include "gps/transformation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

using gps::SimpleTransformation;

namespace {

// One degree is 1 / 9e-6 plane units at scale 1, and the scale divides it: 0.001 degrees gives
// 111.11 units at scale 1 and 11.11 at scale 10.
constexpr double kUnitsPerDegree = 111111.11111111111;  // at scale 1
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Positions are in degrees, the rotation in radians. Cases may leave out trailing members, which
// then take these defaults.
struct View {
  double lon = 0, lat = 0, scale = 1, rotation = 0;
};

// The setters' outcome is not looked at here: a value they refuse leaves the new object's own
// setting in place, so a case with such a view would run on a different one.
SimpleTransformation make(const View& v) {
  SimpleTransformation t;
  t.set_center(v.lon, v.lat);
  t.set_scale(v.scale);
  t.set_rotation(v.rotation);
  return t;
}

// Longitudes equal modulo 360: the fold keeps fractions, so 180.5 and -179.5 are one meridian.
::testing::AssertionResult same_meridian(double a, double b, double tolerance) {
  // std::remainder rounds to the nearest multiple of 360, so d lies within -180 to 180 and a tiny
  // negative difference stays tiny instead of becoming nearly 360. A NaN fails the comparison
  // below and is reported as a failure.
  double d = std::remainder(a - b, 360.0);
  if (std::abs(d) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " and " << b << " differ by " << d << " degrees";
}

}  // namespace

TEST(WrapLongitude, FoldsTheIntegerPartAndKeepsTheFraction) {
  // Only the whole degrees are folded, then the fraction goes back on: 190.25 gives 190 - 360 +
  // 0.25 = -169.75, while 180.5 stays because 180 needs no fold. Results can therefore pass 180 in
  // size but never reach 181. For 1e20 the remainder is 280, which folds to -80.
  struct Case { double in, out; } cases[] = {
      {190.25, -169.75}, {540.5, 180.5},  {180.0, 180.0},     {180.5, 180.5},  {-180.0, -180.0},
      {-180.5, -180.5},  {-190.25, 169.75}, {360.0, 0.0},     {721.0, 1.0},    {-721.0, -1.0},
      {12.5, 12.5},      {-0.25, -0.25},
      // Far beyond any cast to an integer type: the remainder is still the exact one.
      {1e20, -80.0},     {-1e20, 80.0},     {1e300, 0.0},     {DBL_MAX, 128.0}, {-DBL_MAX, -128.0},
  };
  // Exact comparison works because the fractions used, quarters and halves, have exact binary
  // forms.
  for (const auto& c : cases) EXPECT_EQ(SimpleTransformation::wrap_longitude(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isnan(SimpleTransformation::wrap_longitude(kInf)));
  EXPECT_TRUE(std::isnan(SimpleTransformation::wrap_longitude(-kInf)));
  EXPECT_TRUE(std::isnan(SimpleTransformation::wrap_longitude(kNaN)));
}

TEST(SimpleTransformation, ProjectsKnownPoints) {
  const double q = std::numbers::pi / 2;
  // At latitude 60 the cosine is 0.5, hence half the units per degree of longitude. From centre
  // 179 to -179 the raw difference is -358, which must fold to +2 so that the point lies east.
  struct Case {
    const char* what;
    View view;
    double lon, lat, x, y;
  } cases[] = {
      {"east of origin", {}, 0.001, 0, 111.11111111111111, 0},
      {"north of origin", {}, 0, 0.001, 0, 111.11111111111111},
      {"latitude 60 halves a degree of longitude", {0, 60}, 1, 60, kUnitsPerDegree / 2, 0},
      {"a degree of latitude at 60", {0, 60}, 0, 61, 0, kUnitsPerDegree},
      {"across the 180th meridian lies east", {179, 0}, -179, 0, 2 * kUnitsPerDegree, 0},
      {"and back west", {-179, 0}, 179, 0, -2 * kUnitsPerDegree, 0},
      {"ten metres per unit", {0, 0, 10}, 0.001, 0, 11.111111111111111, 0},
      {"quarter turn sends east to -y", {0, 0, 1, q}, 0.001, 0, 0, -111.11111111111111},
      {"quarter turn sends north to +x", {0, 0, 1, q}, 0, 0.001, 111.11111111111111, 0},
  };
  for (const auto& c : cases) {
    SimpleTransformation t = make(c.view);
    // Starting from NaN makes a call that returns true without writing its outputs fail the checks
    // below.
    double x = kNaN, y = kNaN;
    ASSERT_TRUE(t.to_plane(c.lon, c.lat, x, y)) << c.what;
    // The tolerance is relative, with a floor of 1e-9 for expected zeros: after a quarter turn the
    // cosine of q is about 6e-17, not 0, so an exact zero cannot be demanded.
    EXPECT_NEAR(x, c.x, 1e-9 * std::max(1.0, std::abs(c.x))) << c.what;
    EXPECT_NEAR(y, c.y, 1e-9 * std::max(1.0, std::abs(c.y))) << c.what;
  }
}

TEST(SimpleTransformation, RoundTripsThroughThePlane) {
  struct Case {
    View view;
    double lon, lat;
  } cases[] = {
      {{}, 0.001, -0.002},
      {{8.5, 47.25, 2.5, 0.3}, 8.51, 47.2},
      {{-122.4, 37.8, 0.01, -1.2}, -122.4001, 37.8003},
      {{179.5, -60, 3.7, 2.0}, -179.8, -59.9},
      {{-179.9, 10, 1000, -3.0}, 179.7, 11},
      {{30, 89, 50, 0.7}, 60, 89.5},
      {{0, -90, 1, 0}, 45, -89.99},
  };
  for (const auto& c : cases) {
    SimpleTransformation t = make(c.view);
    double x = 0, y = 0, lon = kNaN, lat = kNaN;
    ASSERT_TRUE(t.to_plane(c.lon, c.lat, x, y)) << c.lon << "," << c.lat;
    ASSERT_TRUE(t.to_geo(x, y, lon, lat)) << c.lon << "," << c.lat;
    EXPECT_TRUE(same_meridian(lon, c.lon, 1e-9));
    EXPECT_NEAR(lat, c.lat, 1e-9);

    // Centring on that plane point puts the position at the origin.
    ASSERT_TRUE(t.center_at(x, y));
    EXPECT_TRUE(same_meridian(t.center_longitude(), c.lon, 1e-9));
    EXPECT_NEAR(t.center_latitude(), c.lat, 1e-9);
    // x and y are reused: they now hold the same position measured from the new centre.
    ASSERT_TRUE(t.to_plane(c.lon, c.lat, x, y));
    // This is stricter than the degree checks above: at scale 0.01, 1e-6 units is only about 9e-14
    // degrees.
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
  }
}

TEST(SimpleTransformation, StaysContinuousAcrossTheDateLine) {
  // Seen from 179.9, the raw difference to -179.95 is -359.85, which folds to 0.15. Without the
  // fold, x would jump far west between the first two points.
  SimpleTransformation t = make({179.9, 20, 5});
  double x1 = 0, x2 = 0, x3 = 0, y = 0;
  ASSERT_TRUE(t.to_plane(179.95, 20, x1, y));
  ASSERT_TRUE(t.to_plane(-179.95, 20, x2, y));
  ASSERT_TRUE(t.to_plane(-179.5, 20, x3, y));
  EXPECT_GT(x1, 0);
  EXPECT_GT(x2, x1);
  EXPECT_GT(x3, x2);
  EXPECT_NEAR(x2, 3 * x1, 1e-6);  // 0.15 degrees east of the centre against 0.05

  // The way back keeps the fraction of the folded value: 180.05 is the meridian -179.95.
  double lon = 0, lat = 0;
  ASSERT_TRUE(t.to_geo(x2, 0, lon, lat));
  EXPECT_NEAR(lon, 180.05, 1e-9);
  EXPECT_TRUE(same_meridian(lon, -179.95, 1e-9));
  double again = 0;
  // A longitude past 180, as to_geo may return, must be accepted as input and land on the same
  // plane point.
  ASSERT_TRUE(t.to_plane(lon, lat, again, y));
  EXPECT_NEAR(again, x2, 1e-6);
}

TEST(SimpleTransformation, RefusedSettingsChangeNothing) {
  SimpleTransformation t = make({10, 20, 4, 0.5});
  double x0 = 0, y0 = 0;
  ASSERT_TRUE(t.to_plane(10.01, 20.02, x0, y0));

  // The last value is positive and finite but still refused; its reciprocal would overflow to
  // infinity.
  for (double s : {0.0, -5.0, kNaN, kInf, 4.9e-324}) t.set_scale(s);
  // The valid longitude 11 comes with a bad latitude, so the check for 10 below shows that the
  // pair is taken together or not at all.
  t.set_center(11, 91);
  t.set_center(11, -90.5);
  t.set_center(11, kNaN);
  t.set_center(kInf, 20);
  t.set_center(kNaN, 20);
  t.set_rotation(kNaN);
  t.set_rotation(kInf);

  EXPECT_EQ(t.scale(), 4);
  EXPECT_EQ(t.center_longitude(), 10);
  EXPECT_EQ(t.center_latitude(), 20);
  EXPECT_EQ(t.rotation(), 0.5);
  double x = 0, y = 0;
  ASSERT_TRUE(t.to_plane(10.01, 20.02, x, y));
  // Exact equality is meant: unchanged settings must repeat the same arithmetic to the last bit.
  EXPECT_EQ(x, x0);
  EXPECT_EQ(y, y0);
}

TEST(SimpleTransformation, PointsOffTheGlobeAreRefusedAndLeaveOutputsAlone) {
  SimpleTransformation t = make({5, 89.5});
  double lon = -1, lat = -2;
  // One plane unit is 9e-6 degrees at scale 1: this point lies at latitude 90.5.
  const double y = 1.0 * kUnitsPerDegree;
  EXPECT_FALSE(t.to_geo(0, y, lon, lat));
  EXPECT_EQ(lon, -1);
  EXPECT_EQ(lat, -2);
  // center_at must fail when the plane point has no position, before it moves either coordinate of
  // the centre.
  EXPECT_FALSE(t.center_at(0, y));
  EXPECT_EQ(t.center_longitude(), 5);
  EXPECT_EQ(t.center_latitude(), 89.5);

  double x = -3, py = -4;
  // Latitudes just past the pole are refused, not clamped to 90. Longitudes are refused only when
  // not finite, since finite ones can be folded.
  EXPECT_FALSE(t.to_plane(0, 90.0001, x, py));
  EXPECT_FALSE(t.to_plane(0, -91, x, py));
  EXPECT_FALSE(t.to_plane(0, kNaN, x, py));
  EXPECT_FALSE(t.to_plane(kInf, 0, x, py));
  EXPECT_FALSE(t.to_plane(kNaN, 0, x, py));
  EXPECT_EQ(x, -3);
  EXPECT_EQ(py, -4);
}

// Huge inputs and settings must either be refused or give finite values, never an overflowing
// conversion (UBSan checks the latter in the sanitizer build).
TEST(SimpleTransformation, HugeValuesStayFinite) {
  const double huge[] = {1e20, -1e20, 1e300, -1e300, DBL_MAX, -DBL_MAX, 4.9e-324};
  const View views[] = {{}, {179.9, 89.999, 1e-300, 1e300}, {-30, -90, DBL_MAX, -DBL_MAX}};
  for (const View& v : views) {
    SimpleTransformation t = make(v);
    EXPECT_TRUE(std::isfinite(t.center_longitude()));
    for (double a : huge) {
      double x = 0, y = 0, lon = 0, lat = 0;
      // A refusal is an accepted outcome here, so values are checked only after a true result.
      if (t.to_plane(a, 0, x, y)) {
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << a;
      }
      for (double b : huge) {
        if (t.to_geo(a, b, lon, lat)) {
          EXPECT_TRUE(std::isfinite(lon) && std::isfinite(lat)) << a << "," << b;
          EXPECT_LE(std::abs(lat), 90);
          // The bound is 181 and not 180 because the fold keeps the fraction, as with 180.5.
          EXPECT_LT(std::abs(lon), 181);
        }
      }
    }
  }
  SimpleTransformation t;
  double x = 0, y = 0;
  ASSERT_TRUE(t.to_plane(1e300, 0, x, y));  // the meridian 0, see the fold above
  EXPECT_EQ(x, 0);
  t.set_center(DBL_MAX, 0);
  EXPECT_EQ(t.center_longitude(), 128);
  t.set_rotation(DBL_MAX);
  t.rotate(DBL_MAX);  // the sum overflows: refused
  EXPECT_EQ(t.rotation(), DBL_MAX);
  // The centre is now 128 and the point half a degree away, so only the enormous rotation angle
  // could spoil the result.
  EXPECT_TRUE(t.to_plane(128.5, 0.5, x, y));
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

// center_at and rotate reach a derived class's overrides.
TEST(SimpleTransformation, CenterAtAndRotateUseTheVirtualOperations) {
  // The fixed answer from to_geo can be recognised later in the centre, and the counters show how
  // often each setter was reached before the base version stores the value.
  struct Recording : SimpleTransformation {
    int centres = 0, rotations = 0;
    bool to_geo(double, double, double& lon, double& lat) const override {
      lon = 1.5;
      lat = 2.5;
      return true;
    }
    void set_center(double lon, double lat) override {
      ++centres;
      SimpleTransformation::set_center(lon, lat);
    }
    void set_rotation(double angle) override {
      ++rotations;
      SimpleTransformation::set_rotation(angle);
    }
  } r;
  gps::Transformation& t = r;
  // At the default scale 1e9 units is about 9000 degrees of latitude, so success proves that the
  // override answered.
  ASSERT_TRUE(t.center_at(1e9, 1e9));  // the base to_geo would refuse this point
  t.rotate(0.25);
  t.rotate(0.25);
  EXPECT_EQ(r.centres, 1);
  EXPECT_EQ(r.center_longitude(), 1.5);
  EXPECT_EQ(r.center_latitude(), 2.5);
  // Each rotate adds to the current angle and passes the sum to set_rotation once: 0.25 + 0.25 is
  // exactly 0.5.
  EXPECT_EQ(r.rotations, 2);
  EXPECT_EQ(r.rotation(), 0.5);
}
