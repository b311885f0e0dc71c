// DateTime: compact texts, differences, the stream form, the copy's documented losses; clocks.
#include "foundation/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

namespace {

// An in-memory reader/writer for the stream form.
class Memory : public liba::ResourceReaderWriterBase {
 public:
  std::string bytes;
  // Only read() and seek() move this position; write() appends at the end and leaves it alone. A
  // value just written can therefore be read back from byte 0 without a seek.
  int pos = 0;
  int read(void* buffer, int count) override {
    if (count <= 0) return 0;
    // Clamped to what is left, so a request for 8 bytes from a buffer of 2 returns 2, as a short
    // file would.
    int n = std::min<int>(count, static_cast<int>(bytes.size()) - pos);
    memcpy(buffer, bytes.data() + pos, n);
    pos += n;
    return n;
  }
  int write(const void* data, int count) override {
    if (count <= 0) return 0;
    bytes.append(static_cast<const char*>(data), count);
    return count;
  }
  int skip(int) override { return 0; }
  int size() override { return static_cast<int>(bytes.size()); }
  bool seek(int p) override { pos = p; return true; }
  int position() override { return pos; }
};

// Widening octet by octet is enough because the fields are plain ASCII digits, spaces and a dot.
std::wstring shown(const DateTime& d) {
  std::string s;
  d.append_fields(s);
  return std::wstring(s.begin(), s.end());
}

}  // namespace

TEST(DateTimeCompact, ParsesTheListedForms) {
  struct Case { const wchar_t* text; const wchar_t* fields; } cases[] = {
      {L"20060704", L"2006 07 04 00 00 00"},
      {L"20060704T0905", L"2006 07 04 09 05 00"},
      {L"20060704T090503", L"2006 07 04 09 05 03"},
      {L"20060704T", L"2006 07 04 00 00 00"},
      {L"2006 704", L"2006 07 04 00 00 00"},   // a field may start with white space
      {L"20061x04", L"2006 01 04 00 00 00"},   // what follows a field's digits is not looked at
  };
  // In the last two rows the fields split as "2006", " 7", "04" and "2006", "1x", "04", which read
  // as months 7 and 1.
  for (const auto& c : cases) EXPECT_EQ(shown(DateTime::from_compact(c.text)), c.fields) << c.text;
}

TEST(DateTimeCompact, MalformedOrImpossibleTextsGiveTheEmptyValue) {
  // The rows cover, in turn, lengths that fit no form, a T inside the time, a month without
  // digits, no text at all, and then well-formed texts with month 13, 31 February, hour 25, minute
  // 60 and year 0.
  const wchar_t* bad[] = {L"2006074", L"20060704T090", L"20060704T09050", L"20060704T0905031",
                          L"20060704T09T05", L"2006ab04", L"", L"20061304", L"20060231",
                          L"20060704T2500", L"20060704T0960", L"00000101"};
  for (const wchar_t* text : bad) {
    DateTime d = DateTime::from_compact(text);
    EXPECT_TRUE(d.empty()) << text;
    // An empty value still prints a date, so callers must ask empty() rather than expect blank
    // text.
    EXPECT_EQ(d.to_compact_date(), L"16010101") << text;
  }
  EXPECT_EQ(DateTime().to_compact_minutes(), L"16010101T0000");
}

TEST(DateTimeCompact, PrintsAndReadsBackToTheSecond) {
  DateTime d = DateTime::from_compact(L"20060704T090503");
  EXPECT_EQ(d.to_compact_seconds(), L"20060704T090503");
  EXPECT_EQ(d.to_compact_minutes(), L"20060704T0905");
  EXPECT_EQ(d.to_compact_date(), L"20060704");
  // Equality holds here because the parsed value has no fraction of a second for the text to drop.
  EXPECT_TRUE(DateTime::from_compact(d.to_compact_seconds()) == d);
}

TEST(DateTime, DifferencesTruncateTowardZero) {
  DateTime a = DateTime::from_compact(L"20060704T090000");
  DateTime b = a;
  b.set_time(9, 1, 59.0);  // 119 s later
  EXPECT_EQ(b.minutes_since(a), 1);
  // -119 s is -1.98 minutes; truncation gives -1 where rounding down would give -2.
  EXPECT_EQ(a.minutes_since(b), -1);
  EXPECT_DOUBLE_EQ(b.seconds_since(a), 119.0);
  DateTime c = a;
  c.set_time(10, 59, 59.0);  // 7199 s later
  EXPECT_EQ(c.hours_since(a), 1);
  EXPECT_FALSE(a.later_than(a));
  EXPECT_TRUE(c.later_than(a));
  DateTime d = a;
  d.set_ticks(a.count() + 1);  // 100 ns apart
  // Equality compares single ticks, so two values that print the same second can still differ.
  EXPECT_FALSE(d == a);
  EXPECT_TRUE(a == DateTime(a));
}

