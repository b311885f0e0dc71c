// The menu bars: the program's bar resources as tables, the bar windows with their buttons, taps
// and soft keys, the Back key and the shell's back actions.
#include "platform/window/menubar.h"

#include <map>

#include "platform/gdi/draw_text.h"
#include "platform/window/backend.h"
#include "platform/window/shell.h"
#include "platform/window/shell_draw.h"
#include "platform/window/shell_internal.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

// Each bar window has a Bar record in a map keyed by its handle: sh_create_menu_bar fills the
// record from a resource table, and the window's WM_DESTROY removes it together with its popups.
// Taps arrive through bar_proc and soft keys through press_soft_key; both mark a button on the way
// down and call activate on the way up, which posts WM_COMMAND to the owner or tracks the button's
// popup. Painting, hit testing and popup placement share layout, so they agree on where a button
// lies. Back takes its own path, steered by flags in the record.
constexpr wchar_t kBarClass[] = L"menu_worker";

struct Bar {
  HWND owner = nullptr;
  UINT resource = 0;
  std::vector<TBBUTTON> buttons;
  bool halves = false;  // two keys filling the bar: soft-key mode and the Smartphone bar
  UINT back_flags = 0;  // SHMBOF_* of the Back key's override; 0: not overridden
  int pressed = -1;     // the button under a stylus or soft key that is down
  bool wanted = true;   // the owner's own choice; the bar shows only while its owner is active too
};

// UI thread only, like the windows they belong to.
std::map<HWND, Bar>& bars() {
  static auto* b = new std::map<HWND, Bar>;
  return *b;
}
int g_navigate_back = 0;

// The pointer stays good while other bars come and go, since map nodes do not move. Code that lets
// the owner run in between must look the bar up again, as activate does.
Bar* find_bar(HWND bar) {
  auto it = bars().find(bar);
  return it == bars().end() ? nullptr : &it->second;
}

bool shows(const TBBUTTON& b) {
  return !(b.fsState & TBSTATE_HIDDEN);
}
bool usable(const TBBUTTON& b) {
  return shows(b) && !(b.fsStyle & TBSTYLE_SEP) && (b.fsState & TBSTATE_ENABLED) &&
         !(b.fsState & TBSTATE_INDETERMINATE);
}

// Where each button lies in the bar (client pixels); separators and hidden buttons get an empty box.
std::vector<RECT> layout(const Bar& bar, const RECT& client) {
  // One box per button in the same order, so an index into the boxes is an index into the buttons
  // too.
  std::vector<RECT> boxes(bar.buttons.size());
  int s = shell_draw::scale();
  if (bar.halves) {
    std::vector<size_t> keys;
    for (size_t i = 0; i < bar.buttons.size(); ++i)
      if (shows(bar.buttons[i]) && !(bar.buttons[i].fsStyle & TBSTYLE_SEP)) keys.push_back(i);
    // The first two shown keys share the width and later ones get no box. An odd width gives its
    // spare pixel to the right key: 241 pixels split into 120 and 121.
    for (size_t k = 0; k < keys.size() && k < 2; ++k) {
      int half = client.width() / 2;
      boxes[keys[k]] = k == 0 ? RECT{0, 0, half, client.bottom} : RECT{half, 0, client.right, client.bottom};
    }
    return boxes;
  }
  int x = 0;
  for (size_t i = 0; i < bar.buttons.size(); ++i) {
    const TBBUTTON& b = bar.buttons[i];
    if (!shows(b)) continue;
    if (b.fsStyle & TBSTYLE_SEP) {
      x += 6 * s;
      continue;
    }
    // An autosize button is as wide as its text plus 12 scaled pixels: a 40 pixel text at scale 2
    // takes 64. One without a label falls back to the bar's height.
    int w = (b.fsStyle & TBSTYLE_AUTOSIZE) && !b.label.empty() ? shell_draw::text_width(b.label) + 12 * s
                                                               : client.height();
    boxes[i] = RECT{x, 0, x + w, client.bottom};
    x += w;
  }
  return boxes;
}

