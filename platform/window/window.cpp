// Window classes and windows: creation, destruction, attributes, lookup, and the backend in use.
#include <algorithm>

#include "platform/clock.h"
#include "platform/service_hooks.h"
#include "platform/window/core.h"
#include "platform/window/headless/headless.h"
#include "platform/window/instance.h"

namespace platform::window {
namespace core {

// Keeps the windows, classes and input state in one State, made at first use and guarded by its
// lock. The first thread to call init_ui_thread, which window creation does by itself, becomes the
// UI thread, and only that thread may create or destroy windows. Functions ending in _locked
// expect the caller to hold the lock already. Window procedures, callbacks, the backend and the
// shell hook are called after the lock is released, because they may call back into functions that
// take it. For the same reason, code that has sent a message looks its window up again instead of
// keeping a pointer.
State& state() {
  static State* s = [] {
    auto* made = new State;
    made->backend = make_headless_backend();  // the SDL2 backend will be chosen here by MORLENTA_BACKEND
    return made;
  }();
  return *s;
}

Backend& backend() {
  return *state().backend;
}

// Climbs parents, not owners, so an owned dialog is its own top level. The result is null when the
// handle or one of its ancestors is not found.
HWND top_level_locked(State& s, HWND window) {
  Window* w = find_locked(s, window);
  while (w && w->parent) window = w->parent, w = find_locked(s, window);
  return w ? window : nullptr;
}

// One hidden or message-only ancestor hides everything beneath it. The loop body never runs for an
// unknown handle, so the last line is what makes that case false.
bool visible_locked(State& s, HWND window) {
  for (Window* w = find_locked(s, window); w; w = w->parent ? find_locked(s, w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE) || w->message_only) return false;
  return find_locked(s, window) != nullptr;
}

bool enabled_chain_locked(State& s, HWND window) {
  for (Window* w = find_locked(s, window); w; w = w->parent ? find_locked(s, w->parent) : nullptr)
    if (w->style & WS_DISABLED) return false;
  return find_locked(s, window) != nullptr;
}

// A window counts as lying under itself, and the first comparison comes before any lookup, so
// callers that need live handles check them separately, as is_child does.
bool under_locked(State& s, HWND root, HWND window) {
  for (HWND h = window; h;) {
    if (h == root) return true;
    Window* w = find_locked(s, h);
    h = w ? w->parent : nullptr;
  }
  return false;
}

// Calls its own copy of the hook, so a hook may replace itself through set_shell_event_hook while
// it runs.
void tell_shell(ShellEvent event, HWND window) {
  if (ShellEventHook hook = copy_field(&State::shell_event_hook)) hook(event, window);
}

// Without a class background the surface starts opaque black. Otherwise the channels are repacked
// with full alpha: red 0x20, green 0x3A, blue 0x5C give 0xFF203A5C.
uint32_t background_argb(const Window& w) {
  if (!w.background) return 0xFF000000;
  gdi::Color c = *w.background;
  return 0xFF000000u | (uint32_t{gdi::red_of(c)} << 16) | (uint32_t{gdi::green_of(c)} << 8) | gdi::blue_of(c);
}

// The pointer is good only while the lock is held and the window stays in the map; look the handle
// up again after unlocking.
Window* find_locked(State& s, HWND window) {
  auto it = s.windows.find(window);
  return it == s.windows.end() ? nullptr : &it->second;
}

// False on every thread until one has been claimed, and again after shutdown.
bool is_ui_locked(const State& s) {
  return s.has_ui_thread && s.ui_thread == std::this_thread::get_id();
}

// A filter without a window admits all. An exact filter admits just its own window, any other also
// that window's descendants; windows it merely owns are not admitted, since the walk follows
// parents.
bool admits_window_locked(State& s, const Filter& filter, HWND window) {
  if (!filter.window) return true;
  if (filter.exact) return window == filter.window;
  for (HWND h = window; h;) {
    if (h == filter.window) return true;
    Window* w = find_locked(s, h);
    h = w ? w->parent : nullptr;
  }
  return false;
}

}  // namespace core

using core::find_locked;
using core::state;

namespace {

void wake_on_clock_advance() {
  core::backend().wake();
}

// An owned window still counts as top-level; only a parent or the message-only flag rules it out.
bool is_top_level(const core::Window& w) {
  return !w.message_only && !w.parent;
}

bool is_instance_class(std::wstring_view name) {
  return name.starts_with(kInstanceClassPrefix);
}

// The windows that must go before this one: the ones it owns and its children.
std::vector<HWND> dependents_locked(core::State& s, HWND window) {
  std::vector<HWND> found;
  // Windows already being destroyed are left out. destroy_window refuses them, so listing one
  // would keep the caller's loop from ending.
  for (auto& [h, w] : s.windows)
    if ((w.owner == window || w.parent == window) && !w.destroying) found.push_back(h);
  return found;
}

}  // namespace

// The first caller claims the UI role; a call from any other thread then fails until shutdown
// gives the role up.
bool init_ui_thread() {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.has_ui_thread) {
      s.has_ui_thread = true;
      s.ui_thread = std::this_thread::get_id();
    }
    if (!core::is_ui_locked(s)) return false;
  }
  // Timers on the virtual clock fall due when a test moves it; the hook wakes a waiting loop.
  change_service_hooks([](ServiceHooks& hooks) { hooks.clock_advanced = &wake_on_clock_advance; });
  return true;
}

