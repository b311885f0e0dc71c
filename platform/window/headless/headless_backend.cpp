// The headless backend: no native windows; the UI thread sleeps on a condition variable. On the
// virtual clock it drives the loop itself: scripted input, then jumps to the next due timer, then
// a deadlock report instead of a hang.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/clock.h"
#include "platform/window/backend.h"
#include "platform/window/core.h"
#include "platform/window/headless/headless.h"

namespace platform::window {
namespace {

// Feeds scripted input to the window core and, on the virtual clock, moves time forward instead of
// sleeping. The functions in namespace headless append steps to a queue; a waiting loop calls
// drive, which plays a step, jumps to a timer or deadline, or reports a deadlock. Its true tells
// the loop to look at its messages again, its false to wait by itself. play_script instead calls
// play_next directly, between rounds of dispatching messages. The queue, its tick marks and the
// wake flag share lock_, which is released before an action, a handler or clock::advance runs, so
// these can call back in.
struct Step {
  uint32_t after_ms = 0;
  std::function<void()> action;  // empty: only time passes
};

// Compares ticks through their signed difference, so the order survives the 32-bit wrap: a =
// 0xFFFFFFF0 and b = 0x10 differ by -32, so a is before b. Holds while the two are less than 2^31
// ms apart.
bool before(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) < 0;
}

class HeadlessBackend final : public Backend {
 public:
  const char* name() const override { return "headless"; }
  bool shows_screen() const override { return false; }

  void wait(uint32_t timeout_ms) override {
    std::unique_lock<std::mutex> hold(lock_);
    auto woken = [this] { return woken_; };
    if (timeout_ms == INFINITE)
      cv_.wait(hold, woken);
    else
      cv_.wait_for(hold, std::chrono::milliseconds(timeout_ms), woken);
    // Consumed here, so one wake ends one wait; a wake that came before the wait makes it return
    // at once.
    woken_ = false;
  }

  void wake() override {
    {
      // The flag changes under the lock, or a waiter that has just tested it could fall asleep and
      // miss the notification.
      std::lock_guard<std::mutex> hold(lock_);
      woken_ = true;
    }
    cv_.notify_all();
  }

  void pump() override {}

  bool drive(std::optional<uint32_t> until) override {
    const bool virtual_time = clock::virtual_clock_on();
    std::unique_lock<std::mutex> hold(lock_);
    // The program's own case, on every wait: real time and nothing scripted.
    if (!virtual_time && script_.empty()) return false;
    const uint32_t now = clock::tick_count();
    // The idle count starts at the first drive after a step was added, the script was cleared or a
    // deadlock was reported.
    if (!idle_known_) idle_since_ = now, idle_known_ = true;
    if (!script_.empty()) {
      if (virtual_time) {
        const uint32_t due = base_ + script_.front().after_ms;
        // The deadline comes before the step: with base_ 1000, after_ms 200 and until 1100, time
        // moves to 1100 and the step due at 1200 stays queued.
        if (until && before(*until, due)) {
          hold.unlock();
          if (before(now, *until)) clock::advance(*until - now);
          return true;
        }
        if (!until) {
          // Timers that fall due before the step run first.
          hold.unlock();
          auto step = core::next_timer_step();
          // On a tie the scripted step goes first, since the timer must be strictly earlier.
          if (step && before(now + *step, due)) {
            clock::advance(*step);
            return true;
          }
          // Taken again so that both paths reach the unlock below holding the lock; unlocking a
          // unique_lock that does not own its mutex throws.
          hold.lock();
        }
      }
      hold.unlock();
      // play_next locks for itself, so the lock must be free here. On the real clock it plays the
      // step at once, without waiting out after_ms.
      play_next();
      return true;
    }
    if (!virtual_time) return false;
    hold.unlock();
    if (until) {
      // The deadline has been reached and there is nothing to play, so the caller decides what
      // comes next.
      if (!before(now, *until)) return false;
      clock::advance(*until - now);
      return true;
    }
    if (auto step = core::next_timer_step()) {
      hold.lock();
      // With idle_since_ 5000, now 604900 and a timer 200 ms away, the sum is 600100, over the
      // default limit of 600000. Without this limit a repeating timer would keep the loop going
      // for good.
      const bool over = static_cast<uint32_t>(now + *step - idle_since_) > idle_limit_ms_;
      hold.unlock();
      if (!over) {
        clock::advance(*step);
        return true;
      }
      report_deadlock("timers alone ran for more than " + std::to_string(idle_limit_ms_) +
                      " ms of virtual time with nothing scripted");
      return true;
    }
    // Another thread may still post: give it the grace time (real time) to wake the loop.
    hold.lock();
    if (cv_.wait_for(hold, std::chrono::milliseconds(grace_ms_), [this] { return woken_; })) {
      woken_ = false;
      return true;
    }
    hold.unlock();
    report_deadlock("nothing scripted, queued or due, and no other thread woke the loop");
    return true;
  }

