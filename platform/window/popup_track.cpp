// Tracking a popup menu: one window per open level, a loop of its own that keeps timers, posted
// messages and painting running while it takes the stylus and the keys for itself.
#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/gdi/draw_text.h"
#include "platform/window/popup_menu.h"
#include "platform/window/shell.h"
#include "platform/window/shell_draw.h"
#include "platform/window/core.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

constexpr wchar_t kPopupClass[] = L"MorlentaPopupMenu";

struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;
  RECT rect;  // screen pixels
  std::vector<MenuEntry> entries;
  std::vector<RECT> boxes;  // client pixels, one per entry
  int highlight = -1;
};

struct Tracking {
  HWND owner = nullptr;
  std::vector<Level> levels;
  bool done = false;
  UINT chosen = 0;
  bool switching = false;  // moving the capture between our own windows
  // The last press taken while tracking: the level it was on and whether it opened a deeper one.
  // A release without a press here is that of the press that opened the menu, never a choice.
  bool pressed = false;
  size_t press_depth = 0;
  bool press_opened = false;
  UINT last_key = 0;  // the key whose press the menu took last
  bool ended_by_key = false;
};

Tracking* g_tracking = nullptr;

int s() {
  return shell_draw::scale();
}
int item_height() {
  return shell_draw::line_height() + 6 * s();
}
int separator_height() {
  return 7 * s();
}
bool is_separator(const MenuEntry& e) {
  return e.flags & MF_SEPARATOR;
}
bool is_enabled(const MenuEntry& e) {
  return !(e.flags & (MF_GRAYED | MF_DISABLED));
}

std::pair<std::wstring_view, std::wstring_view> split_label(std::wstring_view label) {
  size_t tab = label.find(L'\t');
  if (tab == std::wstring_view::npos) return {label, {}};
  return {label.substr(0, tab), label.substr(tab + 1)};
}

Level* level_of(HWND window) {
  if (!g_tracking) return nullptr;
  for (Level& l : g_tracking->levels)
    if (l.window == window) return &l;
  return nullptr;
}

void paint_level(HWND window) {
  Level* level = level_of(window);
  shell_draw::paint(window, [&](gdi::DeviceContext& dc, const RECT& client) {
    gdi::fill_rect(dc, client, shell_draw::kPanelBack);
    shell_draw::frame(dc, client, shell_draw::kPanelLine);
    if (!level) return;
    int left = 16 * s(), right = 14 * s();
    for (size_t i = 0; i < level->entries.size(); ++i) {
      const MenuEntry& e = level->entries[i];
      RECT box = level->boxes[i];
      if (is_separator(e)) {
        int y = box.top + box.height() / 2;
        gdi::fill_rect(dc, {box.left + 2 * s(), y, box.right - 2 * s(), y + 1}, shell_draw::kPanelGrey);
        continue;
      }
      bool lit = static_cast<int>(i) == level->highlight;
      if (lit) gdi::fill_rect(dc, box, shell_draw::kHighlight);
      gdi::Color c = !is_enabled(e) ? shell_draw::kPanelGrey
                     : lit          ? shell_draw::kHighlightText
                                    : shell_draw::kPanelText;
      if (e.flags & MF_CHECKED) {
        int cx = box.left + left / 2, cy = box.top + box.height() / 2, r = 3 * s();
        gdi::fill_rect(dc, {cx - r, cy - r, cx + r, cy + r}, c);
      }
      auto [text, shortcut] = split_label(e.label);
      RECT text_box{box.left + left, box.top, box.right - right, box.bottom};
      shell_draw::label(dc, text, text_box, gdi::DT_LEFT, c);
      if (!shortcut.empty()) shell_draw::label(dc, shortcut, text_box, gdi::DT_RIGHT, c);
      if (e.popup) {
        // A small triangle pointing right.
        int cx = box.right - right / 2 - 2 * s(), cy = box.top + box.height() / 2;
        for (int k = 0; k <= 3 * s(); ++k)
          gdi::fill_rect(dc, {cx + k, cy - 3 * s() + k, cx + k + 1, cy + 3 * s() - k + 1}, c);
      }
    }
  });
}

