// Calendar conversions both ways, what they reject, weekdays, the zone conversion and date texts.
#include "platform/calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using platform::calendar::Fields;
namespace cal = platform::calendar;

namespace {

// Time parts left out stand for midnight. The arguments are not checked, so a test can build
// impossible dates such as month 13 or hour 24. Weekday 9 matches no real day, so a test that
// compares weekdays has to put the right one in first.
Fields fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  Fields f;
  f.year = static_cast<uint16_t>(y);
  f.month = static_cast<uint16_t>(mo);
  f.day = static_cast<uint16_t>(d);
  f.hour = static_cast<uint16_t>(h);
  f.minute = static_cast<uint16_t>(mi);
  f.second = static_cast<uint16_t>(s);
  f.milli = static_cast<uint16_t>(ms);
  f.day_of_week = 9;  // never read by the conversion
  return f;
}

// All eight fields in one string, so a single comparison covers the weekday too and a failure
// shows the whole date, as in "2006-07-04 11:07:42.793 w2".
std::string text(const Fields& f) {
  char b[64];
  std::snprintf(b, sizeof b, "%d-%02d-%02d %02d:%02d:%02d.%03d w%d", f.year, f.month, f.day, f.hour, f.minute,
                f.second, f.milli, f.day_of_week);
  return b;
}

// Runs a test body under a fixed zone and puts the caller's zone back.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    // Copied, because the pointer from getenv may no longer hold after the setenv calls in zone().
    if (tz) old_tz_ = tz;
  }
  void TearDown() override {
    // An unset TZ means the system's own zone while an empty one does not, so a variable that was
    // missing is removed again instead of being set to "".
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void zone(const char* rule) {
    setenv("TZ", rule, 1);
    // The C library's conversions need not look at TZ again by themselves; tzset makes the new
    // rule count at once.
    tzset();
  }
  bool had_tz_ = false;
  std::string old_tz_;
};

// File times count steps of 100 nanoseconds, ten million to the second.
constexpr uint64_t kSecond = 10'000'000;
constexpr uint64_t kHour = 3600 * kSecond;

}  // namespace

