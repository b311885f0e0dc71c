// State shared by the window core's own files; callers use window.h and instance.h.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/window.h"

namespace platform::window {

// A window's input context: the committed text that the WM_IME_COMPOSITION being handled stands
// for, and the texts of the ones still queued (one each, in order).
struct InputContext {
  HWND window = nullptr;
  std::wstring result;
  std::deque<std::wstring> pending;
};

}  // namespace platform::window

namespace platform::window::core {

struct Window {
  std::wstring class_name;
  WNDPROC procedure = nullptr;  // null: def_window_proc
  std::wstring title;
  uint32_t style = 0;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  bool message_only = false;
  bool destroying = false;  // WM_DESTROY is on its way; a second destroy is refused
  void* user_data = nullptr;
  uint32_t ex_style = 0;
  uint32_t class_style = 0;
  std::optional<gdi::Color> background;
  // A top-level window's in screen pixels, a child's in its parent's client pixels.
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<HWND> children;                            // topmost first
  RECT invalid;                                          // the update rectangle; empty: nothing to paint
  RECT painting;                                         // the update rectangle of the paint under way
  std::shared_ptr<gdi::Surface> surface;                 // null while a side is 0
  std::unique_ptr<gdi::DeviceContext> paint_dc;          // between begin_paint and end_paint
  std::vector<std::unique_ptr<gdi::DeviceContext>> dcs;  // get_dc's, until release_dc
  std::unique_ptr<InputContext> ime;                     // made with the window
};

// The stylus as the input reported it.
struct Stylus {
  bool down = false;
  POINT at;       // screen pixels, last reported
  POINT down_at;  // where this stroke went down
  uint32_t down_tick = 0;
  bool moved_away = false;  // left the hold tolerance since the down
  bool dropped = false;     // a hold took this stroke: its moves and up are not delivered
  bool hold_at_once = false;  // the desktop's right button: the recogniser answers a hold at once
  // The previous down, for double taps.
  HWND last_down_window = nullptr;
  POINT last_down_at;
  uint32_t last_down_tick = 0;
  bool last_down_valid = false;
};

// A call from another thread waiting for the UI thread: a message to a procedure, or a task.
struct Call {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::function<LRESULT()> task;  // when set, run instead of a procedure
  const void* group = nullptr;    // the sender, so a stopping sender can be let go at once
  LRESULT result = 0;
  bool started = false;  // the UI thread took it; the sender must wait for the end
  bool done = false;
  bool dropped = false;  // ended without running (window gone, sender stopped, shutdown)
};

struct Timer {
  HWND window;
  uintptr_t id;
  uint32_t period;
  uint32_t due;    // tick count; compared as a signed difference, so the wrap is harmless
  uint32_t tolerance;  // ms after due the loop may still sleep: it fires with the next wake
  uint64_t order;  // ties between equal due times go to the timer set first
};

// Which queued messages a get, peek or wait takes.
struct Filter {
  HWND window = nullptr;  // null: any
  bool exact = false;     // the window itself only, not its children
  UINT first = 0, last = 0;
  bool admits_message(UINT message) const {
    return (first == 0 && last == 0) || (message >= first && message <= last);
  }
};

struct State;
// Every update region is set through here, so that the loop knows to look for a paint.
void set_invalid_locked(State& s, Window& w, const RECT& area);

struct State {
  std::mutex lock;  // guards every field below; never held while a procedure runs
  std::condition_variable call_done;
  bool has_ui_thread = false;
  std::thread::id ui_thread;
  uintptr_t next_handle = 0x10000;  // handles grow and are never reused
  std::map<std::wstring, WindowClass, std::less<>> classes;
  std::map<HWND, Window> windows;
  std::vector<HWND> z_order;  // top-level windows, topmost first
  HWND active = nullptr;      // the active (foreground) top-level window
  HWND focus = nullptr;
  HWND capture = nullptr;
  uint8_t keys[256] = {};  // 0x80 held, 0x01 toggled
  UINT swallow_key_up = 0;  // a key whose press a popup menu took: its release goes nowhere
  Stylus stylus;
  device::ScreenSize screen{};  // width 0 until first use
  RECT work;
  SIPINFO sip;
  std::shared_ptr<gdi::Surface> screen_surface;
  std::vector<std::unique_ptr<gdi::DeviceContext>> screen_dcs;
  bool screen_stale = true;  // compose again before the screen is read
  RECT screen_damage;        // when not stale: the screen area to compose again (empty: none)
  bool unpresented = true;   // the backend has not been shown the latest screen
  // Some window may have an update region; while false the loop need not look for a paint.
  bool paint_maybe = false;
  input::ShellKeyHook shell_key_hook;
  ShellEventHook shell_event_hook;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<Call>> calls;
  std::vector<const void*> stopped_groups;
  std::vector<Timer> timers;
  uint64_t timer_order = 0;
  // The quit: in force from post_quit_message until taken at depth 0, or until the outermost
  // MessageLoopScope ends after a loop at depth 1 took it.
  bool quit = false;
  int quit_code = 0;
  int loop_depth = 0;
  bool quit_seen_by_outermost = false;
  // request_close_all: in force until the outermost MessageLoopScope that saw it ends.
  bool close_all = false;
  bool close_all_seen = false;
  std::unique_ptr<Backend> backend;  // made with the state; set_backend may replace it before use
  bool backend_used = false;
};

// Made on first use and never destroyed, so threads still running at exit find it intact.
State& state();
Backend& backend();

// A field of the state read, or replaced (answering the old value), under the lock.
template <typename T>
T copy_field(T State::*field) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.*field;
}
template <typename T>
T swap_field(T State::*field, T value) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  std::swap(s.*field, value);
  return value;
}

