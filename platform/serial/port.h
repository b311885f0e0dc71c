// A serial port opened for reading: exclusive, raw, non-blocking, with reads that another thread
// can cancel.
//
// Threads: one thread opens, reads and closes (the reading thread); any other thread may change or read
// the line settings, purge, ask is_open(), and request cancellation, never close. Destroy the port
// only after the reading thread is done with it.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

struct termios;

namespace platform::serial {

enum class Parity { none, odd, even };

// The line settings of a port.
struct LineSettings {
  int rate = 57600;   // bits per second; one of the standard rates (is_standard_rate)
  int data_bits = 8;  // 5 to 8
  Parity parity = Parity::none;
  int stop_bits = 1;  // 1 or 2
  bool operator==(const LineSettings&) const = default;
};

// What set_line did.
enum class SetResult {
  done,                // the settings are in force
  state_not_readable,  // not a terminal (a FIFO, a regular file): used as it is, nothing set
  failed,              // the port refused them (or is closed); error() tells why
};

// How a read ended.
enum class ReadStatus {
  data,       // count octets arrived
  timed_out,  // nothing arrived within the time-out
  cancelled,  // request_cancel() was called (now or before)
  hung_up,    // the other side is gone: device unplugged, pseudo-terminal master closed, FIFO
              // writer gone, end of a regular file
  failed,     // the port is closed or the read failed; error() tells why
};

struct ReadResult {
  size_t count = 0;
  ReadStatus status = ReadStatus::failed;
};

class Port {
 public:
  Port();  // no port open; the cancel event is made here and lives as long as the object
  ~Port();
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  // Opens the device for reading, exclusively (a second exclusive open fails with EBUSY), without
  // ever blocking (no wait for carrier detect or a Bluetooth connection), and puts a terminal in
  // raw mode with the receiver on. False with error() set (ENOENT for a missing path) at once.
  bool open(const std::string& path);
  bool is_open() const { return fd_.load() >= 0; }
  // The path given to the last open().
  const std::string& path() const { return path_; }
  // errno of the last failure.
  int error() const { return error_.load(); }
  // Whether the last attempt to read the line state (at open, line_settings, set_line) succeeded.
  bool state_readable() const { return state_readable_.load(); }

  // The line settings in force; none when the state cannot be read or the port is closed.
  std::optional<LineSettings> line_settings() const;
  // Sets rate, data bits, parity and stop bits, checking that the device took them all; when it
  // did not, the line is left as it was.
  SetResult set_line(const LineSettings& settings);
  // Discards what was received and not yet read, and what was not yet sent; false when the port
  // is not a terminal or is closed.
  bool purge();

  // Waits at most timeout_ms (0: not at all, -1: without limit) for octets, then takes up to max
  // of those that have arrived. Reading thread only.
  ReadResult read(void* buffer, size_t max, int timeout_ms);
  // Wakes a pending read and makes every later read return cancelled at once; for good. Any thread.
  void request_cancel();
  bool cancel_requested() const { return cancelled_.load(); }
  // Closes the port (a closed port's reads fail). Reading thread only.
  void close();

 private:
  enum class StateRead { closed, not_readable, read };
  // Under mutex_: the open descriptor and its terminal state, keeping error_ and state_readable_.
  StateRead read_state(termios& t, int& fd) const;

  mutable std::mutex mutex_;  // the fd against close() while another thread changes settings
  std::atomic<int> fd_{-1};
  int cancel_fd_ = -1;  // eventfd: becomes readable on request_cancel()
  std::atomic<bool> cancelled_{false};
  mutable std::atomic<int> error_{0};
  mutable std::atomic<bool> state_readable_{false};
  std::string path_;
};

// Whether rate has a termios speed code (50 to 4000000 bits per second, the usual steps).
bool is_standard_rate(int rate);

// Whether an exclusive open of path succeeds now. Called while holding an open of the same path,
// it tells a "virtual" port: one that a second program could open as well (the lock could not be
// taken, or the first open was not exclusive).
bool can_open_again(const std::string& path);

}  // namespace platform::serial
