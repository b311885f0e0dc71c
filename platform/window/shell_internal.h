// What the shell's pieces tell each other.
#pragma once

#include "platform/window/messages.h"

namespace platform::window {

// The bars of the active window show, the others hide (menubar.cpp).
void menu_bars_follow_active(HWND active);
// The bars move to the bottom of a resized screen (menubar.cpp).
void menu_bars_follow_screen();
// The active window changed: the top bar, the bars and the input panel follow (shell.cpp).
void shell_foreground_changed(HWND window);

}  // namespace platform::window
