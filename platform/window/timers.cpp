// Periodic window timers on the clock's tick, synthesised as WM_TIMER when a queue call finds one due.
#include <algorithm>
#include <limits>

#include "platform/clock.h"
#include "platform/window/core.h"

namespace platform::window {

using core::find_locked;
using core::state;

namespace {

// Milliseconds from now until the timer is due; 0 or less when it is due.
int32_t remaining(const core::Timer& t, uint32_t now) {
  return static_cast<int32_t>(t.due - now);
}

}  // namespace

namespace core {

bool take_due_timer_locked(State& s, const Filter& filter, bool remove, MSG* msg) {
  if (!filter.admits_message(WM_TIMER)) return false;
  const uint32_t now = clock::tick_count();
  Timer* best = nullptr;
  for (auto& t : s.timers) {
    if (remaining(t, now) > 0 || !admits_window_locked(s, filter, t.window)) continue;
    // The one due longest goes first; equal due times go in the order the timers were set.
    if (!best || remaining(t, now) < remaining(*best, now) ||
        (remaining(t, now) == remaining(*best, now) && t.order < best->order))
      best = &t;
  }
  if (!best) return false;
  *msg = MSG{best->window, WM_TIMER, best->id, 0, now};
  if (remove) best->due = now + best->period;
  return true;
}

uint32_t timer_wait_locked(State& s, const Filter& filter) {
  // Virtual time moves only when a test advances it, and that wakes the loop.
  if (!filter.admits_message(WM_TIMER) || clock::virtual_clock_on()) return INFINITE;
  const uint32_t now = clock::tick_count();
  uint32_t wait = INFINITE;
  for (auto& t : s.timers)
    if (admits_window_locked(s, filter, t.window))
      wait = std::min(wait, static_cast<uint32_t>(std::max<int64_t>(int64_t{remaining(t, now)} + t.tolerance, 0)));
  return wait;
}

std::optional<uint32_t> next_timer_step_locked(State& s) {
  const uint32_t now = clock::tick_count();
  std::optional<uint32_t> step;
  for (auto& t : s.timers) {
    const int32_t left = remaining(t, now);
    if (left <= 0) continue;
    const uint32_t end = static_cast<uint32_t>(left) + t.tolerance;
    if (!step || end < *step) step = end;
  }
  return step;
}

std::optional<uint32_t> next_timer_step() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return next_timer_step_locked(s);
}

void drop_timers_locked(State& s, HWND window) {
  std::erase_if(s.timers, [window](const Timer& t) { return t.window == window; });
}

}  // namespace core

bool set_timer(HWND window, uintptr_t id, uint32_t period_ms) {
  return set_coalescable_timer(window, id, period_ms, 0);
}

bool set_coalescable_timer(HWND window, uintptr_t id, uint32_t period_ms, uint32_t tolerance_ms) {
  // A period that truncated to 0 would make a timer that is always due and starves the queue.
  period_ms = std::clamp(period_ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  // Clamped like the period, so that the wait to due plus tolerance still fits a tick count.
  tolerance_ms = std::min(tolerance_ms, USER_TIMER_MAXIMUM);
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!core::is_ui_locked(s) || !find_locked(s, window)) return false;
  const uint32_t due = clock::tick_count() + period_ms;
  const uint64_t order = ++s.timer_order;
  for (auto& t : s.timers) {
    if (t.window == window && t.id == id) {
      t.period = period_ms, t.due = due, t.tolerance = tolerance_ms, t.order = order;
      return true;
    }
  }
  s.timers.push_back(core::Timer{window, id, period_ms, due, tolerance_ms, order});
  return true;
}

bool kill_timer(HWND window, uintptr_t id) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return std::erase_if(s.timers, [&](const core::Timer& t) { return t.window == window && t.id == id; }) > 0;
}

bool advance_clock_to_next_timer() {
  if (!clock::virtual_clock_on()) return false;
  int32_t step = std::numeric_limits<int32_t>::max();
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.timers.empty()) return false;
    const uint32_t now = clock::tick_count();
    for (auto& t : s.timers) step = std::min(step, remaining(t, now));
  }
  if (step > 0) clock::advance(static_cast<uint32_t>(step));
  return true;
}

}  // namespace platform::window