int hit(const Bar& bar, HWND window, int x, int y) {
  RECT client;
  get_client_rect(window, &client);
  std::vector<RECT> boxes = layout(bar, client);
  for (size_t i = 0; i < boxes.size(); ++i)
    if (!boxes[i].empty() && boxes[i].contains(x, y) && usable(bar.buttons[i])) return static_cast<int>(i);
  return -1;
}

void paint_bar(HWND window, const Bar& bar) {
  shell_draw::paint(window, [&](gdi::DeviceContext& dc, const RECT& client) {
    gdi::fill_rect(dc, client, shell_draw::kBarBack);
    gdi::fill_rect(dc, {0, 0, client.right, 1}, shell_draw::kBarGrey);
    std::vector<RECT> boxes = layout(bar, client);
    int pad = 6 * shell_draw::scale();
    bool first_key = true;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const TBBUTTON& b = bar.buttons[i];
      if (boxes[i].empty() || (b.fsState & TBSTATE_INDETERMINATE)) {
        // An indeterminate key draws nothing but uses up the left place, so in a two-key bar the
        // other key keeps its text at the right edge.
        if (!boxes[i].empty()) first_key = false;
        continue;
      }
      if (static_cast<int>(i) == bar.pressed) gdi::fill_rect(dc, boxes[i], shell_draw::kBarPressed);
      RECT text{boxes[i].left + pad, boxes[i].top, boxes[i].right - pad, boxes[i].bottom};
      uint32_t align = bar.halves ? (first_key ? gdi::DT_LEFT : gdi::DT_RIGHT) : gdi::DT_CENTER;
      first_key = false;
      gdi::Color c = (b.fsState & TBSTATE_ENABLED) ? shell_draw::kBarText : shell_draw::kBarGrey;
      shell_draw::label(dc, b.label, text, align, c);
    }
  });
}

// What a tap on a button (or its soft key) does: a plain button sends its command; a drop-down
// button lets the owner fill its popup, then tracks it above the bar.
void activate(HWND window, int index) {
  Bar* bar = find_bar(window);
  if (!bar || index < 0 || static_cast<size_t>(index) >= bar->buttons.size()) return;
  // A copy, because the owner may add or delete buttons while it handles WM_INITMENUPOPUP, which
  // would leave a reference into the vector dangling.
  TBBUTTON button = bar->buttons[static_cast<size_t>(index)];
  HWND owner = bar->owner;
  if (!(button.fsStyle & TBSTYLE_DROPDOWN) || !button.popup) {
    post_message(owner, WM_COMMAND, button.idCommand, 0);
    return;
  }
  send_message(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(button.popup),
               MAKELPARAM(static_cast<int>(button.idCommand), 0));
  bar = find_bar(window);  // the owner may have changed the bar meanwhile
  if (!bar || !is_menu(button.popup) || get_menu_item_count(button.popup) <= 0) return;
  RECT client, screen;
  get_client_rect(window, &client);
  get_window_rect(window, &screen);
  std::vector<RECT> boxes = layout(*bar, client);
  if (static_cast<size_t>(index) >= boxes.size()) return;
  RECT box = boxes[static_cast<size_t>(index)];
  // A button that starts in the right half shares its right edge with the popup, which then grows
  // inwards: on a 240 pixel bar, a box from 120 to 240 gives x = screen.left + 240.
  // TPM_BOTTOMALIGN rests the popup on the bar's top.
  bool right = box.left >= client.width() / 2;
  int x = screen.left + (right ? box.right : box.left);
  track_popup_menu(button.popup, TPM_BOTTOMALIGN | (right ? TPM_RIGHTALIGN : TPM_LEFTALIGN), x, screen.top,
                   owner);
}