  // Plays the next step at its time; false when the script is empty.
  bool play_next() {
    // Shared by drive and play_script; must be called without lock_ held.
    std::unique_lock<std::mutex> hold(lock_);
    if (script_.empty()) return false;
    if (clock::virtual_clock_on()) {
      const uint32_t due = base_ + script_.front().after_ms, now = clock::tick_count();
      if (before(now, due)) {
        hold.unlock();
        // Jumps the rest of the way: base_ 1000, after_ms 200 and now 1050 give 150 ms.
        clock::advance(due - now);
        hold.lock();
        // The script may have been cleared while the lock was released; true still sends the
        // caller round again.
        if (script_.empty()) return true;
      }
    }
    Step step = std::move(script_.front());
    script_.pop_front();
    // The next step counts from when this one really played, not from when it was due: due at 1200
    // but played at 1300, a following step of 100 ms is due at 1400.
    base_ = idle_since_ = clock::tick_count();
    // The step is already off the queue and the lock is free, so its action may add steps or clear
    // the script.
    hold.unlock();
    if (step.action) step.action();
    return true;
  }

  void add(Step step) {
    std::lock_guard<std::mutex> hold(lock_);
    // Only the first step of an empty script counts from the moment it is added; later ones count
    // from the step before them.
    if (script_.empty()) base_ = clock::tick_count();
    idle_known_ = false;
    script_.push_back(std::move(step));
  }
  size_t pending() {
    std::lock_guard<std::mutex> hold(lock_);
    return script_.size();
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    script_.clear();
    idle_known_ = false;
  }
  void reset() {
    clear();
    // Locked only after clear has returned, because clear takes the same non-recursive mutex.
    std::lock_guard<std::mutex> hold(lock_);
    grace_ms_ = kDefaultGraceMs;
    idle_limit_ms_ = kDefaultIdleLimitMs;
    handler_ = nullptr;
  }
  headless::DeadlockHandler set_handler(headless::DeadlockHandler handler) {
    std::lock_guard<std::mutex> hold(lock_);
    std::swap(handler, handler_);
    return handler;
  }
  void set_grace(uint32_t ms) {
    std::lock_guard<std::mutex> hold(lock_);
    grace_ms_ = ms;
  }
  void set_idle_limit(uint32_t ms) {
    std::lock_guard<std::mutex> hold(lock_);
    idle_limit_ms_ = ms;
  }

 private:
  // Call without lock_ held. The handler is copied out and run unlocked, so it may replace itself
  // or script more steps; the quit message is posted after it returns.
  void report_deadlock(const std::string& why) {
    const std::string report = "Deadlock: " + why + "\n" + describe_queue();
    headless::DeadlockHandler handler;
    {
      std::lock_guard<std::mutex> hold(lock_);
      handler = handler_;
      idle_known_ = false;
    }
    if (handler)
      handler(report);
    else
      std::fprintf(stderr, "%s", report.c_str());
    post_quit_message(headless::kDeadlockExitCode);
  }

  std::mutex lock_;
  std::condition_variable cv_;
  bool woken_ = false;  // a wake not yet consumed by a wait
  std::deque<Step> script_;
  uint32_t base_ = 0;  // the tick the next step's after_ms counts from
  uint32_t idle_since_ = 0;
  bool idle_known_ = false;
  static constexpr uint32_t kDefaultGraceMs = 2000;
  static constexpr uint32_t kDefaultIdleLimitMs = 10 * 60 * 1000;
  uint32_t grace_ms_ = kDefaultGraceMs;
  uint32_t idle_limit_ms_ = kDefaultIdleLimitMs;
  headless::DeadlockHandler handler_;
};

// Null when another backend is current; the scripting functions then do nothing or return an empty
// result.
HeadlessBackend* headless_backend() {
  return dynamic_cast<HeadlessBackend*>(&current_backend());
}

void add(uint32_t after_ms, std::function<void()> action) {
  if (auto* b = headless_backend()) b->add(Step{after_ms, std::move(action)});
}

}  // namespace

