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
#include "platform/folders.h"
#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/tests/environment.h"

namespace export_test {

namespace stdfs = std::filesystem;

class ExportFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (stdfs::temp_directory_path() / "morlenta-kmz-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    app_ = dir_ / "app";
    stdfs::create_directories(app_);
    set_env("MORLENTA_APP_PATH", app_.string());
    set_env("MORLENTA_REGISTRY", (dir_ / "registry").string());
    platform::folders::reset_for_tests();
    platform::registry::reset_store();
  }
  void TearDown() override {
    env_.restore();
    platform::folders::reset_for_tests();
    platform::registry::reset_store();
    std::error_code ignored;
    for (const auto& entry : stdfs::recursive_directory_iterator(dir_, ignored))
      stdfs::permissions(entry.path(), stdfs::perms::owner_all, stdfs::perm_options::add, ignored);
    stdfs::remove_all(dir_, ignored);
  }

  void set_env(const std::string& name, const std::string& value) { env_.set(name, value); }

  // The internal ("\" separated) form of a path, as the program passes paths.
  static std::wstring internal(const stdfs::path& path) { return platform::internal_path(path.string()); }

  static std::string read(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const stdfs::path& path, const std::string& octets) {
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << octets;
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

  stdfs::path dir_;
  stdfs::path app_;

 private:
  test_support::ScopedEnvironment env_;
};

}  // namespace export_test
