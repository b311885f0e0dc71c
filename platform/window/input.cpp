// Input as the backends deliver it: the stylus (hit test, click activation, double taps, the
// capture), keys with their state and characters, committed input-method text, the shell's keys;
// and the tap-and-hold recogniser that watches the stylus while a press is handled.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/window/core.h"

namespace platform::window {

using core::find_locked;
using core::state;

namespace {

// Double taps: the second down within this time and distance of the first, on the same window.
constexpr uint32_t kDoubleTapMs = 500;

int dpi_scale_locked(core::State& s) {
  core::ensure_screen_locked(s);
  return s.screen.width >= 480 ? 2 : 1;
}

bool within(POINT a, POINT b, int pixels) {
  return std::abs(a.x - b.x) <= pixels && std::abs(a.y - b.y) <= pixels;
}

void post_input_locked(core::State& s, MSG msg) {
  msg.time = clock::tick_count();
  s.posted.push_back(msg);
}

// Where stylus input at this screen point goes: the capture window, else the window under it when
// that and its top-level window take input. Null to drop it.
HWND pointer_target_locked(core::State& s, HWND hit) {
  if (s.capture) return s.capture;
  if (!hit || !core::enabled_chain_locked(s, hit)) return nullptr;
  return hit;
}

LPARAM client_point_locked(core::State& s, HWND window, POINT p) {
  for (core::Window* w = find_locked(s, window); w; w = w->parent ? find_locked(s, w->parent) : nullptr)
    p.x -= w->x, p.y -= w->y;
  return MAKELPARAM(p.x, p.y);
}

// Where keys and text go: the focus window, else the active one, when it takes input.
HWND key_target_locked(core::State& s) {
  HWND target = s.focus ? s.focus : s.active;
  if (!target || !core::enabled_chain_locked(s, target) ||
      !core::enabled_chain_locked(s, core::top_level_locked(s, target)))
    return nullptr;
  return target;
}

// The character a key types without an input method's say: letters (capital with Shift; with Ctrl
// the control character 1 to 26, so Ctrl+C types no "c"), digits, space and the control keys that
// type a control character.
char16_t plain_character(UINT vk, bool shift, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(ctrl ? vk - 'A' + 1 : shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return static_cast<char16_t>(vk);
  switch (vk) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return 13;
    case VK_BACK:
      return 8;
    case VK_TAB:
      return 9;
    case VK_ESCAPE:
      return 27;
    default:
      return 0;
  }
}

}  // namespace

namespace core {

void forget_input_locked(State& s, HWND window) {
  if (s.stylus.last_down_window == window) s.stylus.last_down_valid = false;
}

void ime_taken_locked(State& s, const MSG& msg) {
  if (msg.message != WM_IME_COMPOSITION || !(msg.lParam & GCS_RESULTSTR)) return;
  Window* w = find_locked(s, msg.hwnd);
  if (!w || w->ime->pending.empty()) return;
  w->ime->result = std::move(w->ime->pending.front());
  w->ime->pending.pop_front();
}

}  // namespace core

namespace input {

void pointer_down(int x, int y) {
  auto& s = state();
  bool stroke_open;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    stroke_open = s.stylus.down;
  }
  if (stroke_open) pointer_up(x, y);  // a down without its up: the stroke ends here
  const POINT p{x, y};
  HWND hit = window_from_point(p);
  HWND target, top;
  bool activate = false;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    auto& st = s.stylus;
    st.down = true;
    st.at = st.down_at = p;
    st.down_tick = clock::tick_count();
    st.moved_away = st.dropped = st.hold_at_once = false;
    target = pointer_target_locked(s, hit);
    if (!target) {
      st.dropped = true;  // nothing takes this stroke
      return;
    }
    top = core::top_level_locked(s, target);
    const core::Window* t = find_locked(s, top);
    activate = !s.capture && top != s.active && t && !(t->ex_style & WS_EX_NOACTIVATE);
  }
  if (activate) {
    {
      std::lock_guard<std::mutex> hold(s.lock);
      core::raise_locked(s, top);
    }
    core::activate(top, WA_CLICKACTIVE);
  }
  std::lock_guard<std::mutex> hold(s.lock);
  auto& st = s.stylus;
  const core::Window* w = find_locked(s, target);
  if (!w) return;
  UINT message = WM_LBUTTONDOWN;
  const uint32_t now = clock::tick_count();
  const int distance = 4 * dpi_scale_locked(s);
  if ((w->class_style & CS_DBLCLKS) && st.last_down_valid && st.last_down_window == target &&
      now - st.last_down_tick <= kDoubleTapMs && within(p, st.last_down_at, distance)) {
    message = WM_LBUTTONDBLCLK;
    st.last_down_valid = false;  // a third tap starts a new pair
  } else {
    st.last_down_valid = true;
    st.last_down_window = target;
    st.last_down_at = p;
    st.last_down_tick = now;
  }
  post_input_locked(s, MSG{target, message, MK_LBUTTON, client_point_locked(s, target, p)});
}

