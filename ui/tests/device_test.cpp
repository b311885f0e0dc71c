// The device queries: the profile and screen from the environment, the two capabilities with their
// log line, the bar heights and the work area.
#include "ui/device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/device.h"
#include "ui/tests/test_support.h"

namespace {

using platform::device::Profile;
using platform::device::ScreenSize;
using skinner::Point;

// Profile names must match exactly, so "SmartPhone" gives nullopt just as an empty text does.
TEST(DeviceProfile, Parsing) {
  EXPECT_EQ(platform::device::parse_profile("pocketpc"), Profile::pocketpc);
  EXPECT_EQ(platform::device::parse_profile("wm5"), Profile::wm5);
  EXPECT_EQ(platform::device::parse_profile("smartphone"), Profile::smartphone);
  EXPECT_EQ(platform::device::parse_profile("SmartPhone"), std::nullopt);
  EXPECT_EQ(platform::device::parse_profile(""), std::nullopt);

  // A nullopt size marks a text that must be refused. Either case of the x and spaces around it
  // are accepted, and 8192 is the largest side: 8192x1 passes, while 8193x100 and 0x320 do not. A
  // missing side, a sign or a third number refuses the whole text, and a number too large for 32
  // bits must not wrap into range.
  struct Case {
    const char* text;
    std::optional<ScreenSize> size;
  } cases[] = {
      {"240x320", ScreenSize{240, 320}}, {"480X640", ScreenSize{480, 640}}, {"320 x 240", ScreenSize{320, 240}},
      {"8192x1", ScreenSize{8192, 1}},   {"8193x100", std::nullopt},        {"0x320", std::nullopt},
      {"240", std::nullopt},             {"240x", std::nullopt},            {"-240x320", std::nullopt},
      {"240x320x2", std::nullopt},       {"99999999999x1", std::nullopt},   {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::device::parse_screen(c.text), c.size) << c.text;
}

// The environment belongs to the whole process and the device answers are kept after the first
// query, so each test here has to clear both behind it.
class Device : public ui_test::TempFolder {
 protected:
  // The variables go first and the kept answers after them, so the next query computes from a
  // clean environment.
  void TearDown() override {
    unsetenv("MORLENTA_DEVICE");
    unsetenv("MORLENTA_SCREEN");
    skinner::reset_device_queries_for_tests();
    TempFolder::TearDown();
  }
  // A null argument removes the variable instead of setting it to an empty text. The reset comes
  // last, so that the next query reads the new values and not the kept ones.
  void choose(const char* device, const char* screen) {
    if (device)
      setenv("MORLENTA_DEVICE", device, 1);
    else
      unsetenv("MORLENTA_DEVICE");
    if (screen)
      setenv("MORLENTA_SCREEN", screen, 1);
    else
      unsetenv("MORLENTA_SCREEN");
    skinner::reset_device_queries_for_tests();
  }
};

TEST_F(Device, CapabilitiesAndScreenFromTheEnvironment) {
  struct Case {
    const char* device;
    const char* screen;
    bool smartphone, wm5;
    Point size;
    const wchar_t* type;
  } cases[] = {
      {nullptr, nullptr, false, false, {240, 320}, L"PocketPC"},
      {"pocketpc", "480x640", false, false, {480, 640}, L"PocketPC"},
      {"wm5", "240x240", false, true, {240, 240}, L"PocketPC"},
      {"smartphone", "176x220", true, true, {176, 220}, L"SmartPhone"},
      {"phone", "big", false, false, {240, 320}, L"PocketPC"},  // unreadable: the defaults
  };
  set_log(true);
  for (const Case& c : cases) {
    // The log grows over the rows, so its length before this row marks where the row's own lines
    // begin.
    std::size_t logged = log_text().size();
    choose(c.device, c.screen);
    // Only the screen query runs under the capture, so the warnings for both variables must come
    // out during that one call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(skinner::get_screen_size(), c.size) << c.device;
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_capability_is_smartphone(), c.smartphone) << c.device;
    EXPECT_EQ(static_capability_is_wm5(), c.wm5) << c.device;
    EXPECT_EQ(static_capability_is_smartphone(), c.smartphone) << "kept";
    // Each capability writes the line once, when it is computed.
    std::wstring line = std::wstring(L"static_capability_is_smartphone=") + c.type + L"\n";
    // Both capabilities write the same label and device type, so the wm5 row also expects the
    // PocketPC line twice. A third line would mean that the repeated query had computed its answer
    // again.
    EXPECT_EQ(log_text().substr(logged), line + line) << c.device;
    // The null check must come first, because a std::string cannot be built from a null pointer.
    if (c.device && std::string(c.device) == "phone") {
      EXPECT_NE(warnings.find("MORLENTA_DEVICE=\"phone\""), std::string::npos) << warnings;
      EXPECT_NE(warnings.find("MORLENTA_SCREEN=\"big\""), std::string::npos) << warnings;
    } else {
      // Unset variables fall back to the defaults silently; only unreadable values warn.
      EXPECT_EQ(warnings, "");
    }
  }
}

// A smartphone has a bar only at the listed widths, so 320 gives 0. Other devices have 26 pixels
// up to width 479 and 52 from 480.
TEST(DeviceBars, HeightByDeviceAndWidth) {
  struct Case {
    bool smartphone;
    int32_t width, height;
  } cases[] = {
      {true, 176, 20},  {true, 240, 27},  {true, 352, 40},   {true, 480, 54},  {true, 320, 0},
      {true, 0, 0},     {false, 240, 26}, {false, 479, 26},  {false, 480, 52}, {false, 800, 52},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skinner::bar_height(c.smartphone, c.width), c.height) << c.smartphone << " " << c.width;
}

TEST_F(Device, WorkAreaBetweenTheBars) {
  struct Case {
    const char* device;
    const char* screen;
    Point origin, size;
  } cases[] = {
      {"pocketpc", "240x320", {0, 26}, {240, 268}},
      {"wm5", "480x640", {0, 52}, {480, 536}},
      {"smartphone", "240x320", {0, 27}, {240, 266}},
      {"smartphone", "320x240", {0, 0}, {320, 240}},  // no bars on this width
  };
  // The area starts below one bar and loses two bars in height: 240x320 with 26-pixel bars leaves
  // 320 - 2 * 26 = 268 rows from row 26.
  for (const Case& c : cases) {
    choose(c.device, c.screen);
    // The input panel flag must make no difference in these cases.
    for (bool use_input_panel : {false, true}) {
      skinner::WorkArea area = skinner::get_work_area(use_input_panel);
      EXPECT_EQ(area.origin, c.origin) << c.device << " " << c.screen;
      EXPECT_EQ(area.size, c.size) << c.device << " " << c.screen;
    }
  }
}

}  // namespace
