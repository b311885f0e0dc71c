// One-shot timers: a due tick on the scheduler's timer list, completed like any active object.
#include "foundation/timer.h"

#include <cmath>

#include "platform/clock.h"

namespace liba {

uint32_t TimerImpl::milliseconds(double seconds) {
  const double ms = std::trunc(seconds * 1000.0);
  if (!(ms > 0)) return 0;  // negative, zero or not a number
  if (ms >= kMaxMilliseconds) return kMaxMilliseconds;
  return static_cast<uint32_t>(ms);
}

void TimerImpl::after(double seconds) {
  CActiveScheduler* scheduler = CActiveScheduler::instance();
  // A period not yet due is simply taken off the list: no completion to wait for.
  if (IsActive() && !(scheduler && scheduler->withdraw_timer(this))) Cancel();
  due_tick_ = platform::clock::tick_count() + milliseconds(seconds);
  SetActive();
  scheduler = CActiveScheduler::instance();
  scheduler->add_timer(this);
  scheduler->process_timers();
}

void TimerImpl::RunL() {
  // The listener may delete the timer, and this object with it: nothing follows the call.
  if (Timer::Listener* listener = owner_->listener_) listener->on_timer_event(owner_);
}

void TimerImpl::DoCancel() {
  CActiveScheduler* scheduler = CActiveScheduler::instance();
  // Not yet due: off the list and idle at once, which ends the cancel's wait; the window timer
  // follows the list (disarmed when this was the last timer).
  if (scheduler->withdraw_timer(this)) {
    scheduler->process_timers();
    return;
  }
  // Due now: the next look at the list completes it, and the cancel drops that completion.
  due_tick_ = platform::clock::tick_count();
  scheduler->process_timers();
}

Timer::Timer(Listener* listener) : impl_(std::make_unique<Impl>(this)), listener_(listener) {}

Timer::~Timer() {
  impl_->Cancel();
}

void Timer::start(double seconds) {
  impl_->after(seconds);
}

void Timer::stop() {
  impl_->Cancel();
}

}  // namespace liba
