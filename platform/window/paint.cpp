// Invalidation and painting onto each window's own surface, the device contexts, the composed
// device screen, and the screen's size with the system parameters derived from it.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/image/encode.h"
#include "platform/window/core.h"

namespace platform::window {

using core::find_locked;
using core::state;

namespace {

// The smallest rectangle holding both; an empty one adds nothing.
RECT unite(const RECT& a, const RECT& b) {
  // Without these early returns an empty rectangle at the origin would stretch the result: {} with
  // {50,60,70,80} would give {0,0,70,80} instead of the second one alone.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT client_of(const core::Window& w) {
  return RECT{0, 0, w.width, w.height};
}

// Draws no pixel: the context of a window whose surface has no area.
std::shared_ptr<gdi::Surface> empty_surface() {
  // One pixel shared by every window without a surface; context_over clips it away, so no window's
  // drawing is meant to land there.
  static auto one = gdi::Surface::create(1, 1);
  return one;
}

// A window without a surface still gets a usable context, so painters need no null check for that
// case; its clip starts out empty.
std::unique_ptr<gdi::DeviceContext> context_over(const core::Window& w) {
  if (w.surface) return gdi::DeviceContext::over(w.surface);
  auto dc = gdi::DeviceContext::over(empty_surface());
  dc->intersect_clip(RECT{});
  return dc;
}

int bar_height(const device::ScreenSize& screen) {
  return device::bar_height(device::profile() == device::Profile::smartphone, screen.width);
}

// The work area and the input panel as the device's screen gives them.
void derive_screen_locked(core::State& s) {
  // The bar's height is taken off both top and bottom. With a 240x320 screen and a bar of 26, say,
  // the work area is {0,26,240,294} and the panel's rectangle {0,214,240,294}.
  const int bar = bar_height(s.screen);
  s.work = RECT{0, bar, s.screen.width, s.screen.height - bar};
  const int panel = s.screen.width >= 480 ? 160 : 80;  // the keyboard's height
  s.sip = SIPINFO{};
  s.sip.rcVisibleDesktop = s.work;
  s.sip.rcSipRect = RECT{0, s.work.bottom - panel, s.screen.width, s.work.bottom};
  // The old surface is replaced, so the screen contexts over it are destroyed too: an HDC from
  // get_dc(nullptr) must not be kept across a size change. The new surface has nothing on it yet,
  // hence the stale mark.
  s.screen_surface = gdi::Surface::create(s.screen.width, s.screen.height);
  s.screen_dcs.clear();
  s.screen_stale = s.unpresented = true;
}

// Draws a window's surface, then its visible children bottom first, clipped to `clip` (screen).
void compose_window_locked(core::State& s, gdi::DeviceContext& dc, HWND window, POINT origin, RECT clip) {
  // The handle must be of a live window, as the result is used unchecked. The clip only shrinks on
  // the way down, so a child never draws outside its parent.
  core::Window* w = find_locked(s, window);
  const RECT area{origin.x, origin.y, origin.x + w->width, origin.y + w->height};
  clip = gdi::intersect(clip, area);
  if (clip.empty()) return;
  if (w->surface) {
    // One context serves all windows of a composition; without the reset, the clip of the window
    // drawn before would still cut this one.
    dc.reset_clip();
    dc.intersect_clip(clip);
    gdi::bit_blt(dc, origin.x, origin.y, w->width, w->height, *w->surface, 0, 0, gdi::SRCCOPY);
  }
  // Children are listed topmost first, so walking backwards draws the topmost last. A hidden child
  // is skipped with everything below it.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    core::Window* c = find_locked(s, *it);
    if (c->style & WS_VISIBLE)
      compose_window_locked(s, dc, *it, POINT{origin.x + c->x, origin.y + c->y}, clip);
  }
}

// Whether a visible top-level window's surface covers the whole area: what lies under it need not
// be cleared first.
bool covered_locked(core::State& s, const RECT& area) {
  // Only a single window that covers the area alone counts; two that cover it side by side answer
  // false, which merely costs a clearing.
  for (HWND h : s.z_order) {
    core::Window* w = find_locked(s, h);
    // A surface smaller than its window leaves a strip that the blit does not fill, so such a
    // window covers nothing here.
    if (!(w->style & WS_VISIBLE) || !w->surface || w->surface->width() < w->width ||
        w->surface->height() < w->height)
      continue;
    const RECT r{w->x, w->y, w->x + w->width, w->y + w->height};
    if (r.left <= area.left && r.top <= area.top && r.right >= area.right && r.bottom >= area.bottom) return true;
  }
  return false;
}

// Composes the windows again inside `area` only; what lies outside stays as it was. The screen
// was cleared to opaque black once, and a blit keeps the alpha it finds.
void compose_area_locked(core::State& s, RECT area, bool cleared) {
  area = gdi::intersect(area, s.screen_surface->bounds());
  if (area.empty()) return;
  // When the surface is not known to be cleared, the fill happens even under a covering window,
  // because the blits would otherwise keep whatever alpha the pixels had.
  if (!cleared || !covered_locked(s, area))
    for (int y = area.top; y < area.bottom; ++y)
      std::fill_n(&s.screen_surface->at(area.left, y), area.width(), 0xFF000000u);
  auto dc = gdi::DeviceContext::over(s.screen_surface);
  for (auto it = s.z_order.rbegin(); it != s.z_order.rend(); ++it) {
    core::Window* w = find_locked(s, *it);
    if (w->style & WS_VISIBLE) compose_window_locked(s, *dc, *it, POINT{w->x, w->y}, area);
  }
}

// The changed part of the screen since the last composition; composes it.
RECT compose_changed_locked(core::State& s) {
  // The screen must exist before its bounds are read. Stale means that the whole screen is
  // composed and cleared again; otherwise only the gathered damage is. Both marks are reset here,
  // so a second call with no change in between composes nothing.
  core::ensure_screen_locked(s);
  RECT changed = s.screen_damage;
  const bool stale = s.screen_stale;
  if (stale) changed = s.screen_surface->bounds();
  s.screen_stale = false;
  s.screen_damage = RECT{};
  compose_area_locked(s, changed, !stale);
  // Damage may reach past the edge when a window lies partly off the screen; callers get only the
  // part that exists.
  return gdi::intersect(changed, s.screen_surface->bounds());
}

const gdi::Surface& compose_locked(core::State& s) {
  compose_changed_locked(s);
  return *s.screen_surface;
}

// A window's client origin on the screen.
POINT screen_origin_locked(core::State& s, const core::Window& window) {
  // Positions are relative to the parent, so they are added up to the top: a child at (10,20) in a
  // top-level window at (0,26) starts at (10,46). A parent that is not found ends the walk with
  // the sum so far.
  POINT origin{window.x, window.y};
  for (const core::Window* w = &window; w->parent;) {
    w = find_locked(s, w->parent);
    if (!w) break;
    origin.x += w->x;
    origin.y += w->y;
  }
  return origin;
}

// The handles are copied and the lock released before sending, since a window procedure may call
// functions here that take the same non-recursive lock. Each handle is checked again because an
// earlier receiver may have destroyed that window.
void send_to_top_level(UINT message, WPARAM wparam) {
  std::vector<HWND> order;
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    order = s.z_order;
  }
  for (HWND h : order)
    if (is_window(h)) send_message(h, message, wparam, 0);
}

}  // namespace

