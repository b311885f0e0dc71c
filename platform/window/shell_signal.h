// SIGTERM and SIGINT as a close request (request_close_all): every modal loop ends through its own
// cancel path, innermost first, and then the main form, so the program ends by its normal path (the
// settings saved, the track stored) instead of dying, whatever dialog is open.
#pragma once

#include "platform/window/messages.h"

namespace platform::window {

// Installs the handlers once (later calls only change the window). A signal arriving before any
// loop runs stays in force, so the first loop ends at once. Null unregisters the window.
void close_on_signal(HWND main_window);

// The main window registered (null for none).
HWND close_target();

// How many close signals arrived in this run (for tests and the log).
int close_signals_received();

}  // namespace platform::window
