// The shell's top bar and input panel, its start, and how its pieces follow the active window.
#include "platform/window/shell.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/gdi/draw_text.h"
#include "platform/window/backend.h"
#include "platform/window/menubar.h"
#include "platform/window/shell_draw.h"
#include "platform/window/shell_internal.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

// Runs the top bar, which shows the active window's title and an ok button, and the on-screen
// keyboard panel. shell_start() creates both windows and installs two hooks: on_shell_key() passes
// the hardware keys to the menu bar code, and on_shell_event() keeps the pieces in step with the
// active window and the screen size. The window procedures and the public functions share the
// single Shell record. sh_done_button() and sh_sip_preference() change what is shown for a window
// and start the shell themselves if needed.
constexpr wchar_t kTopBarClass[] = L"HHTaskBar";
constexpr wchar_t kInputPanelClass[] = L"SipWndClass";

struct Shell {
  bool running = false;
  HWND top_bar = nullptr;
  HWND panel = nullptr;
  // The windows that have asked for the ok button; it is drawn only while one of them is active.
  std::set<HWND> done_buttons;
  HWND panel_for = nullptr;  // the top-level window that asked for the input panel
  bool ok_pressed = false;
  int panel_pressed = -1;  // the key under the stylus
};

Shell& shell() {
  // Allocated once and never freed, so it stays valid even for calls made during program exit.
  static auto* s = new Shell;
  return *s;
}

// Climbs the parents until there is none and answers the last window reached; null gives null.
HWND top_level_of(HWND window) {
  for (HWND p = window; p; p = get_parent(p)) window = p;
  return window;
}

// Told by class name, so it also covers the menu_worker windows, which are not created here. The
// shell's own windows must not put a title in the bar or set off a menu bar update.
bool is_shell_window(HWND window) {
  std::wstring name = get_class_name(window);
  return name == kTopBarClass || name == kInputPanelClass || name == L"menu_worker";
}

// ---- Top bar ----------------------------------------------------------------------------------

RECT ok_box(const RECT& client) {
  // The button is twice as wide as the bar is high: a bar of 240 by 26 gives {188, 0, 240, 26}.
  // Painting and hit testing both use this box, so they cannot drift apart.
  int w = client.height() * 2;
  return {client.right - w, 0, client.right, client.bottom};
}

LRESULT top_bar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Shell& s = shell();
  switch (message) {
    case WM_PAINT:
      shell_draw::paint(window, [&](gdi::DeviceContext& dc, const RECT& client) {
        gdi::fill_rect(dc, client, shell_draw::kBarBack);
        HWND active = get_active_window();
        bool ok = active && s.done_buttons.count(active);
        int pad = 6 * shell_draw::scale();
        // The title ends before the ok box when there is one, else at the bar's right edge.
        RECT text{client.left + pad, 0, (ok ? ok_box(client).left : client.right) - pad, client.bottom};
        if (active && !is_shell_window(active))
          shell_draw::label(dc, get_window_text(active), text, gdi::DT_LEFT, shell_draw::kBarText, true);
        if (ok) {
          RECT box = ok_box(client);
          if (s.ok_pressed) gdi::fill_rect(dc, box, shell_draw::kBarPressed);
          shell_draw::frame(dc, {box.left + pad / 2, pad / 2, box.right - pad / 2, box.bottom - pad / 2},
                            shell_draw::kBarText);
          shell_draw::label(dc, L"ok", box, gdi::DT_CENTER, shell_draw::kBarText, true);
        }
      });
      return 0;
    case WM_LBUTTONDOWN: {
      RECT client;
      get_client_rect(window, &client);
      HWND active = get_active_window();
      // A press elsewhere on the bar does nothing. Capture brings the release here even if the
      // stylus slides off the bar.
      if (active && s.done_buttons.count(active) &&
          ok_box(client).contains(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam))) {
        s.ok_pressed = true;
        set_capture(window);
        invalidate_rect(window, nullptr, false);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      // Copied before the capture is released, because the WM_CAPTURECHANGED case below clears the
      // flag too.
      bool was = s.ok_pressed;
      s.ok_pressed = false;
      if (get_capture() == window) release_capture();
      RECT client;
      get_client_rect(window, &client);
      HWND active = get_active_window();
      // The press counts only if the stylus lifts inside the box and the window active now still
      // has the button. IDOK is posted, so the window handles it later from its message queue and
      // not inside this call.
      if (was && active && s.done_buttons.count(active) &&
          ok_box(client).contains(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)))
        post_message(active, WM_COMMAND, IDOK, 0);
      invalidate_rect(window, nullptr, false);
      return 0;
    }
    // Losing the capture to another window cancels the press.
    case WM_CAPTURECHANGED:
      if (s.ok_pressed) invalidate_rect(window, nullptr, false);
      s.ok_pressed = false;
      return 0;
    case WM_DESTROY:
      // The shell ends with its top bar (the window system shuts down): it lets go of the input.
      s.top_bar = nullptr;
      s.running = false;
      input::set_shell_key_hook({});
      set_shell_event_hook({});
      return 0;
    default:
      return def_window_proc(window, message, wparam, lparam);
  }
}

