// nmea-feeder: plays a recorded NMEA file into a new pseudo-terminal (or a given device) as a GPS
// receiver would send it, and prints the port to map first.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/serial/port.h"
#include "platform/serial/pty.h"
#include "tools/nmea_feeder/replay.h"

namespace {

// Turns the command line into options, splits the recording into seconds before any port is
// opened, then lets play send them to a pseudo-terminal or a device. The signal handler only sets
// g_stop, which play polls, so an interrupted run still leaves main by its normal return. The
// port's path goes to stdout and other messages to stderr, so a script can read the path alone.
// The exit status is 2 for a bad command line and 1 for a recording or port that fails.
std::atomic<bool> g_stop{false};

extern "C" void on_signal(int) {
  g_stop = true;
}

int usage() {
  std::fputs(
      "usage: nmea-feeder [options] RECORDING\n"
      "Plays RECORDING (NMEA sentences, one a line) into a new pseudo-terminal and prints its\n"
      "path first: the port name to map. Options:\n"
      "  --speed N      N seconds of recording per second (default 1: the receiver's 1 Hz)\n"
      "  --fast         as fast as the line takes it\n"
      "  --baud RATE    valid sentences only while the receiver is set to RATE, garbage\n"
      "                 otherwise (a device is set to RATE itself)\n"
      "  --loop         start again after the end\n"
      "  --seconds N    stop after N seconds of recording\n"
      "  --device PATH  write to PATH (a serial line, a FIFO) instead of a pseudo-terminal\n",
      stderr);
  return 2;
}

// The whole text has to be a number: "20" passes, while "20x" and an empty text fail.
template <typename T>
bool parse_number(const char* text, T& value) {
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && p == end;
}

}  // namespace

int main(int argc, char** argv) {
  nmea_feeder::Options options;
  std::string device, recording;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that needs a value but stands last matches none of the value branches and ends in
    // usage through the '-' test below.
    bool has_value = i + 1 < argc;
    if (arg == "--fast") {
      // Zero turns pacing off in play, which is why --speed itself refuses it.
      options.speed = 0;
    } else if (arg == "--loop") {
      options.loop = true;
    } else if (arg == "--speed" && has_value) {
      if (!parse_number(argv[++i], options.speed) || !(options.speed > 0)) return usage();
    } else if (arg == "--baud" && has_value) {
      if (!parse_number(argv[++i], options.baud) || !platform::serial::is_standard_rate(options.baud)) {
        std::fprintf(stderr, "nmea-feeder: %s is not a standard rate\n", argv[i]);
        return 2;
      }
    } else if (arg == "--seconds" && has_value) {
      if (!parse_number(argv[++i], options.max_seconds) || options.max_seconds < 0) return usage();
    } else if (arg == "--device" && has_value) {
      device = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is not an option here; it is taken as the recording's name.
      return usage();
    } else if (recording.empty()) {
      recording = arg;
    } else {
      return usage();
    }
  }
  if (recording.empty()) return usage();

  std::ifstream in(recording, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // An empty file leaves this stream good, since the failed insertion marks only text; it is
  // reported below as holding no sentences.
  if (!in) {
    std::fprintf(stderr, "nmea-feeder: cannot read %s\n", recording.c_str());
    return 1;
  }
  std::vector<nmea_feeder::Second> seconds = nmea_feeder::split_seconds(text.str());
  if (seconds.empty()) {
    std::fprintf(stderr, "nmea-feeder: %s holds no sentences\n", recording.c_str());
    return 1;
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // Declared before out, which is made from one of them, so that out is destroyed first.
  platform::serial::PseudoTerminal pty;
  platform::serial::OutputPort port;
  std::unique_ptr<nmea_feeder::Output> out;
  std::string path;
  if (device.empty()) {
    if (!pty.open()) {
      std::fprintf(stderr, "nmea-feeder: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
      return 1;
    }
    path = pty.slave_path();
    out = std::make_unique<nmea_feeder::PtyOutput>(pty);
  } else {
    if (!port.open(device)) {
      std::fprintf(stderr, "nmea-feeder: cannot open %s: %s\n", device.c_str(), std::strerror(errno));
      return 1;
    }
    if (options.baud != 0 && !port.set_line_rate(options.baud)) {
      std::fprintf(stderr, "nmea-feeder: %s has no line rate; --baud ignored\n", device.c_str());
      // With a rate of 0 play skips its rate check and sends the sentences as recorded.
      options.baud = 0;
    }
    path = device;
    out = std::make_unique<nmea_feeder::DeviceOutput>(port);
  }
  std::printf("%s\n", path.c_str());
  // Output to a pipe is held in a buffer, and play may run for hours, so without the flush a
  // waiting script would not get the path.
  std::fflush(stdout);
  std::fprintf(stderr, "nmea-feeder: port name to map: %s (%zu seconds of recording)\n", path.c_str(),
               seconds.size());
  nmea_feeder::play(seconds, options, *out, g_stop);
  return 0;
}
