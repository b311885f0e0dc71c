// The form's side of the menus: its main menu control, its sorted item list, and the input panel
// request of its window.
#include <algorithm>

#include "foundation/report.h"
#include "platform/window/shell.h"
#include "ui/device.h"
#include "ui/form.h"
#include "ui/form_window.h"
#include "ui/menu/menu.h"
#include "ui/menu/menu_controls.h"

namespace skinner {

// Holds the form's menu state: one main menu control and a sorted list of item pointers the form
// does not own. Changes to either go through refresh_menu, which marks the manager dirty and
// invalidates the control but rebuilds nothing itself. While there is no main menu control, items
// are still listed and the refresh does nothing.
void Form::refresh_menu() {
  if (!main_menu_) return;
  if (MenuManagerImpl* m = menu_manager()) m->mark_dirty(*this);
  main_menu_->invalidate();
}

void Form::register_menu_main(ControlMenuMain* control) {
  if (main_menu_) report(L"Form::register_menu_main", L"Menu main is already exists");
  main_menu_ = control;
  refresh_menu();
}

void Form::unregister_menu_main(ControlMenuMain* control) {
  if (main_menu_ != control) report(L"Form::unregister_menu_main", L"Menus do not match");
  main_menu_ = nullptr;
  refresh_menu();
}

void Form::register_menu_item(MenuManager::Item* item) {
  // Showing a button that is already registered must not list it twice.
  if (std::find(menu_items_.begin(), menu_items_.end(), item) != menu_items_.end()) return;
  insert_menu_item_sorted(menu_items_, item);
  refresh_menu();
}

void Form::unregister_menu_item(MenuManager::Item* item) {
  // Erasing an absent item changes nothing, so a hidden button can be destroyed normally.
  std::erase(menu_items_, item);
  refresh_menu();
}

void Form::show_sip(bool show) {
  if (static_capability_is_smartphone()) return;
  platform::window::sh_sip_preference(impl().window(),
                                      show ? platform::window::SIP_UP : platform::window::SIP_DOWN);
}

void refresh_form_menu(Control& control) {
  control.get_form().refresh_menu();
}

}  // namespace skinner