// ---- Input panel ------------------------------------------------------------------------------

// The keys, row by row: "\b" Backspace, "\r" Enter; each row's keys share its width equally.
const std::wstring_view kPanelRows[] = {L"1234567890", L"qwertyuiop", L"asdfghjkl\b", L"zxcvbnm,. \r"};
// Has to match the number of strings in kPanelRows, which are indexed up to it.
constexpr int kPanelRowCount = 4;

int panel_row_height() {
  return 18 * shell_draw::scale();
}

// The panel spans the screen's width and leaves a strip of one bar height free below it. On a
// 240x320 screen with scale 1 and a bar of 26, four rows of 18 make 72, so the panel is {0, 222,
// 240, 294}.
RECT panel_rect() {
  device::ScreenSize s = screen_size();
  int h = panel_row_height() * kPanelRowCount;
  int bottom = s.height - shell_bar_height();
  return {0, bottom - h, s.width, bottom};
}

struct PanelKey {
  wchar_t ch;
  RECT box;
};

// The order of this list is the key's index for drawing, hit testing and typing alike. Multiplying
// before dividing makes neighbours share an edge and the last key end at the full width: 235
// pixels over 10 keys give 0 to 23, 23 to 47, and finally 211 to 235.
std::vector<PanelKey> panel_keys(const RECT& client) {
  std::vector<PanelKey> keys;
  int rh = client.height() / kPanelRowCount;
  for (int r = 0; r < kPanelRowCount; ++r) {
    std::wstring_view row = kPanelRows[r];
    int n = static_cast<int>(row.size());
    for (int i = 0; i < n; ++i)
      keys.push_back({row[static_cast<size_t>(i)],
                      {client.width() * i / n, r * rh, client.width() * (i + 1) / n, (r + 1) * rh}});
  }
  return keys;
}

std::wstring key_label(wchar_t ch) {
  if (ch == L'\b') return L"<-";
  if (ch == L'\r') return L"Ent";
  if (ch == L' ') return L"__";
  return std::wstring(1, ch);
}

// Sends a full key press with both the virtual key and the character: 'q' goes out as 'Q' with the
// character 'q'. Digits reach the last line, since their characters equal their virtual keys.
void type_key(wchar_t ch) {
  if (ch == L'\b') return input::key(VK_BACK, 8);
  if (ch == L'\r') return input::key(VK_RETURN, 13);
  if (ch == L' ') return input::key(VK_SPACE, u' ');
  if (ch == L',') return input::key(0xBC, u',');
  if (ch == L'.') return input::key(0xBE, u'.');
  if (ch >= L'a' && ch <= L'z')
    return input::key(static_cast<UINT>(ch - L'a' + L'A'), static_cast<char16_t>(ch));
  input::key(static_cast<UINT>(ch), static_cast<char16_t>(ch));
}

