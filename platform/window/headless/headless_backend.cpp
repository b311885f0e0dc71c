// The headless backend: no native windows; the UI thread sleeps on a condition variable.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/window/backend.h"

namespace platform::window {
namespace {

class HeadlessBackend final : public Backend {
 public:
  const char* name() const override { return "headless"; }

  void wait(uint32_t timeout_ms) override {
    std::unique_lock<std::mutex> hold(lock_);
    auto woken = [this] { return woken_; };
    if (timeout_ms == INFINITE)
      cv_.wait(hold, woken);
    else
      cv_.wait_for(hold, std::chrono::milliseconds(timeout_ms), woken);
    woken_ = false;
  }

  void wake() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      woken_ = true;
    }
    cv_.notify_all();
  }

  void pump() override {}

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool woken_ = false;  // a wake not yet consumed by a wait
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform::window