TEST(Calendar, ConvertsBothWays) {
  // weekday is what from_file_time must work out; the fields themselves go in with 9. The row
  // built from a hexadecimal value is cut to whole milliseconds, since Fields holds nothing finer
  // and the way back could not give the rest.
  struct Case {
    Fields f;
    uint64_t file_time;
    int weekday;
  } cases[] = {
      {fields(1601, 1, 1), 0, 1},
      {fields(1970, 1, 1), 116'444'736'000'000'000ull, 4},
      {fields(2006, 7, 4, 9, 5, 3, 7), 127'964'775'030'070'000ull, 2},
      {fields(2000, 2, 29, 12), 125'962'992'000'000'000ull, 2},
      {fields(1900, 3, 1), 94'405'824'000'000'000ull, 4},
      {fields(2006, 7, 4, 11, 7, 42, 793), 0x01C6'9F5A'1234'5678ull / 10'000 * 10'000, 2},
      {fields(30827, 12, 31, 23, 59, 59, 999), 9'223'149'887'999'990'000ull, 5},
  };
  for (const auto& c : cases) {
    // Starts at 1 so that the 1601 row, whose result is 0, passes only if the conversion really
    // writes it.
    uint64_t ft = 1;
    ASSERT_TRUE(cal::to_file_time(c.f, ft)) << text(c.f);
    EXPECT_EQ(ft, c.file_time) << text(c.f);
    Fields back;
    ASSERT_TRUE(cal::from_file_time(c.file_time, back));
    Fields expected = c.f;
    expected.day_of_week = static_cast<uint16_t>(c.weekday);
    EXPECT_EQ(text(back), text(expected));
  }
}

TEST(Calendar, FileTimeBelowAMillisecondIsTruncated) {
  Fields f;
  // This value lies 744 steps, or 74.4 microseconds, past the millisecond; they vanish from the
  // fields.
  ASSERT_TRUE(cal::from_file_time(0x01C6'9F5A'1234'5678ull, f));
  EXPECT_EQ(text(f), "2006-07-04 11:07:42.793 w2");
}

// The last instant falls in September 30828, yet to_file_time already refuses 1 January of that
// year (see the rejected dates below), so the upper limits of the two directions differ.
TEST(Calendar, FileTimeRangeEndsWhereTheSignBitStarts) {
  Fields f;
  ASSERT_TRUE(cal::from_file_time(cal::kMaxFileTime, f));
  EXPECT_EQ(text(f), "30828-09-14 02:48:05.477 w4");
  // A refused file time must leave the caller's fields as they were.
  Fields untouched = fields(2000, 1, 1);
  EXPECT_FALSE(cal::from_file_time(cal::kMaxFileTime + 1, untouched));
  EXPECT_EQ(untouched.year, 2000);
}

TEST(Calendar, RejectsWhatTheHandheldRejects) {
  // Each row breaks one rule and is otherwise valid. 1900 and 2001 have no 29 February, 2000 has
  // one but no 30th, and the 1600 row is one millisecond before file time 0.
  const Fields bad[] = {
      fields(2006, 0, 1),
      fields(2006, 13, 1),
      fields(2006, 1, 0),
      fields(2006, 1, 32),
      fields(2006, 4, 31),
      fields(1900, 2, 29),
      fields(2001, 2, 29),
      fields(2000, 2, 30),
      fields(2006, 1, 1, 24),
      fields(2006, 1, 1, 0, 60),
      fields(2006, 1, 1, 0, 0, 60),
      fields(2006, 1, 1, 0, 0, 0, 1000),
      fields(1600, 12, 31, 23, 59, 59, 999),
      fields(30828, 1, 1),
  };
  for (const auto& f : bad) {
    // 42 is a marker: a refusal must not write to the result.
    uint64_t ft = 42;
    EXPECT_FALSE(cal::to_file_time(f, ft)) << text(f);
    EXPECT_EQ(ft, 42u);
  }
  uint64_t ft;
  // The counterpart of the rejected February dates: the 29th passes in a century year divisible by
  // 400 and in an ordinary leap year.
  EXPECT_TRUE(cal::to_file_time(fields(2000, 2, 29), ft));
  EXPECT_TRUE(cal::to_file_time(fields(2004, 2, 29), ft));
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  // The four years take one branch each of the Gregorian rule: divisible by 400, by 4 but not 100,
  // by 100 but not 400, and not by 4.
  EXPECT_TRUE(cal::is_leap_year(2000));
  EXPECT_TRUE(cal::is_leap_year(1604));
  EXPECT_FALSE(cal::is_leap_year(1900));
  EXPECT_FALSE(cal::is_leap_year(2006));
  EXPECT_EQ(cal::days_in_month(2000, 2), 29);
  EXPECT_EQ(cal::days_in_month(2100, 2), 28);
  EXPECT_EQ(cal::days_in_month(2006, 12), 31);
  // A month outside 1 to 12 has length 0, so no day can fit in it.
  EXPECT_EQ(cal::days_in_month(2006, 13), 0);
  // Each day of a leap year is one day after the one before: no gap or double around 29 Feb.
  uint64_t feb28, feb29, mar1;
  ASSERT_TRUE(cal::to_file_time(fields(2000, 2, 28), feb28));
  ASSERT_TRUE(cal::to_file_time(fields(2000, 2, 29), feb29));
  ASSERT_TRUE(cal::to_file_time(fields(2000, 3, 1), mar1));
  EXPECT_EQ(feb29 - feb28, 24 * kHour);
  EXPECT_EQ(mar1 - feb29, 24 * kHour);
}

// Days count from Sunday as 0 to Saturday as 6: 29 December 2024 gives 0, 1 January 2000 gives 6.
TEST(Calendar, Weekdays) {
  struct Case {
    int y, m, d, w;
  } cases[] = {{1601, 1, 1, 1}, {1970, 1, 1, 4},   {2000, 1, 1, 6},   {2000, 2, 29, 2},
               {2006, 7, 4, 2}, {2024, 12, 29, 0}, {30827, 12, 31, 5}};
  for (const auto& c : cases) EXPECT_EQ(cal::weekday(c.y, c.m, c.d), c.w) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Calendar, FromUnix) {
  uint64_t ft = 0;
  ASSERT_TRUE(cal::from_unix(0, 0, ft));
  EXPECT_EQ(ft, cal::kUnixEpoch);
  ASSERT_TRUE(cal::from_unix(1, 999'999'999, ft));
  // 999,999,999 nanoseconds are 9,999,999 whole steps of 100; the remaining 99 nanoseconds are
  // dropped.
  EXPECT_EQ(ft, cal::kUnixEpoch + kSecond + 9'999'999);
  // 11,644,473,600 seconds separate 1601 from 1970, so this is file time 0 and one second earlier
  // has no unsigned value.
  ASSERT_TRUE(cal::from_unix(-11'644'473'600, 0, ft));
  EXPECT_EQ(ft, 0u);
  EXPECT_FALSE(cal::from_unix(-11'644'473'601, 0, ft));
  // The nanoseconds must stay below a full second; they are refused, not carried over.
  EXPECT_FALSE(cal::from_unix(0, 1'000'000'000, ft));
}

TEST_F(ZoneTest, FixedZoneTwoHoursEast) {
  zone("XST-2");  // POSIX rules count west as positive: this is UTC+2 with no daylight saving
  uint64_t utc, local = 0, back = 0;
  // 23:30 UTC becomes 01:30 on the next day, so the shift also crosses midnight.
  ASSERT_TRUE(cal::to_file_time(fields(2006, 7, 4, 23, 30), utc));
  ASSERT_TRUE(cal::utc_to_local(utc, local));
  EXPECT_EQ(local, utc + 2 * kHour);
  ASSERT_TRUE(cal::local_to_utc(local, back));
  EXPECT_EQ(back, utc);
  // The first instants of the range have no earlier local time to go to in a zone west of UTC.
  zone("XST+5");
  EXPECT_FALSE(cal::utc_to_local(0, local));
  // The same zone works the other way: local midnight on 1 January 1601 is 05:00 UTC, which is
  // inside the range.
  EXPECT_TRUE(cal::local_to_utc(0, back));
  EXPECT_EQ(back, 5 * kHour);
}

TEST_F(ZoneTest, DaylightSavingChanges) {
  // Central Europe: +1, +2 from the last Sunday of March 01:00 UTC to the last of October 01:00 UTC.
  zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    Fields local;
    Fields utc;
  } cases[] = {
      {fields(2006, 1, 15, 12), fields(2006, 1, 15, 11)},
      {fields(2006, 7, 4, 12), fields(2006, 7, 4, 10)},
      // 26 March 2006 02:30 is skipped: read with the winter offset, the instant shown as 03:30.
      {fields(2006, 3, 26, 2, 30), fields(2006, 3, 26, 1, 30)},
      {fields(2006, 3, 26, 1, 30), fields(2006, 3, 26, 0, 30)},
      {fields(2006, 3, 26, 3, 30), fields(2006, 3, 26, 1, 30)},
      // 29 October 2006 02:30 happens twice: the later instant.
      {fields(2006, 10, 29, 2, 30), fields(2006, 10, 29, 1, 30)},
      {fields(2006, 10, 29, 1, 30), fields(2006, 10, 28, 23, 30)},
      {fields(2006, 10, 29, 3, 30), fields(2006, 10, 29, 2, 30)},
  };
  // The expected UTC goes through to_file_time as well, so both sides are compared as plain file
  // times and the zone affects local_to_utc alone.
  for (const auto& c : cases) {
    uint64_t local, utc, expected;
    ASSERT_TRUE(cal::to_file_time(c.local, local));
    ASSERT_TRUE(cal::to_file_time(c.utc, expected));
    ASSERT_TRUE(cal::local_to_utc(local, utc));
    EXPECT_EQ(utc, expected) << text(c.local);
  }
  uint64_t utc, local;
  // The last second of summer time, shown with +2 as 02:59:59. One second later the offset is +1
  // and the clock shows 02:00:00, which is why 02:30 occurs twice that night.
  ASSERT_TRUE(cal::to_file_time(fields(2006, 10, 29, 0, 59, 59), utc));
  ASSERT_TRUE(cal::utc_to_local(utc, local));
  Fields f;
  cal::from_file_time(local, f);
  EXPECT_EQ(text(f), "2006-10-29 02:59:59.000 w0");
  ASSERT_TRUE(cal::utc_to_local(utc + kSecond, local));
  cal::from_file_time(local, f);
  EXPECT_EQ(text(f), "2006-10-29 02:00:00.000 w0");
}

// The long form names the weekday and writes the day without a leading zero. A date that does not
// exist gives an empty text in either form.
TEST(Calendar, DateTexts) {
  EXPECT_EQ(cal::short_date_text(2006, 7, 4), L"2006-07-04");
  EXPECT_EQ(cal::long_date_text(2006, 7, 4), L"Tuesday, 4 July 2006");
  EXPECT_EQ(cal::long_date_text(1601, 1, 1), L"Monday, 1 January 1601");
  EXPECT_EQ(cal::long_date_text(2000, 12, 31), L"Sunday, 31 December 2000");
  EXPECT_EQ(cal::short_date_text(2006, 13, 1), L"");
  EXPECT_EQ(cal::long_date_text(2006, 2, 29), L"");
}
