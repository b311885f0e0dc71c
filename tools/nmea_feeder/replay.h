// Replays a recorded NMEA file, second by second, into a pseudo-terminal or a device: the stand-in
// GPS receiver of tests, benchmarks and the demo.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/pty.h"

namespace nmea_feeder {

// One second of a recording: its lines, without line ends.
struct Second {
  std::vector<std::string> lines;
};

// Cuts a recording into seconds: an RMC or GGA sentence whose time field differs from the
// current second's starts the next one; lines before the first time belong to the first second.
// Blank lines are dropped; CR LF and LF both end a line.
std::vector<Second> split_seconds(std::string_view recording);

// A sentence with its times moved forward by shift_ms milliseconds: the time of day of RMC, GGA,
// GLL, GNS and ZDA sentences (any talker), and the dates of RMC and ZDA across midnight; the
// checksum follows when it was right. Other lines, and empty fields, stay as they are.
std::string shift_sentence(std::string_view line, int64_t shift_ms);

// How far --loop moves each repetition: the recording's span (first to last second) plus one
// period (the shortest step between its seconds; 1 s when it has only one), so the times go on
// as if the receiver had kept sending. 0 when the recording has no times.
int64_t loop_shift_ms(const std::vector<Second>& seconds);

struct Options {
  double speed = 1.0;     // seconds of recording per real second; 0: as fast as the line takes it
  int baud = 0;           // valid sentences only while the receiver is set to this rate; 0: always
  bool loop = false;      // start again after the last second, its times moved on (loop_shift_ms)
  long max_seconds = -1;  // stop after this many seconds played; -1: no limit
};

// Where the replay goes.
class Output {
 public:
  virtual ~Output() = default;
  // Sends octets; false when the line is gone for good.
  virtual bool send(std::string_view octets) = 0;
  // The rate the receiving side is set to now; 0 when not known.
  virtual int receiver_rate() = 0;
};

// The master side of a pseudo-terminal; the receiver's rate is the slave's.
class PtyOutput : public Output {
 public:
  explicit PtyOutput(platform::serial::PseudoTerminal& pty) : pty_(pty) {}
  bool send(std::string_view octets) override;
  int receiver_rate() override { return pty_.slave_rate(); }

 private:
  platform::serial::PseudoTerminal& pty_;
};

// A device or FIFO; the line's own rate stands for the receiver's (a real line garbles what is
// read at another rate by itself).
class DeviceOutput : public Output {
 public:
  explicit DeviceOutput(platform::serial::OutputPort& port) : port_(port) {}
  bool send(std::string_view octets) override;
  int receiver_rate() override { return port_.line_rate(); }

 private:
  platform::serial::OutputPort& port_;
};

// Octets as a receiver read at the wrong rate gives them: never a "$", so never a sentence.
std::string garbage(size_t size, uint32_t& seed);

// Plays the seconds to out at the pace of options, each line ended by CR LF; in place of a second
// whose receiver is not at options.baud, as many octets of garbage. Returns the seconds played
// when the recording (without loop) or max_seconds is done, stop is set, or out is gone.
long play(const std::vector<Second>& seconds, const Options& options, Output& out,
          const std::atomic<bool>& stop);

}  // namespace nmea_feeder
