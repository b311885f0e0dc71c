// The worker thread's life cycle and the event.
#include "foundation/thread.h"

#include <chrono>
#include <system_error>

namespace liba {

Thread::~Thread() {
  {
    std::lock_guard lock(mutex_);
    destroying_ = true;
  }
  request_stop();
  join();
}

bool Thread::start() {
  std::lock_guard lock(mutex_);
  if (running_) return false;
  // A thread that ended without a join: run has returned and it no longer needs mutex_, so
  // reaping it here is quick and cannot wait on us.
  if (thread_.joinable()) thread_.join();
  stop_.store(false);
  running_ = true;
  try {
    thread_ = std::thread(&Thread::entry, this);
    id_ = thread_.get_id();
  } catch (const std::system_error&) {
    running_ = false;
    return false;
  }
  return true;
}

void Thread::join() {
  std::unique_lock lock(mutex_);
  if (id_ == std::this_thread::get_id()) return;  // a thread cannot wait for its own end
  if (thread_.joinable()) {
    std::thread worker = std::move(thread_);
    lock.unlock();
    worker.join();
    return;
  }
  // Another caller holds the handle and is joining it: wait for the end all the same.
  ended_.wait(lock, [this] { return !running_; });
}

void Thread::entry(Thread* self) {
  bool skip;
  {
    std::lock_guard lock(self->mutex_);
    skip = self->destroying_;
  }
  if (!skip) {
    ComInitializer com;
    self->thread_body();
  }
  // The last touch of the object: a join may destroy it as soon as the lock is released.
  std::lock_guard lock(self->mutex_);
  self->running_ = false;
  self->ended_.notify_all();
}

}  // namespace liba

ComInitializer::ComInitializer() = default;
ComInitializer::~ComInitializer() = default;

void SyncEvent::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return signalled_; });
  if (!manual_reset_) signalled_ = false;
}

bool SyncEvent::wait_for(uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; }))
    return false;
  if (!manual_reset_) signalled_ = false;
  return true;
}

void SyncEvent::set() {
  std::lock_guard lock(mutex_);
  signalled_ = true;
  if (manual_reset_)
    changed_.notify_all();
  else
    changed_.notify_one();
}

void SyncEvent::reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

void sleep_ms(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int32_t interlocked_increment(std::atomic<int32_t>* value) {
  return value->fetch_add(1) + 1;
}
int32_t interlocked_decrement(std::atomic<int32_t>* value) {
  return value->fetch_sub(1) - 1;
}
