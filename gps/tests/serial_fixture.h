// What the serial driver, port list and port search tests share: the scheduler on the virtual
// clock with a private registry, an empty device folder for the port names, stand-in receivers on
// pseudo-terminals with a feeder thread that follows the line's rate, and a listener that
// records what a driver reports.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/active.h"
#include "foundation/tests/helpers/scheduler_fixture.h"
#include "gps/driver.h"
#include "gps/port_names.h"
#include "tests/support/log.h"
#include "tests/support/receiver.h"

namespace serial_testing {

namespace pw = platform::window;
using Clock = std::chrono::steady_clock;

using test_support::Receiver;
using test_support::sample_seconds;
using test_support::sentence;

// What a driver told its listener, on the UI thread.
class Recorder : public virtual gps::Driver::Listener {
 public:
  void on_point(gps::Driver*, const gps::Point& point, const DateTime&) override { points.push_back(point); }
  void on_gps_change(gps::Driver* driver) override {
    states.push_back(driver ? driver->state() : -1);
    state_ticks.push_back(platform::clock::tick_count() - scheduler_testing::kStartTick);
  }
  void on_nmea_sentence(gps::Driver*, const std::wstring&) override { ++sentences; }
  bool wants_sentences() const override { return true; }

  // The last state reported; -2 before any.
  int state() const { return states.empty() ? -2 : states.back(); }
  bool heard(int state) const {
    for (int s : states)
      if (s == state) return true;
    return false;
  }

  std::vector<gps::Point> points;
  std::vector<int> states;
  std::vector<uint32_t> state_ticks;  // virtual ms since the test began, one a state
  size_t sentences = 0;
};

class SerialTest : public scheduler_testing::SchedulerEnvironment {
 protected:
  void SetUp() override {
    SchedulerEnvironment::SetUp();
    scheduler_ = std::make_unique<CActiveScheduler>();
    std::filesystem::create_directories(dev());
    std::filesystem::create_directories(sys());
    gps::init_port_names(dev().string(), sys().string());
  }
  void TearDown() override {
    gps::close_port_names();
    scheduler_.reset();
    SchedulerEnvironment::TearDown();
  }

  std::filesystem::path dev() const { return dir_ / "dev"; }
  std::filesystem::path sys() const { return dir_ / "sys"; }

  // Pumps in real time until done() holds; false after limit_ms (by default a bound that only a
  // fault reaches, however loaded the machine: done() normally holds within milliseconds).
  static bool pump_until(const std::function<bool()>& done, int limit_ms = 30000) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
      pump();
      if (done()) return true;
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Pumps in real time for a while, so reading threads deliver what they read.
  static void pump_for(int ms) {
    pump_until([] { return false; }, ms);
  }
  // Moves the virtual clock to the next timer and runs it; false when none is armed.
  static bool step() {
    if (!pw::advance_clock_to_next_timer()) return false;
    pump();
    return true;
  }

  // Writes text to the receiver until the driver has read a sentence: until then the driver's
  // set-up may still purge what arrives.
  static bool write_until_read(Receiver& receiver, const std::string& text, const Recorder& heard) {
    return pump_until([&] {
      if (heard.sentences == 0) receiver.pty().write(text.data(), text.size(), 100);
      return heard.sentences > 0;
    });
  }

  static bool log_has(const std::wstring& line) { return test_support::log_has(line); }

  std::unique_ptr<CActiveScheduler> scheduler_;
};

}  // namespace serial_testing
