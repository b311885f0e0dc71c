// Worker threads with a stop request, recursive critical sections, events, the COM initialiser,
// sleep and the interlocked counts shared by the UI thread and the serial drivers' readers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace liba {

// A worker thread whose body is run(). Idle, running (run executing) or finished (run returned);
// start() is refused only while running, so a finished thread starts again, joined or not.
class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Requests a stop and waits for a running thread, so run never goes on over a freed object. The
  // derived part is gone by then: a derived class whose run uses its own members, or that may be
  // destroyed before run has begun, must stop and join in its own destructor. Never destroyed by
  // its own thread.
  virtual ~Thread();

  // Starts run on a new thread with the stop flag cleared; false while running or when the system
  // gives no thread.
  bool start();
  void request_stop() { stop_.store(true); }
  bool stop_requested() const { return stop_.load(); }
  // Returns once the thread has ended, whether it ended before or during the call; at once when
  // none was started. Called from the thread itself it returns at once.
  void join();

 protected:
  virtual void run() = 0;
  // What the new thread runs: run() itself, unless a base that joins a thread to something else
  // wraps it (the serial driver's adapter completes its active object once more after run).
  virtual void thread_body() { run(); }

 private:
  static void entry(Thread* self);

  std::mutex mutex_;
  std::condition_variable ended_;
  std::thread thread_;       // held from start until a join (or the next start) reaps it
  std::thread::id id_;       // of the last thread started
  bool running_ = false;     // start until run has returned; guarded by mutex_
  bool destroying_ = false;  // a thread that has not begun run yet skips it; guarded by mutex_
  std::atomic<bool> stop_{false};
};

}  // namespace liba

// A critical section that the owning thread may enter again.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a critical section for its own lifetime.
class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& section) : section_(section) { section_.enter(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  ~ScopedLock() { section_.leave(); }

 private:
  CriticalSection& section_;
};

// An event, created not signalled. A manual-reset event stays signalled until reset() and releases
// every waiter; an auto-reset one releases exactly one wait per set() and is reset by it.
class SyncEvent {
 public:
  explicit SyncEvent(bool manual_reset) : manual_reset_(manual_reset) {}
  SyncEvent(const SyncEvent&) = delete;
  SyncEvent& operator=(const SyncEvent&) = delete;
  void wait();
  // Waits at most the given milliseconds; true when the event was signalled in time.
  bool wait_for(uint32_t milliseconds);
  void set();
  void reset();

 private:
  const bool manual_reset_;
  bool signalled_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// Kept so that thread bodies read as they do where COM exists; there is nothing to initialise here.
class ComInitializer {
 public:
  ComInitializer();
  ~ComInitializer();
  ComInitializer(const ComInitializer&) = delete;
  ComInitializer& operator=(const ComInitializer&) = delete;
};

void sleep_ms(uint32_t milliseconds);
// Add or subtract 1 atomically; the new value.
int32_t interlocked_increment(std::atomic<int32_t>* value);
int32_t interlocked_decrement(std::atomic<int32_t>* value);