void pointer_hold_down(int x, int y) {
  pointer_down(x, y);
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.stylus.down && !s.stylus.dropped) s.stylus.hold_at_once = true;
}

void pointer_move(int x, int y) {
  const POINT p{x, y};
  HWND hit = window_from_point(p);
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  auto& st = s.stylus;
  if (!st.down) return;  // a stylus cannot hover
  st.at = p;
  if (!within(p, st.down_at, kHoldTolerancePixels * dpi_scale_locked(s))) st.moved_away = true;
  if (st.dropped) return;
  HWND target = pointer_target_locked(s, hit);
  if (!target) return;
  post_input_locked(s, MSG{target, WM_MOUSEMOVE, MK_LBUTTON, client_point_locked(s, target, p)});
}

void pointer_up(int x, int y) {
  const POINT p{x, y};
  HWND hit = window_from_point(p);
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  auto& st = s.stylus;
  if (!st.down) return;
  st.down = false;
  st.at = p;
  if (st.dropped) return;
  HWND target = pointer_target_locked(s, hit);
  if (!target) return;
  post_input_locked(s, MSG{target, WM_LBUTTONUP, 0, client_point_locked(s, target, p)});
}

void key_down(UINT vk, char16_t character) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  const uint8_t k = static_cast<uint8_t>(vk);
  const bool was_down = (s.keys[k] & 0x80) != 0;
  s.keys[k] = static_cast<uint8_t>((s.keys[k] | 0x80) ^ (was_down ? 0 : 0x01));
  HWND target = key_target_locked(s);
  if (!target) return;
  const bool alt = (s.keys[VK_MENU] & 0x80) != 0;
  MSG msg{target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, static_cast<LPARAM>(1 | (was_down ? 1u << 30 : 0))};
  // The character is fixed with the press, under the Shift state of that moment.
  msg.character = character
                      ? character
                      : plain_character(vk, (s.keys[VK_SHIFT] & 0x80) != 0, (s.keys[VK_CONTROL] & 0x80) != 0);
  post_input_locked(s, msg);
}

void key_up(UINT vk) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  const uint8_t k = static_cast<uint8_t>(vk);
  const bool alt = (s.keys[VK_MENU] & 0x80) != 0;
  s.keys[k] &= static_cast<uint8_t>(~0x80);
  if (s.swallow_key_up == vk) {
    s.swallow_key_up = 0;
    return;
  }
  HWND target = key_target_locked(s);
  if (!target) return;
  post_input_locked(s, MSG{target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u)});
}

void key(UINT vk, char16_t character) {
  key_down(vk, character);
  key_up(vk);
}

void commit_text(std::wstring_view units) {
  if (units.empty()) return;
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  HWND target = key_target_locked(s);
  if (!target) return;
  find_locked(s, target)->ime->pending.emplace_back(units);
  post_input_locked(s, MSG{target, WM_IME_COMPOSITION, static_cast<WPARAM>(units.back()), GCS_RESULTSTR});
}

