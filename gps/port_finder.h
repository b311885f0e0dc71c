// The automatic port search: a probe driver in search mode on each listed port in turn, until one
// reads valid NMEA sentences; that driver, running on the rate found, goes to the listener.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "foundation/timer.h"
#include "gps/driver.h"
#include "gps/driver_comm_port.h"
#include "gps/port_list.h"

namespace gps {

class DriverCommPortFinder : public liba::Timer::Listener, public Driver::Listener {
 public:
  // What the search reports to. Called on the UI thread from the finder's timers and its probes'
  // events. Inside on_finder_finished and on_finder_found the listener may delete the finder (the
  // finder touches nothing of itself after these calls); it must not inside on_finder_progress.
  class FinderListener : public virtual Driver::Listener {
   public:
    // The search is over: no receiver, or the listener ended it with end_search.
    virtual void on_finder_finished(DriverCommPortFinder* finder) = 0;
    // Takes a driver and drops it; not called by the search.
    virtual int on_finder_driver(DriverHolder driver);
    // fraction from 0 to 1.
    virtual void on_finder_progress(DriverCommPortFinder* finder, double fraction) = 0;
    // Not called by the search.
    virtual int on_finder_reserved();
    // A receiver answered on entry's port at entry.rate; the running driver is the listener's
    // now. It still reports to the finder, which ignores it: a listener that keeps it points it
    // at its own listener (set_listener) before the finder goes. Dropping the holder deletes the
    // driver once its event has returned.
    virtual void on_finder_found(DriverCommPortFinder* finder, const PortEntry& entry,
                                 DriverHolder driver) = 0;
  };

  // Builds a probe driver for an entry, reporting to the given listener.
  using ProbeFactory = std::function<std::unique_ptr<DriverCommPort>(Driver::Listener*, const PortEntry&)>;

  // Seconds of timer 1 after a probe starts: a probe that has not ended by itself by then is
  // given up.
  static constexpr int kProbePeriod = 21;
  // Seconds before the first probe on timer 1, and of each pause of timer 2 by default.
  static constexpr int kPause = 9;

  // Searches the ports of list_ports with drivers in search mode; the first probe starts after
  // 9 + 9 seconds.
  explicit DriverCommPortFinder(FinderListener* listener);
  // The same over the given ports with the given probes (tests, and callers with a list of
  // their own); a null factory builds drivers in search mode.
  DriverCommPortFinder(FinderListener* listener, std::vector<PortEntry> ports, ProbeFactory factory);
  // Deletes a probe that was not handed over and stops both timers.
  ~DriverCommPortFinder() override;

  void on_timer_event(liba::Timer* timer) override;
  void on_point(Driver*, const Point&, const DateTime&) override {}
  // Acts only on events of the probe it holds now.
  void on_gps_change(Driver* driver) override;
  void on_nmea_sentence(Driver*, const std::wstring&) override {}

  // Starts the probe on the next port.
  void try_next_port();
  // Deletes the probe when there is one, then reports progress 1.0 and on_finder_finished.
  void end_search();
  // After on_finder_found, instead of keeping the driver: clears the stopped flag and starts
  // timer 1 with 0 seconds, so the search goes on as after a probe given up by timer 1, with the
  // next port after the pause.
  void resume();

  // The ports; the rates record the results (-1 failed, the rate found, 0 given up or not tried).
  const std::vector<PortEntry>& ports() const { return ports_; }
  int port_index() const { return port_index_; }
  // The driver on the port being probed; none between probes and once handed over.
  const DriverCommPort* probe() const { return probe_.get(); }
  bool stopped() const { return stopped_; }

 private:
  int probe_period_ = kProbePeriod;
  int pause_ = kPause;
  int port_index_ = -1;
  bool stopped_ = false;  // a receiver was found: no event does anything until resume
  std::vector<PortEntry> ports_;
  std::unique_ptr<DriverCommPort> probe_;
  liba::Timer timer1_{this};  // ends a probe; at the start, waits before the first
  liba::Timer timer2_{this};  // starts the next probe
  FinderListener* listener_;
  ProbeFactory factory_;
};

}  // namespace gps
