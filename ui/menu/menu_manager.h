// The form's seam to its menu bar: the contributions (MenuManager::Item) that the form's menu
// controls and buttons register, and what the form window asks of the menu manager it owns
// (MenuManagerImpl). The implementations are the Pocket PC bar (toolbar and soft-key modes) and
// the Smartphone keys (ui/menu/menu_managers.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace skinner {

class Form;
class MenuItem;

// What a form's menu is made of: the contributions its controls and buttons register.
class MenuManager {
 public:
  // One contribution to a form's menu.
  class Item {
   public:
    virtual ~Item() = default;
    // The current entry (text, enabled state and listener as they are now).
    virtual void item(MenuItem& out) const = 0;
    virtual bool is_submenu() const = 0;
    // Where the entry goes on soft-key menus.
    virtual std::wstring tag() const = 0;
    // Its place among the form's items.
    virtual int32_t order() const = 0;
  };
  using ItemList = std::vector<Item*>;
};

class MenuManagerImpl {
 public:
  // Destroys the menu bar window.
  virtual ~MenuManagerImpl() = default;
  // WM_COMMAND, WM_INITMENUPOPUP (menu handle in wparam) and WM_HOTKEY of the form window, with
  // the message's own parameters.
  virtual void on_command(Form& form, uintptr_t wparam, intptr_t lparam) = 0;
  virtual void fill_popup(Form& form, uintptr_t menu, intptr_t lparam) = 0;
  virtual void on_hotkey(Form& form, uintptr_t wparam, intptr_t lparam) = 0;
  // The form's menu items changed (refresh_menu): rebuild at the next update.
  virtual void mark_dirty(Form& form) = 0;
  // After every handled message while the form has a main menu control, and when a modal run
  // starts: brings the menu bar up to date with the form's menu items.
  virtual void update(Form& form) = 0;
  // On activation (Pocket PC): the menu bar follows the form window's visibility; showing also
  // marks it for rebuilding.
  virtual void set_visible(Form& form, bool visible) = 0;
};

// The menu manager a new form window gets: on a Smartphone the soft keys, else the Pocket PC bar
// in soft-key mode on Windows Mobile 5 and later, in toolbar mode before.
std::unique_ptr<MenuManagerImpl> create_menu_manager(Form& form);

}  // namespace skinner