void press(HWND window, int index) {
  Bar* bar = find_bar(window);
  if (!bar || bar->pressed == index) return;
  bar->pressed = index;
  invalidate_rect(window, nullptr, false);
}

LRESULT bar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for a message that arrives while create_window_ex is still running, because
  // sh_create_menu_bar stores the record afterwards. The cases below must cope without one.
  Bar* bar = find_bar(window);
  switch (message) {
    case WM_PAINT:
      if (bar)
        paint_bar(window, *bar);
      else
        validate_rect(window, nullptr);
      return 0;
    case WM_LBUTTONDOWN:
      if (!bar) return 0;
      set_capture(window);
      press(window, hit(*bar, window, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)));
      return 0;
    case WM_MOUSEMOVE:
      return 0;
    case WM_LBUTTONUP: {
      if (!bar) return 0;
      int was = bar->pressed;  // before the capture goes, which clears it
      if (get_capture() == window) release_capture();
      int index = hit(*bar, window, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      press(window, -1);
      // The release must be over the button that was pressed, so sliding off cancels the tap. The
      // test for index >= 0 matters because a press on empty space leaves both at -1.
      if (index >= 0 && index == was) activate(window, index);
      return 0;
    }
    case WM_CAPTURECHANGED:
      press(window, -1);
      return 0;
    case WM_DESTROY:
      if (bar) {
        for (TBBUTTON& b : bar->buttons)
          if (b.popup) destroy_menu(b.popup);
        bars().erase(window);
      }
      return 0;
    default:
      return def_window_proc(window, message, wparam, lparam);
  }
}

// The bar that the keys of the active window reach.
HWND active_bar() {
  HWND active = get_active_window();
  HWND bar = menu_bar_of(active);
  // A hidden bar takes no keys: press_soft_key then returns false, and Back falls through to
  // Escape.
  return bar && is_window_visible(bar) ? bar : nullptr;
}

// Key 0 finds the first shown button that is no separator, another key the last one, disabled
// buttons included. With such buttons at 0, 2 and 3, key 0 gives 0 and key 1 gives 3. A bar with
// none gives -1.
int soft_key_button(const Bar& bar, int key) {
  int found = -1;
  for (size_t i = 0; i < bar.buttons.size(); ++i) {
    if (!shows(bar.buttons[i]) || (bar.buttons[i].fsStyle & TBSTYLE_SEP)) continue;
    found = static_cast<int>(i);
    if (key == 0) break;
  }
  return found;
}

}  // namespace

// Popup entries are plain data here; sh_create_menu_bar makes the menu itself, so each bar has its
// own to change and destroy.
std::vector<MenuBarResourceButton> menu_bar_resource(UINT id) {
  if (id >= IDR_TOOLBAR_FIRST && id <= IDR_TOOLBAR_LAST)
    return {{40011, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"Empty", {}}};
  if (id >= IDR_SOFTKEYS_FIRST && id <= IDR_SOFTKEYS_LAST)
    return {{IDM_POCKET_SOFT_LEFT, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"", {}},
            {IDM_POCKET_SOFT_RIGHT,
             TBSTATE_ENABLED,
             static_cast<uint8_t>(TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE),
             L"Menu",
             {{40002, L"New"}}}};
  if (id == IDR_SMARTPHONE_BAR)
    return {{IDM_SOFT_LEFT, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"", {}},
            {IDM_SOFT_RIGHT, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"", {}}};
  return {};
}

