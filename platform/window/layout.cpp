// Showing and enabling windows, the z-order, window rectangles and the hit test.
#include <algorithm>

#include "platform/window/core.h"

namespace platform::window {

using core::find_locked;
using core::state;

namespace core {

namespace {

// Keeps the stacking order, visibility, enabled state and geometry of windows, and finds the
// window under a point. Top-level windows are ordered in the shared z_order list and children in
// their parent's list, both with the topmost first; in z_order, raising and lowering keep
// WS_EX_TOPMOST windows as a band in front. The public functions change this state under the
// state's lock and release it before sending messages or changing activation, because window
// procedures may call back into functions that take the same lock. The hit test walks the same
// lists from the front, so the first match is the window on top.
bool topmost(const Window& w) {
  return (w.ex_style & WS_EX_TOPMOST) != 0;
}

// Where a window of this band goes on top: the first position not taken by a topmost window (or
// the very top for a topmost one).
size_t band_top_locked(State& s, bool in_topmost_band) {
  if (in_topmost_band) return 0;
  // With two topmost windows in front of A and B this stops at 2. Each handle in z_order must
  // belong to a live window, since the lookup is dereferenced unchecked.
  size_t i = 0;
  while (i < s.z_order.size() && topmost(*find_locked(s, s.z_order[i]))) ++i;
  return i;
}

// The windows owned by `owner`, directly or through others, in z-order.
std::vector<HWND> owned_locked(State& s, HWND owner) {
  // Each window's owner chain is followed upwards: if A owns B and B owns C, both B and C are
  // found for A.
  std::vector<HWND> out;
  for (HWND h : s.z_order)
    for (HWND o = find_locked(s, h)->owner; o; o = find_locked(s, o) ? find_locked(s, o)->owner : nullptr)
      if (o == owner) {
        out.push_back(h);
        break;
      }
  return out;
}

}  // namespace

// Moves a window to the top of its band together with the windows it owns, which stay in front of
// it. With order X, D, A and D owned by A, raising A gives D, A, X.
void raise_locked(State& s, HWND top) {
  Window* w = find_locked(s, top);
  if (!w) return;
  const bool band = topmost(*w);
  std::vector<HWND> group = owned_locked(s, top);
  // Owned windows of the other band stay where they are; moving them along would mix the two
  // bands.
  std::erase_if(group, [&](HWND h) { return topmost(*find_locked(s, h)) != band; });
  group.push_back(top);
  // The whole group is taken out first, so that the insert position is counted in the list that
  // remains.
  for (HWND h : group) std::erase(s.z_order, h);
  s.z_order.insert(s.z_order.begin() + static_cast<ptrdiff_t>(band_top_locked(s, band)), group.begin(),
                   group.end());
  if (w->style & WS_VISIBLE) mark_screen_locked(s);
}

void lower_locked(State& s, HWND top) {
  Window* w = find_locked(s, top);
  if (!w) return;
  std::erase(s.z_order, top);
  // A topmost window sinks only to the end of its band: lowering T1 in T1, T2, A gives T2, T1, A.
  // Windows it owns are not moved.
  size_t end = topmost(*w) ? band_top_locked(s, false) : s.z_order.size();
  s.z_order.insert(s.z_order.begin() + static_cast<ptrdiff_t>(end), top);
  if (w->style & WS_VISIBLE) mark_screen_locked(s);
}

}  // namespace core

namespace {

bool is_top_level(const core::Window& w) {
  return !w.message_only && !w.parent;
}

// The window's origin in screen pixels.
POINT screen_origin_locked(core::State& s, HWND window) {
  POINT p;
  // Positions are relative to the parent, so they add up along the chain: a child at (5, 10) in a
  // window at (100, 50) starts at (105, 60).
  for (core::Window* w = find_locked(s, window); w; w = w->parent ? find_locked(s, w->parent) : nullptr)
    p.x += w->x, p.y += w->y;
  return p;
}

// The deepest visible enabled child of `window` at (x, y) in its client pixels, or the window.
HWND hit_child_locked(core::State& s, HWND window, int x, int y) {
  core::Window* w = find_locked(s, window);
  for (HWND h : w->children) {
    core::Window* c = find_locked(s, h);
    // A hidden or disabled child is passed over, so the point goes to a sibling behind it or to
    // the parent itself.
    if (!(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
    // The right and bottom edges lie outside, so children that touch do not both claim a pixel.
    // The recursion goes on in the child's own coordinates.
    if (x >= c->x && x < c->x + c->width && y >= c->y && y < c->y + c->height)
      return hit_child_locked(s, h, x - c->x, y - c->y);
  }
  return window;
}

// Resizes the surface, keeping what it showed and filling the new part with the background.
void resize_surface(core::Window& w, int width, int height) {
  auto old = w.surface;
  w.surface = gdi::Surface::create(width, height);
  if (!w.surface) return;
  w.surface->fill(core::background_argb(w));
  if (!old) return;
  // Copies only the overlap: from 100x50 to 80x60, 50 rows of 80 pixels are kept and the lowest 10
  // rows stay background.
  for (int y = 0; y < std::min(height, old->height()); ++y)
    std::copy_n(&old->at(0, y), std::min(width, old->width()), &w.surface->at(0, y));
}

}  // namespace

// Returns whether the window was visible before, not whether the call succeeded; false also stands
// for a wrong thread, an unknown window or a message-only one.
bool show_window(HWND window, int command) {
  auto& s = state();
  bool was, top;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return false;
    core::Window* w = find_locked(s, window);
    if (!w || w->message_only) return false;
    was = (w->style & WS_VISIBLE) != 0;
    top = is_top_level(*w);
    if (command == SW_HIDE) {
      if (!was) return false;
      w->style &= ~WS_VISIBLE;
    } else if (!was) {
      w->style |= WS_VISIBLE;
      core::set_invalid_locked(s, *w, RECT{0, 0, w->width, w->height});  // shown again: painted afresh
    }
    core::mark_screen_locked(s);
  }
  if (command == SW_HIDE) {
    // The visible bit is already cleared here, so the procedure and the activation code below see
    // the window as hidden.
    send_message(window, WM_SHOWWINDOW, 0, 0);
    core::drop_capture_under(window);
    bool active;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      // Read only now, because the procedure may have changed the active window while handling the
      // message.
      active = s.active == window;
    }
    if (active) core::activate_next(window);
    core::drop_focus_under(window, nullptr);
    if (top) core::tell_shell(ShellEvent::hidden, window);
    return was;
  }
  if (!was) send_message(window, WM_SHOWWINDOW, 1, 0);
  // Runs for a window that was already visible too, so showing it again still brings it to the
  // foreground.
  if (top && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) set_foreground_window(window);
  if (top && !was) core::tell_shell(ShellEvent::shown, window);
  return was;
}

bool is_window_visible(HWND window) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return core::visible_locked(s, window);
}

