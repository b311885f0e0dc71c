// The fixture of the screen tests: a Pocket PC screen of a chosen size, the built skins and
// English texts from the run folder, taps on controls through the headless script, and the
// screenshots saved under the build folder (build/screens/) for a reader to look at, some of them
// held against references.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/tests/reference_image.h"
#include "platform/native_path.h"
#include "platform/window/headless/headless.h"
#include "platform/window/shell.h"
#include "platform/window/window.h"
#include "ui/control.h"
#include "ui/device.h"
#include "ui/form.h"
#include "ui/skin/properties.h"
#include "ui/tests/controls/controls_fixture.h"

namespace screen_test {

struct Screen {
  int width, height;
  const char* device = "pocketpc";
};

inline std::string screen_size_text(const Screen& s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}
inline std::string screen_name(const Screen& s) {
  const std::string size = screen_size_text(s);
  return std::string(s.device) == "pocketpc" ? size : std::string(s.device) + "_" + size;
}

inline void PrintTo(const Screen& s, std::ostream* os) {
  *os << screen_name(s);
}

inline std::filesystem::path run_dir() {
  return MORLENTA_RUN_DIR;
}

class ScreenTest : public controls_test::ControlsTest, public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    setenv("MORLENTA_DEVICE", GetParam().device, 1);
    setenv("MORLENTA_SCREEN", screen_size_text(GetParam()).c_str(), 1);
    skinner::reset_device_queries_for_tests();
    ControlsTest::SetUp();
    platform::window::shell_start();  // the bars, as the running program has them
    main_ = load(run_dir() / "skins/default/default.skin");
    dialogs_ = load(run_dir() / "skins/settings/dialogs.skin");
  }
  void TearDown() override {
    main_.reset();
    dialogs_.reset();
    ControlsTest::TearDown();
    unsetenv("MORLENTA_SCREEN");
    skinner::reset_device_queries_for_tests();
  }

  static std::unique_ptr<skinner::Properties> load(const std::filesystem::path& skin) {
    auto p = std::make_unique<skinner::Properties>();
    EXPECT_TRUE(p->load(platform::internal_path(skin.string()), skinner::get_screen_size(), {0, 0}));
    EXPECT_TRUE(p->load_language(platform::internal_path((run_dir() / "English.lng").string())));
    return p;
  }

  // The portal file and the logos beside the program, as the build lays them out.
  void copy_portal_files() const {
    std::filesystem::copy_file(run_dir() / "portal.txt", dir_ / "portal.txt");
    std::filesystem::copy(run_dir() / "fun", dir_ / "fun");
  }

  // A tap on the control's centre once the script reaches it.
  static void tap(const skinner::Control& c, uint32_t after_ms = 0) {
    const skinner::Point at = c.get_form().get_window_origin() + c.position();
    platform::window::headless::tap(at.x + c.size().x / 2, at.y + c.size().y / 2, after_ms);
  }

  // Saves the whole device screen as build/screens/<name>_<W>x<H>.png once the script gets there.
  static void screenshot(const std::string& name) {
    platform::window::headless::call([name] { save_screen(name); });
  }
  // The same screenshot, which must look as its reference app/tests/data/<name>_<W>x<H>.png.
  static void expect_screen(const std::string& name) {
    platform::window::headless::call([name] {
      const std::filesystem::path shot = save_screen(name);
      expect_like_reference(shot, shot.filename().string());
    });
  }

  std::unique_ptr<skinner::Properties> main_, dialogs_;

 private:
  static std::filesystem::path save_screen(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(MORLENTA_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    const std::filesystem::path shot = dir / (name + "_" + screen_name(GetParam()) + ".png");
    EXPECT_TRUE(platform::window::save_screen_png(shot.string()));
    return shot;
  }
};

// The screens of the screenshots, and every screen the skins are made for.
inline const Screen kScreens[] = {{240, 320}, {480, 640}};
inline const Screen kDevices[] = {{240, 320}, {320, 240}, {480, 640}, {640, 480}, {240, 320, "smartphone"}};

}  // namespace screen_test
