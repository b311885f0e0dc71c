// The interface every display backend implements (headless here, SDL2 later, one folder each): how
// the UI thread sleeps and is woken, and how native windows follow the core's windows.
#pragma once

#include <memory>

#include "platform/window/messages.h"

namespace platform::window {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;

  // UI thread: sleeps until wake() was called since the previous wait returned, native input
  // arrived, or timeout_ms passed (INFINITE: no limit). A wake() that comes before the wait makes
  // it return at once, so no wake is ever lost.
  virtual void wait(uint32_t timeout_ms) = 0;
  // Any thread: ends the current wait, or the next one.
  virtual void wake() = 0;
  // UI thread: turns native events that arrived into posted messages.
  virtual void pump() = 0;

  // UI thread: the core's windows as they come, change and go.
  virtual void window_created(HWND) {}
  virtual void window_destroyed(HWND) {}
  virtual void title_changed(HWND) {}
  virtual void foreground_changed(HWND) {}
};

// Memory only: no native windows and no input of its own; the tests' backend.
std::unique_ptr<Backend> make_headless_backend();

}  // namespace platform::window
