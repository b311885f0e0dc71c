// The proleptic Gregorian calendar over 100-ns file time counted from 1601-01-01 00:00:00, the
// local/UTC conversion through the C library's zone rules, and the date texts shown to the user.
#pragma once

#include <cstdint>
#include <string>

namespace platform::calendar {

// Calendar fields in the order the stored values keep them.
struct Fields {
  uint16_t year = 1601;
  uint16_t month = 1;        // 1-12
  uint16_t day_of_week = 1;  // 0 = Sunday
  uint16_t day = 1;          // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milli = 0;
};

// 100-ns units from 1601-01-01 to 1970-01-01.
inline constexpr uint64_t kUnixEpoch = 116'444'736'000'000'000ull;
// The largest file time the conversions accept (the sign bit must stay clear).
inline constexpr uint64_t kMaxFileTime = 0x7FFF'FFFF'FFFF'FFFFull;

bool is_leap_year(int year);
// Days in the month (28-31); 0 for a month outside 1-12.
int days_in_month(int year, int month);
// Day of the week of a valid date, 0 = Sunday.
int weekday(int year, int month, int day);
// Whether the fields name a time from 1601-01-01 to 30827-12-31 23:59:59.999 (day_of_week ignored).
bool valid(const Fields& f);

// Fields -> file time; false (out untouched) when !valid(f). The day of the week is not read.
bool to_file_time(const Fields& f, uint64_t& out);
// File time -> fields, the day of the week computed; false (out untouched) above kMaxFileTime.
bool from_file_time(uint64_t file_time, Fields& out);
// Seconds and nanoseconds since 1970 (UTC) -> file time; false when outside 0..kMaxFileTime.
bool from_unix(int64_t seconds, uint32_t nanoseconds, uint64_t& out);

// UTC -> local file time by the zone rules in force at that instant (TZ, via localtime_r);
// false when the result leaves the file-time range.
bool utc_to_local(uint64_t utc, uint64_t& local);
// Local -> UTC. A local time that a clock change repeats gives the later of its two instants; one
// that it skips is read with the offset in force before the change (02:30 becomes 03:30).
bool local_to_utc(uint64_t local, uint64_t& utc);

// "2006-07-04"; empty for a date that is not valid.
std::wstring short_date_text(int year, int month, int day);
// "Tuesday, 4 July 2006", the weekday computed from the date; empty for a date that is not valid.
std::wstring long_date_text(int year, int month, int day);

}  // namespace platform::calendar