// Returns whether the window was disabled before the call, so false is no sign of failure.
bool enable_window(HWND window, bool enable) {
  auto& s = state();
  bool was_disabled;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return false;
    core::Window* w = find_locked(s, window);
    if (!w) return false;
    was_disabled = (w->style & WS_DISABLED) != 0;
    // The flags have opposite senses, so differing means nothing changes: enabling a window that
    // is not disabled compares false with true and returns without a message.
    if (was_disabled != enable) return was_disabled;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  // A disabled window must not keep the capture or the focus; both go before its procedure hears
  // of the change.
  if (!enable) {
    core::drop_capture_under(window);
    core::drop_focus_under(window, nullptr);
  }
  send_message(window, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

bool is_window_enabled(HWND window) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  const core::Window* w = find_locked(s, window);
  // Looks at the window's own style only; a disabled parent does not count.
  return w && !(w->style & WS_DISABLED);
}

bool bring_window_to_top(HWND window) {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    core::Window* w = find_locked(s, window);
    if (!w || w->message_only) return false;
    // A child only moves to the front of its siblings, with no activation; a top-level window goes
    // through set_foreground_window once the lock is released.
    if (w->parent) {
      auto& siblings = find_locked(s, w->parent)->children;
      std::erase(siblings, window);
      siblings.insert(siblings.begin(), window);
      core::mark_screen_locked(s);
      return true;
    }
  }
  return set_foreground_window(window);
}

