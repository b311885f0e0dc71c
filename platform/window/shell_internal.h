// What the shell's pieces tell each other.
#pragma once

#include "platform/window/messages.h"

namespace platform::window {

// The bars of the active window show, the others hide (menubar.cpp).
void menu_bars_follow_active(HWND active);

}  // namespace platform::window
