// The controls a screen describes its menu with: ControlMenuMain (the form has a menu bar only
// with it), and MenuMainButton / MenuMainSubMenu, each contributing one entry. They carry no skin
// of their own and draw nothing.
#pragma once

#include <string>

#include "ui/control.h"
#include "ui/menu/menu_manager.h"

namespace skinner {

class ControlMenuMain : public Control {
 public:
  ControlMenuMain(Form& form, const std::wstring& name, int32_t kind = KIND_NO_SKIN);
  ~ControlMenuMain() override;

  bool wants_focus() const override { return false; }
  void paint(Canvas&, Point, Point) override {}
  bool hit_test(Point) const override { return false; }
};

// An entry of the form's menu: id = the control's name, text = the caption (translated with the
// name as key), enabled with the control; registered while the control is visible.
class MenuMainButton : public Control, public MenuManager::Item {
 public:
  MenuMainButton(Form& form, const std::wstring& name, const std::wstring& caption, int32_t order,
                 const std::wstring& tag = {});
  ~MenuMainButton() override;

  void item(MenuItem& out) const override;
  bool is_submenu() const override { return false; }
  std::wstring tag() const override { return tag_.empty() ? name() : tag_; }
  int32_t order() const override { return z_order(); }

  void on_visible_change(bool visible) override;
  void on_enable_change(bool enabled) override;
  void reload_properties() override;
  bool wants_focus() const override { return false; }
  void paint(Canvas&, Point, Point) override {}
  bool hit_test(Point) const override { return false; }

  const std::wstring& caption() const { return caption_; }
  void set_caption(const std::wstring& caption);
  void set_checked(bool checked);
  void set_separator_after(bool separator);

 private:
  std::wstring translated_caption() const;

  std::wstring given_caption_, caption_;
  std::wstring tag_;
  bool separator_ = false, checked_ = false;
  int32_t image_ = -1;
};

// A MenuMainButton whose entries the screen fills when it opens (before_menu_popup_broadcast
// raised on it bubbles to the form).
class MenuMainSubMenu : public MenuMainButton {
 public:
  using MenuMainButton::MenuMainButton;
  bool is_submenu() const override { return true; }
};

}  // namespace skinner
