// Recording split into seconds, paced replay and the garbage of a receiver at the wrong rate.
#include "tools/nmea_feeder/replay.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace nmea_feeder {
namespace {

// The time field of an RMC or GGA sentence ("$xxRMC,hhmmss.ss,..."), or empty.
std::string_view time_field(std::string_view line) {
  if (line.size() < 7 || line[0] != '$' || line[6] != ',') return {};
  std::string_view type = line.substr(3, 3);
  if (type != "RMC" && type != "GGA") return {};
  std::string_view rest = line.substr(7);
  return rest.substr(0, rest.find_first_of(",*"));
}

// Sleeps until due, in short steps so a stop request is seen; false when stopped.
bool wait_until(std::chrono::steady_clock::time_point due, const std::atomic<bool>& stop) {
  for (;;) {
    if (stop) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= due) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(due - now, std::chrono::milliseconds(20)));
  }
}

constexpr int kSendTimeoutMs = 1000;

}  // namespace

std::vector<Second> split_seconds(std::string_view recording) {
  std::vector<Second> seconds(1);
  std::string current_time;
  bool timed = false;
  while (!recording.empty()) {
    size_t end = recording.find('\n');
    std::string_view line = recording.substr(0, end);
    recording = end == std::string_view::npos ? std::string_view{} : recording.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) continue;
    std::string_view time = time_field(line);
    if (!time.empty()) {
      if (timed && time != current_time) seconds.emplace_back();
      current_time = time;
      timed = true;
    }
    seconds.back().lines.emplace_back(line);
  }
  if (seconds.back().lines.empty()) seconds.pop_back();
  return seconds;
}

bool PtyOutput::send(std::string_view octets) {
  pty_.write(octets.data(), octets.size(), kSendTimeoutMs);
  return pty_.is_open();
}

bool DeviceOutput::send(std::string_view octets) {
  port_.write(octets.data(), octets.size(), kSendTimeoutMs);
  return port_.is_open();
}

std::string garbage(size_t size, uint32_t& seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    // xorshift32: cheap, and the same garbage on every run.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    c = static_cast<char>(seed >> 24);
    if (c == '$') c = '#';
  }
  return out;
}

long play(const std::vector<Second>& seconds, const Options& options, Output& out,
          const std::atomic<bool>& stop) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  uint32_t seed = 0x2545F491u;
  long played = 0;
  if (seconds.empty()) return 0;
  for (size_t i = 0;; ++i) {
    if (i == seconds.size()) {
      if (!options.loop) break;
      i = 0;
    }
    if (options.max_seconds >= 0 && played >= options.max_seconds) break;
    if (options.speed > 0) {
      auto due = start + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(played / options.speed));
      if (!wait_until(due, stop)) break;
    } else if (stop) {
      break;
    }
    for (const std::string& line : seconds[i].lines) {
      std::string text = line + "\r\n";
      // Checked for each line, so a rate change inside a second takes effect at once.
      if (options.baud != 0 && out.receiver_rate() != options.baud) text = garbage(text.size(), seed);
      if (!out.send(text)) return played;
    }
    ++played;
  }
  return played;
}

}  // namespace nmea_feeder