bool set_window_pos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  auto& s = state();
  bool moved = false, sized = false, top = false;
  int new_width = 0, new_height = 0, new_x = 0, new_y = 0;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return false;
    core::Window* w = find_locked(s, window);
    if (!w || w->message_only) return false;
    top = is_top_level(*w);
    if (!(flags & SWP_NOMOVE)) {
      moved = x != w->x || y != w->y;
      w->x = x, w->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      width = std::max(width, 0), height = std::max(height, 0);
      const bool changed = width != w->width || height != w->height;
      // Set even when the size stays the same, so WM_SIZE goes out on each call without
      // SWP_NOSIZE, whereas WM_MOVE needs a real change of position.
      sized = true;
      if (changed) {
        w->width = width, w->height = height;
        resize_surface(*w, width, height);
        core::set_invalid_locked(s, *w, RECT{0, 0, width, height});
      }
    }
    if (!(flags & SWP_NOZORDER)) {
      if (top) {
        // The style must change before the raise below, which reads it to choose the band.
        if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
        if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
        if (insert_after == HWND_BOTTOM) {
          core::lower_locked(s, window);
        } else if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST ||
                   insert_after == HWND_NOTOPMOST) {
          core::raise_locked(s, window);
        } else if (find_locked(s, insert_after) && insert_after != window) {
          std::erase(s.z_order, window);
          // Searched after the erase, which shifts positions and invalidates iterators. The window
          // lands directly behind insert_after.
          auto at = std::ranges::find(s.z_order, insert_after);
          s.z_order.insert(at == s.z_order.end() ? at : at + 1, window);
        }
      } else if (core::Window* p = find_locked(s, w->parent)) {
        auto& siblings = p->children;
        std::erase(siblings, window);
        // The front is the default, so HWND_TOP, or a handle that is not a sibling, puts the child
        // on top.
        auto at = siblings.begin();
        if (insert_after == HWND_BOTTOM)
          at = siblings.end();
        else if (auto it = std::ranges::find(siblings, insert_after); it != siblings.end())
          at = it + 1;
        siblings.insert(at, window);
      }
    }
    // Copied while locked, because w must not be used once the lock is gone: a procedure called
    // below may destroy the window.
    new_width = w->width, new_height = w->height, new_x = w->x, new_y = w->y;
    core::mark_screen_locked(s);
  }
  if (flags & SWP_HIDEWINDOW) show_window(window, SW_HIDE);
  // Shown without activation; whether the window comes to the foreground is decided at the end of
  // the function.
  if (flags & SWP_SHOWWINDOW) show_window(window, SW_SHOWNA);
  if (moved) send_message(window, WM_MOVE, 0, MAKELPARAM(new_x, new_y));
  if (sized) send_message(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(new_width, new_height));
  if (top && !(flags & SWP_NOACTIVATE) && !(flags & SWP_NOZORDER) && insert_after != HWND_BOTTOM &&
      is_window_visible(window))
    set_foreground_window(window);
  return true;
}

bool move_window(HWND window, int x, int y, int width, int height, bool repaint) {
  // With SWP_NOZORDER the null insert_after is not looked at, so the stacking stays as it is.
  if (!set_window_pos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) return false;
  if (repaint) invalidate_rect(window, nullptr, false);
  return true;
}

bool get_window_rect(HWND window, RECT* rect) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  const core::Window* w = find_locked(s, window);
  if (!w || !rect) return false;
  POINT o = screen_origin_locked(s, window);
  *rect = RECT{o.x, o.y, o.x + w->width, o.y + w->height};
  return true;
}

bool get_client_rect(HWND window, RECT* rect) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  const core::Window* w = find_locked(s, window);
  if (!w || !rect) return false;
  *rect = RECT{0, 0, w->width, w->height};
  return true;
}

bool client_to_screen(HWND window, POINT* point) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!find_locked(s, window) || !point) return false;
  POINT o = screen_origin_locked(s, window);
  point->x += o.x, point->y += o.y;
  return true;
}

bool screen_to_client(HWND window, POINT* point) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!find_locked(s, window) || !point) return false;
  POINT o = screen_origin_locked(s, window);
  point->x -= o.x, point->y -= o.y;
  return true;
}

HWND window_from_point(POINT p) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  for (HWND h : s.z_order) {
    core::Window* w = find_locked(s, h);
    if (!(w->style & WS_VISIBLE)) continue;
    // A disabled top-level window is returned itself, without looking at its children, so the
    // point does not fall through to a window behind it; pointer_target_locked then decides
    // whether the input is dropped.
    if (p.x >= w->x && p.x < w->x + w->width && p.y >= w->y && p.y < w->y + w->height)
      return (w->style & WS_DISABLED) ? h : hit_child_locked(s, h, p.x - w->x, p.y - w->y);
  }
  return nullptr;
}

}  // namespace platform::window
