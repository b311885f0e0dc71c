// One-shot timers with periods in seconds, run by the active-object scheduler on the UI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/active.h"

namespace liba {

class Timer;

// The active object behind a timer: due at a tick of the system's millisecond count.
class TimerImpl : public CActive {
 public:
  explicit TimerImpl(Timer* owner) : CActive(2), owner_(owner) {}
  // (Re)starts the timer: due the given seconds from now, clamped to [0, kMaxMilliseconds].
  void after(double seconds);
  uint32_t due_tick() const { return due_tick_; }

  // The longest wait: the due tick is compared with the clock as a signed 32-bit difference.
  static constexpr uint32_t kMaxMilliseconds = 0x7FFFFFFF;
  // Seconds as milliseconds, truncated toward zero and clamped so no period overflows; a period
  // that is negative or not a number is due at once.
  static uint32_t milliseconds(double seconds);

 protected:
  void RunL() override;
  void DoCancel() override;

 private:
  Timer* owner_;
  uint32_t due_tick_ = 0;
};

// Fires once, seconds after start, calling its listener's on_timer_event on the UI thread; the
// listener starts it again for another period. Started, stopped and destroyed on the UI thread.
class Timer {
 public:
  using Impl = TimerImpl;

  class Listener {
   public:
    virtual void on_timer_event(Timer* timer) = 0;
    virtual ~Listener() = default;
  };

  explicit Timer(Listener* listener);
  virtual ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // A running timer is cancelled and started afresh: its listener is called once, at the new time.
  void start(double seconds);
  // The listener is not called for this run.
  void stop();
  // True from start until the listener is about to be called, or until stop.
  bool is_active() const { return impl_->IsActive(); }
  Listener* listener() const { return listener_; }

 private:
  friend class TimerImpl;
  std::unique_ptr<Impl> impl_;
  Listener* listener_;
};

}  // namespace liba