bool sh_create_menu_bar(SHMENUBARINFO* info) {
  if (!info) return false;
  // Cleared first, so that the failure returns below leave no stale handle with the caller.
  info->hwndMB = nullptr;
  std::vector<MenuBarResourceButton> resource = menu_bar_resource(info->nToolBarId);
  HWND owner = info->hwndParent;
  if (resource.empty() || !is_window(owner) || (get_style(owner) & WS_CHILD) || menu_bar_of(owner))
    return false;
  shell_start();
  register_class({kBarClass, 0, &bar_proc, nullptr, shell_draw::kBarBack, 0});  // refused when there already
  device::ScreenSize s = screen_size();
  int h = shell_bar_height();
  // WS_EX_NOACTIVATE keeps a tap from making the bar the active window; otherwise its owner would
  // stop being active and menu_bars_follow_active would hide the bar.
  HWND window = create_window_ex(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kBarClass, L"", WS_POPUP, 0, s.height - h,
                                 s.width, h, owner);
  if (!window) return false;
  Bar bar;
  bar.owner = owner;
  bar.resource = info->nToolBarId;
  // An unknown number has been refused by now, so one lower bound is enough: the toolbar numbers
  // 117 to 121 lie below 1117.
  bar.halves = info->nToolBarId == IDR_SMARTPHONE_BAR || info->nToolBarId >= IDR_SOFTKEYS_FIRST;
  for (const MenuBarResourceButton& r : resource) {
    TBBUTTON b;
    b.idCommand = r.command;
    b.fsState = r.state;
    b.fsStyle = r.style;
    b.label = r.label;
    if (r.style & TBSTYLE_DROPDOWN) {
      b.popup = create_popup_menu();
      for (const auto& [command, text] : r.popup) append_menu(b.popup, MF_STRING, command, text);
    }
    bar.buttons.push_back(std::move(b));
  }
  bars()[window] = std::move(bar);
  info->hwndMB = window;
  shell_foreground_changed(get_active_window());
  return true;
}

HWND menu_bar_of(HWND owner) {
  if (!owner) return nullptr;
  for (auto& [window, bar] : bars())
    if (bar.owner == owner) return window;
  return nullptr;
}

int menu_bar_button_count(HWND bar) {
  Bar* b = find_bar(bar);
  return b ? static_cast<int>(b->buttons.size()) : -1;
}

// The buttons are copies but their popup handles are not: those menus still belong to the bar, and
// the caller must not destroy them.
std::vector<TBBUTTON> menu_bar_buttons(HWND bar) {
  Bar* b = find_bar(bar);
  return b ? b->buttons : std::vector<TBBUTTON>{};
}

bool menu_bar_insert_button(HWND bar, int index, const TBBUTTON& button) {
  Bar* b = find_bar(bar);
  if (!b || (button.popup && !is_menu(button.popup))) return false;
  if (index < 0 || static_cast<size_t>(index) > b->buttons.size())
    index = static_cast<int>(b->buttons.size());
  b->buttons.insert(b->buttons.begin() + index, button);
  // pressed is an index, and the insertion may have moved another button to it: with button 1 held
  // and a new one put at 0, the mark would land on the former button 0.
  b->pressed = -1;
  invalidate_rect(bar, nullptr, false);
  return true;
}

bool menu_bar_delete_button(HWND bar, int index) {
  Bar* b = find_bar(bar);
  if (!b || index < 0 || static_cast<size_t>(index) >= b->buttons.size()) return false;
  HMENU popup = b->buttons[static_cast<size_t>(index)].popup;
  b->buttons.erase(b->buttons.begin() + index);
  if (popup) destroy_menu(popup);
  b->pressed = -1;
  invalidate_rect(bar, nullptr, false);
  return true;
}

bool menu_bar_set_button(HWND bar, UINT command, std::wstring_view label, uint8_t state) {
  Bar* b = find_bar(bar);
  if (!b) return false;
  for (TBBUTTON& button : b->buttons) {
    if (button.idCommand != command || (button.fsStyle & TBSTYLE_SEP)) continue;
    button.label = label;
    // The state is replaced whole, not merged, so a value without TBSTATE_ENABLED disables the
    // button.
    button.fsState = state;
    invalidate_rect(bar, nullptr, false);
    return true;
  }
  return false;
}

HMENU menu_bar_sub_menu(HWND bar, UINT command) {
  Bar* b = find_bar(bar);
  if (!b) return nullptr;
  for (TBBUTTON& button : b->buttons)
    if (button.idCommand == command && !(button.fsStyle & TBSTYLE_SEP)) return button.popup;
  return nullptr;
}

