// The serial driver's reading thread, its completion handler, cancelling and the rate steps.
#include "gps/driver_comm_port.h"

#include <optional>
#include <utility>
#include <thread>

#include "foundation/log.h"
#include "gps/port_names.h"
#include "platform/clock.h"
#include "platform/serial/devices.h"

namespace gps {
namespace {

std::wstring decimal(long value) {
  return std::to_wstring(value);
}

// The stop-bit code of a port's state: 0 one, 1 one and a half, 2 two.
int stop_code(int stop_bits) {
  return stop_bits == 2 ? 2 : 0;
}

}  // namespace

DriverCommPort::DriverCommPort(Driver::Listener* listener, const PortEntry& entry, bool search_mode)
    : DriverCommPort(listener, entry, search_mode, Seams{}) {}

DriverCommPort::DriverCommPort(Driver::Listener* listener, const PortEntry& entry, bool search_mode,
                               Seams seams)
    : DriverNMEA(listener),
      name_(entry.name),
      entry_(entry),
      search_mode_(search_mode),
      seams_(std::move(seams)) {
  if (!seams_.second_open_check) seams_.second_open_check = platform::serial::can_open_again;
  log(name_ + L" DriverCommPort::DriverCommPort()\n");
  active().SetActive();
  // Without its thread the driver would wait for ever: complete at once, and the handler finds
  // no port and switches the driver off.
  if (!start()) active().Notify();
}

DriverCommPort::~DriverCommPort() {
  rate_timer_.stop();
  log(name_ + L" DriverCommPort::~DriverCommPort\n");
  // The reader is stopped and waited for first: once it has ended, its last completion is queued
  // or handled, so the cancel below finds the object idle or pending and never waits for a
  // completion from a thread that is gone.
  stop_reader();
  join();
  active().Cancel();
}

void DriverCommPort::stop_reader() {
  const std::wstring rate = decimal(port_entry().rate);
  log(L"DriverCommPort::DoCancel() " + name_ + L" " + rate + L"start\n", true);
  if (!state_read_ && port_valid()) {
    log(tick() + name_ + L" ReadFile could hang, performing CloseHandle\n");
    close_port(false);
    log(tick() + name_ + L" after CloseHandle\n");
  }
  request_stop();
  port_.request_cancel();  // the reader waits in its read until octets come: wake it
  event().set();
  wake_reader();
  log(L"DriverCommPort::DoCancel() " + name_ + L" " + rate + L"finish\n", true);
}

void DriverCommPort::wake_reader() {
  // Taken once, so a reader between its look at the flag and its wait cannot miss the wake.
  { std::lock_guard lock(flow_mutex_); }
  taken_.notify_all();
}

void DriverCommPort::log(const std::wstring& line, bool flush) const {
  liba::TextOStream<wchar_t>& out = log_stream();
  out << line;
  if (flush) out.flush();
}

std::wstring DriverCommPort::tick() const {
  return std::to_wstring(platform::clock::tick_count());
}

int DriverCommPort::current_baud() const {
  if (std::optional<platform::serial::LineSettings> state = port_.line_settings()) return state->rate;
  std::lock_guard lock(entry_mutex_);
  return entry_.rate;
}

PortEntry DriverCommPort::port_entry() const {
  std::lock_guard lock(entry_mutex_);
  return entry_;
}

void DriverCommPort::close_port(bool on_reader) {
  port_.request_cancel();
  if (on_reader) port_.close();
}

bool DriverCommPort::create_port() {
  log(L"DriverCommPort::create_port " + name_ + L" " + L" start\n", true);
  // An unmapped name has no device: it fails here at once, like a missing one.
  const std::string path = port_device_path(name_);
  if (path.empty() || !port_.open(path)) {
    log(L"DriverCommPort::create_port " + name_ + L" cannot create file\n" + L"DriverCommPort::create_port " +
            name_ + L" finish\n",
        true);
    return false;
  }
  // The open put the port in raw mode with reads that return at once with what has arrived: what
  // the time-outs did elsewhere, so there is no separate step that could fail.
  log(L"DriverCommPort::create_port " + name_ + L" created file\n");
  set_port(kRates[0], 8, 1);
  log(L"DriverCommPort::create_port " + name_ + L" finish (true) " + tick() + L"\n", true);
  return true;
}

bool DriverCommPort::set_port(int rate, int data_bits, int stop_bits, bool purge) {
  log(L"DriverCommPort::set_port " + name_ + L" " + decimal(rate) + L" start\n", true);
  if (!port_valid()) {
    log(L"Problem with m_hCommPort\n");
    return false;
  }
  // Only a rate step drops what arrived: at the old rate it is noise. On an open or a reopen
  // it is the receiver's fixes, which are kept.
  if (purge) port_.purge();
  std::optional<platform::serial::LineSettings> state = port_.line_settings();
  state_read_ = state.has_value();
  const platform::serial::LineSettings shown = state.value_or(platform::serial::LineSettings{0, 0, {}, 0});
  log(L"DriverCommPort::set_port " + name_ + L" " + decimal(rate) + L" GetCommStateSuccess=" +
          (state ? L"true" : L"false") + L" baud=" + decimal(state ? shown.rate : 0) + L" bits=" +
          decimal(state ? shown.data_bits : 0) + L" stop=" + decimal(state ? stop_code(shown.stop_bits) : 0) +
          L"\n",
      true);
  if (!state) return true;  // used as it is
  // termios has no code for one and a half stop bits: its two-stop-bit setting gives one and a
  // half with 5 data bits, which is where the half exists at all.
  const platform::serial::LineSettings wanted{rate, data_bits, platform::serial::Parity::none,
                                              stop_bits == 1 ? 1 : 2};
  if (port_.set_line(wanted) == platform::serial::SetResult::failed) {
    close_port(std::this_thread::get_id() == reader_id_.load());
    return false;
  }
  return true;
}

void DriverCommPort::run() {
  reader_id_ = std::this_thread::get_id();
  if (!create_port()) {
    // Search mode tries each port once. Set mode keeps trying its port from the start, as after
    // a loss: a receiver switched on later is picked up.
    if (search_mode_) return;
    if (!hand_over(&DriverCommPort::lost_) || !reopen()) return;
  }
  rate_index_ = 0;
  const bool is_virtual = seams_.second_open_check(port_.path());
  {
    std::lock_guard lock(entry_mutex_);
    entry_.is_virtual = is_virtual;
  }
  if (is_virtual) log(name_ + L" Is Virtual\n");
  int rate;
  if (search_mode_) {
    rate = current_baud();
    {
      std::lock_guard lock(entry_mutex_);
      entry_.rate = rate;
    }
    log(L"Long operation search mode " + name_ + decimal(rate) + L"\n");
  } else {
    rate = port_entry().rate;
    log(L"Long operation set mode " + name_ + decimal(rate) + L"\n");
    set_port(rate, 8, 1);
  }

  // The first completion tells the UI thread that the port is open and set up: the rate timer is
  // armed there, from now, before any data is parsed.
  if (!hand_over(&DriverCommPort::opened_)) return;

  for (;;) {
    if (log_enabled()) log(tick() + name_ + L" starting Read\n");
    const platform::serial::ReadStatus status = read_block();
    if (log_enabled()) log(tick() + name_ + L" finished Read\n");
    if (stop_requested()) break;
    // The UI thread gave the port up (a rate it could not set): close it here, where reads are,
    // and wait for the stop that ends the walk through the rates (every read would return at
    // once now).
    if (port_.cancel_requested()) {
      port_.close();
      std::unique_lock lock(flow_mutex_);
      taken_.wait(lock, [&] { return stop_requested(); });
      break;
    }
    const bool lost =
        status == platform::serial::ReadStatus::hung_up || status == platform::serial::ReadStatus::failed;
    if (lost && port_.is_open() && !port_.cancel_requested()) {
      // An unplugged receiver or a Bluetooth link out of range: the listener hears NO_GPS, and
      // the port is opened again by its name (the mapping may point at a new device by then).
      log(tick() + name_ + L" the port is lost\n", true);
      if (!hand_over(&DriverCommPort::lost_)) return;
      // Search mode ends with its walk through the rates: a lost port ends it as well.
      if (search_mode_ || !reopen()) break;
      if (!hand_over(&DriverCommPort::opened_)) return;
      continue;
    }
    if (count_ != 0 && !deliver(buffer_, count_)) return;
  }
  log(tick() + name_ + L" canceled\n");
  port_.close();
}

platform::serial::ReadStatus DriverCommPort::read_block() {
  // Blocks until octets come (a stop wakes it through the port's cancel): no polling loop.
  platform::serial::ReadResult first = port_.read(buffer_, kReadSize, -1);
  count_ = first.status == platform::serial::ReadStatus::data ? first.count : 0;
  if (count_ == 0) return first.status;
  gather_.first_octets(platform::clock::tick_count() - last_read_tick_ < static_cast<uint32_t>(kGatherMs));
  // A receiver sends a moment's sentences in one burst: one hand-over for all of it. A status
  // other than data ends the gathering; the next read meets it again.
  if (gather_.waits()) {
    bool more_came = false;
    while (count_ < kReadSize && !stop_requested()) {
      platform::serial::ReadResult more = port_.read(buffer_ + count_, kReadSize - count_, kGatherMs);
      if (more.status != platform::serial::ReadStatus::data) break;
      count_ += more.count;
      more_came = true;
    }
    gather_.gathered(more_came);
  }
  last_read_tick_ = platform::clock::tick_count();
  return first.status;
}

bool DriverCommPort::reopen() {
  // The device the name mapped to when it was last looked at: one present now that was not then
  // (plugged in again, or mapped anew) is tried at once; one that would not open, every
  // kReopenMs. At first none was seen, so a device present already is tried at the first look.
  std::string seen;
  constexpr uint32_t steps = kReopenMs / kPresenceMs;
  for (uint32_t waited = 0;; ++waited) {
    event().wait_for(kPresenceMs);
    if (stop_requested()) return false;
    std::string path = port_device_path(name_);
    if (!platform::serial::device_present(path)) path.clear();
    const bool appeared = !path.empty() && path != seen;
    seen = path;
    if (!appeared && waited + 1 < steps) continue;
    waited = 0;
    if (create_port()) {
      set_port(port_entry().rate, 8, 1);
      log(tick() + name_ + L" the port is back\n", true);
      return true;
    }
  }
}

bool DriverCommPort::hand_over(bool DriverCommPort::*news) {
  std::unique_lock lock(flow_mutex_);
  // News has a completion of its own, after the one that carries the data read before it: what
  // the data brings has reached the screens before the driver switches off.
  if (!wait_taken(lock, [&] { return !completing_; })) return false;
  // Closed with its news in one step: RunL never finds the port closed without knowing why.
  if (news == &DriverCommPort::lost_) port_.close();
  this->*news = true;
  complete(lock);
  lock.lock();
  return wait_taken(lock, [&] { return !(this->*news); });
}

bool DriverCommPort::deliver(const char* data, size_t count) {
  std::unique_lock lock(flow_mutex_);
  if (pending_.size() + count > kPendingLimit) {
    if (log_enabled()) log(tick() + name_ + L" waits for the handler\n");
    if (!wait_taken(lock, [&] { return pending_.size() + count <= kPendingLimit; })) return false;
  }
  pending_.insert(pending_.end(), data, data + count);
  complete(lock);
  return true;
}

void DriverCommPort::complete(std::unique_lock<std::mutex>& lock) {
  // One completion carries everything appended until RunL takes it.
  const bool first = !completing_;
  completing_ = true;
  lock.unlock();
  // Refused only for a driver switched off for good or being cancelled: nothing waits for it then.
  if (first) active().NotifyIfActive();
}

template <class Done>
bool DriverCommPort::wait_taken(std::unique_lock<std::mutex>& lock, Done done) {
  reader_waiting_ = true;
  taken_.wait(lock, [&] { return stop_requested() || done(); });
  reader_waiting_ = false;
  if (!stop_requested()) return true;
  lock.unlock();
  log(tick() + name_ + L" DriverCommPort::run need_termination()\n");
  port_.close();
  return false;
}

void DriverCommPort::RunL() {
  bool lost, opened, go_on;
  {
    std::lock_guard lock(flow_mutex_);
    lost = std::exchange(lost_, false);
    opened = std::exchange(opened_, false);
    // The reader closes a port it lost only together with lost_: a closed port without that
    // news was given up for good (a stop, a rate that could not be set).
    go_on = lost || port_valid();
    // Re-armed before the reader can see that no completion is queued, so its next one finds the
    // object active. A driver switched off for good takes none.
    if (go_on) active().SetActive();
    completing_ = !go_on;
    taken_data_.swap(pending_);
    // Only a reader that waits is woken: the steady state costs the reader no wake from here.
    if (reader_waiting_) taken_.notify_one();
  }
  if (!go_on) {
    taken_data_.clear();
    log(name_ + L" DriverCommPort::RunL() switch_off\n");
    switch_off();
    return;
  }
  // The port opens before any data of it is read: the rate timer counts from before the data.
  if (opened && search_mode_) rate_timer_.start(kRateStep);
  if (!taken_data_.empty()) process(taken_data_.data(), taken_data_.size());
  taken_data_.clear();
  if (lost) {
    log(name_ + L" DriverCommPort::RunL() port lost, switch_off\n");
    switch_off();  // the reading thread goes on trying the port
  }
}

void DriverCommPort::DoCancel() {
  stop_reader();
}

void DriverCommPort::on_timer_event(liba::Timer* timer) {
  rate_timer_.stop();
  log(L"DriverCommPort::on_timer_event rate_index= " + decimal(rate_index_) + L"\n");
  // Ended by the position in the table, whatever rate the port took.
  if (rate_index_ == kRateCount - 1) {
    log(L"DriverCommPort::on_timer_event request termination\n");
    request_stop();
    port_.request_cancel();  // a silent port's read would otherwise wait for ever
    wake_reader();
    // The reading thread leaves its loop after its next read, closes the port and completes
    // once more; the handler then switches the driver off.
    return;
  }
  if (timer != &rate_timer_) return;
  const int index = ++rate_index_;
  set_port(kRates[index], 8, 1, true);
  const int rate = current_baud();
  {
    std::lock_guard lock(entry_mutex_);
    entry_.rate = rate;
  }
  rate_timer_.start(kRateStep);
}

void DeleteDriverLater::operator()(DriverCommPort* driver) const {
  if (CActiveScheduler* scheduler = CActiveScheduler::instance())
    scheduler->delete_later(std::unique_ptr<DriverCommPort>(driver));
  else
    delete driver;
}

}  // namespace gps