TEST(DateTime, SecondsSplitByTruncationAndTheCopyLosesAMillisecond) {
  DateTime d = DateTime::from_compact(L"20060704");
  // The double nearest 1.2 lies slightly below it, so the fraction comes to 199.99... ms and is
  // cut to 199.
  d.set_time(9, 5, 1.2);
  EXPECT_EQ(d.second(), 1u);
  EXPECT_EQ(d.millisecond(), 199u);
  DateTime e = DateTime::from_compact(L"20060704T0905");
  e.set_time(9, 5, 3.007);
  // Declared first and assigned on the next line so that operator= runs; an initializer would call
  // the copy constructor, which may lose a millisecond.
  DateTime assigned;
  assigned = e;
  DateTime copied(e);
  EXPECT_EQ(assigned.millisecond(), e.millisecond());
  EXPECT_LE(copied.millisecond(), e.millisecond());
  EXPECT_EQ(copied.day_of_week(), 1u);  // the empty value's Monday
  EXPECT_EQ(e.day_of_week(), 1u);
  DateTime f;
  // Going through the file time works out the weekday afresh, whereas parsing and set_time left
  // the empty value's day in place.
  f.set_file_time(e.file_time());
  EXPECT_EQ(f.day_of_week(), 2u);  // 2006-07-04 was a Tuesday
}

TEST(DateTime, RejectedFieldsKeepTheInstant) {
  DateTime d = DateTime::from_compact(L"20060704T0905");
  int64_t before = d.count();
  EXPECT_TRUE(d.set_date(2006, 13, 1));
  EXPECT_EQ(d.count(), before);
  // The rejected month stays in its field, so month() and count() disagree until valid fields are
  // set.
  EXPECT_EQ(d.month(), 13u);
  // Restores a valid date, so that the next rejection can come from the seconds alone.
  d.set_date(2006, 7, 4);
  EXPECT_TRUE(d.set_time(1, 2, 1e300));  // no overflow; rejected like any bad second
  EXPECT_EQ(d.count(), before);
  // 72006 cut to 16 bits would be 6470, a plausible year.
  EXPECT_TRUE(d.set_date(70000 + 2006, 7, 4));  // never wraps into a valid year
  EXPECT_EQ(d.count(), before);
}

TEST(DateTime, StreamFormIsHighWordFirst) {
  DateTime d;
  d.set_file_time((0x01C69F5Aull << 32) | 0x12345678u);
  Memory m;
  ASSERT_TRUE(d.write(m));
  // Each 32-bit half is little-endian in itself, but the high half comes first; a plain
  // little-endian 64-bit value would start with 78.
  EXPECT_EQ(m.bytes, std::string("\x5A\x9F\xC6\x01\x78\x56\x34\x12", 8));
  DateTime back;
  ASSERT_TRUE(back.read(m));
  EXPECT_TRUE(back == d);
  EXPECT_EQ(back.file_time(), d.file_time());
  Memory shorter;
  shorter.bytes = "\x5A\x9F";
  DateTime missing;
  EXPECT_FALSE(missing.read(shorter));
}

TEST(DateTime, AddHoursAndLogFields) {
  // Half past eleven on New Year's Eve makes one added hour carry through day, month and year.
  DateTime d = DateTime::from_compact(L"20061231T2330");
  d.add_hours(1);
  EXPECT_EQ(d.to_compact_minutes(), L"20070101T0030");
  d.set_time(0, 30, 3.5);
  EXPECT_EQ(shown(d), L"2007 01 01 00 30 03.500");
}

TEST(TimeZoneBias, WholeHoursWestPositive) {
  const char* old = getenv("TZ");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards old only tells
  // whether TZ was set.
  std::string saved = old ? old : "";
  // POSIX zone texts count west as positive, so EST5 gives 5. The half hour of IST-5:30 is cut
  // toward zero, giving -5 and not -6.
  struct Case { const char* tz; int bias; } cases[] = {{"UTC", 0}, {"XST-2", -2}, {"EST5", 5}, {"IST-5:30", -5}};
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    EXPECT_EQ(time_zone_bias(), c.bias) << c.tz;
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(Clocks, StopwatchAndTickCounterOnTheVirtualClock) {
  // Starts 256 ms before the 32-bit tick count wraps. The switch must precede both objects below,
  // which take their starting points from this clock.
  platform::clock::use_virtual_clock(true, 0xFFFFFF00u);
  Stopwatch w;
  TickCounter t;
  platform::clock::advance(250);
  EXPECT_DOUBLE_EQ(w.elapsed(), 0.25);
  EXPECT_DOUBLE_EQ(w.lap(), 0.25);
  EXPECT_DOUBLE_EQ(w.elapsed(), 0.0);
  EXPECT_EQ(t.lap(), 250u);                 // right across the wrap
  EXPECT_LT(w.elapsed() - 0.0, 1.0);
  Stopwatch across;
  // The count goes from 0xFFFFFFFA to 0x1FA; the unsigned difference is still 0x200, or 512 ms.
  platform::clock::advance(0x200);          // wraps the tick count
  EXPECT_DOUBLE_EQ(across.elapsed(), 0.512);  // right across the wrap too
  EXPECT_EQ(t.lap(), 0x200u);
  platform::clock::advance(60'000);
  // elapsed() did not restart the watch, so this lap covers 512 + 60000 ms since its construction.
  EXPECT_DOUBLE_EQ(across.lap(), 60.512);
  platform::clock::use_virtual_clock(false);
}

// The program's stopwatch is a static object like the clock's origin; it must count from the
// program's start, not from the machine's. Each test runs in a process of its own, just started.
TEST(Clocks, SecondsSinceStartCountFromTheProgramsStart) {
  const double first = seconds_since_start();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 60.0);
  EXPECT_LT(platform::clock::tick_count(), 60'000u);
  // Equality is allowed, since both calls may fall within the same tick.
  EXPECT_GE(seconds_since_start(), first);
}