bool is_ui_thread() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return core::is_ui_locked(s);
}

// Does nothing when called from a thread other than the UI thread. The windows go first, through
// destroy_window, so their procedures still see WM_DESTROY with classes, timers and the UI thread
// in place.
void shutdown() {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.has_ui_thread && !core::is_ui_locked(s)) return;
  }
  for (;;) {
    HWND next = nullptr;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      // Prefers a window with neither owner nor parent, since destroying it takes its dependents
      // along in order. The search starts afresh each round because one destruction can remove
      // many entries or, through a window procedure, add some.
      for (auto& [h, w] : s.windows) {
        if (w.destroying) continue;
        if (!next) next = h;
        if (!w.owner && !w.parent) {
          next = h;
          break;
        }
      }
    }
    if (!next) break;
    destroy_window(next);
  }
  core::stop_instance_listener();
  headless::reset();
  std::lock_guard<std::mutex> hold(s.lock);
  s.posted.clear();
  s.timers.clear();
  s.classes.clear();
  // Pending cross-thread calls are marked finished and dropped before the list is cleared, so that
  // threads woken by call_done find an outcome instead of waiting on.
  for (auto& call : s.calls) call->done = call->dropped = true;
  s.calls.clear();
  s.call_done.notify_all();
  s.stopped_groups.clear();
  s.quit = false;
  s.quit_code = 0;
  s.loop_depth = 0;
  s.quit_seen_by_outermost = false;
  s.close_all = s.close_all_seen = false;
  s.active = s.focus = s.capture = nullptr;
  std::fill(std::begin(s.keys), std::end(s.keys), uint8_t{0});
  s.swallow_key_up = 0;
  s.stylus = core::Stylus{};
  s.screen = {};  // the device's size again at next use
  s.screen_dcs.clear();
  s.screen_stale = s.unpresented = true;
  s.has_ui_thread = false;
  s.ui_thread = {};
}

// A name already registered keeps its first definition and the call returns false.
bool register_class(const WindowClass& window_class) {
  if (window_class.name.empty()) return false;
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.classes.emplace(window_class.name, window_class).second;
}

// Refused while any window of the class is in the map. That includes one still handling
// WM_DESTROY, as its entry is erased only afterwards.
bool unregister_class(std::wstring_view name) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.classes.find(name);
  if (it == s.classes.end()) return false;
  for (auto& [h, w] : s.windows)
    if (w.class_name == name) return false;
  s.classes.erase(it);
  return true;
}

// A null out just asks whether the class exists.
bool get_class_info(std::wstring_view name, WindowClass* out) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.classes.find(name);
  if (it == s.classes.end()) return false;
  if (out) *out = it->second;
  return true;
}

