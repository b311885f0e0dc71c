// The interface every display backend implements (headless here, SDL2 in its own folder): how the
// UI thread sleeps and is woken, how the composed device screen is shown, how native windows follow
// the core's windows; and the core's input entry points through which a backend delivers the
// stylus, keys, committed text, the soft keys and Back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/surface.h"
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
  // UI thread: turns native events that arrived into input (the input:: calls below).
  virtual void pump() = 0;
  // UI thread: the caller has nothing to take and would sleep without limit (until: none), or
  // until the tick `until` (the tap-and-hold recogniser). A backend that scripts input plays its
  // next step here, or moves the virtual clock, and answers true; false lets the caller wait().
  virtual bool drive(std::optional<uint32_t> until_tick) {
    (void)until_tick;
    return false;
  }

  // Whether present() shows the screen to anyone. A backend that shows nothing is never handed
  // it, and the screen is composed only when it is read (composed_screen, a screenshot, the
  // screen's device context), with the same pixels.
  virtual bool shows_screen() const { return true; }
  // UI thread: the composed device screen changed; called before the loop sleeps, at most once
  // per change. The surface stays valid until the next screen_size_changed.
  virtual void present(const gdi::Surface& screen) { (void)screen; }
  // The same when only `changed` (screen pixels) differs from the screen shown last; a backend
  // that can update part of its picture overrides it.
  virtual void present_area(const gdi::Surface& screen, const gdi::Rect& changed) {
    (void)changed;
    present(screen);
  }
  // UI thread: set_screen_size changed the device screen (before the windows hear of it).
  virtual void screen_size_changed(int width, int height) {
    (void)width;
    (void)height;
  }

  // UI thread: the core's windows as they come, change and go.
  virtual void window_created(HWND) {}
  virtual void window_destroyed(HWND) {}
  virtual void title_changed(HWND) {}
  virtual void foreground_changed(HWND) {}
};

// Memory only: no native windows and no input of its own; the tests' backend (headless/headless.h
// scripts its input).
std::unique_ptr<Backend> make_headless_backend();
// Replaces the headless backend the system starts with; only before the first window is made
// (false afterwards, and the backend is dropped).
bool set_backend(std::unique_ptr<Backend> backend);
// The backend in use (the headless one unless set_backend replaced it).
Backend& current_backend();

// The composed device screen: every visible top-level window in z-order with its visible children
// over it, drawn afresh when something changed. UI thread.
const gdi::Surface& composed_screen();
// What the queue holds now, for a deadlock report: posted messages, windows with something
// invalid, timers and their due times, waiting senders, the active, focus and capture windows.
std::string describe_queue();

// Input entry points for backends, UI thread. Points are device-screen pixels.
namespace input {

void pointer_down(int x, int y);
// A press that the tap-and-hold recogniser answers as a hold at once (the desktop's right button).
void pointer_hold_down(int x, int y);
void pointer_move(int x, int y);
void pointer_up(int x, int y);
// A key pressed or released; `character` is what translate_message makes of the press (0: the
// key's plain character: letters in lower case, digits, space, Enter 13, Backspace 8, Tab 9,
// Escape 27; none for the others).
void key_down(UINT virtual_key, char16_t character = 0);
void key_up(UINT virtual_key);
// A key pressed and released at once.
void key(UINT virtual_key, char16_t character = 0);
// Text an input method committed (UTF-16 units): one WM_IME_COMPOSITION with GCS_RESULTSTR to the
// focus window (else the active window).
void commit_text(std::wstring_view units);

// The shell's keys: the two soft keys and Back. The menu bar takes them through the hook (it
// answers true when it used the key); without a hook, or when it answers false, they are dropped.
enum class ShellKey { soft1, soft2, back };
void shell_key(ShellKey key, bool down);
using ShellKeyHook = std::function<bool(ShellKey key, bool down)>;
// Answers the hook it replaces.
ShellKeyHook set_shell_key_hook(ShellKeyHook hook);

}  // namespace input
}  // namespace platform::window