LRESULT popup_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint_level(window);
      return 0;
    case WM_CAPTURECHANGED:
      // Someone else took the stylus (another window became active): the menu goes away.
      if (g_tracking && !g_tracking->switching && level_of(window)) g_tracking->done = true;
      return 0;
    default:
      return def_window_proc(window, message, wparam, lparam);
  }
}

// Reads the menu and places its window: at the point with the alignment for the first level,
// beside the parent's entry for the others.
bool open_level(Tracking& t, HMENU menu, int x, int y, UINT flags, const RECT* beside) {
  Level level;
  level.menu = menu;
  int count = get_menu_item_count(menu);
  if (count <= 0) return false;
  for (int i = 0; i < count; ++i) level.entries.push_back(*get_menu_entry(menu, i));
  int border = 2 * s();
  int label_w = 0, shortcut_w = 0, h = border;
  for (const MenuEntry& e : level.entries) {
    if (is_separator(e)) {
      level.boxes.push_back({border, h, 0, h + separator_height()});
      h += separator_height();
      continue;
    }
    auto [text, shortcut] = split_label(e.label);
    label_w = std::max(label_w, shell_draw::text_width(text));
    if (!shortcut.empty()) shortcut_w = std::max(shortcut_w, shell_draw::text_width(shortcut));
    level.boxes.push_back({border, h, 0, h + item_height()});
    h += item_height();
  }
  h += border;
  int w = 16 * s() + label_w + (shortcut_w ? 12 * s() + shortcut_w : 0) + 14 * s() + 2 * border;
  w = std::max(w, 60 * s());
  for (RECT& b : level.boxes) b.right = w - border;

  device::ScreenSize screen = screen_size();
  if (beside) {
    // Beside the parent level, right or else left; where neither side has the room, below the
    // parent entry (else above it), so the entry that opened it stays in sight and uncovered.
    const int right = beside->right - 2 * s(), left = beside->left - w + 2 * s();
    y = beside->top;
    if (right + w <= screen.width) {
      x = right;
    } else if (left >= 0) {
      x = left;
    } else {
      x = screen.width - right >= beside->left ? right : left;
      y = beside->bottom + h <= screen.height ? beside->bottom : beside->top - h;
    }
  } else {
    if ((flags & TPM_RIGHTALIGN) == TPM_RIGHTALIGN)
      x -= w;
    else if (flags & TPM_CENTERALIGN)
      x -= w / 2;
    if ((flags & TPM_BOTTOMALIGN) == TPM_BOTTOMALIGN)
      y -= h;
    else if (flags & TPM_VCENTERALIGN)
      y -= h / 2;
  }
  x = std::clamp(x, 0, std::max(0, screen.width - w));
  y = std::clamp(y, 0, std::max(0, screen.height - h));
  level.rect = {x, y, x + w, y + h};
  level.window =
      create_window_ex(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, L"", WS_POPUP, x, y, w, h, t.owner);
  if (!level.window) return false;
  t.levels.push_back(std::move(level));
  show_window(t.levels.back().window, SW_SHOWNA);
  return true;
}

void close_levels_from(Tracking& t, size_t depth) {
  t.switching = true;
  while (t.levels.size() > depth) {
    HWND w = t.levels.back().window;
    t.levels.pop_back();
    destroy_window(w);
  }
  if (!t.levels.empty() && get_capture() != t.levels.front().window) set_capture(t.levels.front().window);
  t.switching = false;
}

void set_highlight(Level& level, int index) {
  if (level.highlight == index) return;
  level.highlight = index;
  invalidate_rect(level.window, nullptr, false);
}

