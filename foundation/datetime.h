// DateTime: one instant kept as calendar fields, 100-ns file time and a 64-bit count at once;
// the compact text form; and the two clocks over the tick count (Stopwatch, TickCounter).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/stream.h"
#include "platform/calendar.h"

class DateTime {
 public:
  using Fields = platform::calendar::Fields;
  // The three forms, for an exact copy (the copy constructor does not make one).
  struct Raw {
    Fields fields;
    uint32_t low = 0, high = 0;
    int64_t count = 0;
  };

  // The empty value: file time 0, 1601-01-01 00:00:00.000, a Monday.
  DateTime() = default;
  // Rebuilt from the source's calendar fields through set_date and set_time, so the milliseconds
  // pass through the double seconds (7 ms come back as 6) and the weekday is the empty value's.
  DateTime(const DateTime& other);
  explicit DateTime(const Raw& raw);
  DateTime& operator=(const DateTime& other);

  // The local time now, milliseconds included.
  static DateTime now();

  // Stores the fields as given; file time and count follow when the calendar accepts them and stay
  // as they were otherwise.
  void set_system_time(const Fields& fields);
  // Stores the file time; the fields follow, and the count too when the conversion succeeds.
  void set_file_time(uint64_t file_time);
  // Stores count and file time and sets the fields; false when the conversion failed.
  bool set_ticks(int64_t count);
  // Replace the date, or the time of day (seconds split by truncation), keeping the weekday field.
  bool set_date(int year, int month, int day);
  bool set_time(int hour, int minute, double seconds);
  void add_hours(int32_t hours);

  unsigned year() const { return fields_.year; }
  unsigned month() const { return fields_.month; }
  unsigned day() const { return fields_.day; }
  unsigned hour() const { return fields_.hour; }
  unsigned minute() const { return fields_.minute; }
  unsigned second() const { return fields_.second; }
  unsigned millisecond() const { return fields_.milli; }
  unsigned day_of_week() const { return fields_.day_of_week; }
  const Fields& fields() const { return fields_; }
  uint64_t file_time() const { return (static_cast<uint64_t>(high_) << 32) | low_; }
  int64_t count() const { return count_; }
  Raw raw() const { return Raw{fields_, low_, high_, count_}; }
  bool empty() const { return file_time() == 0; }

  // millisecond x 0.001 + second.
  double seconds() const;
  double seconds_since(const DateTime& other) const;
  int minutes_since(const DateTime& other) const;
  int hours_since(const DateTime& other) const;
  bool later_than(const DateTime& other) const;
  bool operator==(const DateTime& other) const { return count_ == other.count_; }
  bool operator!=(const DateTime& other) const { return !(*this == other); }

  // The file time, high 32 bits first, each word least significant octet first. True when the
  // stream's error list is empty afterwards.
  bool write(liba::ResourceWriter& writer) const;
  bool read(liba::ResourceReader& reader);

  // yyyymmdd, optionally "T" hhmm or hhmmss; any malformed or impossible text gives the empty value.
  static DateTime from_compact(const std::wstring& text);
  std::wstring to_compact_date() const;
  std::wstring to_compact_minutes() const;
  std::wstring to_compact_seconds() const;
  // "2006 07 04 09 05 03", then ".mmm" when the milliseconds are not 0: the log's form.
  bool append_fields(std::string& out) const;
  std::wstring short_date_text() const;
  std::wstring long_date_text() const;

 private:
  void store_file_time(uint64_t file_time);

  Fields fields_;
  uint32_t low_ = 0, high_ = 0;
  int64_t count_ = 0;
};

// The local zone's bias in whole hours (UTC = local + bias), daylight saving included; turn a UTC
// value into local time with add_hours(-time_zone_bias()).
int time_zone_bias();

// Elapsed seconds since start, from the millisecond tick count. The difference is taken in 32-bit
// unsigned arithmetic, so it stays right across the count's wrap (every 49.7 days).
class Stopwatch {
 public:
  Stopwatch() { start(); }
  void start();
  double elapsed() const;
  // The elapsed seconds; the stopwatch starts again.
  double lap();

 private:
  uint32_t start_ = 0;
};

// Seconds since the program was loaded.
double seconds_since_start();

// A 32-bit millisecond count whose lap is right across the tick count's wrap.
class TickCounter {
 public:
  TickCounter();
  uint32_t lap();

 private:
  uint32_t count_;
};
