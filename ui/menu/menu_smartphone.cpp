// The Smartphone soft keys: the OK key on the left, the Menu key on the right, each sending its
// single entry at once or opening a popup above itself; and the Back key.
#include "foundation/log.h"
#include "platform/text.h"
#include "platform/window/shell.h"
#include "platform/window/window.h"
#include "ui/control.h"
#include "ui/device.h"
#include "ui/form.h"
#include "ui/form_window.h"
#include "ui/menu/menu.h"
#include "ui/menu/menu_managers.h"

namespace skinner {

namespace pw = platform::window;

// Runs the two soft keys and the Back key of a form window. The update method creates the bar on
// first need and refreshes the labels when marked dirty; on_command gathers a key's entries anew
// at each press, so the popup does not depend on what the last label refresh saw. Back arrives as
// separate press and release messages, linked by want_to_go_back_.
MenuManagerImplSmartphone::~MenuManagerImplSmartphone() {
  if (info_.hwndMB) pw::destroy_window(info_.hwndMB);
}

// A hidden window leaves built_ unset, so a later update can try again. Once the window is visible
// there is one attempt: built_ is set before the bar is created, and a failure is not retried.
void MenuManagerImplSmartphone::build(Form& form) {
  if (built_) return;
  HWND window = form.impl().window();
  if (!pw::is_window_visible(window)) return;
  built_ = true;
  info_.hwndParent = window;
  info_.nToolBarId = pw::IDR_SMARTPHONE_BAR;
  if (!pw::sh_create_menu_bar(&info_)) return;
  pw::menu_bar_set_button(info_.hwndMB, pw::IDM_SOFT_LEFT, L"", pw::TBSTATE_INDETERMINATE);
  pw::menu_bar_set_button(info_.hwndMB, pw::IDM_SOFT_RIGHT, L"", pw::TBSTATE_INDETERMINATE);
  // Without this override the shell would handle Back itself and on_hotkey would not be told of
  // it.
  pw::menu_bar_override_key(info_.hwndMB, pw::VK_TBACK, pw::SHMBOF_NODEFAULT | pw::SHMBOF_NOTIFY);
}

void MenuManagerImplSmartphone::update(Form& form) {
  if (!dirty_) return;
  dirty_ = false;
  build(form);
  if (!info_.hwndMB) return;
  MenuItem left(L"#FakeIdSoft1#", L""), right(L"#FakeIdSoft2#", L"");
  build_soft_key_ok_item(form, left);
  build_soft_key_menu_item(form, right);
  pw::menu_bar_set_button(info_.hwndMB, pw::IDM_SOFT_LEFT, left.text, pw::TBSTATE_ENABLED);
  pw::menu_bar_set_button(info_.hwndMB, pw::IDM_SOFT_RIGHT, right.text, pw::TBSTATE_ENABLED);
}

void MenuManagerImplSmartphone::on_command(Form& form, uintptr_t wparam, intptr_t) {
  pw::UINT command = pw::LOWORD(wparam);
  bool left = command == pw::IDM_SOFT_LEFT;
  if (!left && command != pw::IDM_SOFT_RIGHT) return;
  MenuItem root(L"#FakeId#", L"");
  if (left)
    build_soft_key_ok_item(form, root);
  else
    build_soft_key_menu_item(form, root);
  // A lone entry has replaced the root by now, so its own id and listener are used without a
  // popup. If that entry has a sub-menu, its items are not empty and the popup opens instead.
  if (root.items.empty()) {
    if (root.listener && root.enabled) root.listener->on_menu_item_click_broadcast(root.id);
    return;
  }
  WorkArea area = get_work_area(true);
  // The point is the key's bottom corner, and vertical code 2 makes the popup grow upwards from
  // it. For a 240 x 268 area the right key gives (240, 269), right-aligned.
  Point point{left ? 0 : area.size.x, area.size.y + 1};
  Control* listener = nullptr;
  std::wstring id = track_popup_menu(form, root, point, left ? 0 : 2, 2, &listener);
  if (!id.empty() && listener) listener->on_menu_item_click_broadcast(id);
}

void MenuManagerImplSmartphone::on_hotkey(Form& form, uintptr_t wparam, intptr_t lparam) {
  if (pw::HIWORD(static_cast<uintptr_t>(lparam)) != pw::VK_TBACK) return;
  std::wstring focus_class = platform::text::to_lower(pw::get_class_name(pw::get_focus()));
  // Text fields need Back for deleting characters, so the key goes to the focused field and the
  // form does not see it.
  if (focus_class == L"edit" || focus_class == L"capedit") {
    pw::sh_send_back_to_focus_window(pw::WM_HOTKEY, wparam, lparam);
    return;
  }
  auto& log = log_stream();
  if (lparam & pw::HOTKEY_RELEASE) {
    form.on_key_up(KEY_ESCAPE);
    form.on_key_up(KEY_BACKSPACE);
    if (want_to_go_back_) {
      want_to_go_back_ = false;
      log << L"SHSendBackToFocusWindow\n";
      pw::sh_navigate_back();
    }
    return;
  }
  // Both keys are sent before either result is tested, so a handled Escape does not suppress
  // Backspace. Leaving waits for the release.
  bool escape = form.on_key_down(KEY_ESCAPE);
  bool backspace = form.on_key_down(KEY_BACKSPACE);
  if (!escape && !backspace && !form.parent_form()) {
    log << L"want_to_go_back = true\n";
    want_to_go_back_ = true;
  }
}

void MenuManagerImplSmartphone::set_visible(Form&, bool visible) {
  // Showing the window forces a refresh at the next update, which also covers a bar that could not
  // be built while the window was hidden.
  if (visible) dirty_ = true;
  if (info_.hwndMB) pw::menu_bar_set_visible(info_.hwndMB, visible);
}

}  // namespace skinner
