// Stand-in GPS receivers for tests: NMEA sentences made to measure (nmea.h), the sample recording, and a
// receiver on a pseudo-terminal fed by a thread that follows the line's rate.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/pty.h"
#include "tests/support/nmea.h"
#include "tools/nmea_feeder/replay.h"

namespace test_support {

// The sample recording, second by second.
const std::vector<nmea_feeder::Second>& sample_seconds();

// A receiver on a pseudo-terminal: the sample recording while the line is at its rate, garbage at
// any other (0: no feeder at all, a silent line). The feeder runs in real time, 20 seconds of
// recording a second, looping.
class Receiver {
 public:
  explicit Receiver(int baud);
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  platform::serial::PseudoTerminal& pty() { return pty_; }
  const std::string& path() const { return pty_.slave_path(); }
  bool ok() const { return ok_; }

 private:
  platform::serial::PseudoTerminal pty_;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread feeder_;
};

}  // namespace test_support
