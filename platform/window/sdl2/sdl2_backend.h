// The desktop backend: one SDL2 window showing the device screen scaled by a whole factor (2 by
// default, resizable), the mouse as the stylus (the right button an immediate tap-and-hold), the
// keyboard as the handheld's keys (F1 and F2 the soft keys, Esc Back, F5 turns the device), the
// clipboard, and the desktop window raised when the program is handed a second start.
#pragma once

#include <memory>
#include <string>

#include "platform/window/backend.h"

namespace platform::window {

// Null (with the reason in error) when SDL2 cannot open a display.
std::unique_ptr<Backend> make_sdl2_backend(std::string* error = nullptr);

// MORLENTA_BACKEND=headless|sdl2 chooses; unset, SDL2 is used when a display exists (DISPLAY or
// WAYLAND_DISPLAY) and opens, else headless. With SDL2 the shell starts and message boxes are
// drawn. Call before the first window; answers the name of the backend in use.
std::string choose_backend();

// The desktop window's pixels as the renderer shows them, as a PNG; false without the SDL2
// backend or when the file cannot be written.
bool save_desktop_png(const std::string& path);
// The same pixels as a surface (null without the SDL2 backend).
std::shared_ptr<gdi::Surface> desktop_pixels();
// The desktop window's scale factor now (0 without the SDL2 backend).
int desktop_scale();

// The virtual key of an SDL key code (0 for none); F1, F2, Esc and F5 are the backend's own.
UINT virtual_key_from_sdl(int sdl_keycode);

}  // namespace platform::window
