// What the UI tests share: a process-wide registry of their own, a temporary folder that is also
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

#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "platform/folders.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"
#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "ui/canvas.h"

namespace ui_test {

inline std::filesystem::path make_temp_folder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// Every UI test reads the log switch, so the whole test program gets a registry file of its own
// before any test runs: the real one is never touched. A death test's child inherits the parent's.
inline const bool registry_isolated = [] {
  if (getenv("MORLENTA_REGISTRY")) return true;
  static const std::string* folder = new std::string(make_temp_folder("morlenta-ui-registry-").string());
  setenv("MORLENTA_REGISTRY", (*folder + "/registry").c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(*folder); });
  return true;
}();

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_folder("morlenta-ui-");
    ASSERT_FALSE(dir_.empty());
    setenv("MORLENTA_APP_PATH", dir_.c_str(), 1);
    platform::folders::reset_for_tests();
  }
  void TearDown() override {
    set_log(false);
    unsetenv("MORLENTA_APP_PATH");
    platform::folders::reset_for_tests();
    std::filesystem::remove_all(dir_);
  }

  // The internal ("\" separated) path of a name in the folder.
  std::wstring path(const std::string& name) const { return platform::internal_path((dir_ / name).string()); }
  void put(const std::string& name, const std::vector<uint8_t>& octets) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
  }

  // Switching the log on starts a new, empty log file.
  void set_log(bool on) {
    liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", on ? 1 : 0);
    log_stream();
  }
  // What the log file holds (after its FF FE mark).
  std::wstring log_text() const {
    std::filesystem::path file = platform::native_path(os::path_expand(L"%app_full_name%")) + ".txt";
    std::ifstream in(file, std::ios::binary);
    std::string octets((std::istreambuf_iterator<char>(in)), {});
    std::wstring text = platform::text::utf16le_to_wide(octets);
    return text.empty() ? text : text.substr(1);
  }

  std::filesystem::path dir_;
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
