// What the KML and KMZ tests share: a temporary program folder (where Doc.kml is written) with
// its own registry, tracks built in it from positions, file helpers and a runner for the
// independent readers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gps/point.h"
#include "gps/track.h"
#include "tests/support/temp_home.h"

namespace export_test {

namespace stdfs = std::filesystem;

class ExportFolder : public test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    app_ = dir_ / "app";
    stdfs::create_directories(app_);
    set_env("MORLENTA_APP_PATH", app_.string());
    set_env("MORLENTA_STATE_PATH", app_.string());  // where Doc.kml is written
  }
  void set_env(const std::string& name, const std::string& value) { set(name, value); }

  static std::wstring internal(const stdfs::path& path) { return test_support::internal(path); }
  static std::string read(const stdfs::path& path) { return test_support::read_file(path); }
  static void write(const stdfs::path& path, const std::string& octets) {
    test_support::write_file(path, octets);
  }

  // A track on base with one point per position (longitude, latitude), as recording stores them.
  static std::unique_ptr<gps::Track> make_track(const stdfs::path& base,
                                                const std::vector<std::pair<double, double>>& positions) {
    stdfs::create_directories(base.parent_path());
    // Tracks here are small; the real volume's free space must not decide whether points go in.
    auto track = std::make_unique<gps::Track>(internal(base),
                                              gps::Track::Settings{[](const std::wstring&) { return 1e12; }});
    for (const auto& [longitude, latitude] : positions) {
      gps::Point p;
      p.longitude = longitude;
      p.latitude = latitude;
      p.satellites = 7;
      p.hdop = 1.0;
      EXPECT_TRUE(track->add(p, false));
    }
    return track;
  }

  // n positions walking north-east from 8.5, 47.25 by 0.001 and 0.0005 degrees.
  static std::vector<std::pair<double, double>> walk(int n) {
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i < n; ++i) positions.emplace_back(8.5 + i * 0.001, 47.25 + i * 0.0005);
    return positions;
  }

  stdfs::path app_;
};

}  // namespace export_test
