// The port search: its two timers, the probes and the hand-over of the driver that answered.
#include "gps/port_finder.h"

#include <algorithm>

#include "foundation/log.h"

namespace gps {
namespace {

// The pointer goes into the vector itself, so on_gps_change can write a port's result through it.
PortEntry* entry_named(std::vector<PortEntry>& ports, const std::wstring& name) {
  auto it = std::find_if(ports.begin(), ports.end(), [&](const PortEntry& p) { return p.name == name; });
  return it == ports.end() ? nullptr : &*it;
}

}  // namespace

int DriverCommPortFinder::FinderListener::on_finder_driver(DriverHolder) {
  return -1;
}

int DriverCommPortFinder::FinderListener::on_finder_reserved() {
  return -1;
}

DriverCommPortFinder::DriverCommPortFinder(FinderListener* listener)
    : DriverCommPortFinder(listener, list_ports(), nullptr) {}

DriverCommPortFinder::DriverCommPortFinder(FinderListener* listener, std::vector<PortEntry> ports,
                                           ProbeFactory factory)
    : ports_(std::move(ports)), listener_(listener), factory_(std::move(factory)) {
  // The first tick finds no probe and only starts timer 2 with the same pause, so the port at
  // index 0 is probed after both waits.
  timer1_.start(pause_);
}

DriverCommPortFinder::~DriverCommPortFinder() {
  probe_.reset();
  timer1_.stop();
  timer2_.stop();
}

void DriverCommPortFinder::try_next_port() {
  // The index starts at -1, so the first call probes port 0. The listed entry keeps rate 0 while
  // its probe runs, which on_gps_change takes as no result yet.
  ++port_index_;
  if (port_index_ < 0 || port_index_ >= static_cast<int>(ports_.size())) return;
  const PortEntry entry{ports_[port_index_].name, DriverCommPort::kRates[0], false};
  std::unique_ptr<DriverCommPort> next =
      factory_ ? factory_(this, entry) : std::make_unique<DriverCommPort>(this, entry, true);
  probe_ = std::move(next);
  probe_period_ = kProbePeriod;
  liba::TextOStream<wchar_t>& log = log_stream();
  log << L"GPS searching " + entry.name + L"\n";
  log << L"Slow mode port = " + std::to_wstring(port_index_) + L"\n";
  log.flush();
}

void DriverCommPortFinder::on_timer_event(liba::Timer* timer) {
  if (stopped_) return;
  log_stream() << L"DriverCommPortFinder::on_timer_event\n";
  if (timer == &timer2_) {
    timer2_.stop();
    try_next_port();
    timer1_.start(probe_period_);
    // With 20 ports this goes from 1/21 to 20/21, which leaves 1.0 to end_search.
    const double fraction = static_cast<double>(port_index_ + 1) / static_cast<double>(ports_.size() + 1);
    listener_->on_finder_progress(this, fraction);
    return;
  }
  if (timer != &timer1_) return;
  timer1_.stop();
  // True on the last port, and at the first tick when the list is empty, as -1 + 1 >= 0.
  if (port_index_ + 1 >= static_cast<int>(ports_.size())) {
    end_search();
    return;
  }
  liba::TextOStream<wchar_t>& log = log_stream();
  log << L"DriverCommPortFinder::on_timer_event timer before reset\n";
  log.flush();
  // The pause is 0 after a probe that reported NO_GPS, 1 second after a non-virtual one whose time
  // ran out, and otherwise kPause, as at the start with no probe. Setting pause_ back afterwards
  // makes a 0 or 1 count once.
  if (pause_ != 0 && probe_ && !probe_->port_entry().is_virtual) pause_ = 1;
  probe_.reset();
  timer2_.start(pause_);
  pause_ = kPause;
}

void DriverCommPortFinder::on_gps_change(Driver* driver) {
  // A driver handed over earlier, or one event late from a probe replaced since, is not ours.
  if (stopped_ || !probe_ || driver != probe_.get()) return;
  const PortEntry probed = probe_->port_entry();
  const Driver::State state = probe_->state();
  log_stream() << L"DriverCommPortFinder::on_gps_change " + probed.name + L" " + std::to_wstring(state) +
                      L"\n";
  if (state == Driver::NO_GPS) {
    if (PortEntry* listed = entry_named(ports_, probed.name); listed && listed->rate == 0) listed->rate = -1;
    // The probe is still inside its own event, so it is not deleted here: timer 1, started with 0
    // seconds, does that and moves on.
    timer1_.start(0);
    pause_ = 0;
    return;
  }
  if (state != Driver::NO_POSITION && state != Driver::POSITION) return;
  PortEntry* listed = entry_named(ports_, probed.name);
  if (!listed || listed->rate != 0) return;
  *listed = probed;
  timer1_.stop();
  stopped_ = true;
  probe_->stop_rate_timer();
  log_stream() << L"stop_searching\n";
  // release leaves probe_ null, so later events of this driver fail the first test even after
  // resume clears the flag.
  DriverHolder found(probe_.release());
  const PortEntry entry = probed;
  // The listener may delete this finder: nothing of it is touched after the call.
  listener_->on_finder_found(this, entry, std::move(found));
}

void DriverCommPortFinder::end_search() {
  probe_.reset();
  FinderListener* listener = listener_;
  listener->on_finder_progress(this, 1.0);
  listener->on_finder_finished(this);
}

void DriverCommPortFinder::resume() {
  stopped_ = false;
  // port_index_ is kept, so a resume after the last port leads to end_search at the next tick.
  timer1_.start(0);
}

}  // namespace gps