namespace core {

void ensure_screen_locked(State& s) {
  // A width of 0 means the screen was never set up. Whatever reads or sets the screen, work area
  // or panel state must come through here first.
  if (s.screen.width > 0) return;
  s.screen = device::screen_size();
  derive_screen_locked(s);
}

// For changes whose extent is not known, such as drawing through a released window context;
// mark_screen_area_locked is the cheaper choice when it is.
void mark_screen_locked(State& s) {
  s.screen_stale = s.unpresented = true;
}

// The area is in the window's own coordinates and is cut to its size, then shifted: {5,5,50,50} of
// a 30x30 window at screen position (100,40) adds {105,45,130,70}.
void mark_screen_area_locked(State& s, HWND window, const RECT& area) {
  Window* w = find_locked(s, window);
  if (!w) return;
  const RECT part = gdi::intersect(area, client_of(*w));
  if (part.empty()) return;
  const POINT origin = screen_origin_locked(s, *w);
  s.screen_damage = unite(s.screen_damage, RECT{part.left + origin.x, part.top + origin.y,
                                                part.right + origin.x, part.bottom + origin.y});
  s.unpresented = true;
}

void present_if_changed() {
  // Nobody looks: the damage waits for the screen to be read.
  if (!backend().shows_screen()) return;
  auto& s = state();
  const gdi::Surface* screen = nullptr;
  RECT changed;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.unpresented) return;
    s.unpresented = false;
    changed = compose_changed_locked(s);
    // Used after the lock is released, so the surface must not be replaced until present_area
    // returns; a screen size change replaces it.
    screen = s.screen_surface.get();
  }
  // Nothing visible changed (a paint of a window that another covers, say): nothing to show.
  if (!changed.empty()) backend().present_area(*screen, changed);
}