// Opens the sub-menu of the highlighted entry of the level at depth (after WM_INITMENUPOPUP).
void open_sub(Tracking& t, size_t depth, bool highlight_first) {
  close_levels_from(t, depth + 1);
  Level& level = t.levels[depth];
  if (level.highlight < 0) return;
  const MenuEntry& e = level.entries[static_cast<size_t>(level.highlight)];
  if (!e.popup || !is_enabled(e)) return;
  HMENU sub = e.popup;
  RECT entry = level.boxes[static_cast<size_t>(level.highlight)];
  RECT beside{level.rect.left, level.rect.top + entry.top, level.rect.right, level.rect.top + entry.bottom};
  send_message(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), level.highlight);
  if (!is_menu(sub) || t.done) return;
  t.switching = true;
  bool opened = open_level(t, sub, 0, 0, 0, &beside);
  t.switching = false;
  if (opened && highlight_first) {
    Level& inner = t.levels.back();
    for (size_t i = 0; i < inner.entries.size(); ++i)
      if (!is_separator(inner.entries[i])) {
        set_highlight(inner, static_cast<int>(i));
        break;
      }
  }
}

// Acts on the highlighted entry of the deepest level: a command ends the tracking, a sub-menu opens.
void choose(Tracking& t, size_t depth, bool from_keys) {
  Level& level = t.levels[depth];
  if (level.highlight < 0) return;
  const MenuEntry& e = level.entries[static_cast<size_t>(level.highlight)];
  if (!is_enabled(e) || is_separator(e)) return;
  if (e.popup) {
    if (t.levels.size() <= depth + 1 || t.levels[depth + 1].menu != e.popup) open_sub(t, depth, from_keys);
    return;
  }
  t.chosen = e.command;
  t.done = true;
}

// The level and entry under a screen point, deepest level first; false when outside every level.
bool find_at(Tracking& t, POINT p, size_t* depth, int* entry) {
  for (size_t d = t.levels.size(); d-- > 0;) {
    Level& l = t.levels[d];
    if (!l.rect.contains(p.x, p.y)) continue;
    *depth = d;
    *entry = -1;
    for (size_t i = 0; i < l.boxes.size(); ++i) {
      RECT b = l.boxes[i];
      if (b.contains(p.x - l.rect.left, p.y - l.rect.top) && !is_separator(l.entries[i]))
        *entry = static_cast<int>(i);
    }
    return true;
  }
  return false;
}

void move_highlight(Level& level, int step) {
  int n = static_cast<int>(level.entries.size());
  int at = level.highlight;
  for (int k = 0; k < n; ++k) {
    at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
    if (!is_separator(level.entries[static_cast<size_t>(at)])) return set_highlight(level, at);
  }
}

// Input belongs to the menu while it is tracked; true when the message was taken.
bool take_input(Tracking& t, const MSG& m) {
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    if (m.hwnd) client_to_screen(m.hwnd, &p);
    size_t depth = 0;
    int entry = -1;
    bool inside = find_at(t, p, &depth, &entry);
    switch (m.message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (!inside) {
          t.done = true;  // a tap outside every level answers nothing
          return true;
        }
        t.pressed = true;
        t.press_depth = depth;
        t.press_opened = false;
        [[fallthrough]];
      case WM_MOUSEMOVE:
        if (inside) {
          const size_t before = t.levels.size();
          set_highlight(t.levels[depth], entry);
          if (entry >= 0 && t.levels[depth].entries[static_cast<size_t>(entry)].popup)
            open_sub(t, depth, false);
          else if (m.message != WM_MOUSEMOVE)
            close_levels_from(t, depth + 1);
          if (m.message != WM_MOUSEMOVE && t.levels.size() > before) t.press_opened = true;
        }
        return true;
      case WM_LBUTTONUP: {
        // The release of the press that opened this menu, or that opened the level it now lies
        // on, is no choice: only a press and release both inside the menus choose.
        const bool opening = !t.pressed || (t.press_opened && depth > t.press_depth);
        t.pressed = false;
        if (inside && entry >= 0 && !opening) {
          set_highlight(t.levels[depth], entry);
          choose(t, depth, false);
        }
        return true;
      }
      default:
        return true;
    }
  }
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    t.last_key = static_cast<UINT>(m.wParam);
    size_t depth = t.levels.size() - 1;
    Level& level = t.levels[depth];
    switch (m.wParam) {
      case VK_UP:
        move_highlight(level, -1);
        break;
      case VK_DOWN:
        move_highlight(level, 1);
        break;
      case VK_RETURN:
        choose(t, depth, true);
        break;
      case VK_RIGHT:
        if (level.highlight >= 0 && level.entries[static_cast<size_t>(level.highlight)].popup)
          choose(t, depth, true);
        break;
      case VK_LEFT:
        if (depth > 0) close_levels_from(t, depth);
        break;
      case VK_ESCAPE:
        if (depth > 0)
          close_levels_from(t, depth);
        else
          t.done = true;
        break;
      default: {
        // A mnemonic chooses its entry at once.
        wchar_t key = static_cast<wchar_t>(m.wParam);
        for (size_t i = 0; i < level.entries.size(); ++i) {
          wchar_t mnemonic = 0;
          strip_mnemonic(level.entries[i].label, &mnemonic);
          if (mnemonic && std::towupper(mnemonic) == std::towupper(key)) {
            set_highlight(level, static_cast<int>(i));
            choose(t, depth, true);
            break;
          }
        }
      }
    }
    return true;
  }
  return m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
}

