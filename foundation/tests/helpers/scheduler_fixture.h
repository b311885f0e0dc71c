// What the scheduler, timer and process-object tests share: a private registry, program folder and
// instance folder, the UI thread on the virtual clock, the message pump, and the log read back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/window/window.h"

namespace scheduler_testing {

namespace pw = platform::window;

inline constexpr uint32_t kStartTick = 1000;

class SchedulerEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morlenta-sched-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directory(dir_ / "run");
    setenv("MORLENTA_REGISTRY", (dir_ / "registry").c_str(), 1);
    setenv("MORLENTA_APP_PATH", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("MORLENTA_INSTANCE_NAMESPACE", "tests", 1);
    platform::registry::reset_store();
    platform::folders::reset_for_tests();
    platform::clock::use_virtual_clock(true, kStartTick);
    ASSERT_TRUE(pw::init_ui_thread());
  }

  void TearDown() override {
    set_log(false);
    pw::shutdown();
    platform::clock::use_virtual_clock(false);
    for (const char* name :
         {"MORLENTA_REGISTRY", "MORLENTA_APP_PATH", "XDG_RUNTIME_DIR", "MORLENTA_INSTANCE_NAMESPACE"})
      unsetenv(name);
    platform::registry::reset_store();
    platform::folders::reset_for_tests();
    std::filesystem::remove_all(dir_);
  }

  // Switches the log file on (created anew) or off.
  static void set_log(bool on) {
    liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", on ? 1 : 0);
    log_stream();
  }

  // What the log file holds now.
  static std::wstring log_text() {
    std::filesystem::path file = platform::native_path(os::path_expand(L"%app_full_name%")) + ".txt";
    std::ifstream in(file, std::ios::binary);
    std::stringstream octets;
    octets << in.rdbuf();
    std::wstring text = platform::text::utf16le_to_wide(octets.str());
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text;
  }

  // Dispatches every message queued now (due timers included) without waiting; how many.
  static int pump() {
    int count = 0;
    pw::MSG m;
    while (pw::peek_message(&m, nullptr, 0, 0, pw::PM_REMOVE) && m.message != pw::WM_QUIT) {
      pw::dispatch_message(&m);
      ++count;
    }
    return count;
  }

  // Moves the virtual clock to the next window timer and pumps; false when no window timer runs.
  static bool next_timer() {
    if (!pw::advance_clock_to_next_timer()) return false;
    pump();
    return true;
  }

  // Milliseconds since the test began, on the virtual clock.
  static uint32_t elapsed() { return platform::clock::tick_count() - kStartTick; }

  std::filesystem::path dir_;
};

}  // namespace scheduler_testing
