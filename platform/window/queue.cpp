// The UI thread's message queue: posting, sending across threads, the sticky quit, and get, peek
// and the wait for one message.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/clock.h"
#include "platform/window/core.h"

namespace platform::window {

using core::find_locked;
using core::state;

namespace {

// Beyond this many posted messages a post fails: a runaway poster must not eat the memory.
constexpr size_t kPostedLimit = 100'000;

using Steady = std::chrono::steady_clock;

// The procedure is looked up under the lock but called without it, because it may post, send or
// destroy windows, and those take the same non-recursive lock. A window that has gone answers 0.
LRESULT call_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC procedure;
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    core::Window* w = find_locked(s, window);
    if (!w) return 0;
    procedure = w->procedure ? w->procedure : &def_window_proc;
  }
  return procedure(window, message, wparam, lparam);
}

// UI thread: runs every call that other threads are waiting on.
void run_calls() {
  auto& s = state();
  for (;;) {
    std::shared_ptr<core::Call> call;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      if (s.calls.empty()) return;
      call = s.calls.front();
      s.calls.pop_front();
      // Leaving the queue and being marked as started happen under one hold of the lock, so a
      // sender whose time runs out sees the call either still queued, and can withdraw it, or
      // started, and must wait.
      call->started = true;
    }
    LRESULT result =
        call->task ? call->task() : call_procedure(call->window, call->message, call->wparam, call->lparam);
    {
      // The lock is taken again to publish the result, so a sender cannot test done and then miss
      // the notification that follows.
      std::lock_guard<std::mutex> hold(s.lock);
      call->result = result;
      call->done = true;
    }
    // All senders share one condition variable, so all are woken and each checks its own call.
    s.call_done.notify_all();
  }
}

// Another thread: queues the call and waits for the UI thread to run it. A call that the UI thread
// has started is waited for whatever the time limit, since it may use the sender's memory; only a
// stopped group (whose calls own what they use) leaves a started call behind.
bool queue_call_and_wait(const std::shared_ptr<core::Call>& call, uint32_t timeout_ms, LRESULT* result) {
  auto& s = state();
  std::unique_lock<std::mutex> hold(s.lock);
  // Without a UI thread nobody would run the call, and an unlimited wait would never end.
  if (!s.has_ui_thread) return false;
  if (!call->task && !find_locked(s, call->window)) return false;
  if (call->group && std::ranges::count(s.stopped_groups, call->group)) return false;
  s.calls.push_back(call);
  // The lock is released around wake(), so the call may be finished before it is taken again; the
  // loop therefore tests done before it waits.
  hold.unlock();
  core::backend().wake();
  hold.lock();
  auto deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
  while (!call->done) {
    // A stopped sender leaves at once; what the call uses is shared, so it may finish without it.
    if (call->group && std::ranges::count(s.stopped_groups, call->group)) {
      // This removes a call still queued; a started one has already left the queue and runs on,
      // kept alive by the UI thread's shared pointer.
      std::erase(s.calls, call);
      return false;
    }
    // With a limit of 200 ms, a call started at 150 ms and running for 300 ms outlasts the timed
    // wait; the next round finds it started and waits without limit, until about 450 ms.
    if (timeout_ms == INFINITE || call->started) {
      s.call_done.wait(hold);
    } else if (s.call_done.wait_until(hold, deadline) == std::cv_status::timeout && !call->started &&
               !call->done) {
      std::erase(s.calls, call);
      return false;
    }
  }
  if (result) *result = call->result;
  // A dropped call is marked done only to end the wait; it never ran, so the answer is false.
  return !call->dropped;
}

// Takes the oldest posted message the filter admits, leaving those it passes over in their order.
// The caller holds the lock.
bool take_posted_locked(core::State& s, const core::Filter& filter, bool remove, MSG* msg) {
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!filter.admits_message(it->message)) continue;
    // A message for no window is given only to a caller that asks for no particular window.
    if (filter.window && !it->hwnd) continue;
    if (!core::admits_window_locked(s, filter, it->hwnd)) continue;
    *msg = *it;
    if (remove) {
      s.posted.erase(it);
      core::ime_taken_locked(s, *msg);
    }
    return true;
  }
  return false;
}

// The quit as a message; taking it (remove) consumes it only where no loop is left to see it.
void take_quit_locked(core::State& s, bool remove, MSG* msg) {
  *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quit_code), 0, clock::tick_count()};
  if (!remove) return;
  // At depth 2 or more nothing is cleared, so after an inner loop ends on the quit, the outer loop
  // meets it again. At depth 1 it is only marked as seen, and the outermost MessageLoopScope
  // clears it on leaving.
  if (s.loop_depth == 0)
    s.quit = false;
  else if (s.loop_depth == 1)
    s.quit_seen_by_outermost = true;
}

bool ui_thread_or_clear(MSG* msg) {
  if (is_ui_thread()) return true;
  *msg = MSG{};
  return false;
}

}  // namespace

