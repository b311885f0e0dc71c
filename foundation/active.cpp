// The active-object scheduler: the pending list under its lock, the hidden window and its
// completion message, the cancel wait, the timer list and the deferred deletions.
#include "foundation/active.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/report.h"
#include "foundation/thread.h"
#include "foundation/timer.h"
#include "platform/clock.h"
#include "platform/window/window.h"

namespace pw = platform::window;

namespace {

constexpr pw::UINT kCompleted = pw::WM_USER + 5;
constexpr wchar_t kClassName[] = L"CActiveSchedulerClass";
constexpr uintptr_t kWindowTimer = 1;
// The longest the window timer is armed for; a timer due later is looked at again then.
constexpr uint32_t kWindowTimerCap = liba::TimerImpl::kMaxMilliseconds;

std::atomic<int> g_next_id{1};
std::atomic<CActiveScheduler*> g_scheduler{nullptr};

std::wstring decimal(int value) {
  return std::to_wstring(value);
}

CActiveScheduler& scheduler_for(const wchar_t* where) {
  CActiveScheduler* scheduler = g_scheduler.load();
  if (!scheduler) report(where, L"No active scheduler");
  return *scheduler;
}

pw::LRESULT scheduler_proc(pw::HWND window, pw::UINT message, pw::WPARAM wparam, pw::LPARAM lparam) {
  if (message == kCompleted || message == pw::WM_TIMER) {
    if (auto* scheduler = static_cast<CActiveScheduler*>(pw::get_user_data(window))) {
      if (message == kCompleted)
        scheduler->process_actives();
      else
        scheduler->on_window_timer();
    }
  }
  return pw::def_window_proc(window, message, wparam, lparam);
}

}  // namespace

class CActiveScheduler::Impl {
 public:
  struct Deferred {
    std::function<void()> action;
    int level;  // RunL calls running when it was queued
  };

  CriticalSection lock;  // guards the pending list and every object's pending mark
  std::atomic<int32_t> active_counter{0};
  std::deque<CActive*> pending;
  std::vector<liba::TimerImpl*> timers;  // UI thread only, in order of start
  pw::HWND window = nullptr;
  std::atomic<bool> completion_log{false};
  int running = 0;                 // RunL calls on the UI thread's stack
  std::vector<Deferred> deferred;  // UI thread only
  // The tick the window timer is armed for; none while it is not armed. UI thread only.
  std::optional<uint32_t> armed_due;
};

// ---- CActive --------------------------------------------------------------------------------

CActive::CActive(int) : id_(g_next_id.fetch_add(1)) {}

CActive::~CActive() {
  if (active_.load())
    report(L"CActive::~CActive()", L"Active object " + decimal(id_) + L" is already active");
}

void CActive::SetActive() {
  scheduler_for(L"CActive::SetActive()").set_active(this);
}

void CActive::Notify() {
  scheduler_for(L"CActive::Notify()").notify(this);
}

bool CActive::NotifyIfActive() {
  CActiveScheduler* scheduler = g_scheduler.load();
  return scheduler && scheduler->notify_if_active(this);
}

void CActive::Cancel() {
  if (!active_.load()) return;
  scheduler_for(L"CActive::Cancel()").cancel(this);
}

// ---- CActiveScheduler -----------------------------------------------------------------------

CActiveScheduler::CActiveScheduler(void*) : impl_(std::make_unique<Impl>()) {
  CActiveScheduler* none = nullptr;
  if (!g_scheduler.compare_exchange_strong(none, this))
    report(L"CActiveScheduler::CActiveScheduler()", L"A scheduler already runs in this process");
  // A second registration fails harmlessly: the class stays with this same procedure.
  pw::register_class({kClassName, pw::CS_DBLCLKS | pw::CS_HREDRAW | pw::CS_VREDRAW, &scheduler_proc});
  impl_->window = pw::create_window(kClassName, L"CActiveScheduler", pw::WS_POPUP, pw::CW_USEDEFAULT, 0,
                                    pw::CW_USEDEFAULT, 0, nullptr);
  // Without its window no completion would ever run: every request would hang without a word.
  if (!impl_->window)
    report(L"CActiveScheduler::CActiveScheduler()",
           L"The scheduler's window cannot be created on this thread");
  pw::set_user_data(impl_->window, this);
}

CActiveScheduler::~CActiveScheduler() {
  run_deferred(true);
  const int32_t count = impl_->active_counter.load();
  if (count != 0)
    report(L"",
           L"Some active objects still live while scheduler is terminating active_counter=" + decimal(count));
  pw::set_user_data(impl_->window, nullptr);
  pw::kill_timer(impl_->window, kWindowTimer);
  pw::destroy_window(impl_->window);
  CActiveScheduler* self = this;
  g_scheduler.compare_exchange_strong(self, nullptr);
}

CActiveScheduler* CActiveScheduler::instance() {
  return g_scheduler.load();
}

pw::HWND CActiveScheduler::window() const {
  return impl_->window;
}

void CActiveScheduler::set_completion_log(bool on) {
  impl_->completion_log.store(on);
}

void CActiveScheduler::set_active(CActive* object) {
  if (object->active_.load())
    report(L"CActiveScheduler::set_active()", L"Object " + decimal(object->id_) + L" is already active");
  log_stream() << L"CActive::SetActive() " << object->id_ << L"\n";
  ScopedLock hold(impl_->lock);
  object->active_.store(true);
  interlocked_increment(&impl_->active_counter);
}

