// The NMEA field readers and the four sentence parsers.
#include "gps/nmea.h"

#include <array>
#include <cmath>

#include "foundation/text.h"
#include "platform/calendar.h"

namespace gps {

namespace {

// End of the field starting at pos (pos <= s.size()): the next "," or the end of s.
size_t field_end_at(std::string_view s, size_t pos) {
  // Fields are a few characters long: a plain loop beats a library search per field.
  const size_t n = s.size();
  while (pos < n && s[pos] != ',') ++pos;
  return pos;
}

// The integer in s[first, last), read like any number field; false when there is none.
bool int_in(std::string_view s, size_t first, size_t last, int& out) {
  return liba::parse_int_narrow(out, s.data() + first, s.data() + last) != nullptr;
}

// Two decimal digits at s[first], nothing else.
bool two_digits(std::string_view s, size_t first, int& out) {
  const char a = s[first], b = s[first + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  out = (a - '0') * 10 + (b - '0');
  return true;
}

// The time of day with exact milliseconds, the date kept.
void set_time_of_day(DateTime& time, int hour, int minute, int second, int milli) {
  DateTime::Fields f = time.fields();
  f.hour = static_cast<uint16_t>(hour);
  f.minute = static_cast<uint16_t>(minute);
  f.second = static_cast<uint16_t>(second);
  f.milli = static_cast<uint16_t>(milli);
  time.set_system_time(f);
}

bool double_in(std::string_view s, size_t first, size_t last, double& out) {
  double v = 0.0;
  if (!liba::parse_double_narrow(v, s.data() + first, s.data() + last) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

bool ParserNMEA::field_empty(std::string_view s, size_t pos) {
  return pos <= s.size() && field_end_at(s, pos) == pos;
}

size_t ParserNMEA::read_id(std::string_view s, size_t pos, std::string_view type) {
  // Checked in place rather than by finding the field's end: every sentence comes through here.
  if (pos > s.size() || s.size() - pos < 6 || type.size() != 3) return failed;
  const char* id = s.data() + pos;
  if (s.size() - pos > 6 && id[6] != ',') return failed;
  for (size_t i = 0; i < 6; ++i)
    if (id[i] == ',') return failed;
  if (id[3] != type[0] || id[4] != type[1] || id[5] != type[2]) return failed;
  return pos + 6;
}

size_t ParserNMEA::read_char(std::string_view s, size_t pos, char& value) {
  if (pos > s.size()) return failed;
  size_t end = field_end_at(s, pos);
  if (end - pos > 1) return failed;
  if (end - pos == 1) value = s[pos];
  return end;
}

size_t ParserNMEA::read_int(std::string_view s, size_t pos, int& value) {
  if (pos > s.size()) return failed;
  size_t end = field_end_at(s, pos);
  if (end == pos) return end;
  int v = 0;
  if (!int_in(s, pos, end, v)) return failed;
  value = v;
  return end;
}

size_t ParserNMEA::read_double(std::string_view s, size_t pos, double& value) {
  if (pos > s.size()) return failed;
  size_t end = field_end_at(s, pos);
  if (end == pos) return end;
  if (!double_in(s, pos, end, value)) return failed;
  return end;
}

size_t ParserNMEA::read_time(std::string_view s, size_t pos, int& hour, int& minute, int& second,
                             int& milli) {
  if (pos > s.size()) return failed;
  size_t end = field_end_at(s, pos);
  if (end - pos < 6) return failed;
  int h = 0, m = 0, sec = 0;
  if (!two_digits(s, pos, h) || h > 23 || !two_digits(s, pos + 2, m) || m > 59) return failed;
  // Seconds of 60 or more would be stored as a wrong time (or not at all); a leap second is
  // rarer than a garbled field.
  if (!two_digits(s, pos + 4, sec) || sec > 59) return failed;
  int ms = 0;
  if (end - pos > 6) {
    if (s[pos + 6] != '.') return failed;
    // Milliseconds from the digits themselves: through a double, .949 would come out as .948.
    int scale = 100;
    bool round_up = false;
    for (size_t i = pos + 7; i < end; ++i) {
      const char c = s[i];
      if (c < '0' || c > '9') return failed;
      if (scale > 0) {
        ms += (c - '0') * scale;
        scale /= 10;
      } else if (i == pos + 10) {
        round_up = c >= '5';
      }
    }
    if (round_up && ++ms == 1000) {
      ms = 0;
      if (++sec == 60 && (sec = 0, ++m == 60) && (m = 0, ++h == 24)) {
        h = 23, m = 59, sec = 59, ms = 999;  // the day's last moment, never the next day's first
      }
    }
  }
  hour = h;
  minute = m;
  second = sec;
  milli = ms;
  return end;
}

size_t ParserNMEA::read_date(std::string_view s, size_t pos, int& day, int& month, int& year) {
  if (pos > s.size()) return failed;
  size_t end = field_end_at(s, pos);
  if (end - pos != 6) return failed;
  int d = 0, m = 0, y = 0;
  if (!int_in(s, pos, pos + 2, d) || d < 1 || d > 31) return failed;
  if (!int_in(s, pos + 2, pos + 4, m) || m < 1 || m > 12) return failed;
  if (!int_in(s, pos + 4, pos + 6, y) || y < 0) return failed;
  y += 2000;
  // 31 February would leave the calendar conversion stale: refuse it here.
  if (d > platform::calendar::days_in_month(y, m)) return failed;
  day = d;
  month = m;
  year = y;
  return end;
}

size_t ParserNMEA::read_degrees(std::string_view s, size_t pos, double& value) {
  if (pos > s.size()) return failed;
  size_t end = field_end_at(s, pos);
  if (end == pos) return end;
  size_t length = end - pos;
  if (length < 3 || length > max_degrees_field) return failed;
  size_t dot = s.substr(pos, length).find('.');
  if (dot == std::string_view::npos) dot = length;
  // At least one digit of degrees before the minutes' two.
  if (dot < 3 || dot > 5) return failed;
  // The two digits before the "." start the minutes; everything before them is degrees.
  size_t minutes_at = pos + dot - 2;
  int degrees = 0;
  double minutes = 0.0;
  if (!int_in(s, pos, minutes_at, degrees) || degrees < 0 || degrees > 180) return failed;
  if (!double_in(s, minutes_at, end, minutes) || minutes < 0.0 || minutes >= 60.0) return failed;
  value = degrees + minutes * 0.016666666666666666;
  return end;
}

size_t ParserNMEA::read_lat_lon(std::string_view s, size_t pos, double& latitude, double& longitude) {
  double la = latitude, lo = longitude;
  // One hemisphere character for both reads: an empty E/W field keeps what N/S gave.
  char hemisphere = 0;
  size_t p = read_degrees(s, pos, la);
  if (p == failed || (p = read_char(s, p + 1, hemisphere)) == failed) return failed;
  if (hemisphere != 'N') la = -la;
  if ((p = read_degrees(s, p + 1, lo)) == failed || (p = read_char(s, p + 1, hemisphere)) == failed)
    return failed;
  if (hemisphere != 'E') lo = -lo;
  // Beyond the poles or the date line a fix would overflow the fixed-point track store.
  if (std::fabs(la) > 90.0 || std::fabs(lo) > 180.0) return failed;
  latitude = la;
  longitude = lo;
  return p;
}

bool CSRMC::parse(const char* text, size_t length) {
  std::string_view s(text, length);
  int hour = 0, minute = 0, second = 0, milli = 0, day = 0, month = 0, year = 0;
  double lat = 0.0, lon = 0.0, knots = 0.0, degrees = 0.0;
  char status = 0;
  size_t p = read_id(s, 0, "RMC");
  if (p == failed || (p = read_time(s, p + 1, hour, minute, second, milli)) == failed ||
      (p = read_char(s, p + 1, status)) == failed)
    return false;
  valid = status == 'A';
  if ((p = read_lat_lon(s, p + 1, lat, lon)) == failed || (p = read_double(s, p + 1, knots)) == failed ||
      (p = read_double(s, p + 1, degrees)) == failed || (p = read_date(s, p + 1, day, month, year)) == failed)
    return false;
  time.set_date(year, month, day);
  set_time_of_day(time, hour, minute, second, milli);
  latitude = lat;
  longitude = lon;
  speed = knots * 0.5144444444444445;
  course = degrees * 0.017453292519943295;
  return true;
}

bool CSGGA::parse(const char* text, size_t length) {
  std::string_view s(text, length);
  int hour = 0, minute = 0, second = 0, milli = 0, q = 0, sats = 0;
  double lat = 0.0, lon = 0.0, h = 0.0, alt = 0.0;
  size_t p = read_id(s, 0, "GGA");
  if (p == failed || (p = read_time(s, p + 1, hour, minute, second, milli)) == failed ||
      (p = read_lat_lon(s, p + 1, lat, lon)) == failed || (p = read_int(s, p + 1, q)) == failed ||
      (p = read_int(s, p + 1, sats)) == failed || (p = read_double(s, p + 1, h)) == failed ||
      (p = read_double(s, p + 1, alt)) == failed)
    return false;
  set_time_of_day(time, hour, minute, second, milli);
  latitude = lat;
  longitude = lon;
  quality = q;
  satellites = sats;
  hdop = h;
  altitude = alt;
  return true;
}

CSGSA::CSGSA() {
  prns.reserve(12);
}

bool CSGSA::parse(const char* text, size_t length) {
  std::string_view s(text, length);
  char mode = 0;
  int fix = 0;
  std::array<int, 12> used{};
  size_t count = 0;
  double p_dop = 0.0, h_dop = 0.0, v_dop = 0.0;
  size_t p = read_id(s, 0, "GSA");
  if (p == failed || (p = read_char(s, p + 1, mode)) == failed || (p = read_int(s, p + 1, fix)) == failed)
    return false;
  for (int i = 0; i < 12; ++i) {
    int prn = 0;
    bool empty = field_empty(s, p + 1);
    if ((p = read_int(s, p + 1, prn)) == failed) return false;
    if (!empty) used[count++] = prn;
  }
  if ((p = read_double(s, p + 1, p_dop)) == failed || (p = read_double(s, p + 1, h_dop)) == failed ||
      (p = read_double(s, p + 1, v_dop)) == failed)
    return false;
  fix_type = fix;
  prns.assign(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(count));  // capacity kept
  pdop = p_dop;
  hdop = h_dop;
  vdop = v_dop;
  return true;
}

CSGSV::CSGSV() {
  satellites.reserve(max_prn + 1);
}

bool CSGSV::parse(const char* text, size_t length) {
  if (length < 12) return false;
  std::string_view s(text, length);
  int total = 0, number = 0, in_view = 0;
  size_t p = read_id(s, 0, "GSV");
  if (p == failed || (p = read_int(s, p + 1, total)) == failed ||
      (p = read_int(s, p + 1, number)) == failed || (p = read_int(s, p + 1, in_view)) == failed)
    return false;
  if (number == 1) satellites.clear();
  for (;;) {
    int prn = -1;  // an empty PRN field names no satellite
    int elevation = 0, azimuth = 0, snr = 0;
    if ((p = read_int(s, p + 1, prn)) == failed || (p = read_int(s, p + 1, elevation)) == failed ||
        (p = read_int(s, p + 1, azimuth)) == failed || (p = read_int(s, p + 1, snr)) == failed)
      return false;
    if (prn >= 0 && prn <= max_prn) {
      auto row = static_cast<size_t>(prn);
      if (satellites.size() <= row) satellites.resize(row + 1);
      satellites[row] = SatelliteInfo{elevation, azimuth, snr, false};
    }
    if (p == s.size()) return number == total;
  }
}

}  // namespace gps
