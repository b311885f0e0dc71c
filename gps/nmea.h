// NMEA 0183 sentence parsers: the field readers and the RMC, GGA, GSA and GSV sentences of any
// talker, each read in place from the text between "$" and "*".
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "foundation/datetime.h"
#include "gps/driver.h"

namespace gps {

// The base of the sentence parsers.
class ParserNMEA {
 public:
  // True when text[0, length) is a sentence of this parser's kind and every field the parser
  // needs was read; the parser then holds the sentence's values. The text is not copied.
  virtual bool parse(const char* text, size_t length) = 0;
  virtual ~ParserNMEA() = default;

  // Set by the driver after each successful parse and, for RMC and GGA, cleared when the driver
  // sends a point: this parser contributed to the pending point.
  bool flag = false;

  // What a field reader returns when it failed.
  static constexpr size_t failed = std::string_view::npos;
  // The largest PRN a satellite table grows to: one bad sentence must not make it huge. Galileo
  // and BeiDou numberings of some receivers reach past 400.
  static constexpr int max_prn = 1023;
  // The longest coordinate field read: ddmm or dddmm and up to 15 minute decimals.
  static constexpr size_t max_degrees_field = 21;

  // Field readers. Each reads the field of s that starts at pos and ends at the next "," or at
  // the end of s, and returns the position of that "," (or of the end), or failed. A field that
  // would start beyond the end of s is missing and fails. Numbers are read locale-free: white
  // space, a sign, digits; characters after the number inside the field are ignored. Where an
  // empty field is allowed it leaves the value as it was; on failure nothing is changed.

  // True when the field at pos is present and empty.
  static bool field_empty(std::string_view s, size_t pos);
  // Exactly 6 characters ("$", any two-character talker, then type).
  static size_t read_id(std::string_view s, size_t pos, std::string_view type);
  // Empty or exactly one character.
  static size_t read_char(std::string_view s, size_t pos, char& value);
  static size_t read_int(std::string_view s, size_t pos, int& value);
  // A value that is not finite (an exponent out of range) fails.
  static size_t read_double(std::string_view s, size_t pos, double& value);
  // hhmmss[.s...]: hours 0-23, minutes 0-59, seconds 0-59. The fraction's digits give the
  // milliseconds, rounded to the nearest (a carry goes into the seconds; never past 23:59:59.999).
  static size_t read_time(std::string_view s, size_t pos, int& hour, int& minute, int& second, int& milli);
  // ddmmyy, a real calendar day; the year is 2000 + yy.
  static size_t read_date(std::string_view s, size_t pos, int& day, int& month, int& year);
  // [d]ddmm[.m...]: any number of minute decimals (none too) up to max_degrees_field characters,
  // degrees 0-180, minutes below 60.
  static size_t read_degrees(std::string_view s, size_t pos, double& value);
  // Four fields: latitude, N/S, longitude, E/W. A hemisphere other than "N" (or "E") negates,
  // an empty one too. A latitude beyond 90 or a longitude beyond 180 degrees fails.
  static size_t read_lat_lon(std::string_view s, size_t pos, double& latitude, double& longitude);
};

// Recommended minimum data: the only source of the date.
class CSRMC : public ParserNMEA {
 public:
  bool parse(const char* text, size_t length) override;

  DateTime time;  // date and time of day, UTC
  double longitude = 0.0;
  double latitude = 0.0;
  double speed = 0.0;   // m/s
  double course = 0.0;  // radians
  bool valid = false;   // status "A"; set as soon as the status is read
};

// Fix data: altitude, satellites, HDOP and the fix quality.
class CSGGA : public ParserNMEA {
 public:
  bool parse(const char* text, size_t length) override;

  DateTime time;  // time of day only; the date stays the empty value's
  double longitude = 0.0;
  double latitude = 0.0;
  int quality = 0;  // 0 no fix, 2 differential
  int satellites = 0;
  double hdop = 0.0;
  double altitude = 0.0;  // metres
};

// Dilution of precision and the satellites used.
class CSGSA : public ParserNMEA {
 public:
  CSGSA();
  bool parse(const char* text, size_t length) override;

  int fix_type = 0;
  std::vector<int> prns;  // in sentence order, empty fields left out
  double pdop = 0.0;
  double hdop = 0.0;
  double vdop = 0.0;
};

// Satellites in view, over several messages; message 1 starts the table afresh.
class CSGSV : public ParserNMEA {
 public:
  CSGSV();
  // True only for the last message of a series; rows read before a bad field stay.
  bool parse(const char* text, size_t length) override;

  std::vector<SatelliteInfo> satellites;  // indexed by PRN, at most max_prn + 1 rows
};

}  // namespace gps
