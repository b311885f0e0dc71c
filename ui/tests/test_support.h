// What the UI tests share: a process-wide registry of their own, a temporary home that is also
// the program folder (so the log file lands there), the log switched on and read back, and small
// pixel targets.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"
#include "tests/support/log.h"
#include "tests/support/temp_home.h"
#include "ui/draw/canvas.h"

namespace ui_test {

// Every UI test reads the log switch, so the whole test program gets a registry file of its own
// before any test runs: the real one is never touched. A death test's child inherits the parent's.
inline const bool registry_isolated = [] {
  if (getenv("MORLENTA_REGISTRY")) return true;
  static const std::string* folder =
      new std::string(test_support::make_temp_folder("morlenta-ui-registry-").string());
  setenv("MORLENTA_REGISTRY", (*folder + "/registry").c_str(), 1);
  std::atexit([] { test_support::remove_folder(*folder); });
  return true;
}();

// A temporary home that is also the program folder, so the log file lands there.
class TempFolder : public test_support::TempHomeTest {
 protected:
  void TearDown() override {
    set_log(false);
    TempHomeTest::TearDown();
  }

  using TempHomeTest::put;
  void put(const std::string& name, const std::vector<uint8_t>& octets) const {
    TempHomeTest::put(name, std::string(octets.begin(), octets.end()));
  }

  // Switching the log on starts a new, empty log file.
  static void set_log(bool on) { test_support::set_log(on); }
  static std::wstring log_text() { return test_support::log_text(); }
};

// The RGB part of a pixel.
inline uint32_t rgb_at(const platform::gdi::Surface& s, int x, int y) {
  return s.at(x, y) & 0xFFFFFF;
}

// A canvas on a surface of its own, filled with one colour (0xAARRGGBB), so the pixels can be
// read back. The canvas covers the whole surface unless given its own area.
struct Target {
  Target(int w, int h, uint32_t argb, skinner::Point origin = {}, skinner::Point size = {-1, -1})
      : surface(platform::gdi::Surface::create(w, h)),
        dc(platform::gdi::DeviceContext::over(surface)),
        canvas(std::make_unique<skinner::CanvasImpl>(dc.get(), origin,
                                                     size.x < 0 ? skinner::Point{w, h} : size)) {
    surface->fill(argb);
  }
  uint32_t rgb(int x, int y) const { return rgb_at(*surface, x, y); }
  // Which columns of row y hold any colour: '#' for colour, '.' for black.
  std::string row(int y) const {
    std::string out;
    for (int x = 0; x < surface->width(); ++x) out += rgb(x, y) ? '#' : '.';
    return out;
  }
  std::shared_ptr<platform::gdi::Surface> surface;
  std::unique_ptr<platform::gdi::DeviceContext> dc;
  skinner::Canvas canvas;
};

}  // namespace ui_test
