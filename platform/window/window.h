// The window system's core: window classes and windows, the UI thread's one message queue, sent
// messages, the sticky quit, and periodic window timers on platform/clock.h's tick.
//
// Interface, in short (the forms, menus and dialogs build on it):
// - One UI thread (the first to call init_ui_thread or create_window) owns windows, procedures,
//   timers and the queue calls; any thread may post_message, send_message and post_quit_message.
// - register_class (name, style, procedure), create_window (parent HWND_MESSAGE: message-only;
//   WS_CHILD: a child; else the owner of a top-level window); WM_CREATE and WM_DESTROY reach the
//   procedure; destroying a window first destroys what it owns. Handles are never reused.
// - get_message/peek_message run other threads' sent messages first, then take posted messages
//   (oldest first), then the quit, then due timers as WM_TIMER (paint will go before timers).
// - send_message calls at once on the UI thread; from another thread it waits until the UI thread
//   has run it in its next get/peek/wait. wait_for_message takes one kind for one window only.
// - The quit is sticky: get_message answers false, and peek reports WM_QUIT, in every loop until
//   the outermost MessageLoopScope ends after seeing it; with no scope open the first taker takes
//   it. A pump that peeks WM_QUIT must stop and leave it to its loop. Window and range filters
//   never hold the quit back, in get and peek alike.
// - set_timer (window, id, ms) arms or re-arms a periodic timer; tests on the virtual clock use
//   advance_clock_to_next_timer instead of sleeping. Backends sit behind backend.h, one folder each.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/window/messages.h"

namespace platform::window {

// Makes the calling thread the UI thread; true when it is (now or already), false when another
// thread is.
bool init_ui_thread();
bool is_ui_thread();
// Destroys every window (WM_DESTROY to each), drops queued messages, timers, classes and the quit,
// answers waiting senders with 0 and forgets the UI thread. UI thread only (or no UI thread yet).
void shutdown();

// ---- Classes and windows -------------------------------------------------------------------

struct WindowClass {
  std::wstring name;
  uint32_t style = 0;           // CS_*
  WNDPROC procedure = nullptr;  // null means def_window_proc
};
// False (and the first registration stays) when the name is taken or empty.
bool register_class(const WindowClass& window_class);
// False when the name is unknown or a window of the class still exists.
bool unregister_class(std::wstring_view name);

// Null when the class is unknown, the caller is not the UI thread, a child has no valid parent,
// or the procedure answered -1 to WM_CREATE.
HWND create_window(std::wstring_view class_name, std::wstring_view title, uint32_t style, int x, int y,
                   int width, int height, HWND parent, void* create_param = nullptr);
bool destroy_window(HWND window);
bool is_window(HWND window);

// The parent of a child, or the owner of a top-level window (null for none), as the handheld answers.
HWND get_parent(HWND window);
HWND get_owner(HWND window);
bool is_message_only(HWND window);
uint32_t get_style(HWND window);

std::wstring get_class_name(HWND window);
std::wstring get_window_text(HWND window);
bool set_window_text(HWND window, std::wstring_view text);

// The window's procedure; set_window_proc installs another and answers the previous one (null on
// failure), which is how a window is subclassed.
WNDPROC get_window_proc(HWND window);
WNDPROC set_window_proc(HWND window, WNDPROC procedure);
// One pointer of the caller's own per window (null at creation).
void* get_user_data(HWND window);
bool set_user_data(HWND window, void* data);

// Top-level windows (not message-only, not children) of this process, topmost first; the walk
// stops when the callback answers false.
void enum_windows(const std::function<bool(HWND)>& callback);
// The topmost top-level window whose class and title match; an empty view matches any.
HWND find_window(std::wstring_view class_name, std::wstring_view title);

// Puts a top-level window on top of the z-order and makes it the foreground window.
bool set_foreground_window(HWND window);
HWND get_foreground_window();

// ---- Messages --------------------------------------------------------------------------------

// Any thread. A null window posts a thread message (dispatched to no procedure). False when the
// window is not valid or the queue is full.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Any thread: puts the quit in force with this exit code (a later code replaces an earlier one).
void post_quit_message(int exit_code);
bool quit_in_force();

// Calls the window's procedure and answers its result; 0 for a window that is not valid. From a
// thread other than the UI thread it waits until the UI thread has run it; 0 without a UI thread.
LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// As send_message, but from another thread gives up when the UI thread has not started the call
// within timeout_ms (real time); a call once started is always waited for. False on time-out or
// when the window is not valid.
bool send_message_timeout(HWND window, UINT message, WPARAM wparam, LPARAM lparam, uint32_t timeout_ms,
                          LRESULT* result);

// Filters: a window matches itself and its children (null: every message, thread messages too); the
// range [first, last] is inclusive, and 0, 0 admits every message.
// Blocks until a matching message comes; false when it is the quit (msg holds WM_QUIT and the exit
// code in wParam; the quit is reported whatever the filters), and false with WM_NULL when the caller
// is not the UI thread.
bool get_message(MSG* msg, HWND window = nullptr, UINT first = 0, UINT last = 0);
// Does not block; true when msg holds a matching message (removed with PM_REMOVE). The quit is
// reported only without a window filter and with a range that admits WM_QUIT.
bool peek_message(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Blocks until a message of this kind for exactly this window is queued, and removes it, leaving
// every other message queued; the quit does not end it. False when the window is destroyed, the
// caller is not the UI thread, or timeout_ms (real time) passed.
bool wait_for_message(MSG* msg, HWND window, UINT message, uint32_t timeout_ms = INFINITE);

// The hook where key messages would produce character messages; nothing yet, answers false.
bool translate_message(const MSG* msg);
// Calls the procedure of the message's window; 0 for thread messages and windows that are gone.
LRESULT dispatch_message(const MSG* msg);
// What a window does with a message its procedure leaves alone: WM_CLOSE destroys the window,
// WM_ERASEBKGND answers 1, every other message 0.
LRESULT def_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Held by every modal loop for as long as it runs, so a quit reaches each nested loop in turn.
class MessageLoopScope {
 public:
  MessageLoopScope();
  ~MessageLoopScope();
  MessageLoopScope(const MessageLoopScope&) = delete;
  MessageLoopScope& operator=(const MessageLoopScope&) = delete;
};

// ---- Timers ----------------------------------------------------------------------------------

// Arms (or re-arms, with a fresh due time) the periodic timer (window, id): due every period_ms,
// clamped into [USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM]. UI thread; false for a window that is not
// valid.
bool set_timer(HWND window, uintptr_t id, uint32_t period_ms);
// False when no such timer runs.
bool kill_timer(HWND window, uintptr_t id);
// For tests on the virtual clock: moves the clock forward to the earliest due time of the running
// timers (not at all when one is already due); false when no timer runs or the clock is real.
bool advance_clock_to_next_timer();

}  // namespace platform::window
