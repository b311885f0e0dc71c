// What the track tests share: a temporary folder with its own registry file, a base path in it,
// and points placed by metres from a start.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gps/point.h"
#include "gps/track.h"
#include "platform/native_path.h"
#include "tests/support/temp_home.h"

namespace track_test {

// The track logs, and the log asks the registry: both stay in the temporary home.
class TrackFolder : public test_support::TempHomeTest {
 protected:
  // The base path in the internal form, as the program gives it.
  std::wstring base(const char* name = "track") const {
    return platform::internal_path((dir_ / name).string());
  }
  std::filesystem::path level_file(int level, const char* name = "track") const {
    return dir_ / (std::string(name) + "." + std::to_string(level));
  }
};

inline gps::Point at(double longitude, double latitude, double altitude = 0.0) {
  gps::Point p;
  p.longitude = longitude;
  p.latitude = latitude;
  p.altitude = altitude;
  p.satellites = 7;
  p.hdop = 1.0;
  return p;
}

// The point east and north of p by the given metres, measured the way gps::distance measures.
inline gps::Point moved(const gps::Point& p, double east, double north) {
  gps::Point q = p;
  q.latitude += north / gps::metres_per_degree_latitude;
  q.longitude += east / (gps::metres_per_degree_longitude * std::cos(q.latitude * 0.017453292519943295));
  return q;
}

}  // namespace track_test