HWND create_window(std::wstring_view class_name, std::wstring_view title, uint32_t style, int x, int y,
                   int width, int height, HWND parent, void* create_param) {
  return create_window_ex(0, class_name, title, style, x, y, width, height, parent, create_param);
}

// Works in two phases: the record is built and entered under the lock, then the backend and the
// window procedure learn of it with the lock released. Null is returned for a wrong thread, an
// unknown class or parent, a child without a parent, a WM_CREATE answer of -1, or a window that
// was destroyed along the way.
HWND create_window_ex(uint32_t ex_style, std::wstring_view class_name, std::wstring_view title,
                      uint32_t style, int x, int y, int width, int height, HWND parent, void* create_param) {
  if (!init_ui_thread()) return nullptr;
  auto& s = state();
  HWND handle = nullptr;
  bool top_level = false;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.backend_used = true;
    auto cls = s.classes.find(class_name);
    if (cls == s.classes.end()) return nullptr;
    core::Window w;
    w.class_name = cls->second.name;
    w.procedure = cls->second.procedure;
    w.class_style = cls->second.style;
    w.background = cls->second.background;
    w.title = std::wstring(title);
    // A visible window is shown after WM_CREATE, so that it activates like any shown window.
    w.style = style & ~WS_VISIBLE;
    w.ex_style = ex_style;
    if (!(style & WS_CHILD) && (x == CW_USEDEFAULT || width == CW_USEDEFAULT)) {
      core::ensure_screen_locked(s);
      // The default x decides y as well, and the default width the height, so a y or height passed
      // beside CW_USEDEFAULT is ignored. Child windows skip this and get zeros below.
      if (x == CW_USEDEFAULT) x = s.work.left, y = s.work.top;
      if (width == CW_USEDEFAULT) width = s.work.width(), height = s.work.height();
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    w.x = x, w.y = y, w.width = std::max(width, 0), w.height = std::max(height, 0);
    if (parent == HWND_MESSAGE) {
      w.message_only = true;
    } else if (parent) {
      core::Window* p = find_locked(s, parent);
      if (!p) return nullptr;
      if (style & WS_CHILD) {
        w.parent = parent;
      } else {
        // A top-level window is owned by the top-level ancestor of the window it was given.
        HWND owner = parent;
        while (p && p->parent) owner = p->parent, p = find_locked(s, owner);
        w.owner = owner;
      }
    } else if (style & WS_CHILD) {
      return nullptr;
    }
    top_level = is_top_level(w);
    handle = reinterpret_cast<HWND>(s.next_handle++);
    if (!w.message_only) {
      w.surface = gdi::Surface::create(w.width, w.height);
      if (w.surface) w.surface->fill(core::background_argb(w));
    }
    w.ime = std::make_unique<InputContext>();
    w.ime->window = handle;
    HWND under = w.parent;
    s.windows.emplace(handle, std::move(w));
    if (top_level) core::raise_locked(s, handle);
    if (under) {
      // The newest child goes to the front, which is also the order enum_child_windows visits.
      auto& siblings = find_locked(s, under)->children;
      siblings.insert(siblings.begin(), handle);
    }
  }
  core::backend().window_created(handle);
  // The views need not end in a null character, so copies supply the pointers in CREATESTRUCT.
  // They live until the function returns; a procedure that wants the text later must copy it.
  std::wstring name(class_name), text(title);
  CREATESTRUCT cs{create_param, parent, style, x, y, width, height, text.c_str(), name.c_str()};
  if (send_message(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    destroy_window(handle);
    return nullptr;
  }
  // The procedure may have destroyed the window during WM_CREATE without returning -1, so the
  // handle is checked here and again after showing.
  if (!is_window(handle)) return nullptr;
  if (style & WS_VISIBLE) show_window(handle, SW_SHOW);
  if (top_level && is_instance_class(name) && is_window(handle)) core::instance_window_created(name);
  return is_window(handle) ? handle : nullptr;
}

// Marks the window first, so a nested call for the same handle from one of its procedures returns
// false. Capture, activation and focus move away while the window still exists, then dependents
// are destroyed, then WM_DESTROY is sent, and only after that is the record erased. A procedure
// therefore gets WM_DESTROY when its children and owned windows are already gone.
bool destroy_window(HWND window) {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return false;
    core::Window* w = find_locked(s, window);
    if (!w || w->destroying) return false;
    w->destroying = true;
  }
  // The capture, the activation and the focus leave the window (and what lies under it) first.
  core::drop_capture_under(window);
  bool was_active;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    was_active = s.active == window;
  }
  if (was_active) core::activate_next(window);
  core::drop_focus_under(window, nullptr);
  // Procedures run during each pass may create or destroy windows, so the list is collected again
  // until it comes back empty. A handle that vanished in the meantime is harmless: destroy_window
  // returns false for it.
  for (;;) {
    std::vector<HWND> first;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      first = dependents_locked(s, window);
    }
    if (first.empty()) break;
    for (HWND h : first) destroy_window(h);
  }
  send_message(window, WM_DESTROY, 0, 0);
  std::wstring class_name;
  bool instance_window = false, top_level = false;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    core::Window* w = find_locked(s, window);
    // Copied out because the record is erased below, while the class name is still needed for the
    // instance notice at the end.
    class_name = w->class_name;
    top_level = is_top_level(*w);
    instance_window = top_level && is_instance_class(class_name);
    // The parent can be gone already, if a child's WM_DESTROY handler destroyed it, hence the
    // lookup.
    if (core::Window* p = find_locked(s, w->parent)) std::erase(p->children, window);
    if (top_level && (w->style & WS_VISIBLE)) core::mark_screen_locked(s);
    s.windows.erase(window);
    std::erase(s.z_order, window);
    // Handlers that ran since the earlier steps may have made this window active, focused or
    // capturing again, so the handles are cleared once more.
    if (s.active == window) s.active = nullptr;
    if (s.focus == window) s.focus = nullptr;
    if (s.capture == window) s.capture = nullptr;
    core::forget_input_locked(s, window);
    core::drop_timers_locked(s, window);
    core::drop_calls_locked(s, window);
    std::erase_if(s.posted, [window](const MSG& m) { return m.hwnd == window; });
  }
  s.call_done.notify_all();
  core::backend().window_destroyed(window);
  // The record is gone by now: is_window is false for the handle the hook receives, and its title
  // or class can no longer be read.
  if (top_level) core::tell_shell(ShellEvent::destroyed, window);
  if (instance_window) core::instance_window_destroyed(class_name);
  return true;
}

