// Scripting the headless backend: input a test queues in advance and the message loop plays, one
// step each time it would block, with the virtual clock moved on before each step; the clock jumps
// to the next due timer when nothing is scripted; a loop with nothing scripted, queued, due or
// coming from another thread is a deadlock, reported (with the queue's state) instead of hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/messages.h"

namespace platform::window::headless {

// Whether the headless backend is the one in use; the calls below do nothing otherwise.
bool active();

// Each step waits `after_ms` of virtual time (from the previous step) before it plays. Points are
// device-screen pixels.
void tap(int x, int y, uint32_t after_ms = 0);  // down and up at once
void press(int x, int y, uint32_t after_ms = 0);
void move_to(int x, int y, uint32_t after_ms = 0);
void release(int x, int y, uint32_t after_ms = 0);
// Down at the start, `steps` moves evenly to the end, each step_ms apart, up at the end.
void drag(POINT from, POINT to, int steps = 4, uint32_t step_ms = 20, uint32_t after_ms = 0);
// Down, held hold_ms without moving, up.
void hold(int x, int y, uint32_t hold_ms = 600, uint32_t after_ms = 0);
// A key pressed and released (with its character; 0: the plain one), or only one half.
void key(UINT virtual_key, char16_t character = 0, uint32_t after_ms = 0);
void key_down(UINT virtual_key, char16_t character = 0, uint32_t after_ms = 0);
void key_up(UINT virtual_key, uint32_t after_ms = 0);
// Text committed by an input method.
void text(std::wstring_view units, uint32_t after_ms = 0);
// The soft keys (1 left, 2 right) and Back, pressed and released.
void soft_key(int number, uint32_t after_ms = 0);
void back(uint32_t after_ms = 0);
// Anything else a test wants done at that point (a rotation, a close), on the UI thread.
void call(std::function<void()> action, uint32_t after_ms = 0);
// Only lets virtual time pass.
void pause(uint32_t ms);

size_t pending_steps();
void clear_script();
// Runs the script out without a loop of the caller's: dispatches (after translate_message) what is
// queued, then plays the next step (the clock moving to its time), until neither is left; timers
// that fall due on the way are dispatched, but the clock does not jump to them. False when the
// quit came (it stays in force).
bool play_script();

// A deadlock: with the virtual clock on, nothing scripted, queued or due, and no other thread
// waking the loop within the grace time (real time, default 2000 ms); or timers alone keep the
// loop going for more than the idle limit of virtual time after the script ran out (default 10
// minutes). The handler gets the report (default: written to stderr); then the quit is posted with
// kDeadlockExitCode, so every loop ends.
inline constexpr int kDeadlockExitCode = 70;
using DeadlockHandler = std::function<void(const std::string& report)>;
// Answers the handler it replaces; an empty one restores the default.
DeadlockHandler set_deadlock_handler(DeadlockHandler handler);
void set_deadlock_grace_ms(uint32_t ms);
void set_idle_limit_ms(uint32_t ms);
// Drops the script and puts the handler, the grace time and the idle limit back to their
// defaults; shutdown() does it.
void reset();

}  // namespace platform::window::headless