// Replaces the update rectangle; a caller that wants to add to it unites first, as invalidate_rect
// does. The paint_maybe flag is only a hint that a search is worthwhile, and take_paint_locked
// lowers it.
void set_invalid_locked(State& s, Window& w, const RECT& area) {
  w.invalid = area;
  if (!area.empty()) s.paint_maybe = true;
}

// Makes up a WM_PAINT from the update rectangles instead of taking one from a queue. The rectangle
// is left as it is, so the same window is reported again until begin_paint or validate_rect
// empties it.
bool take_paint_locked(State& s, const Filter& filter, MSG* msg) {
  if (!filter.admits_message(WM_PAINT) || !s.paint_maybe) return false;
  // Depth first: a parent before its children, top-level windows topmost first.
  std::vector<HWND> stack(s.z_order.rbegin(), s.z_order.rend());
  // The last entry is taken first, which is why both the top-level windows and the children are
  // put on the stack in reverse.
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Window* w = find_locked(s, h);
    // Skips the children as well: they cannot show while their parent is hidden. A window that the
    // filter refuses, in contrast, still has its children looked at.
    if (!(w->style & WS_VISIBLE)) continue;
    if (!w->invalid.empty() && admits_window_locked(s, filter, h)) {
      *msg = MSG{h, WM_PAINT, 0, 0, clock::tick_count()};
      return true;
    }
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
  }
  // Hidden or filtered out ones still wait for their paint.
  s.paint_maybe = std::ranges::any_of(s.windows, [](const auto& entry) { return !entry.second.invalid.empty(); });
  return false;
}

}  // namespace core

bool invalidate_rect(HWND window, const RECT* rect, bool) {
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    core::Window* w = find_locked(s, window);
    if (!w || w->message_only) return false;
    // A null rectangle stands for the whole client area. A part that falls wholly outside counts
    // as success but asks for no paint.
    const RECT part = gdi::intersect(rect ? *rect : client_of(*w), client_of(*w));
    if (part.empty()) return true;
    // One rectangle holds all requests: {0,0,10,10} and then {90,90,100,100} leave {0,0,100,100}
    // to be painted.
    core::set_invalid_locked(s, *w, unite(w->invalid, part));
  }
  core::backend().wake();
  return true;
}

bool validate_rect(HWND window, const RECT* rect) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::Window* w = find_locked(s, window);
  if (!w) return false;
  if (!rect) {
    w->invalid = RECT{};
    return true;
  }
  // One rectangle is kept, so only a cut across a whole side makes it smaller.
  RECT& u = w->invalid;
  // With {0,0,100,100} invalid, validating {0,0,100,40} leaves {0,40,100,100}. Validating the
  // middle strip {0,30,100,60} or the corner {0,0,50,50} changes nothing, so too much is repainted
  // rather than too little.
  const RECT& r = *rect;
  if (r.left <= u.left && r.right >= u.right) {
    if (r.top <= u.top && r.bottom > u.top) u.top = r.bottom;
    if (r.bottom >= u.bottom && r.top < u.bottom) u.bottom = r.top;
  } else if (r.top <= u.top && r.bottom >= u.bottom) {
    if (r.left <= u.left && r.right > u.left) u.left = r.right;
    if (r.right >= u.right && r.left < u.right) u.right = r.left;
  }
  // Validating all of {0,0,100,100} makes the cuts above leave top 100 and bottom 0; such a
  // leftover becomes the plain empty rectangle.
  if (u.empty()) u = RECT{};
  return true;
}

bool get_update_rect(HWND window, RECT* rect, bool) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::Window* w = find_locked(s, window);
  if (!w) return false;
  // Only looks: the update rectangle stays, and the paint is still due.
  if (rect) *rect = w->invalid;
  return !w->invalid.empty();
}