// The 0xAARRGGBB a window's surface starts with where nothing was drawn: its class background,
// else opaque black.
uint32_t background_argb(const Window& w);

// With the lock held.
Window* find_locked(State& s, HWND window);
bool is_ui_locked(const State& s);
bool admits_window_locked(State& s, const Filter& filter, HWND window);
bool take_due_timer_locked(State& s, const Filter& filter, bool remove, MSG* msg);
// A WM_PAINT for the first visible window (z-order, parents before children) with something
// invalid that the filter admits.
bool take_paint_locked(State& s, const Filter& filter, MSG* msg);
// Virtual time to the next sleep's end, in ms from now: the earliest due time plus tolerance of
// the timers not due yet; none without any.
std::optional<uint32_t> next_timer_step_locked(State& s);
std::optional<uint32_t> next_timer_step();  // the same, taking the lock
// The screen's size, work area and input panel, filled from the device on first use.
void ensure_screen_locked(State& s);
void mark_screen_locked(State& s);  // the screen must be composed again
// Only this part of a visible window changed (its client pixels): that area is composed again.
void mark_screen_area_locked(State& s, HWND window, const RECT& area);
// Before the UI thread sleeps: shows the backend the screen when it changed. Unlocked.
void present_if_changed();
// Z-order: a top-level window to the top of its band (topmost or not) with the windows it owns
// kept above it, or to the bottom of its band.
void raise_locked(State& s, HWND top);
void lower_locked(State& s, HWND top);
// The top-level window of a window (itself for a top-level one).
HWND top_level_locked(State& s, HWND window);
bool visible_locked(State& s, HWND window);           // it and every parent
bool enabled_chain_locked(State& s, HWND window);     // it and every parent
bool under_locked(State& s, HWND root, HWND window);  // window is root or lies under it
// Unlocked, UI thread: the calls that send the activation, focus and capture messages.
void activate(HWND window, WPARAM how);
void activate_next(HWND leaving);             // the active window is going (hidden or destroyed)
void drop_focus_under(HWND root, HWND next);  // the focus leaves a window that goes or hides
void drop_capture_under(HWND root);
void tell_shell(ShellEvent event, HWND window);
// The window is going: forgets it as the stylus's last target and drops its input state.
void forget_input_locked(State& s, HWND window);
// Taking a WM_IME_COMPOSITION off the queue makes its text the context's result.
void ime_taken_locked(State& s, const MSG& msg);
uint32_t timer_wait_locked(State& s, const Filter& filter);  // ms until the next due one, or INFINITE
void drop_timers_locked(State& s, HWND window);
void drop_calls_locked(State& s, HWND window);  // a window is gone: its waiting senders get 0

// Runs a task on the UI thread for another thread, as a sent message would be; the same waiting
// rules as send_message_timeout. False when it did not run.
bool call_on_ui_thread(std::function<LRESULT()> task, const void* group, uint32_t timeout_ms,
                       LRESULT* result);
// Lets every pending and future call of the group go unanswered (until allow_calls); used when the
// hand-over listener stops, so the UI thread can join it.
void stop_calls(const void* group);
void allow_calls(const void* group);

// A top-level window as a peer sees it; snapshot_top_level lists them topmost first (any thread).
struct TopLevel {
  HWND window;
  bool has_parent;
  std::wstring class_name, title;
};
std::vector<TopLevel> snapshot_top_level();

// A name as a file name in the instance folder: UTF-8 with every octet outside [A-Za-z0-9_-]
// written %XX, so no name can reach outside the folder; empty when the result would be too long.
std::string instance_file_name(std::wstring_view name);

// The hand-over sockets follow the windows of the instance classes (peer.cpp). UI thread, unlocked.
void instance_window_created(const std::wstring& class_name);
void instance_window_destroyed(const std::wstring& class_name);
void stop_instance_listener();

}  // namespace platform::window::core
