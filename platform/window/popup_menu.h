// Popup menus: handles holding ordered entries (commands, sub-menus, separators) that the shell
// draws and tracks, answering the chosen command.
//
// - create_popup_menu, append_menu (flags MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP with the
//   sub-menu's handle in place of the command), get_menu_item_count, delete_menu by position,
//   destroy_menu (sub-menus attached to it go with it).
// - A label "Text\tShortcut" shows the shortcut right-aligned; "&" marks the next character as the
//   mnemonic (drawn underlined, a key press of it chooses the entry); "&&" is a plain "&".
// - track_popup_menu runs its own loop (timers, posted messages and painting keep running) until
//   an entry is chosen, Escape is pressed at the top level, or the stylus taps outside every open
//   level; with TPM_RETURNCMD it answers the command (0 for none), else it posts WM_COMMAND to the
//   owner and answers whether one was chosen. Before a sub-menu opens the owner receives
//   WM_INITMENUPOPUP with the sub-menu and lParam = its position (below 100).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/window/messages.h"

namespace platform::window {

struct HMENU__;
using HMENU = HMENU__*;

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// One entry as stored: flags, the command (0 for separators and sub-menus), the sub-menu, the label.
struct MenuEntry {
  UINT flags = 0;
  UINT command = 0;
  HMENU popup = nullptr;
  std::wstring label;
};

// UI thread only, like windows. Handles are never reused, so a stale one is refused.
HMENU create_popup_menu();
bool destroy_menu(HMENU menu);
bool is_menu(HMENU menu);
// For MF_POPUP, id is the sub-menu's handle (which then belongs to this menu). False for an
// unknown menu or sub-menu, or a sub-menu that would contain its parent.
bool append_menu(HMENU menu, UINT flags, uintptr_t id, std::wstring_view label);
// -1 for an unknown menu.
int get_menu_item_count(HMENU menu);
// Removes one entry (MF_BYPOSITION: by index; else the first with that command); a sub-menu removed
// this way is destroyed, as the shell's menus do.
bool delete_menu(HMENU menu, UINT position, UINT flags);
std::optional<MenuEntry> get_menu_entry(HMENU menu, int position);

// The label without its mnemonic marks ("&&" stays one "&"), and the mnemonic character (0: none).
std::wstring strip_mnemonic(std::wstring_view label, wchar_t* mnemonic = nullptr);

UINT track_popup_menu(HMENU menu, UINT flags, int x, int y, HWND owner);
// Ends the popup menu being tracked, choosing nothing (a soft key pressed over it); the message
// that came meanwhile goes to the loop outside. False when none is open.
bool dismiss_popup_menu();

}  // namespace platform::window