std::unique_ptr<Backend> make_headless_backend() {
  return std::make_unique<HeadlessBackend>();
}

namespace headless {

bool active() {
  return headless_backend() != nullptr;
}

// Down and up share one step, so the stylus is already up when the posted down message is handled,
// and recognize_gesture sees no hold.
void tap(int x, int y, uint32_t after_ms) {
  add(after_ms, [x, y] {
    input::pointer_down(x, y);
    input::pointer_up(x, y);
  });
}
void press(int x, int y, uint32_t after_ms) {
  add(after_ms, [x, y] { input::pointer_down(x, y); });
}
void move_to(int x, int y, uint32_t after_ms) {
  add(after_ms, [x, y] { input::pointer_move(x, y); });
}
void release(int x, int y, uint32_t after_ms) {
  add(after_ms, [x, y] { input::pointer_up(x, y); });
}
void drag(POINT from, POINT to, int steps, uint32_t step_ms, uint32_t after_ms) {
  press(from.x, from.y, after_ms);
  // At least one move, which also keeps the division below from dividing by zero.
  steps = std::max(steps, 1);
  // Each point is computed from the start, so rounding does not add up: x from 10 to 20 in 4 steps
  // gives 12, 15, 17, 20, and the last move lands exactly on the target.
  for (int i = 1; i <= steps; ++i)
    move_to(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps, step_ms);
  release(to.x, to.y, step_ms);
}
void hold(int x, int y, uint32_t hold_ms, uint32_t after_ms) {
  press(x, y, after_ms);
  // Counted from the moment the press plays, so hold_ms is the time the stylus stays down.
  release(x, y, hold_ms);
}
void key(UINT vk, char16_t character, uint32_t after_ms) {
  add(after_ms, [vk, character] { input::key(vk, character); });
}
void key_down(UINT vk, char16_t character, uint32_t after_ms) {
  add(after_ms, [vk, character] { input::key_down(vk, character); });
}
void key_up(UINT vk, uint32_t after_ms) {
  add(after_ms, [vk] { input::key_up(vk); });
}
void text(std::wstring_view units, uint32_t after_ms) {
  // The text is copied, as the caller's view may be gone by the time the step plays.
  add(after_ms, [t = std::wstring(units)] { input::commit_text(t); });
}
void soft_key(int number, uint32_t after_ms) {
  const auto which = number == 2 ? input::ShellKey::soft2 : input::ShellKey::soft1;
  add(after_ms, [which] {
    input::shell_key(which, true);
    input::shell_key(which, false);
  });
}
void back(uint32_t after_ms) {
  add(after_ms, [] {
    input::shell_key(input::ShellKey::back, true);
    input::shell_key(input::ShellKey::back, false);
  });
}
void call(std::function<void()> action, uint32_t after_ms) {
  add(after_ms, std::move(action));
}
void pause(uint32_t ms) {
  add(ms, nullptr);
}
// Handles the queued messages before each step, so a step meets the results of the one before it.
// False when a quit message turns up; the steps not yet played stay in the script.
bool play_script() {
  for (;;) {
    MSG m;
    while (peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return false;
      translate_message(&m);
      dispatch_message(&m);
    }
    auto* b = headless_backend();
    if (!b || !b->play_next()) return true;
  }
}

size_t pending_steps() {
  auto* b = headless_backend();
  return b ? b->pending() : 0;
}
void clear_script() {
  if (auto* b = headless_backend()) b->clear();
}
void reset() {
  if (auto* b = headless_backend()) b->reset();
}
DeadlockHandler set_deadlock_handler(DeadlockHandler handler) {
  auto* b = headless_backend();
  return b ? b->set_handler(std::move(handler)) : DeadlockHandler{};
}
void set_deadlock_grace_ms(uint32_t ms) {
  if (auto* b = headless_backend()) b->set_grace(ms);
}
void set_idle_limit_ms(uint32_t ms) {
  if (auto* b = headless_backend()) b->set_idle_limit(ms);
}

}  // namespace headless
}  // namespace platform::window