bool is_window(HWND window) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return find_locked(s, window) != nullptr;
}

namespace {

// Reads one attribute of a window under the lock; the fallback for a handle that is not valid.
template <typename T, typename F>
T read(HWND window, T fallback, F field) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  const core::Window* w = find_locked(s, window);
  return w ? field(*w) : fallback;
}

}  // namespace

// The parent wins over the owner, so an owned top-level window reports its owner; get_owner tells
// the two apart.
HWND get_parent(HWND window) {
  return read<HWND>(window, nullptr, [](const core::Window& w) { return w.parent ? w.parent : w.owner; });
}
HWND get_owner(HWND window) {
  return read<HWND>(window, nullptr, [](const core::Window& w) { return w.owner; });
}
bool is_message_only(HWND window) {
  return read<bool>(window, false, [](const core::Window& w) { return w.message_only; });
}
uint32_t get_style(HWND window) {
  return read<uint32_t>(window, 0, [](const core::Window& w) { return w.style; });
}
uint32_t get_ex_style(HWND window) {
  return read<uint32_t>(window, 0, [](const core::Window& w) { return w.ex_style; });
}
std::wstring get_class_name(HWND window) {
  return read<std::wstring>(window, {}, [](const core::Window& w) { return w.class_name; });
}
std::wstring get_window_text(HWND window) {
  return read<std::wstring>(window, {}, [](const core::Window& w) { return w.title; });
}
// A class registered without a procedure reports the default one, so null means only that the
// handle is not valid.
WNDPROC get_window_proc(HWND window) {
  return read<WNDPROC>(window, nullptr,
                       [](const core::Window& w) { return w.procedure ? w.procedure : &def_window_proc; });
}
void* get_user_data(HWND window) {
  return read<void*>(window, nullptr, [](const core::Window& w) { return w.user_data; });
}

