// The shell's menu bar, one per window that asks for one: built from the program's menu-bar
// resources (kept as tables in code), then changed button by button as the menus ask. It shows at
// the bottom of the screen while its window is the active one.
//
// - Pocket PC: a toolbar of text buttons and drop-down buttons with attached popups. A tap on a
//   plain button sends WM_COMMAND (its command) to the owner; on a drop-down button the owner first
//   gets WM_INITMENUPOPUP (the popup, lParam's low half = the button's command), then the popup is
//   tracked and the choice comes as WM_COMMAND.
// - Smartphone: two soft keys (18201 left, 18200 right) that send WM_COMMAND, and the Back key; F1
//   and F2 press the soft keys. With the Back key overridden (SHMBOF_NODEFAULT | SHMBOF_NOTIFY) the
//   owner gets WM_HOTKEY on press and on release (lParam's high half VK_TBACK, 0x1000 on release)
//   and no WM_KEYDOWN of VK_ESCAPE; without it, Back reaches the focused window as VK_ESCAPE.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/popup_menu.h"

namespace platform::window {

// Button states and styles.
inline constexpr uint8_t TBSTATE_CHECKED = 0x01;
inline constexpr uint8_t TBSTATE_ENABLED = 0x04;
inline constexpr uint8_t TBSTATE_HIDDEN = 0x08;
inline constexpr uint8_t TBSTATE_INDETERMINATE = 0x10;
inline constexpr uint8_t TBSTYLE_BUTTON = 0x00;
inline constexpr uint8_t TBSTYLE_SEP = 0x01;
inline constexpr uint8_t TBSTYLE_DROPDOWN = 0x08;
inline constexpr uint8_t TBSTYLE_AUTOSIZE = 0x10;
inline constexpr uint8_t TBSTYLE_NO_DROPDOWN_ARROW = 0x80;
inline constexpr int I_IMAGENONE = -2;

// The soft keys and the Back key.
inline constexpr UINT IDM_SOFT_LEFT = 18201;   // the Smartphone bar's left key
inline constexpr UINT IDM_SOFT_RIGHT = 18200;  // and its right key
inline constexpr UINT IDM_POCKET_SOFT_LEFT = 40000;
inline constexpr UINT IDM_POCKET_SOFT_RIGHT = 40001;
inline constexpr UINT SHMBOF_NODEFAULT = 0x01;
inline constexpr UINT SHMBOF_NOTIFY = 0x02;
inline constexpr LPARAM HOTKEY_RELEASE = 0x1000;  // in the low half of WM_HOTKEY's lParam

// Menu-bar resource numbers of the program, and the Smartphone bar of the system.
inline constexpr UINT IDR_TOOLBAR_FIRST = 117, IDR_TOOLBAR_LAST = 121;
inline constexpr UINT IDR_SOFTKEYS_FIRST = 1117, IDR_SOFTKEYS_LAST = 1121;
inline constexpr UINT IDR_SMARTPHONE_BAR = 18100;

struct SHMENUBARINFO {
  uint32_t cbSize = 36;
  HWND hwndParent = nullptr;
  uint32_t dwFlags = 0;
  UINT nToolBarId = 0;  // the resource
  const void* hInstRes = nullptr;
  int nBmpId = 0;
  int cBmpImages = 0;
  HWND hwndMB = nullptr;  // the bar, once made
};

// One bar button: image (I_IMAGENONE for none), command, state, style, label, attached popup.
struct TBBUTTON {
  int iBitmap = I_IMAGENONE;
  UINT idCommand = 0;
  uint8_t fsState = TBSTATE_ENABLED;
  uint8_t fsStyle = TBSTYLE_BUTTON;
  std::wstring label;
  HMENU popup = nullptr;  // owned by the bar
};

// A button of a menu-bar resource, with the entries of its popup (drop-down buttons).
struct MenuBarResourceButton {
  UINT command;
  uint8_t state, style;
  std::wstring_view label;
  std::vector<std::pair<UINT, std::wstring_view>> popup;
};
// The buttons of a resource; empty for a number that is no menu-bar resource.
std::vector<MenuBarResourceButton> menu_bar_resource(UINT id);

// Makes the bar for info->hwndParent (a top-level window) from resource nToolBarId; false (and
// hwndMB null) for an unknown resource or window, or a window that has a bar already.
bool sh_create_menu_bar(SHMENUBARINFO* info);
// The bar of a window (null for none). The bar is a window: destroy_window removes it, and it goes
// with its owner.
HWND menu_bar_of(HWND owner);

int menu_bar_button_count(HWND bar);
std::vector<TBBUTTON> menu_bar_buttons(HWND bar);
// Inserts before index (-1 or past the end: appends); the bar takes the popup.
bool menu_bar_insert_button(HWND bar, int index, const TBBUTTON& button);
bool menu_bar_delete_button(HWND bar, int index);
// Changes the label and state of the button with this command.
bool menu_bar_set_button(HWND bar, UINT command, std::wstring_view label, uint8_t state);
// The popup attached to the button with this command.
HMENU menu_bar_sub_menu(HWND bar, UINT command);
// Shows or hides the bar by its owner's choice; it shows only while the owner is active too.
bool menu_bar_set_visible(HWND bar, bool visible);
// Overrides a key of the bar (only VK_TBACK is known); flags SHMBOF_*.
bool menu_bar_override_key(HWND bar, UINT key, UINT flags);

// Presses (down true) or releases a soft key (0 left, 1 right) or the Back key of the active
// window's bar, as the keyboard's F1, F2 and Esc do; false when no bar took it.
bool press_soft_key(int key, bool down);
bool press_back_key(bool down);

// Hands the Back key to the window with the focus (an edit window deletes one character).
bool sh_send_back_to_focus_window(UINT message, WPARAM wparam, LPARAM lparam);
// The shell's navigate-back: the program goes behind the previous application (the desktop window
// is minimised; headless counts it).
void sh_navigate_back();
int navigate_back_count();
// What navigate-back does besides counting (the desktop backend minimises its window).
void set_navigate_back_action(std::function<void()> action);

}  // namespace platform::window
