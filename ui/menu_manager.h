// The form's seam to its menu bar: what the form window asks of the menu manager it owns. The
// menus side provides the implementations (toolbar and soft-key modes on a Pocket PC, the
// Smartphone keys) and fills in create_menu_manager; until then a form has no menu manager and
// every call below is skipped.
#pragma once

#include <cstdint>
#include <memory>

namespace skinner {

class Form;

class MenuManager {
 public:
  virtual ~MenuManager() = default;
  // After every handled message while the form has a main menu control, and when a modal run
  // starts: brings the menu bar up to date with the form's menu items.
  virtual void update(Form& form) = 0;
  // On activation (Pocket PC): the menu bar follows the form window's visibility.
  virtual void set_visible(Form& form, bool visible) = 0;
  // WM_COMMAND, WM_INITMENUPOPUP (menu handle in wparam) and WM_HOTKEY of the form window, with
  // the message's own parameters.
  virtual void on_command(Form& form, uintptr_t wparam, intptr_t lparam) = 0;
  virtual void fill_popup(Form& form, uintptr_t menu, intptr_t lparam) = 0;
  virtual void on_hotkey(Form& form, uintptr_t wparam, intptr_t lparam) = 0;
  // The form's menu items changed (refresh_menu): rebuild at the next update.
  virtual void mark_for_rebuild() = 0;
};

// The menu manager a new form window gets, chosen by platform; none until the menus land.
std::unique_ptr<MenuManager> create_menu_manager(Form& form);

}  // namespace skinner
