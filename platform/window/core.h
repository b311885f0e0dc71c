// State shared by the window core's own files; callers use window.h and instance.h.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/window.h"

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
  int x = 0, y = 0, width = 0, height = 0;  // kept for the forms; nothing reads them yet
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

struct State {
  std::mutex lock;  // guards every field below; never held while a procedure runs
  std::condition_variable call_done;
  bool has_ui_thread = false;
  std::thread::id ui_thread;
  uintptr_t next_handle = 0x10000;  // handles grow and are never reused
  std::map<std::wstring, WindowClass, std::less<>> classes;
  std::map<HWND, Window> windows;
  std::vector<HWND> z_order;  // top-level windows, topmost first
  HWND foreground = nullptr;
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
  std::unique_ptr<Backend> backend;  // made with the state, never replaced
};

// Made on first use and never destroyed, so threads still running at exit find it intact.
State& state();
Backend& backend();

// With the lock held.
Window* find_locked(State& s, HWND window);
bool is_ui_locked(const State& s);
bool admits_window_locked(State& s, const Filter& filter, HWND window);
bool take_due_timer_locked(State& s, const Filter& filter, bool remove, MSG* msg);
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