LRESULT panel_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Shell& s = shell();
  // Works from the client area as it is now, so it stays right after a screen turn. A point on no
  // key, such as rows left over by the division, gives -1.
  auto key_at = [&](LPARAM lp) {
    RECT client;
    get_client_rect(window, &client);
    std::vector<PanelKey> keys = panel_keys(client);
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i].box.contains(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))) return static_cast<int>(i);
    return -1;
  };
  switch (message) {
    case WM_PAINT:
      shell_draw::paint(window, [&](gdi::DeviceContext& dc, const RECT& client) {
        gdi::fill_rect(dc, client, shell_draw::kPanelBack);
        std::vector<PanelKey> keys = panel_keys(client);
        for (size_t i = 0; i < keys.size(); ++i) {
          if (static_cast<int>(i) == s.panel_pressed) gdi::fill_rect(dc, keys[i].box, shell_draw::kHighlight);
          shell_draw::frame(dc, keys[i].box, shell_draw::kPanelGrey);
          shell_draw::label(
              dc, key_label(keys[i].ch), keys[i].box, gdi::DT_CENTER,
              static_cast<int>(i) == s.panel_pressed ? shell_draw::kHighlightText : shell_draw::kPanelText);
        }
      });
      return 0;
    case WM_LBUTTONDOWN:
      // May be -1; the release then types nothing.
      s.panel_pressed = key_at(lparam);
      set_capture(window);
      invalidate_rect(window, nullptr, false);
      return 0;
    case WM_LBUTTONUP: {
      // Kept before release_capture(), as WM_CAPTURECHANGED resets panel_pressed.
      int was = s.panel_pressed;
      s.panel_pressed = -1;
      if (get_capture() == window) release_capture();
      invalidate_rect(window, nullptr, false);
      // A key types on release, and only if the stylus is still on the key it pressed; sliding off
      // cancels it.
      if (was >= 0 && was == key_at(lparam)) {
        RECT client;
        get_client_rect(window, &client);
        type_key(panel_keys(client)[static_cast<size_t>(was)].ch);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      s.panel_pressed = -1;
      invalidate_rect(window, nullptr, false);
      return 0;
    case WM_DESTROY:
      s.panel = nullptr;
      return 0;
    default:
      return def_window_proc(window, message, wparam, lparam);
  }
}

// Shows or hides the panel and tells every window what the visible desktop is now.
void set_panel(bool on, HWND for_window) {
  Shell& s = shell();
  if (!s.panel) return;
  bool showing = is_window_visible(s.panel);
  // Set before the early return, so a panel that is already up passes to its new owner without
  // being announced again.
  s.panel_for = on ? for_window : nullptr;
  if (on == showing) return;
  // SW_SHOWNA shows the panel without activating it; the window being typed into stays active.
  show_window(s.panel, on ? SW_SHOWNA : SW_HIDE);
  RECT panel = panel_rect();
  RECT area = work_area();
  SIPINFO info;
  info.fdwFlags = on ? (SIPF_ON | SIPF_DOCKED) : SIPF_OFF;
  info.rcSipRect = panel;
  info.rcVisibleDesktop = area;
  // With a work area ending at 294 and the panel starting at 222, the visible desktop ends at 222.
  // When the panel goes down it is the whole work area again.
  if (on) info.rcVisibleDesktop.bottom = std::min(area.bottom, panel.top);
  set_sip_info(info, true);
}

// Declared early because shell_start() installs it as a hook before its definition.
void on_shell_event(ShellEvent event, HWND window);

bool on_shell_key(input::ShellKey key, bool down) {
  switch (key) {
    case input::ShellKey::soft1:
      return press_soft_key(0, down);
    case input::ShellKey::soft2:
      return press_soft_key(1, down);
    case input::ShellKey::back:
      return press_back_key(down);
  }
  return false;
}

}  // namespace

