// The window-system services of the button behaviours.
#include "ui/controls/button_shell.h"

#include <map>

#include "platform/window/shell.h"
#include "platform/window/window.h"
#include "ui/form.h"
#include "ui/form_window.h"

namespace skinner::button_shell {

namespace pw = platform::window;

namespace {

// Carries out the window calls behind the button behaviours. The OK button functions share one map
// from window to user count, built on first use, whose entries live from the first acquire to the
// last matching release.
std::map<HWND, int>& ok_users() {
  static std::map<HWND, int> users;
  return users;
}

}  // namespace

HWND form_window(const Form& form) {
  return form.impl().window();
}

void set_title(const Form& form, const std::wstring& title) {
  pw::set_window_text(form_window(form), title);
}

void post_close(const Form& form) {
  pw::post_message(form_window(form), pw::WM_CLOSE, 0, 0);
}

bool notify_tray() {
  const HWND tray = pw::find_window(L"tray", L"tray");
  return tray && pw::post_message(tray, pw::WM_USER, 4, 0);
}

void acquire_ok_button(HWND window) {
  // A new window starts at 0, so only its first user shows the button; a second just raises the
  // count to 2.
  if (ok_users()[window]++ == 0) pw::sh_done_button(window, pw::SHDB_SHOW);
}

void release_ok_button(HWND window) {
  auto found = ok_users().find(window);
  if (found == ok_users().end()) return;
  if (--found->second > 0) return;
  ok_users().erase(found);
  // The last user may outlive the window, so the hide is skipped once the handle no longer names
  // one.
  if (pw::is_window(window)) pw::sh_done_button(window, pw::SHDB_HIDE);
}

int ok_button_users(HWND window) {
  auto found = ok_users().find(window);
  return found == ok_users().end() ? 0 : found->second;
}

}  // namespace skinner::button_shell
