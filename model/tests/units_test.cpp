// Value texts in the three unit systems, the rounding forms of number_text, and the scale snap.
#include "model/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Translates every key into "[key]", so each text shows which unit words it asked for.
class FixedUnits : public UnitContext {
 public:
  // Passed on as it stands with no range check, so a test can hand over numbers such as -1 or 7
  // that name no unit system.
  int system = 0;
  int unit_system() const override { return system; }
  std::wstring translate(const std::wstring& key) const override { return L"[" + key + L"]"; }
};

class UnitsTest : public ::testing::Test {
 protected:
  FixedUnits units;
  // Declared after `units` because members are built in order and destroyed in reverse: the
  // context exists before it is installed and is uninstalled before it goes.
  ScopedUnitContext installed{units};
};

DateTime at(int year, int month, int day, int hour, int minute, double seconds) {
  DateTime t;
  t.set_date(year, month, day);
  t.set_time(hour, minute, seconds);
  return t;
}

TEST(NumberText, FormsAndRoundingBoundaries) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    bool integer_allowed;
    const wchar_t* text;
  } cases[] = {
      {123.4, true, L"123"},
      {123.4, false, L"123.4"},
      {5.96, true, L"6"},
      {1.04, true, L"1"},
      {0.5, true, L"0.5"},
      {0.05, true, L"0.05"},
      {0.004, true, L"0"},
      {-0.004, true, L"0"},
      {-2.5, true, L"-2.5"},
      {99.5, true, L"99.5"},
      {99.96, true, L"100"},
      {99.96, false, L"100"},
      {0.0, true, L"0"},
      // A rounding that reaches ten goes to the coarser form.
      {0.95, true, L"1"},
      {-0.95, true, L"-1"},
      {0.9449, true, L"0.9"},
      {0.0949, true, L"0.09"},
      {0.095, true, L"0.1"},
      {0.0096, true, L"0.01"},
      {0.0095, true, L"0"},
      // Beyond the int range the digits saturate instead of wrapping.
      {1e12, true, L"2147483647"},
      {1e12, false, L"2147483647"},
      {-1e12, true, L"-2147483647"},
      {nan, true, L"0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(number_text(c.value, c.integer_allowed), c.text) << c.value << " " << c.integer_allowed;
}

// Without the unit the separating space goes as well.
TEST(NumberText, UnitOnlyWhenAsked) {
  EXPECT_EQ(number_unit_text(12.0, true, L"km", true), L"12 km");
  EXPECT_EQ(number_unit_text(12.0, true, L"km", false), L"12");
}

TEST(Units, WithoutContextMetricAndKeysAsTheyStand) {
  // Stops the test if another context is still installed, since the texts below would then depend
  // on that one.
  ASSERT_EQ(unit_context(), nullptr);
  EXPECT_EQ(current_unit_system(), UnitSystem::Metric);
  EXPECT_EQ(distance_text(1234.0, true, true), L"1.2 Km");
  EXPECT_EQ(speed_text(10.0, true), L"36 Kmh");
}

TEST_F(UnitsTest, UnitSystemOutsideRangeIsMetric) {
  // One value just below the valid range 0 to 2, one just above it and one further out.
  for (int system : {-1, 3, 7}) {
    units.system = system;
    EXPECT_EQ(current_unit_system(), UnitSystem::Metric) << system;
    EXPECT_EQ(speed_text(10.0, true), L"36 [Kmh]") << system;
    EXPECT_EQ(distance_text(1000.0, true, true), L"1 [Km]") << system;
    EXPECT_EQ(altitude_unit_name(), L"[Meter]") << system;
    double length = 0;
    // 40 pixels at 3 m each are 120 m, which metric snaps to 200 m, and 200 / 40 gives 5 m per
    // pixel.
    EXPECT_DOUBLE_EQ(snap_scale(3.0, 40, length), 5.0) << system;
  }
}

// The input is in metres per second: 10 m/s is 36000 m an hour, and 36000 / 1609 gives 22.4, 36000
// / 1852 gives 19.4. Systems 1 and 2 differ in speed but share the foot for altitude.
TEST_F(UnitsTest, SpeedAndAltitudeUnitsPerSystem) {
  struct Case {
    int system;
    const wchar_t* speed;
    const wchar_t* speed_unit;
    const wchar_t* altitude_unit;
  } cases[] = {
      {0, L"36 [Kmh]", L"[Kmh]", L"[Meter]"},
      {1, L"22.4 [Mileh]", L"[Mileh]", L"[Foot]"},
      {2, L"19.4 [Knots]", L"[Knots]", L"[Foot]"},
  };
  for (const Case& c : cases) {
    units.system = c.system;
    EXPECT_EQ(speed_text(10.0, true), c.speed) << c.system;
    EXPECT_EQ(speed_unit_name(), c.speed_unit) << c.system;
    EXPECT_EQ(altitude_unit_name(), c.altitude_unit) << c.system;
  }
  // The loop leaves system 2 selected, so metric has to be set again for the checks below.
  units.system = 0;
  EXPECT_EQ(speed_text(10.0, false), L"36");
  EXPECT_EQ(speed_text(100.0, true), L"360 [Kmh]");  // integers are not allowed: "360", not "360.0"
  EXPECT_EQ(speed_text(0.3, true), L"1.1 [Kmh]");
}

// `large` lets the text change to the bigger unit from 1000, 1609 or 1852 m on, and also drops the
// decimal of 123.4 m. One metre less stays in feet of 0.305 m: 1608 / 0.305 gives 5272. With
// `large` false, 5000 m stays 16393.4 feet.
TEST_F(UnitsTest, DistancePerSystem) {
  struct Case {
    int system;
    double metres;
    bool large;
    bool with_unit;
    const wchar_t* text;
  } cases[] = {
      {0, 999.0, true, true, L"999 [Meter]"},    {0, 1000.0, true, true, L"1 [Km]"},
      {0, 1234.0, true, true, L"1.2 [Km]"},      {0, 150000.0, true, true, L"150 [Km]"},
      {0, 1234.0, false, true, L"1234 [Meter]"}, {0, 123.4, false, true, L"123.4 [Meter]"},
      {0, 123.4, true, true, L"123 [Meter]"},    {0, 1234.0, true, false, L"1.2"},
      {1, 1609.0, true, true, L"1 [Mile]"},      {1, 1608.0, true, true, L"5272 [Foot]"},
      {1, 100.0, false, true, L"327.9 [Foot]"},  {1, 5000.0, false, true, L"16393.4 [Foot]"},
      {1, 160900.0, true, true, L"100 [Mile]"},  {2, 1852.0, true, true, L"1 [Mile]"},
      {2, 1851.0, true, true, L"6069 [Foot]"},   {2, 3704.0, true, true, L"2 [Mile]"},
      {2, 1609.0, true, false, L"5275"},
  };
  for (const Case& c : cases) {
    units.system = c.system;
    EXPECT_EQ(distance_text(c.metres, c.large, c.with_unit), c.text)
        << c.system << " " << c.metres << " " << c.large;
  }
}

// Angles come in radians and are shown in degrees, sign kept: 0.1 rad is 5.73, written as 5.7.
TEST_F(UnitsTest, Angle) {
  EXPECT_EQ(angle_text(std::numbers::pi / 4), L"45\u00B0");
  EXPECT_EQ(angle_text(std::numbers::pi), L"180\u00B0");
  EXPECT_EQ(angle_text(0.1), L"5.7\u00B0");
  EXPECT_EQ(angle_text(-0.1), L"-5.7\u00B0");
  EXPECT_EQ(angle_text(0.0), L"0\u00B0");
}

// Fractions of a second are cut, not rounded. From 3600 s on the text is hours and minutes, so
// 3725 s (1 h 2 min 5 s) loses its 5 seconds. In the saturated case 596523 is 2147483647 / 3600,
// while 06 is what 216666666 minutes, still within int range, leave over whole hours.
TEST_F(UnitsTest, Duration) {
  struct Case {
    double seconds;
    const wchar_t* text;
  } cases[] = {
      {0.0, L"0 [Second]"},
      {59.0, L"59 [Second]"},
      {59.9, L"59 [Second]"},
      {61.0, L"1:01 [Min]"},
      {307.0, L"5:07 [Min]"},
      {3599.0, L"59:59 [Min]"},
      {3600.0, L"1:00 [Hour]"},
      {3725.0, L"1:02 [Hour]"},
      {36000.0, L"10:00 [Hour]"},
      {-61.0, L"-1:01 [Min]"},
      {-3725.0, L"-1:02 [Hour]"},
      // A span from the empty time: the counts saturate, the text stays defined.
      {1.3e10, L"596523:06 [Hour]"},
      {-1.3e10, L"-596523:06 [Hour]"},
  };
  for (const Case& c : cases) EXPECT_EQ(duration_text(c.seconds), c.text) << c.seconds;
}

TEST(Units, TimeAndDateTexts) {
  // 3.999 s tells cutting from rounding: rounded, the text would end in 04.
  DateTime t = at(2008, 5, 7, 9, 5, 3.999);
  EXPECT_EQ(time_text(t, false), L"9:05");
  EXPECT_EQ(time_text(t, true), L"9:05:03");
  EXPECT_EQ(time_text(at(2008, 5, 7, 23, 59, 59), true), L"23:59:59");
  EXPECT_EQ(time_text(at(2008, 5, 7, 0, 0, 0), true), L"0:00:00");
  EXPECT_EQ(date_text(t), L"2008-05-07");
  // An empty DateTime still gives a text; month and day are padded to two digits, the year is not.
  EXPECT_EQ(date_text(DateTime()), L"0-00-00");
  EXPECT_EQ(date_time_text(t, true), t.long_date_text());
  EXPECT_EQ(date_time_text(t, false), t.short_date_text());
}

// Each unit starts at its exact power of 1024 and the rest is cut: 2097151 bytes, one short of 2
// M, give 1.9M. Zero gives an empty text, and M is the largest unit, even for 5120 of them.
TEST(Units, Size) {
  struct Case {
    int64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L""},           {1, L"1B"},
      {1023, L"1023B"},   {1024, L"1K"},
      {2047, L"1K"},      {1048575, L"1023K"},
      {1048576, L"1.0M"}, {1572864, L"1.5M"},
      {2097151, L"1.9M"}, {5368709120, L"5120.0M"},
  };
  for (const Case& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

// Keeps one leading digit and rounds up: 10.5 becomes 20 and 0.21 becomes 0.3. Values that already
// have one digit, such as 100 or 0.2, must stay and not move to the next step.
TEST(Units, RoundUpOneDigit) {
  struct Case {
    double x;
    double rounded;
  } cases[] = {
      {37.0, 40.0}, {101.0, 200.0}, {100.0, 100.0},      {7.2, 8.0},   {0.037, 0.04},
      {10.0, 10.0}, {1.0, 1.0},     {0.5, 0.5},          {10.5, 20.0}, {1000001.0, 2000000.0},
      {0.2, 0.2},   {0.21, 0.3},    {99999.0, 100000.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(round_up_1digit(c.x), c.rounded) << c.x;
  // No endless loop on values that are not positive and finite.
  EXPECT_EQ(round_up_1digit(0.0), 0.0);
  EXPECT_EQ(round_up_1digit(-3.0), -3.0);
  EXPECT_TRUE(std::isinf(round_up_1digit(std::numeric_limits<double>::infinity())));
  // NaN is unequal even to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(round_up_1digit(std::numeric_limits<double>::quiet_NaN())));
}

// The bar's length, scale times width, is rounded up to one digit in the shown unit and turned
// back into metres. For system 1, 120 m / 0.305 is 393 feet, raised to 400, which is 122 m.
TEST_F(UnitsTest, SnapScalePerSystem) {
  struct Case {
    int system;
    double metres_per_pixel;
    int width;
    double length;
  } cases[] = {
      {0, 3.0, 40, 200.0},                                     // 120 m -> 200 m
      {0, 0.01, 50, 0.5},                                      // 0.5 m stays
      {1, 3.0, 40, 400 * 0.305},                               // 120 m is 393 ft -> 400 ft
      {1, 100.0, 40, 3 * 1609.0},                              // 4000 m is 2.5 miles -> 3 miles
      {1, 40.225, 40, 1609.0},                                 // exactly one mile
      {2, 3.0, 40, 400 * 0.305},  {2, 100.0, 40, 3 * 1852.0},  // 2.2 nautical miles -> 3
  };
  for (const Case& c : cases) {
    units.system = c.system;
    // Starts at a value no case expects, so a call that leaves it unwritten fails.
    double length = -1.0;
    double snapped = snap_scale(c.metres_per_pixel, c.width, length);
    EXPECT_DOUBLE_EQ(length, c.length) << c.system << " " << c.metres_per_pixel;
    // The returned scale makes the same `width` pixels span exactly the rounded length.
    EXPECT_DOUBLE_EQ(snapped, c.length / c.width) << c.system << " " << c.metres_per_pixel;
  }
}

TEST_F(UnitsTest, SnapScaleUnusableInputKeepsScaleAndGivesNoLength) {
  struct Case {
    double metres_per_pixel;
    int width;
  } cases[] = {{0.0, 40}, {-2.0, 40}, {3.0, 0}, {3.0, -5}};
  for (const Case& c : cases) {
    // Not zero beforehand, so the 0.0 below must have been written by the call.
    double length = 99.0;
    EXPECT_EQ(snap_scale(c.metres_per_pixel, c.width, length), c.metres_per_pixel);
    EXPECT_EQ(length, 0.0);
  }
}

TEST_F(UnitsTest, ContextIsReadAtEveryCallAndRestored) {
  EXPECT_EQ(distance_text(2000.0, true, true), L"2 [Km]");
  // Changed in place without installing the context again: the next text must already be in miles,
  // 3218 / 1609 = 2.
  units.system = 1;
  EXPECT_EQ(distance_text(3218.0, true, true), L"2 [Mile]");
  {
    FixedUnits nautical;
    nautical.system = 2;
    // Contexts nest: this one covers the fixture's until the block ends.
    ScopedUnitContext inner(nautical);
    EXPECT_EQ(speed_unit_name(), L"[Knots]");
  }
  // The outer context is back, rather than none at all.
  EXPECT_EQ(unit_context(), &units);
  // The names are indexed by the same numbers that `system` takes. Comparing with a std::wstring
  // compares characters, not addresses.
  EXPECT_EQ(unit_system_names[0], std::wstring(L"Metric"));
  EXPECT_EQ(unit_system_names[1], std::wstring(L"English"));
  EXPECT_EQ(unit_system_names[2], std::wstring(L"Nautical"));
}

}  // namespace
