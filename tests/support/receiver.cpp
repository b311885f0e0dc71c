// Stand-in GPS receivers for tests.
#include "tests/support/receiver.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace test_support {

// Reads the sample recording on first use and keeps it for the whole run, and feeds it through a
// pseudo-terminal from a thread that lasts as long as its Receiver.
const std::vector<nmea_feeder::Second>& sample_seconds() {
  static const std::vector<nmea_feeder::Second> seconds =
      nmea_feeder::split_seconds(read_file(MORLENTA_SOURCE_DIR "/data/nmea/sample.nmea"));
  return seconds;
}

Receiver::Receiver(int baud) {
  ok_ = pty_.open();
  EXPECT_TRUE(ok_) << "no pseudo-terminal";
  if (!ok_ || baud == 0) return;
  feeder_ = std::thread([this, baud] {
    nmea_feeder::Options options;
    options.speed = 20;
    options.baud = baud;
    options.loop = true;
    nmea_feeder::PtyOutput out(pty_);
    nmea_feeder::play(sample_seconds(), options, out, stop_);
  });
}

Receiver::~Receiver() {
  // The feeder thread uses pty_ and stop_, so it has to end before the members are destroyed; with
  // baud 0 no thread was started and there is nothing to join.
  stop_ = true;
  if (feeder_.joinable()) feeder_.join();
}

}  // namespace test_support
