// Activation of top-level windows, the keyboard focus and the pointer capture, with the messages
// that tell each window of its change.
#include <algorithm>

#include "platform/window/core.h"

namespace platform::window {

using core::find_locked;
using core::state;

namespace core {

// Changes the active window under the lock but sends the messages after letting it go: the window
// procedures may call back into functions here that take the same mutex, which would deadlock.
void activate(HWND window, WPARAM how) {
  auto& s = state();
  HWND old;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    old = s.active;
    // Activating the active window again does nothing, so its capture and focus stay and no
    // message is sent.
    if (old == window) return;
    s.active = window;
  }
  // A pointer stroke does not survive a change of the active window.
  drop_capture_under(nullptr);
  if (old && is_window(old))
    send_message(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
  backend().foreground_changed(window);
  if (window && is_window(window))
    send_message(window, WM_ACTIVATE, MAKEWPARAM(static_cast<int>(how), 0), reinterpret_cast<LPARAM>(old));
  // The focus stays only inside the active window; a procedure that kept its default from
  // focusing leaves no focus behind in the old one.
  HWND focus;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    focus = s.focus;
    // Compares with s.active, not window, because a WM_ACTIVATE handler may have activated another
    // window meanwhile. With no active window the focus is dropped too.
    if (focus && s.active && under_locked(s, s.active, focus)) focus = nullptr;
  }
  if (focus) drop_focus_under(focus, nullptr);
  tell_shell(ShellEvent::activated, window);
}

// Prefers the owner of the leaving window, then the first usable window in z_order that is enabled
// and may be activated. If none is found, next stays null and activate leaves no window active.
void activate_next(HWND leaving) {
  HWND next = nullptr;
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Not the leaving window, nor one it owns (those go or hide with it as a rule).
    auto owned_by_leaving = [&](HWND h) {
      // Follows the whole chain of owners: if A owns B and B owns C, C is ruled out as well when A
      // leaves.
      for (const Window* w = find_locked(s, h); w && w->owner; w = find_locked(s, w->owner))
        if (w->owner == leaving) return true;
      return false;
    };
    auto usable = [&](HWND h) {
      const Window* w = find_locked(s, h);
      return w && h != leaving && !w->destroying && (w->style & WS_VISIBLE) && !under_locked(s, leaving, h) &&
             !owned_by_leaving(h);
    };
    const Window* w = find_locked(s, leaving);
    if (w && w->owner && usable(w->owner)) {
      next = w->owner;
    } else {
      for (HWND h : s.z_order) {
        const Window* c = find_locked(s, h);
        if (usable(h) && !(c->style & WS_DISABLED) && !(c->ex_style & WS_EX_NOACTIVATE)) {
          next = h;
          break;
        }
      }
    }
  }
  activate(next, WA_ACTIVE);
}

// next is merely passed on in WM_KILLFOCUS; the caller has to set the new focus. The stored focus
// is cleared before the message, so a handler that asks for it no longer gets the old window.
void drop_focus_under(HWND root, HWND next) {
  auto& s = state();
  HWND old;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    old = s.focus;
    if (!old || !under_locked(s, root, old)) return;
    s.focus = nullptr;
  }
  send_message(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
}

// A null root matches any captured window. The lock ends before release_capture, which takes it
// again.
void drop_capture_under(HWND root) {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.capture || (root && !under_locked(s, root, s.capture))) return;
  }
  release_capture();
}

}  // namespace core

// A child window stands for its top-level window. Fails off the UI thread and for unknown or
// message-only windows. A window already active is still raised, though activate then does
// nothing.
bool set_foreground_window(HWND window) {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return false;
    window = core::top_level_locked(s, window);
    core::Window* w = find_locked(s, window);
    if (!w || w->message_only) return false;
    core::raise_locked(s, window);
  }
  core::activate(window, WA_ACTIVE);
  return true;
}

HWND get_foreground_window() {
  return get_active_window();
}

// Null means either failure or that no window was active before.
HWND set_active_window(HWND window) {
  HWND old = get_active_window();
  return set_foreground_window(window) ? old : nullptr;
}

HWND get_active_window() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.active;
}

// A null window clears the focus without activating anything. The result is the focus before the
// call, even if the activation moved it meanwhile; null also stands for failure.
HWND set_focus(HWND window) {
  auto& s = state();
  HWND top = nullptr, active, old;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return nullptr;
    if (window) {
      core::Window* w = find_locked(s, window);
      if (!w || w->message_only || w->destroying) return nullptr;
      top = core::top_level_locked(s, window);
    }
    active = s.active;
    old = s.focus;
  }
  const HWND before = old;
  // Activation comes before the focus changes, because activate drops a focus that lies outside
  // the active window.
  if (top && top != active) {
    set_foreground_window(top);
    // The activation may have focused the window already (its default procedure does).
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.focus == window) return before;
    old = s.focus;
  }
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (old == window) return before;
    // The handlers run by the activation may have destroyed the window, so it is looked up again
    // before it is stored.
    if (window && !find_locked(s, window)) return nullptr;
    s.focus = window;
  }
  if (old && is_window(old)) send_message(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  bool still;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // The WM_KILLFOCUS handler may have moved the focus on; WM_SETFOCUS then must not reach a
    // window that no longer has it.
    still = window && s.focus == window;
  }
  if (still) send_message(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return before;
}

HWND get_focus() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.focus;
}

HWND set_capture(HWND window) {
  auto& s = state();
  HWND old;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return nullptr;
    core::Window* w = find_locked(s, window);
    if (!w || w->message_only) return nullptr;
    old = s.capture;
    s.capture = window;
  }
  // The new capture is stored before the old window hears of it. Capturing the same window again
  // sends nothing, so an edit window's drag is not cut short by its own call.
  if (old && old != window) send_message(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

// Cleared before the message, so the handler already sees no capture. On the UI thread it answers
// true even when nothing was captured.
bool release_capture() {
  auto& s = state();
  HWND old;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return false;
    old = s.capture;
    s.capture = nullptr;
  }
  if (old) send_message(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND get_capture() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.capture;
}

}  // namespace platform::window