bool menu_bar_override_key(HWND bar, UINT key, UINT flags) {
  Bar* b = find_bar(bar);
  if (!b || key != VK_TBACK) return false;
  b->back_flags = flags;
  return true;
}

bool menu_bar_set_visible(HWND bar, bool visible) {
  Bar* b = find_bar(bar);
  if (!b) return false;
  b->wanted = visible;
  menu_bars_follow_active(get_active_window());
  return true;
}

bool press_soft_key(int key, bool down) {
  // A popup menu that is open goes first: the key's command runs once it has left the screen.
  if (down) dismiss_popup_menu();
  HWND window = active_bar();
  Bar* bar = window ? find_bar(window) : nullptr;
  if (!bar) return false;
  int index = soft_key_button(*bar, key);
  // The bar counts as taking the key even when that key has no usable button: the caller sees true
  // and nothing happens.
  if (index < 0 || !usable(bar->buttons[static_cast<size_t>(index)])) return true;
  if (down) {
    press(window, index);
  } else {
    bool was = bar->pressed == index;
    press(window, -1);
    if (was) activate(window, index);
  }
  return true;
}

bool press_back_key(bool down) {
  HWND window = active_bar();
  Bar* bar = window ? find_bar(window) : nullptr;
  // Tested before SHMBOF_NODEFAULT, so with both flags set the owner is notified. Either flag
  // alone keeps Escape from being sent; SHMBOF_NODEFAULT by itself swallows the key.
  if (bar && (bar->back_flags & SHMBOF_NOTIFY)) {
    LPARAM lparam = MAKELPARAM(down ? 0 : static_cast<int>(HOTKEY_RELEASE), static_cast<int>(VK_TBACK));
    post_message(bar->owner, WM_HOTKEY, 0, lparam);
    return true;
  }
  if (bar && (bar->back_flags & SHMBOF_NODEFAULT)) return true;
  // Not overridden: Back is the Escape key of the window with the focus.
  if (down)
    input::key_down(VK_ESCAPE, 27);
  else
    input::key_up(VK_ESCAPE);
  return true;
}

// The owner should pass on both the press and the release it got from press_back_key; otherwise
// the Backspace would stay down.
bool sh_send_back_to_focus_window(UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_HOTKEY || !get_focus()) return false;
  // The focused window sees Back as its Backspace: one character goes.
  if (lparam & HOTKEY_RELEASE)
    input::key_up(VK_BACK);
  else
    input::key_down(VK_BACK, 8);
  return true;
}

namespace {
std::function<void()>& navigate_back_action() {
  static auto* f = new std::function<void()>;
  return *f;
}
}  // namespace

void sh_navigate_back() {
  // Counted before the action runs, and even when no action is set.
  ++g_navigate_back;
  if (navigate_back_action()) navigate_back_action()();
}

int navigate_back_count() {
  return g_navigate_back;
}

void set_navigate_back_action(std::function<void()> action) {
  navigate_back_action() = std::move(action);
}

void menu_bars_follow_screen() {
  device::ScreenSize s = screen_size();
  int h = shell_bar_height();
  // Hidden bars move too, so they are in place when they show next. With a screen 320 high and a
  // bar of 26, the top goes to 294.
  for (auto& [window, bar] : bars()) move_window(window, 0, s.height - h, s.width, h, true);
}

// The bars of the active window show; all others hide.
void menu_bars_follow_active(HWND active) {
  for (auto& [window, bar] : bars()) {
    bool show = bar.wanted && bar.owner == active && is_window_visible(bar.owner);
    // SW_SHOWNA shows the bar without activating it, which would take the activity from its owner.
    if (show != is_window_visible(window)) show_window(window, show ? SW_SHOWNA : SW_HIDE);
  }
}

}  // namespace platform::window