namespace core {

// Withdraws the queued messages for one window; tasks name no window and stay. It does not notify
// call_done, so a waiting sender sees the drop when it next wakes.
void drop_calls_locked(State& s, HWND window) {
  std::erase_if(s.calls, [window](const std::shared_ptr<Call>& call) {
    if (call->task || call->window != window) return false;
    call->done = call->dropped = true;
    return true;
  });
}

bool call_on_ui_thread(std::function<LRESULT()> task, const void* group, uint32_t timeout_ms,
                       LRESULT* result) {
  // The UI thread runs the task directly, since queueing it would mean waiting for itself. The
  // group and the time limit play no part on this path.
  if (is_ui_thread()) {
    LRESULT r = task();
    if (result) *result = r;
    return true;
  }
  auto call = std::make_shared<Call>();
  call->task = std::move(task);
  call->group = group;
  return queue_call_and_wait(call, timeout_ms, result);
}

// The group is listed as stopped under the same lock that empties its queued calls, so no new call
// can slip in between. Senders of calls already started are woken too and leave without the
// result.
void stop_calls(const void* group) {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!std::ranges::count(s.stopped_groups, group)) s.stopped_groups.push_back(group);
    std::erase_if(s.calls, [group](const std::shared_ptr<Call>& call) {
      if (call->group != group) return false;
      call->done = call->dropped = true;
      return true;
    });
  }
  s.call_done.notify_all();
}

// One call undoes any number of stops, because stop_calls lists a group only once.
void allow_calls(const void* group) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  std::erase(s.stopped_groups, group);
}

}  // namespace core

bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // A null window is accepted: the message is queued for the loop itself, and dispatch_message
    // passes it to no procedure.
    if (window && !find_locked(s, window)) return false;
    if (s.posted.size() >= kPostedLimit) return false;
    s.posted.push_back(MSG{window, message, wparam, lparam, clock::tick_count()});
  }
  core::backend().wake();
  return true;
}

// The quit is a flag and not a queued message, so get_message first hands out the posted messages
// its filter admits, even those posted later. A second call replaces the exit code.
void post_quit_message(int exit_code) {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.quit = true;
    s.quit_code = exit_code;
  }
  core::backend().wake();
}

bool quit_in_force() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.quit;
}

void request_close_all() {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // The flag is set even when the queue is full; only the waking message depends on there being
    // room.
    s.close_all = true;
    // Wakes the loop that waits: a message for no window, which each loop lets pass.
    if (s.posted.size() < kPostedLimit) s.posted.push_back(MSG{nullptr, WM_NULL, 0, 0, clock::tick_count()});
  }
  core::backend().wake();
}

// This is more than a query: asking from inside a loop records that the request was seen, which
// lets the outermost scope clear it on leaving.
bool close_all_in_force() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.close_all && s.loop_depth > 0) s.close_all_seen = true;
  return s.close_all;
}

MessageLoopScope::MessageLoopScope() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  ++s.loop_depth;
}

MessageLoopScope::~MessageLoopScope() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // Only the outermost scope resets anything. A quit that the outermost loop never took stays in
  // force for a later loop.
  if (s.loop_depth > 0 && --s.loop_depth == 0) {
    if (s.quit_seen_by_outermost) s.quit = false;
    s.quit_seen_by_outermost = false;
    // Every loop has ended through its cancel path: a later run starts afresh.
    if (s.close_all_seen) s.close_all = false;
    s.close_all_seen = false;
  }
}

LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  send_message_timeout(window, message, wparam, lparam, INFINITE, &result);
  return result;
}

bool send_message_timeout(HWND window, UINT message, WPARAM wparam, LPARAM lparam, uint32_t timeout_ms,
                          LRESULT* result) {
  // The result is zeroed first, so a missing window leaves 0 and send_message answers 0 for it.
  if (result) *result = 0;
  // On the UI thread the procedure runs at once, nested in the caller, and the time limit does not
  // apply.
  if (is_ui_thread()) {
    if (!is_window(window)) return false;
    LRESULT r = call_procedure(window, message, wparam, lparam);
    if (result) *result = r;
    return true;
  }
  auto call = std::make_shared<core::Call>();
  call->window = window;
  call->message = message;
  call->wparam = wparam;
  call->lparam = lparam;
  return queue_call_and_wait(call, timeout_ms, result);
}

// Each round runs waiting senders' calls, then looks for a posted message, the quit, a paint and a
// due timer, in that order, so painting and timers get their turn only when no admitted message is
// queued. False means the quit, or a caller on another thread.
bool get_message(MSG* msg, HWND window, UINT first, UINT last) {
  if (!ui_thread_or_clear(msg)) return false;
  auto& s = state();
  const core::Filter filter{window, false, first, last};
  for (;;) {
    // This must run without the lock, since run_calls takes it and the procedures it calls may
    // too.
    run_calls();
    core::backend().pump();
    uint32_t wait;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      if (take_posted_locked(s, filter, true, msg)) return true;
      if (s.quit) {
        take_quit_locked(s, true, msg);
        return false;
      }
      if (core::take_paint_locked(s, filter, msg)) return true;
      if (core::take_due_timer_locked(s, filter, true, msg)) return true;
      // A call may have arrived since run_calls; it is run before sleeping, or its sender would
      // wait for as long as this thread sleeps.
      if (!s.calls.empty()) continue;
      wait = core::timer_wait_locked(s, filter);
    }
    core::present_if_changed();
    // When drive answers true the queue is looked at again instead of waiting.
    if (core::backend().drive(std::nullopt)) continue;
    core::backend().wait(wait);
  }
}