void shell_key(ShellKey key, bool down) {
  if (ShellKeyHook hook = core::copy_field(&core::State::shell_key_hook)) hook(key, down);
}

ShellKeyHook set_shell_key_hook(ShellKeyHook hook) {
  return core::swap_field(&core::State::shell_key_hook, std::move(hook));
}

}  // namespace input

int16_t get_key_state(int vk) {
  if (vk < 0 || vk > 255) return 0;
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  const uint8_t k = s.keys[vk];
  return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t get_async_key_state(int vk) {
  return static_cast<int16_t>(get_key_state(vk) & 0x8000);
}

bool translate_message(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
  auto& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!find_locked(s, msg->hwnd)) return false;
    const bool shift = (s.keys[VK_SHIFT] & 0x80) != 0, ctrl = (s.keys[VK_CONTROL] & 0x80) != 0;
    const char16_t c =
        msg->character ? msg->character : plain_character(static_cast<UINT>(msg->wParam), shift, ctrl);
    if (!c) return false;
    const UINT kind = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    s.posted.push_front(MSG{msg->hwnd, kind, c, msg->lParam, clock::tick_count()});
  }
  core::backend().wake();
  return true;
}

HIMC imm_get_context(HWND window) {
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  core::Window* w = find_locked(s, window);
  return w && !w->message_only ? w->ime.get() : nullptr;
}

bool imm_release_context(HWND window, HIMC context) {
  return context && imm_get_context(window) == context;
}

int32_t imm_get_composition_string(HIMC context, uint32_t index, void* buffer, uint32_t buffer_octets) {
  if (!context) return IMM_ERROR_GENERAL;
  auto& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // The context is only trusted when its window still owns it.
  core::Window* w = nullptr;
  for (auto& [h, win] : s.windows)
    if (win.ime.get() == context) w = &win;
  if (!w) return IMM_ERROR_GENERAL;
  if (index == GCS_COMPSTR) return 0;  // nothing is ever left being composed
  if (index != GCS_RESULTSTR) return IMM_ERROR_GENERAL;
  const std::wstring& text = w->ime->result;
  const uint32_t octets = static_cast<uint32_t>(text.size() * 2);
  if (!buffer || buffer_octets == 0) return static_cast<int32_t>(octets);
  const uint32_t units = std::min(octets, buffer_octets) / 2;
  auto* out = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>(text[i]);
    std::memcpy(out + 2 * i, &unit, 2);
  }
  return static_cast<int32_t>(units * 2);
}

UINT recognize_gesture(const SHRGINFO& info) {
  auto& s = state();
  uint32_t start;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!core::is_ui_locked(s) || !find_locked(s, info.hwndClient) || !s.stylus.down || s.stylus.dropped)
      return 0;
    start = s.stylus.down_tick;
    if (s.stylus.hold_at_once) {
      s.stylus.dropped = true;
      return GN_CONTEXTMENU;
    }
  }
  const uint32_t end = start + kHoldTimeMs;
  for (;;) {
    core::backend().pump();
    {
      std::lock_guard<std::mutex> hold(s.lock);
      auto& st = s.stylus;
      if (!st.down || st.moved_away || st.down_tick != start) return 0;
      if (static_cast<int32_t>(clock::tick_count() - end) >= 0) {
        // A hold: the rest of the stroke, and the moves it made within the tolerance, go.
        st.dropped = true;
        std::erase_if(s.posted, [&](const MSG& m) {
          return m.message == WM_MOUSEMOVE && static_cast<int32_t>(m.time - start) >= 0;
        });
        return GN_CONTEXTMENU;
      }
    }
    if (core::backend().drive(end)) continue;
    const int32_t left = static_cast<int32_t>(end - clock::tick_count());
    core::backend().wait(left > 0 ? static_cast<uint32_t>(left) : 0);
  }
}

}  // namespace platform::window
