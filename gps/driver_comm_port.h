// The serial-port GPS driver: a reading thread that opens, sets up and reads the port, and the
// NMEA driver that parses each block on the UI thread; set mode on a known rate, search mode
// trying the six rates of the rate table for 3 seconds each.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/timer.h"
#include "gps/active_adapter.h"
#include "gps/driver_nmea.h"
#include "gps/port_list.h"
#include "platform/serial/port.h"

namespace gps {

// Whether the reader waits kGatherMs after a burst's first octets for the rest of it. That wait
// joins a burst that comes in pieces (a slow line, a receiver that sends each sentence on its own)
// into one hand-over, but costs a wake-up per burst for one that comes whole: after a run of whole
// bursts the reader hands each over at once, and a piece that follows the one before closely, or
// octets found while gathering, make it wait again.
class GatherRule {
 public:
  static constexpr int kWholeBursts = 8;  // whole bursts in a row before the waiting stops
  // A read's first octets came; `closely` when within kGatherMs of the previous read's end.
  void first_octets(bool closely) {
    if (closely) whole_ = 0;
  }
  bool waits() const { return whole_ < kWholeBursts; }
  // After the wait (only when waits()): whether more octets came meanwhile.
  void gathered(bool more) { whole_ = more ? 0 : whole_ + 1; }

 private:
  int whole_ = 0;
};

class DriverCommPort final : public DriverNMEA, public liba::Timer::Listener, public ActiveAdapter {
 public:
  // The rates of search mode, in the order tried; every port is set to the first one at start.
  static constexpr int kRates[] = {57600, 38400, 19200, 9600, 4800, 2400};
  static constexpr int kRateCount = 6;
  // Seconds each rate is tried in search mode.
  static constexpr double kRateStep = 3.0;
  // The most one hand-over carries: a whole second's sentences of a busy receiver.
  static constexpr size_t kReadSize = 4096;
  // After the first octets of a read, what follows within this time joins the same hand-over.
  static constexpr int kGatherMs = 20;
  // The most the reader keeps for a UI thread that lags behind (a modal loop that does not run the
  // scheduler): minutes of a receiver at 4800 baud. Beyond it the reader waits, the port's own
  // buffer keeping what comes meanwhile, rather than dropping octets or growing without end.
  static constexpr size_t kPendingLimit = 16 * kReadSize;
  // How often a port that will not open is tried again (real time, on the reading thread).
  static constexpr uint32_t kReopenMs = 2000;
  // How often the device of a lost port is looked for meanwhile: it is opened as soon as it is
  // back.
  static constexpr uint32_t kPresenceMs = 100;

  // UI thread, with the scheduler running. Copies the entry and starts the reading thread, which
  // opens the port by the entry's name; in set mode at the entry's rate, in search mode at each
  // rate in turn, after which the driver switches itself off. The listener may be null. When the
  // port cannot be opened at first, or hangs up or fails a read, the driver switches off (NO_GPS)
  // and, in set mode, the reading thread opens the port by its name again: at once when its
  // device appears, else every kReopenMs, until it answers. What the port received is never
  // purged but on a rate step of search mode.
  DriverCommPort(Driver::Listener* listener, const PortEntry& entry, bool search_mode);
  // UI thread, never from inside this driver's own events (hand a driver over through
  // DriverHolder instead). Returns once the reading thread has ended; no event follows.
  ~DriverCommPort() override;

  // What the driver asks of the system; its creator may put something else in its place.
  struct Seams {
    // Whether the device could be opened a second time while the driver holds it (a "virtual"
    // port), given its path.
    std::function<bool(const std::string& path)> second_open_check = platform::serial::can_open_again;
  };
  DriverCommPort(Driver::Listener* listener, const PortEntry& entry, bool search_mode, Seams seams);

  // The rate read back from the port; the entry's rate while the port's state cannot be read.
  int current_baud() const;
  // A copy of the entry: the name, the rate (in search mode the rate in force once the port is
  // set up) and whether the port could be opened a second time.
  PortEntry port_entry() const;
  // Keeps the port on the rate in force: no further rate step (UI thread).
  void stop_rate_timer() { rate_timer_.stop(); }
  // Whether a rate step is still to come: from the moment the port is open and set up in search
  // mode until the last step or stop_rate_timer.
  bool rate_timer_running() const { return rate_timer_.is_active(); }
  bool search_mode() const { return search_mode_; }

