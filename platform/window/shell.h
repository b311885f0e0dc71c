// The shell's own screen elements, drawn by us above every form: the top bar (the active window's
// title and, when that window asks for it, the OK button that sends it WM_COMMAND IDOK), the menu
// bars (menubar.h) and the input panel, a small on-screen keyboard. The work area lies between
// the two bars; while the input panel shows, the visible desktop ends at its top.
#pragma once

#include "platform/window/messages.h"

namespace platform::window {

// Makes the top bar and the input panel (hidden) once; later calls do nothing. UI thread. The
// menu bars and message boxes start the shell themselves.
void shell_start();
// Whether the shell runs (for tests: its windows are top-level windows like any other).
bool shell_running();
HWND shell_top_bar();
HWND shell_input_panel();

// The OK button in the top bar for this window (shown while the window is the active one).
inline constexpr UINT SHDB_SHOW = 0x0001;
inline constexpr UINT SHDB_HIDE = 0x0002;
bool sh_done_button(HWND window, UINT state);

// The input panel, asked for by a window: shown only while that window (or one of its children)
// is active, and hidden when another window becomes active. Each change updates the input
// panel's information and sends WM_SETTINGCHANGE (SPI_SETSIPINFO) to the top-level windows, never
// SPI_SETWORKAREA (that would make every form reload its skin when a field takes the focus).
inline constexpr UINT SIP_UP = 1;
inline constexpr UINT SIP_DOWN = 2;
bool sh_sip_preference(HWND window, UINT request);
bool input_panel_showing();

}  // namespace platform::window