HDC begin_paint(HWND window, PAINTSTRUCT* paint) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::Window* w = find_locked(s, window);
  if (!w || w->message_only || !core::is_ui_locked(s)) return nullptr;
  // The window owns this context; the returned pointer is good until end_paint, or until another
  // begin_paint replaces it.
  w->paint_dc = context_over(*w);
  w->paint_dc->intersect_clip(w->invalid);
  if (paint) *paint = PAINTSTRUCT{w->paint_dc.get(), false, w->invalid};
  // The rectangle moves to painting for end_paint, and invalid is emptied at the start rather than
  // the end, so an invalidation made during the paint is kept and brings another one. The clip
  // above must be set before this.
  w->painting = w->invalid;
  w->invalid = RECT{};
  return w->paint_dc.get();
}

bool end_paint(HWND window, const PAINTSTRUCT*) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::Window* w = find_locked(s, window);
  // Without a begin_paint before it there is no context, and the call fails.
  if (!w || !w->paint_dc) return false;
  // The paint's context was clipped to the update rectangle: nothing outside it changed, unless
  // the painter dropped that clip.
  const RECT changed = w->paint_dc->clip_was_reset() ? client_of(*w) : w->painting;
  // Dropped only after the line above has asked it about its clip.
  w->paint_dc.reset();
  if (core::visible_locked(s, window)) core::mark_screen_area_locked(s, window, changed);
  w->painting = RECT{};
  return true;
}

bool update_window(HWND window) {
  if (!is_window(window)) return false;
  std::vector<HWND> order{window};
  // The list grows while it is walked, hence the index instead of an iterator. Parents are painted
  // before their children, directly and without the queue, and a window with nothing invalid gets
  // no message.
  for (size_t i = 0; i < order.size(); ++i) {
    HWND h = order[i];
    if (is_window_visible(h) && get_update_rect(h, nullptr, false)) send_message(h, WM_PAINT, 0, 0);
    enum_child_windows(h, [&](HWND c) { return order.push_back(c), true; });
  }
  return true;
}

HDC get_dc(HWND window) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!core::is_ui_locked(s)) return nullptr;
  if (!window) {
    // Brings the surface up to date first, so pixels read through the context match the windows.
    // What is drawn through it lasts only until that area is composed again.
    compose_locked(s);
    s.screen_dcs.push_back(gdi::DeviceContext::over(s.screen_surface));
    return s.screen_dcs.back().get();
  }
  core::Window* w = find_locked(s, window);
  if (!w || w->message_only) return nullptr;
  // Kept by the window until release_dc. Unlike a paint's context it is not clipped to the update
  // rectangle, and several may be out at once.
  w->dcs.push_back(context_over(*w));
  return w->dcs.back().get();
}

bool release_dc(HWND window, HDC dc) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // The pointer is only compared, never followed, so an unknown one is simply not found and the
  // call answers false.
  auto drop = [dc](std::vector<std::unique_ptr<gdi::DeviceContext>>& list) {
    return std::erase_if(list, [dc](const auto& d) { return d.get() == dc; }) > 0;
  };
  if (!window) return drop(s.screen_dcs);
  core::Window* w = find_locked(s, window);
  if (!w || !drop(w->dcs)) return false;
  // What was drawn through the context is not tracked, so the whole screen is composed again.
  if (core::visible_locked(s, window)) core::mark_screen_locked(s);
  return true;
}

// The context is ignored: the answers describe the device's screen. An unknown index gives 0.
int get_device_caps(HDC, int index) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::ensure_screen_locked(s);
  switch (index) {
    case HORZRES:
      return s.screen.width;
    case VERTRES:
      return s.screen.height;
    case BITSPIXEL:
      return 32;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return s.screen.width >= 480 ? 192 : 96;
    default:
      return 0;
  }
}

std::shared_ptr<const gdi::Surface> get_window_surface(HWND window) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::Window* w = find_locked(s, window);
  // The shared pointer keeps the pixels alive even if the window lets go of its surface later.
  return w ? w->surface : nullptr;
}

// The reference outlives the lock: later compositions change the pixels and a size change replaces
// the surface, so copy what must last.
const gdi::Surface& composed_screen() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return compose_locked(s);
}

