// What the scheduler, timer and process-object tests share: a private registry, program folder and
// instance folder, the UI thread on the virtual clock, the message pump, and the log read back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/window/window.h"
#include "tests/support/log.h"
#include "tests/support/temp_home.h"

namespace scheduler_testing {

namespace pw = platform::window;

inline constexpr uint32_t kStartTick = 1000;

class SchedulerEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.emplace("morlenta-sched-");
    ASSERT_TRUE(home_->ok());
    dir_ = home_->dir();
    platform::clock::use_virtual_clock(true, kStartTick);
    ASSERT_TRUE(pw::init_ui_thread());
  }

  void TearDown() override {
    set_log(false);
    pw::shutdown();
    platform::clock::use_virtual_clock(false);
    home_.reset();
  }

  // Switches the log file on (created anew) or off.
  static void set_log(bool on) { test_support::set_log(on); }

  // What the log file holds now.
  static std::wstring log_text() { return test_support::log_text(); }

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

  std::optional<test_support::TempHome> home_;
  std::filesystem::path dir_;
};

}  // namespace scheduler_testing