void shell_start() {
  Shell& s = shell();
  // Once per window system: a shutdown (between tests) destroys the windows and the classes.
  if (s.top_bar && is_window(s.top_bar)) return;
  s.running = true;
  s.done_buttons.clear();
  s.panel_for = nullptr;
  register_class({kTopBarClass, 0, &top_bar_proc, nullptr, shell_draw::kBarBack, 0});
  register_class({kInputPanelClass, 0, &panel_proc, nullptr, shell_draw::kPanelBack, 0});
  // The hooks are in place before the windows exist, so on_shell_event() has to cope with a null
  // top_bar or panel.
  input::set_shell_key_hook(&on_shell_key);
  set_shell_event_hook(&on_shell_event);
  s.top_bar = create_window_ex(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kTopBarClass, L"", WS_POPUP, 0, 0,
                               screen_size().width, shell_bar_height(), nullptr);
  RECT r = panel_rect();
  s.panel = create_window_ex(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kInputPanelClass, L"", WS_POPUP, r.left, r.top,
                             r.width(), r.height(), nullptr);
  // Only the bar is shown; the panel stays hidden until set_panel() is asked for it.
  if (s.top_bar) show_window(s.top_bar, SW_SHOWNA);
}

bool shell_running() {
  return shell().running && shell().top_bar;
}

HWND shell_top_bar() {
  return shell().top_bar;
}

HWND shell_input_panel() {
  return shell().panel;
}

bool sh_done_button(HWND window, UINT state) {
  if (!is_window(window)) return false;
  shell_start();
  Shell& s = shell();
  // If both flags are given, SHDB_SHOW wins; with neither, nothing changes and the answer is
  // false.
  if (state & SHDB_SHOW)
    s.done_buttons.insert(window);
  else if (state & SHDB_HIDE)
    s.done_buttons.erase(window);
  else
    return false;
  if (s.top_bar) invalidate_rect(s.top_bar, nullptr, false);
  return true;
}

bool sh_sip_preference(HWND window, UINT request) {
  if (!is_window(window)) return false;
  shell_start();
  Shell& s = shell();
  if (!s.panel) return false;
  // A control may ask on behalf of its form: the top-level window is what gets compared and
  // remembered as the owner.
  HWND top = top_level_of(window);
  // Only the active window may move the panel; a window in the background asks in vain.
  if (top != get_active_window()) return false;
  if (request == SIP_UP)
    set_panel(true, top);
  else if (request == SIP_DOWN)
    set_panel(false, nullptr);
  else
    return false;
  return true;
}

bool input_panel_showing() {
  return shell().panel && is_window_visible(shell().panel);
}

void shell_foreground_changed(HWND window) {
  Shell& s = shell();
  if (!s.running) return;
  s.done_buttons.erase(nullptr);
  // Windows destroyed since the last change are dropped here, as nothing else removes them from
  // the set.
  std::erase_if(s.done_buttons, [](HWND w) { return !is_window(w); });
  // The panel belongs to the window that asked for it and goes down as soon as another one becomes
  // active.
  if (s.panel_for && s.panel_for != window) set_panel(false, nullptr);
  menu_bars_follow_active(window);
  if (s.top_bar) invalidate_rect(s.top_bar, nullptr, false);
}

namespace {

void on_shell_event(ShellEvent event, HWND window) {
  Shell& s = shell();
  switch (event) {
    case ShellEvent::activated:
      shell_foreground_changed(window);
      break;
    case ShellEvent::title_changed:
      // Only the active window's title is drawn, so a change to any other needs no repaint.
      if (s.top_bar && window == get_active_window()) invalidate_rect(s.top_bar, nullptr, false);
      break;
    case ShellEvent::shown:
    case ShellEvent::hidden:
    case ShellEvent::destroyed:
      // Skipping the shell's own windows keeps the panel's showing and hiding in set_panel() from
      // starting a menu bar update.
      if (!is_shell_window(window)) menu_bars_follow_active(get_active_window());
      break;
    case ShellEvent::screen_changed: {
      if (s.top_bar) move_window(s.top_bar, 0, 0, screen_size().width, shell_bar_height(), true);
      RECT r = panel_rect();
      // Moved even while hidden, so that it appears in the right place the next time it is shown.
      if (s.panel) move_window(s.panel, r.left, r.top, r.width(), r.height(), true);
      menu_bars_follow_screen();
      break;
    }
  }
}

}  // namespace

}  // namespace platform::window