  // The rate step of search mode (UI thread).
  void on_timer_event(liba::Timer* timer) override;
  // State no GPS, the satellite table emptied, the listener told (UI thread).
  void switch_off() override { DriverNMEA::switch_off(); }

 private:
  // Opens and sets up the port (reading thread); true on success.
  bool create_port();
  // Rate, data bits, stop bits (1 one, 2 two, any other value one and a half), no parity; true
  // unless setting them failed, which closes the port. A port whose state cannot be read is left
  // as it is (true). With purge, what arrived at the old rate is dropped first.
  bool set_port(int rate, int data_bits, int stop_bits, bool purge = false);
  // One read: waits for octets (or a stop), then, while gather_ says so, gathers what follows
  // within kGatherMs, up to kReadSize, into buffer_; the status of the first read.
  platform::serial::ReadStatus read_block();

  void run() override;
  // Tries the port again, at once when its device appears, else every kReopenMs, until it opens
  // (true) or a stop comes (false).
  bool reopen();
  // Tells RunL the news (opened_ or lost_; a lost port is closed with it) in a completion of its
  // own, once RunL has taken what was read before, and waits until RunL has taken it, so what
  // follows comes after it (reading thread); false when a stop came meanwhile, the port then
  // closed.
  bool hand_over(bool DriverCommPort::*news);
  // Appends a read to what RunL has not yet taken, without waiting for RunL, unless that would
  // pass kPendingLimit: then it waits until RunL has taken the rest (reading thread). False when a
  // stop came meanwhile, the port then closed.
  bool deliver(const char* data, size_t count);
  // Completes the object unless a completion is queued already; releases the lock first.
  void complete(std::unique_lock<std::mutex>& lock);
  // Waits under the lock until done() holds; false when a stop came, the port then closed.
  template <class Done>
  bool wait_taken(std::unique_lock<std::mutex>& lock, Done done);
  // Takes everything pending at once: the news, or the data in the order read (UI thread).
  void RunL() override;
  void DoCancel() override;
  // Asks the reader to stop and wakes it wherever it waits (its read, a hand-over, a reopen).
  void stop_reader();
  // Wakes the reader's waits on flow_mutex_ to look at the stop flag again.
  void wake_reader();

  // Whether the port is open and nobody gave it up; the handle's validity.
  bool port_valid() const { return port_.is_open() && !port_.cancel_requested(); }
  // Gives the port up: on the reading thread it is closed at once; elsewhere a pending read is
  // woken and the reading thread closes it after that read.
  void close_port(bool on_reader);
  void log(const std::wstring& line, bool flush = false) const;
  std::wstring tick() const;

  platform::serial::Port port_;  // the open port
  const std::wstring name_;      // the entry's name; never changes
  mutable std::mutex entry_mutex_;
  PortEntry entry_;  // rate and virtual flag shared by both threads: under entry_mutex_
  liba::Timer rate_timer_{this};
  std::atomic<int> rate_index_{0};
  // The read in progress: the reading thread's only.
  char buffer_[kReadSize];
  size_t count_ = 0;
  GatherRule gather_;           // the reading thread's only
  uint32_t last_read_tick_ = 0;  // when the last read ended (reading thread)
  // What passes from the reader to RunL, under flow_mutex_.
  std::mutex flow_mutex_;
  std::condition_variable taken_;  // RunL took what was pending, or a stop came
  std::vector<char> pending_;      // read and not yet taken, in the order read
  bool opened_ = false;            // news: the port is open and set up
  bool lost_ = false;              // news: the port was lost (and is closed)
  bool completing_ = false;        // a completion is queued that RunL has not taken yet
  bool reader_waiting_ = false;    // the reader waits for RunL to take something
  std::vector<char> taken_data_;   // what RunL took, kept for its capacity (UI thread only)
  const bool search_mode_;
  std::atomic<bool> state_read_{true};  // whether the last reading of the port's state succeeded
  std::atomic<std::thread::id> reader_id_{};
  Seams seams_;
};

// Deletes a driver from the message loop once every running completion handler has returned, so
// a driver handed over inside its own event may be dropped at once by whoever receives it.
struct DeleteDriverLater {
  void operator()(DriverCommPort* driver) const;
};
using DriverHolder = std::unique_ptr<DriverCommPort, DeleteDriverLater>;

}  // namespace gps
