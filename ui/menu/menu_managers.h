// The two menu managers: the Pocket PC bar (toolbar mode before Windows Mobile 5, two soft keys
// after) and the Smartphone soft keys with the Back key.
#pragma once

#include <string>
#include <vector>

#include "platform/window/menubar.h"
#include "ui/menu/menu_internal.h"
#include "ui/menu/menu_manager.h"

namespace skinner {

class MenuManagerImplPocket : public MenuManagerImpl {
 public:
  // Command ids below this are never given to entries.
  static constexpr size_t kFirstCommand = 100;

  explicit MenuManagerImplPocket(bool soft_keys);
  ~MenuManagerImplPocket() override;

  void on_command(Form& form, uintptr_t wparam, intptr_t lparam) override;
  void fill_popup(Form& form, uintptr_t menu, intptr_t lparam) override;
  void on_hotkey(Form& form, uintptr_t wparam, intptr_t lparam) override;
  void mark_dirty(Form&) override { dirty_ = true; }
  void update(Form& form) override;
  void set_visible(Form& form, bool visible) override;

  platform::window::HWND bar() const { return info_.hwndMB; }
  bool soft_keys() const { return soft_keys_; }
  // The bar's resource number (0 before the bar was built).
  platform::window::UINT resource() const { return info_.nToolBarId; }
  const CommandTable& commands() const { return commands_; }

 private:
  void build(Form& form);
  void clear();
  void add_button(const MenuItem& entry, bool popup, bool last);

  platform::window::SHMENUBARINFO info_;
  CommandTable commands_;
  size_t static_count_ = kFirstCommand;
  int first_image_ = -1, image_count_ = 0;
  bool soft_keys_;
  bool dirty_ = true;
  bool built_ = false;
  bool from_pool_ = false;
  int inserted_ = 0;  // buttons inserted in this update
};

class MenuManagerImplSmartphone : public MenuManagerImpl {
 public:
  MenuManagerImplSmartphone() = default;
  ~MenuManagerImplSmartphone() override;

  void on_command(Form& form, uintptr_t wparam, intptr_t lparam) override;
  void fill_popup(Form&, uintptr_t, intptr_t) override {}
  void on_hotkey(Form& form, uintptr_t wparam, intptr_t lparam) override;
  void mark_dirty(Form&) override { dirty_ = true; }
  void update(Form& form) override;
  void set_visible(Form& form, bool visible) override;

  platform::window::HWND bar() const { return info_.hwndMB; }
  bool want_to_go_back() const { return want_to_go_back_; }

 private:
  void build(Form& form);

  platform::window::SHMENUBARINFO info_;
  bool dirty_ = true;
  bool built_ = false;
  bool want_to_go_back_ = false;
};

}  // namespace skinner
