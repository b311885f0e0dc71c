// The benchmarks' receiver: a 1 Hz walk as NMEA (RMC, GGA, GSA and three GSV each second).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/support/nmea.h"

namespace bench {

inline void append_line(std::string& out, const std::string& body) {
  out += test_support::sentence(body);
}

// hours of a walk that wanders north-east from 47 N 8 E, starting at first_hour UTC on
// 2025-06-14, with a fix from its first second; or the same seconds of a receiver that has no
// fix, which delivers no point.
inline std::string make_hours(int first_hour, int hours, bool fix) {
  std::string s;
  char body[160];
  for (int t = 0; t < 3600 * hours; ++t) {
    int h = first_hour + t / 3600, m = t / 60 % 60, sec = t % 60;
    double lat = 22.614 + t * 0.0006, lon = 32.502 + t * 0.0009;  // minutes past 47 N, 8 E
    const int lat_deg = 47 + static_cast<int>(lat / 60.0), lon_deg = 8 + static_cast<int>(lon / 60.0);
    lat = std::fmod(lat, 60.0);
    lon = std::fmod(lon, 60.0);
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.00,A,%02d%07.4f,N,%03d%07.4f,E,%.2f,%.1f,140625,,,A",
                  h, m, sec, lat_deg, lat, lon_deg, lon, 2.5 + std::sin(t * 0.1), 75.0 + t % 20);
    if (!fix) std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.00,V,,,,,,,140625,,,N", h, m, sec);
    append_line(s, body);
    std::snprintf(body, sizeof body,
                  "GPGGA,%02d%02d%02d.00,%02d%07.4f,N,%03d%07.4f,E,%d,08,1.%d0,%.1f,M,47.4,M,,", h, m, sec,
                  lat_deg, lat, lon_deg, lon, fix ? 1 : 0, t % 10, 408.0 + std::sin(t * 0.01) * 20.0);
    append_line(s, body);
    append_line(s, "GPGSA,A,3,02,05,07,13,15,20,24,30,,,,,2.72,1.60,2.24");
    std::snprintf(body, sizeof body, "GPGSV,3,1,12,02,62,118,%02d,05,48,301,41,07,35,051,39,09,12,199,27",
                  40 + t % 7);
    append_line(s, body);
    append_line(s, "GPGSV,3,2,12,13,71,243,46,15,27,083,36,18,08,331,22,20,55,165,43");
    append_line(s, "GPGSV,3,3,12,24,41,012,40,27,05,270,,29,19,139,31,30,33,221,37");
  }
  return s;
}

}  // namespace bench
