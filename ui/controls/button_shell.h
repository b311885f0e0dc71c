// The window-system services the platform behaviours of buttons need, kept in one place: the form
// window's title, a posted close, the Smartphone "tray" window, and the shell's OK button, which
// is shown while at least one button of that window stands behind it.
#pragma once

#include <string>

namespace platform::window {
struct HWND__;
}

namespace skinner {

class Form;

namespace button_shell {

using HWND = platform::window::HWND__*;

HWND form_window(const Form& form);
void set_title(const Form& form, const std::wstring& title);
// Posts WM_CLOSE (0, 0) to the form's window.
void post_close(const Form& form);
// Posts WM_USER (4, 0) to the top-level window whose class and title are both "tray"; false when
// there is none (nothing is posted then).
bool notify_tray();
// The shell's OK button of a window is counted: the first user shows it, the last one gone hides
// it, so two OK-style buttons on one form never hide each other's.
void acquire_ok_button(HWND window);
void release_ok_button(HWND window);
int ok_button_users(HWND window);

}  // namespace button_shell
}  // namespace skinner
