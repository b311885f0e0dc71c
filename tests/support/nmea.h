// NMEA sentences made to measure: a body framed with "$", its checksum and the line end, and the
// check of a framed sentence. Header only, standard library only, so that every test program and
// the benchmarks share it without linking anything.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace test_support {

// The two hex digits of body's checksum (the XOR of its octets), in capitals unless lower_case.
inline std::string nmea_checksum(std::string_view body, bool lower_case = false) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, lower_case ? "%02x" : "%02X", sum);
  return hex;
}

// "$" body "*" checksum, without a line end.
inline std::string framed(std::string_view body, bool lower_case = false) {
  std::string out = "$";
  out += body;
  out += '*';
  out += nmea_checksum(body, lower_case);
  return out;
}

// "$" body "*" checksum CR LF: one sentence as a receiver sends it.
inline std::string sentence(std::string_view body, bool lower_case = false) {
  return framed(body, lower_case) + "\r\n";
}

// Whether line (without its line end) is "$" body "*" with body's checksum in capitals.
inline bool checksum_ok(std::string_view line) {
  if (line.size() < 4 || line[0] != '$' || line[line.size() - 3] != '*') return false;
  return line.substr(line.size() - 2) == nmea_checksum(line.substr(1, line.size() - 4));
}

}  // namespace test_support