// Looks once, in the same order as get_message, and never waits. Calls from other threads still
// run here, so window procedures may be entered even when the answer is false.
bool peek_message(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!ui_thread_or_clear(msg)) return false;
  run_calls();
  core::backend().pump();
  auto& s = state();
  const core::Filter filter{window, false, first, last};
  const bool take = (remove & PM_REMOVE) != 0;
  std::lock_guard<std::mutex> hold(s.lock);
  if (take_posted_locked(s, filter, take, msg)) return true;
  // As in get_message: the quit passes every window and range filter, so a modal pump that
  // peeks only its own window's messages still sees the program end.
  if (s.quit) {
    take_quit_locked(s, take, msg);
    return true;
  }
  // The paint lookup is not told whether to remove, so PM_NOREMOVE makes no difference to it.
  if (core::take_paint_locked(s, filter, msg)) return true;
  return core::take_due_timer_locked(s, filter, take, msg);
}

bool wait_for_message(MSG* msg, HWND window, UINT message, uint32_t timeout_ms) {
  if (!ui_thread_or_clear(msg)) return false;
  auto& s = state();
  const core::Filter filter{window, true, message, message};
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    run_calls();
    core::backend().pump();
    uint32_t wait;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      // Checked on every round, because a call run above may have destroyed the window and its
      // message would then never come.
      if (!find_locked(s, window)) return false;
      if (take_posted_locked(s, filter, true, msg)) return true;
      if (core::take_paint_locked(s, filter, msg)) return true;
      if (core::take_due_timer_locked(s, filter, true, msg)) return true;
      if (!s.calls.empty()) continue;
      wait = core::timer_wait_locked(s, filter);
    }
    core::present_if_changed();
    // Only an unlimited wait uses drive; a limited one goes by the real clock.
    if (timeout_ms == INFINITE && core::backend().drive(std::nullopt)) continue;
    if (timeout_ms != INFINITE) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
      // The time is checked after the queue, so a limit of 0 still takes a message that is already
      // there.
      if (left <= 0) return false;
      // The sleep is the shorter of the two: with a timer due in 500 ms and 120 ms left, it is 120
      // ms.
      wait = std::min<uint32_t>(wait, static_cast<uint32_t>(left));
    }
    core::backend().wait(wait);
  }
}

// The whole report is built under one hold of the lock, so the queue, timers and windows in it
// belong to the same moment.
std::string describe_queue() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  auto handle = [](HWND h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); };
  auto hex = [](uintptr_t v) {
    // Room for "0x", 16 hex digits and the closing zero, 19 characters at most.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return std::string(text);
  };
  auto name = [&](HWND h) {
    const core::Window* w = find_locked(s, h);
    // A handle without a window is printed as its bare number.
    if (!w) return handle(h);
    std::string out = handle(h) + " \"";
    // Titles are reduced to ASCII, with "?" for each other character.
    for (wchar_t c : w->title) out += c < 128 ? static_cast<char>(c) : '?';
    return out + "\"";
  };
  std::string out = "tick " + std::to_string(clock::tick_count()) + "\n";
  out += "active " + name(s.active) + ", focus " + name(s.focus) + ", capture " + name(s.capture) + "\n";
  out += std::to_string(s.posted.size()) + " posted:";
  for (const MSG& m : s.posted)
    out += " (" + handle(m.hwnd) + " " + hex(m.message) + " " + std::to_string(m.wParam) + ")";
  out += "\n" + std::to_string(s.calls.size()) + " waiting senders\n";
  out += std::to_string(s.timers.size()) + " timers:";
  for (const auto& t : s.timers)
    out += " (" + handle(t.window) + " id " + std::to_string(t.id) + " every " + std::to_string(t.period) +
           " due " + std::to_string(t.due) + (t.tolerance ? " within " + std::to_string(t.tolerance) : "") + ")";
  out += "\nwindows:";
  for (auto& [h, w] : s.windows) {
    out += "\n  " + name(h) + ((w.style & WS_VISIBLE) ? " visible" : " hidden") +
           ((w.style & WS_DISABLED) ? " disabled" : "");
    if (!w.invalid.empty()) out += " invalid";
  }
  out += s.quit ? "\nquit in force\n" : "\n";
  return out;
}

LRESULT dispatch_message(const MSG* msg) {
  // Messages for no window, such as the WM_NULL of request_close_all, end here with 0.
  if (!msg || !msg->hwnd || !is_ui_thread()) return 0;
  return call_procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

}  // namespace platform::window