// Drops the key's release: queued already (a scripted or quick key), or when it comes.
void swallow_key_release(UINT vk) {
  MSG up;
  if (peek_message(&up, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE) && up.wParam == vk) {
    peek_message(&up, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE);
    return;
  }
  if (get_key_state(static_cast<int>(vk)) < 0) core::swap_field(&core::State::swallow_key_up, vk);
}

}  // namespace

bool dismiss_popup_menu() {
  if (!g_tracking || g_tracking->done) return false;
  g_tracking->chosen = 0;
  g_tracking->done = true;
  return true;
}

UINT track_popup_menu(HMENU menu, UINT flags, int x, int y, HWND owner) {
  if (g_tracking || !is_menu(menu) || !is_ui_thread()) return 0;
  // A window that has gone from the screen (a form closing) opens no menu: nothing could reach it.
  if (owner && !is_window_visible(owner)) return 0;
  register_class(
      {kPopupClass, 0, &popup_proc, nullptr, shell_draw::kPanelBack, 0});  // refused when there already
  Tracking t;
  t.owner = owner;
  g_tracking = &t;
  if (open_level(t, menu, x, y, flags, nullptr)) {
    t.switching = true;
    set_capture(t.levels.front().window);
    t.switching = false;
    MessageLoopScope scope;
    while (!t.done) {
      if (close_all_in_force()) {
        t.chosen = 0;  // dismissed: the program is ending
        break;
      }
      MSG m;
      if (!get_message(&m)) break;  // the quit stays in force for the loops outside
      if (t.done) {
        // Dismissed while the message came (a soft key): it belongs to the loop outside, after
        // the menu has gone from the screen.
        if (!(m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
          post_message(m.hwnd, m.message, m.wParam, m.lParam);
        break;
      }
      if (take_input(t, m)) {
        if (t.done) t.ended_by_key = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        continue;
      }
      translate_message(&m);
      dispatch_message(&m);
    }
  }
  // The release of the key that chose or dismissed the menu belongs to it too: the window
  // beneath must not take it for a key of its own (an Enter ending the field a choice opened).
  if (t.ended_by_key) swallow_key_release(t.last_key);
  t.switching = true;
  HWND first = t.levels.empty() ? nullptr : t.levels.front().window;
  if (first && get_capture() == first) release_capture();
  close_levels_from(t, 0);
  g_tracking = nullptr;
  if (flags & TPM_RETURNCMD) return t.chosen;
  if (t.chosen && owner) post_message(owner, WM_COMMAND, t.chosen, 0);
  return t.chosen != 0;
}

}  // namespace platform::window