device::ScreenSize screen_size() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::ensure_screen_locked(s);
  return s.screen;
}

bool set_screen_size(int width, int height) {
  if (width < 1 || height < 1 || width > device::max_screen_side || height > device::max_screen_side)
    return false;
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s)) return false;
    core::ensure_screen_locked(s);
    // The same size again succeeds without telling anyone.
    if (s.screen == device::ScreenSize{width, height}) return true;
    s.screen = {width, height};
    // Also overwrites a work area or panel state set earlier with set_work_area or set_sip_info.
    derive_screen_locked(s);
  }
  // The lock is released by now, as the receivers may call back in. Windows are told last, when
  // the new size and work area can already be read.
  core::backend().screen_size_changed(width, height);
  core::tell_shell(ShellEvent::screen_changed, nullptr);
  send_to_top_level(WM_SETTINGCHANGE, SPI_SETWORKAREA);
  return true;
}

RECT work_area() {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::ensure_screen_locked(s);
  return s.work;
}

int shell_bar_height() {
  // Takes the lock inside screen_size, so it must not be called with the lock held.
  return bar_height(screen_size());
}

void set_work_area(const RECT& area, bool notify) {
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Needed even though the area is overwritten next: a first set-up happening later would derive
    // the work area again and lose this one.
    core::ensure_screen_locked(s);
    s.work = area;
  }
  if (notify) send_to_top_level(WM_SETTINGCHANGE, SPI_SETWORKAREA);
}

void set_sip_info(const SIPINFO& info, bool notify) {
  {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    core::ensure_screen_locked(s);
    s.sip = info;
    // Whatever size the caller filled in, readers get the true one.
    s.sip.cbSize = sizeof(SIPINFO);
  }
  if (notify) send_to_top_level(WM_SETTINGCHANGE, SPI_SETSIPINFO);
}

bool system_parameters_info(UINT action, UINT param, void* data, UINT) {
  if (!data) return false;
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::ensure_screen_locked(s);
  switch (action) {
    case SPI_GETWORKAREA:
      *static_cast<RECT*>(data) = s.work;
      return true;
    case SPI_GETSIPINFO: {
      auto* info = static_cast<SIPINFO*>(data);
      // The caller must fill in cbSize beforehand; a default-made SIPINFO already has it.
      if (info->cbSize != sizeof(SIPINFO)) return false;
      *info = s.sip;
      return true;
    }
    case SPI_GETPLATFORMTYPE: {
      const std::wstring type = device::platform_type();
      // Here param is the room in characters, with the closing zero: a name of 8 characters needs
      // 9. Too little room writes nothing.
      if (param < type.size() + 1) return false;
      auto* out = static_cast<char16_t*>(data);
      for (size_t i = 0; i < type.size(); ++i) out[i] = static_cast<char16_t>(type[i]);
      out[type.size()] = 0;
      return true;
    }
    default:
      return false;
  }
}

bool get_version_ex(OSVERSIONINFO* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) return false;
  *info = OSVERSIONINFO{};
  info->dwMajorVersion = static_cast<uint32_t>(device::major_version());
  // A major version of 4 is reported as 4.20, one of 5 as 5.1.
  info->dwMinorVersion = info->dwMajorVersion >= 5 ? 1 : 20;
  info->dwPlatformId = 3;  // the handheld's platform
  return true;
}

int get_system_metrics(int index) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::ensure_screen_locked(s);
  // From a width of 480 on, pixel distances double, as the reported dots per inch do: the
  // double-tap range is 8 instead of 4.
  const int scale = s.screen.width >= 480 ? 2 : 1;
  switch (index) {
    case SM_CXSCREEN:
      return s.screen.width;
    case SM_CYSCREEN:
      return s.screen.height;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4 * scale;
    default:
      return 0;
  }
}

bool save_screen_png(const std::string& path) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // The lock is held while the file is written, so no composition changes the pixels midway; other
  // callers wait that long.
  return image::write_png(compose_locked(s), path);
}

bool save_window_png(HWND window, const std::string& path) {
  // Saves the window's own surface alone, without its children or whatever covers it; a window
  // without a surface gives false.
  auto surface = get_window_surface(window);
  return surface && image::write_png(*surface, path);
}

}  // namespace platform::window