bool CActiveScheduler::complete(CActive* object, bool strict) {
  ScopedLock hold(impl_->lock);
  if (impl_->completion_log.load()) log_stream() << L"In CActive::Notify() " << object->id_ << L"\n";
  if (!object->active_.load()) {
    if (strict)
      report(L"CActiveScheduler::notify()", L"Active object " + decimal(object->id_) + L" is not active");
    return false;
  }
  // One request completes once: a second completion before RunL would run RunL for a request that
  // the object may have made anew in between.
  if (object->pending_) return false;
  object->pending_ = true;
  impl_->pending.push_back(object);
  pw::post_message(impl_->window, kCompleted, 0, 0);
  return true;
}

void CActiveScheduler::notify(CActive* object) {
  complete(object, true);
}

bool CActiveScheduler::notify_if_active(CActive* object) {
  return complete(object, false);
}

void CActiveScheduler::process_actives() {
  for (;;) {
    run_deferred(false);
    CActive* object;
    {
      ScopedLock hold(impl_->lock);
      if (impl_->pending.empty()) return;
      object = impl_->pending.front();
      impl_->pending.pop_front();
      object->pending_ = false;
      if (!object->active_.load())
        report(L"CActiveScheduler::process_actives()",
               L"Active object " + decimal(object->id_) + L" is not marked active");
      // Idle again before RunL, and under the lock, so a worker's completion that comes now is
      // refused, not queued a second time.
      object->active_.store(false);
      interlocked_decrement(&impl_->active_counter);
    }
    if (impl_->completion_log.load()) log_stream() << L"CActive::RunL() " << object->id_ << L"\n";
    ++impl_->running;
    object->RunL();  // may delete the object: nothing touches it afterwards
    --impl_->running;
  }
}

void CActiveScheduler::cancel(CActive* object) {
  if (!object->active_.load()) return;
  object->DoCancel();
  bool took = false;
  for (;;) {
    {
      ScopedLock hold(impl_->lock);
      if (!object->active_.load()) break;  // DoCancel ran a loop that already ran its RunL
      if (object->pending_) {
        std::erase(impl_->pending, object);
        object->pending_ = false;
        object->active_.store(false);
        interlocked_decrement(&impl_->active_counter);
        break;
      }
    }
    pw::MSG message;
    if (pw::wait_for_message(&message, impl_->window, kCompleted))
      took = true;
    else
      sleep_ms(1);  // no queue to wait on (not the UI thread): the list still tells
  }
  // The messages taken here were meant for other completions too.
  if (took) pw::post_message(impl_->window, kCompleted, 0, 0);
}

void CActiveScheduler::add_timer(liba::TimerImpl* timer) {
  impl_->timers.push_back(timer);
}

bool CActiveScheduler::withdraw_timer(liba::TimerImpl* timer) {
  auto& timers = impl_->timers;
  auto it = std::find(timers.begin(), timers.end(), timer);
  if (it == timers.end()) return false;
  ScopedLock hold(impl_->lock);
  if (!timer->active_.load() || timer->pending_) return false;
  timers.erase(it);
  timer->active_.store(false);
  interlocked_decrement(&impl_->active_counter);
  return true;
}

void CActiveScheduler::process_timers() {
  process_timers(false);
}

void CActiveScheduler::on_window_timer() {
  process_timers(true);
}

void CActiveScheduler::process_timers(bool fired) {
  const uint32_t now = platform::clock::tick_count();
  // Whether any timer waits is kept apart from the wait itself, so no wait, however long, can pass
  // for "no timer".
  bool waiting = false;
  uint32_t wait = kWindowTimerCap;
  auto& timers = impl_->timers;
  for (auto it = timers.begin(); it != timers.end();) {
    const auto left = static_cast<int32_t>((*it)->due_tick() - now);
    if (left <= 0) {
      liba::TimerImpl* due = *it;
      it = timers.erase(it);
      notify(due);
    } else {
      waiting = true;
      wait = std::min(wait, static_cast<uint32_t>(left));
      ++it;
    }
  }
  // A timer re-armed for a later period leaves the window timer as it is when the nearest due
  // tick did not move (the window system is not asked at every start and stop).
  const std::optional<uint32_t> due = waiting ? std::optional<uint32_t>(now + wait) : std::nullopt;
  if (!fired && due == impl_->armed_due) return;
  if (due)
    pw::set_timer(impl_->window, kWindowTimer, wait);
  else if (impl_->armed_due || fired)
    pw::kill_timer(impl_->window, kWindowTimer);
  impl_->armed_due = due;
}

void CActiveScheduler::delete_later(std::function<void()> action) {
  impl_->deferred.push_back({std::move(action), impl_->running});
  // Queued outside any RunL it waits for the next processing, which this message brings.
  pw::post_message(impl_->window, kCompleted, 0, 0);
}

void CActiveScheduler::run_deferred(bool everything) {
  auto& deferred = impl_->deferred;
  for (;;) {
    auto it = std::find_if(deferred.begin(), deferred.end(), [&](const Impl::Deferred& d) {
      return everything || d.level == 0 || impl_->running < d.level;
    });
    if (it == deferred.end()) return;
    std::function<void()> action = std::move(it->action);
    deferred.erase(it);
    action();
  }
}