bool set_window_text(HWND window, std::wstring_view text) {
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    core::Window* w = find_locked(s, window);
    if (!w) return false;
    w->title = std::wstring(text);
  }
  core::backend().title_changed(window);
  core::tell_shell(ShellEvent::title_changed, window);
  return true;
}

// The previous procedure is returned for chaining, with the default one standing in for an unset
// one. Passing null brings the default back.
WNDPROC set_window_proc(HWND window, WNDPROC procedure) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::Window* w = find_locked(s, window);
  if (!w) return nullptr;
  WNDPROC previous = w->procedure ? w->procedure : &def_window_proc;
  w->procedure = procedure;
  return previous;
}

bool set_user_data(HWND window, void* data) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::Window* w = find_locked(s, window);
  if (!w) return false;
  w->user_data = data;
  return true;
}

// Walks a copy of the order with the lock released, so the callback may create or destroy windows.
// Those destroyed meanwhile are skipped, those created meanwhile are not visited, and a false
// result stops the walk.
void enum_windows(const std::function<bool(HWND)>& callback) {
  std::vector<HWND> order;
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    order = s.z_order;
  }
  for (HWND h : order)
    if (is_window(h) && !callback(h)) return;
}

// An empty class name or title matches anything; the first match in z_order is returned. Child and
// message-only windows are not found.
HWND find_window(std::wstring_view class_name, std::wstring_view title) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  for (HWND h : s.z_order) {
    // Used without a null check because destroy_window erases a window from the map and from
    // z_order under one hold of the lock. Code that changes either must keep them in step.
    const core::Window* w = find_locked(s, h);
    if ((class_name.empty() || w->class_name == class_name) && (title.empty() || w->title == title)) return h;
  }
  return nullptr;
}

namespace core {

// Copies the names and titles, so the caller can use the list without the lock and after the
// windows are gone.
std::vector<TopLevel> snapshot_top_level() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<TopLevel> out;
  for (HWND h : s.z_order) {
    const Window* w = find_locked(s, h);
    out.push_back(TopLevel{h, w->owner != nullptr, w->class_name, w->title});
  }
  return out;
}

}  // namespace core

LRESULT def_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      destroy_window(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      begin_paint(window, &paint);
      end_paint(window, &paint);
      return 0;
    }
    case WM_ACTIVATE:
      // Activation brings the focus to the window itself. A procedure that handles WM_ACTIVATE
      // without passing it on has to set the focus on its own.
      if (LOWORD(wparam) != WA_INACTIVE) set_focus(window);
      return 0;
    default:
      return 0;
  }
}

// True for descendants at any depth and for the window itself, provided both handles exist.
bool is_child(HWND parent, HWND window) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return find_locked(s, parent) && find_locked(s, window) && core::under_locked(s, parent, window);
}

// Visits direct children only; a caller that wants grandchildren has to recurse. As in
// enum_windows, the walk uses a copy.
void enum_child_windows(HWND parent, const std::function<bool(HWND)>& callback) {
  std::vector<HWND> order;
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    const core::Window* w = find_locked(s, parent);
    if (!w) return;
    order = w->children;
  }
  for (HWND h : order)
    if (is_window(h) && !callback(h)) return;
}

ShellEventHook set_shell_event_hook(ShellEventHook hook) {
  return core::swap_field(&core::State::shell_event_hook, std::move(hook));
}

// Accepted only before the first attempt to create a window, even one that failed for an unknown
// class, because windows are announced to the backend in use when they are made.
bool set_backend(std::unique_ptr<Backend> backend) {
  if (!backend) return false;
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.backend_used || !s.windows.empty()) return false;
  s.backend = std::move(backend);
  return true;
}

Backend& current_backend() {
  return core::backend();
}

}  // namespace platform::window
