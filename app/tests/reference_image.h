// Screens held against reference pictures kept in the repository (app/tests/data/): a screen that
// changes without anyone meaning it fails. With MORLENTA_UPDATE_REFERENCES=1 in the environment
// the screens taken become the new references instead (then look at them and commit them).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/image/decode.h"
#include "tests/support/files.h"

namespace screen_test {

inline std::filesystem::path reference_dir() {
  return std::filesystem::path(MORLENTA_SOURCE_DIR) / "app/tests/data";
}

inline bool updating_references() {
  const char* v = getenv("MORLENTA_UPDATE_REFERENCES");
  return v && *v && std::string(v) != "0";
}

// Pixels whose red, green or blue differs by more than a shade of font smoothing from the
// reference (and the pixel count in area); -1 when either file is no PNG or their sizes differ.
inline int differing_pixels(const std::string& got_png, const std::string& want_png, int& area) {
  auto decode = [](const std::string& png) {
    return platform::image::decode_png({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
  };
  auto a = decode(got_png), b = decode(want_png);
  if (!a || !b || a->width() != b->width() || a->height() != b->height()) return -1;
  area = a->width() * a->height();
  int differing = 0;
  for (int y = 0; y < a->height(); ++y)
    for (int x = 0; x < a->width(); ++x) {
      const uint32_t p = a->at(x, y), q = b->at(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 48) {
          ++differing;
          break;
        }
    }
  return differing;
}

// The screen saved at `shot` looks as the reference of that name: at most one pixel in 5000
// differs by more than a shade (what another FreeType build may round differently); a moved or
// changed text or control differs in more.
inline void expect_like_reference(const std::filesystem::path& shot, const std::string& reference_name) {
  const std::filesystem::path reference = reference_dir() / reference_name;
  if (updating_references()) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(reference))
      << reference << " is missing; MORLENTA_UPDATE_REFERENCES=1 writes it from " << shot;
  const std::string got = test_support::read_file(shot), want = test_support::read_file(reference);
  int area = 0;
  const int differing = differing_pixels(got, want, area);
  ASSERT_GE(differing, 0) << shot << " and " << reference << " differ in size or are no PNG files";
  EXPECT_LE(differing, area / 5000)
      << shot << " differs from " << reference << " (MORLENTA_UPDATE_REFERENCES=1 rewrites it)";
}

}  // namespace screen_test
