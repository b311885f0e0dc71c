// Proleptic Gregorian conversions, the zone conversion and the date texts.
#include "platform/calendar.h"

#include <ctime>

#include "platform/text.h"

namespace platform::calendar {
namespace {

constexpr int64_t kTicksPerMs = 10'000;
constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kTicksPerSecond = 10'000'000;

// Days from 1970-01-01 to the date, for any proleptic Gregorian date (Hinnant's algorithm: the
// year starts in March so the leap day falls at its end, and 400-year eras repeat exactly).
constexpr int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The reverse of days_from_civil.
constexpr void civil_from_days(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

constexpr int64_t kDays1601 = days_from_civil(1601, 1, 1);
static_assert(kDays1601 == -134774);
static_assert(static_cast<uint64_t>(-kDays1601) * kMsPerDay * kTicksPerMs == kUnixEpoch);

// Seconds east of UTC in force at the given instant, from the C library's zone rules.
int64_t gmt_offset_seconds(int64_t unix_seconds) {
  std::time_t s = static_cast<std::time_t>(unix_seconds);
  std::tm t{};
  if (!localtime_r(&s, &t)) return 0;
  return t.tm_gmtoff;
}

int64_t unix_seconds_of(uint64_t file_time) {
  // Floor division, so times before 1970 take the offset of the second they lie in.
  int64_t ticks = static_cast<int64_t>(file_time) - static_cast<int64_t>(kUnixEpoch);
  int64_t s = ticks / kTicksPerSecond;
  if (ticks % kTicksPerSecond < 0) --s;
  return s;
}

bool shift(uint64_t file_time, int64_t seconds, uint64_t& out) {
  int64_t result = static_cast<int64_t>(file_time) + seconds * kTicksPerSecond;
  if (result < 0) return false;  // file_time <= kMaxFileTime and |offset| < 1 day: no overflow
  out = static_cast<uint64_t>(result);
  return true;
}

const wchar_t* const kWeekdays[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                    L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const kMonths[] = {L"January",   L"February", L"March",    L"April",
                                  L"May",       L"June",     L"July",     L"August",
                                  L"September", L"October",  L"November", L"December"};

bool valid_date(int year, int month, int day) {
  return year >= 1601 && year <= 30827 && day >= 1 && day <= days_in_month(year, month);
}

}  // namespace

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

int weekday(int year, int month, int day) {
  // 1970-01-01 was a Thursday.
  int64_t w = (days_from_civil(year, month, day) + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

bool valid(const Fields& f) {
  return valid_date(f.year, f.month, f.day) && f.hour <= 23 && f.minute <= 59 && f.second <= 59 &&
         f.milli <= 999;
}

bool to_file_time(const Fields& f, uint64_t& out) {
  if (!valid(f)) return false;
  int64_t days = days_from_civil(f.year, f.month, f.day) - kDays1601;
  int64_t ms = days * kMsPerDay + ((f.hour * 60 + f.minute) * 60 + f.second) * 1000 + f.milli;
  out = static_cast<uint64_t>(ms) * kTicksPerMs;
  return true;
}

bool from_file_time(uint64_t file_time, Fields& out) {
  if (file_time > kMaxFileTime) return false;
  int64_t ms = static_cast<int64_t>(file_time) / kTicksPerMs;
  int64_t days = ms / kMsPerDay;
  int64_t in_day = ms % kMsPerDay;
  int64_t y;
  int m, d;
  civil_from_days(days + kDays1601, y, m, d);
  out.year = static_cast<uint16_t>(y);
  out.month = static_cast<uint16_t>(m);
  out.day = static_cast<uint16_t>(d);
  out.day_of_week = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  out.hour = static_cast<uint16_t>(in_day / 3'600'000);
  out.minute = static_cast<uint16_t>(in_day / 60'000 % 60);
  out.second = static_cast<uint16_t>(in_day / 1000 % 60);
  out.milli = static_cast<uint16_t>(in_day % 1000);
  return true;
}

bool from_unix(int64_t seconds, uint32_t nanoseconds, uint64_t& out) {
  constexpr int64_t kMinSeconds = -static_cast<int64_t>(kUnixEpoch / kTicksPerSecond);
  constexpr int64_t kMaxSeconds = static_cast<int64_t>((kMaxFileTime - kUnixEpoch) / kTicksPerSecond);
  if (seconds < kMinSeconds || seconds >= kMaxSeconds || nanoseconds >= 1'000'000'000u) return false;
  out = static_cast<uint64_t>((seconds - kMinSeconds) * kTicksPerSecond + nanoseconds / 100);
  return true;
}

bool utc_to_local(uint64_t utc, uint64_t& local) {
  if (utc > kMaxFileTime) return false;
  uint64_t result;
  if (!shift(utc, gmt_offset_seconds(unix_seconds_of(utc)), result) || result > kMaxFileTime) return false;
  local = result;
  return true;
}

bool local_to_utc(uint64_t local, uint64_t& utc) {
  if (local > kMaxFileTime) return false;
  // Offsets change at most once within a day of any instant: the offsets a day before and a day
  // after are the candidates. The later one wins when it fits (a repeated hour gives its second
  // instant); when it does not, the hour was skipped or nothing changed, and the earlier one serves.
  int64_t local_s = unix_seconds_of(local);
  int64_t early = gmt_offset_seconds(local_s - 86'400);
  int64_t late = gmt_offset_seconds(local_s + 86'400);
  int64_t chosen = gmt_offset_seconds(local_s - late) == late ? late : early;
  uint64_t result;
  if (!shift(local, -chosen, result) || result > kMaxFileTime) return false;
  utc = result;
  return true;
}

std::wstring short_date_text(int year, int month, int day) {
  if (!valid_date(year, month, day)) return {};
  return text::utf8_to_utf16(text::format("%04d-%02d-%02d", year, month, day));
}

std::wstring long_date_text(int year, int month, int day) {
  if (!valid_date(year, month, day)) return {};
  return std::wstring(kWeekdays[weekday(year, month, day)]) + L", " + std::to_wstring(day) + L" " +
         kMonths[month - 1] + L" " + std::to_wstring(year);
}

}  // namespace platform::calendar
