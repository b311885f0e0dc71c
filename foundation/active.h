// Active objects and their scheduler: a request completed on any thread has its RunL run on the UI
// thread, handed over through a pending list and one message to a hidden window; the scheduler also
// drives every liba::Timer with one window timer, and deletes objects after their callbacks return.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/window/messages.h"

namespace liba {
class TimerImpl;
}

// One outstanding request. SetActive when the request is made (UI thread); Notify when it has
// completed (any thread); RunL then runs on the UI thread, with the object idle again. Cancel (UI
// thread) calls DoCancel, which must make the request complete soon, and drops the completion.
class CActive {
 public:
  // The priority has no effect; it is kept for callers written against schedulers that have one.
  explicit CActive(int priority = 2);
  // An object still active is a broken invariant: the program ends.
  virtual ~CActive();
  CActive(const CActive&) = delete;
  CActive& operator=(const CActive&) = delete;

  void SetActive();
  bool IsActive() const { return active_.load(); }
  // Completes the request. Not active: the program ends. Already completed and not yet run: the
  // second completion of the one request is dropped.
  void Notify();
  // Completes the request only when the object is active and not already completed, decided under
  // the scheduler's lock, so a worker's last completion cannot race a cancel on the UI thread; true
  // when it was queued.
  bool NotifyIfActive();
  void Cancel();
  // 1 for the first object of the program, one more for each; labels log lines and reports.
  int id() const { return id_; }

 protected:
  virtual void RunL() = 0;
  virtual void DoCancel() = 0;

 private:
  friend class CActiveScheduler;
  std::atomic<bool> active_{false};  // written under the scheduler's lock, read anywhere
  const int id_;
  bool pending_ = false;  // on the pending list; guarded by the scheduler's lock
};

// The process's one scheduler, made on the UI thread (by os::Application) and used from there;
// only notify and notify_if_active may be called from other threads.
class CActiveScheduler {
 public:
  // module_instance is the process object's module handle, kept for the window class.
  explicit CActiveScheduler(void* module_instance = nullptr);
  // Runs the deferred deletions still queued; active objects left then are a broken invariant.
  virtual ~CActiveScheduler();
  CActiveScheduler(const CActiveScheduler&) = delete;
  CActiveScheduler& operator=(const CActiveScheduler&) = delete;

  // The living scheduler, or null.
  static CActiveScheduler* instance();

  void set_active(CActive* object);
  void notify(CActive* object);
  bool notify_if_active(CActive* object);
  // Runs RunL of every completed object, oldest completion first, until none is pending.
  void process_actives();
  // DoCancel, then waits (taking only the scheduler's own completion messages from the queue) until
  // the object's completion arrives, and drops it without running RunL.
  void cancel(CActive* object);
  // Completes every timer that is due and arms the window timer for the nearest of the others.
  void process_timers();
  // The same after the window timer fired: it is armed again whatever it was armed for.
  void on_window_timer();

  // The launcher's two extra log lines: one before each RunL and one in each notify.
  void set_completion_log(bool on);

  // Runs the action from the message loop once every RunL that is running now has returned (at once
  // on the next processing when none is), never inside it: how an object handed over in its own
  // callback gets deleted. UI thread.
  void delete_later(std::function<void()> action);
  template <class T>
  void delete_later(std::unique_ptr<T> object) {
    delete_later([raw = object.release()] { delete raw; });
  }

  // The hidden window (for tests and diagnostics).
  platform::window::HWND window() const;

  // The timers' side, for liba::Timer only: append a started timer to the list.
  void add_timer(liba::TimerImpl* timer);
  // Takes an active timer that is not yet due off the list and makes it idle, with no completion
  // and no message; false when it is not on the list (already completed, or never started).
  bool withdraw_timer(liba::TimerImpl* timer);

  class Impl;

 private:
  // Queues a completion; strict: an object that is not active is a broken invariant.
  bool complete(CActive* object, bool strict);
  // Runs the deferred actions that may run now (every one when everything is set).
  void run_deferred(bool everything);
  void process_timers(bool fired);

  std::unique_ptr<Impl> impl_;
};
