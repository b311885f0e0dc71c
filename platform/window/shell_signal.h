// SIGTERM and SIGINT as a close request: the main window receives WM_CLOSE through its queue, so
// the program ends by its normal path (the form closes, the track is saved) instead of dying.
#pragma once

#include "platform/window/messages.h"

namespace platform::window {

// Installs the handlers once (later calls only change the window). A signal arriving while no
// window is registered is remembered and posted when one is. Null unregisters.
void close_on_signal(HWND main_window);

// The window registered to be closed (null for none): closing the desktop window closes it too.
HWND close_target();

// How many close signals arrived in this run (for tests and the log).
int close_signals_received();

}  // namespace platform::window
