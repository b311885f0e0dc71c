// The system's idle timer: a screen that must stay on resets it now and then; on the desktop the
// screen saver is held off until the screen lets it go again.
#pragma once

namespace platform::window {

// Resets the idle timer: counted, and with a desktop window the screen saver stays off.
void reset_idle_timer();
// How many resets this run has seen (headless, this is all a reset does).
int idle_timer_resets();
// The screen saver may come again (nothing without a desktop window).
void allow_screen_saver();

}  // namespace platform::window
