// The platform behaviours of buttons: the form window's title, closing the form, the shell's OK
// button in the title bar, and soft-key or menu items; and the table that picks one by the
// button's action and the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/button.h"
#include "ui/menu.h"
#include "ui/subclass.h"

namespace skinner {

// Which behaviour a button gets.
enum class ButtonImplKind {
  plain,
  caption_pocket,
  caption_smartphone,
  close_pocket,
  close_smartphone,
  ok_pocket,
  menu_smartphone,
  menu5_pocket,
  menu5_pocket_ok,
  check_box_menu_smartphone,
};

struct ButtonImplChoice {
  ButtonImplKind kind = ButtonImplKind::plain;
  bool draw = true, focusable = true;
  std::wstring tag;
  friend bool operator==(const ButtonImplChoice&, const ButtonImplChoice&) = default;
};

// The device a factory decides for.
struct ButtonDevice {
  bool smartphone = false;
  bool wm5 = false;
};
ButtonDevice current_button_device();

// menu_candidate: the button is a control of a skin form (kind 0) whose own want-focus flag is
// set. Every action has a behaviour: BUTTON_SYSMENU is a plain button as minimise and maximise are.
ButtonImplChoice choose_button_impl(int32_t action, const ButtonDevice& device, bool menu_candidate);
ButtonImplChoice choose_check_box_impl(int32_t action, const ButtonDevice& device, bool menu_candidate);
// Builds the chosen behaviour for the button.
std::unique_ptr<ControlButtonImpl> make_button_impl(ControlButtonBase& button,
                                                    const ButtonImplChoice& choice);

// Keeps the form window's title equal to the caption.
class ControlButtonImplCaptionPocket : public ControlButtonImpl {
 public:
  explicit ControlButtonImplCaptionPocket(ControlButtonBase& control);
  void on_text_change(const std::wstring& text) override;
};

// The same, logged, and the "tray" window told each time.
class ControlButtonImplCaptionSmartphone : public ControlButtonImpl {
 public:
  explicit ControlButtonImplCaptionSmartphone(ControlButtonBase& control);
  void on_text_change(const std::wstring& text) override;
};

// A click posts WM_CLOSE to the form's window.
class ControlButtonImplClosePocket : public ControlButtonImpl {
 public:
  explicit ControlButtonImplClosePocket(ControlButtonBase& control)
      : ControlButtonImpl(control, true, true) {}
  void on_click() override;
};

// The shell's OK button of the form window, shown while this object lives; its IDOK command
// clicks the button. Several OK-style buttons of one window share the shell's one button.
class OkButtonWatch : public ControlSubclass {
 public:
  explicit OkButtonWatch(ControlButtonBase& control);
  ~OkButtonWatch() override;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

 private:
  ControlButtonBase* control_;
  HWND window_;
};

class ControlButtonImplOKPocket : public ControlButtonImpl {
 public:
  ControlButtonImplOKPocket(ControlButtonBase& control, bool solid);

 private:
  OkButtonWatch watch_;
};

// A soft-key or menu item standing for the button, registered with the form exactly while the
// control is visible.
class ControlButtonImplMenu : public ControlButtonImpl, public MenuManager::Item {
 public:
  ControlButtonImplMenu(ControlButtonBase& control, std::wstring tag, bool draw, bool focusable);
  ~ControlButtonImplMenu() override;

  void on_text_change(const std::wstring& text) override;
  void on_visible_change(bool visible) override;
  void on_enable_change(bool enabled) override;

  void item(MenuItem& out) const override;
  bool is_submenu() const override { return false; }
  std::wstring tag() const override { return tag_; }
  int32_t order() const override;

  bool is_registered() const { return registered_; }

 protected:
  void unregister();

 private:
  void set_registered(bool registered);

  std::wstring tag_;
  bool registered_ = false;  // so neither a second show nor a second hide acts twice
};

class ControlButtonImplMenuSmartphone : public ControlButtonImplMenu {
 public:
  ControlButtonImplMenuSmartphone(ControlButtonBase& control, std::wstring tag)
      : ControlButtonImplMenu(control, std::move(tag), false, false) {}
};

class ControlButtonCloseSmartphone : public ControlButtonImplMenuSmartphone {
 public:
  explicit ControlButtonCloseSmartphone(ControlButtonBase& control)
      : ControlButtonImplMenuSmartphone(control, L"") {}
  void on_click() override;
};

class ControlCheckBoxImplMenuSmartphone : public ControlButtonImplMenuSmartphone {
 public:
  ControlCheckBoxImplMenuSmartphone(ControlCheckBox& box, std::wstring tag)
      : ControlButtonImplMenuSmartphone(box, std::move(tag)), box_(&box) {}
  void on_check_change(bool checked) override;
  void item(MenuItem& out) const override;

 private:
  ControlCheckBox* box_;
};

class ControlButtonImplMenu5Pocket : public ControlButtonImplMenu {
 public:
  ControlButtonImplMenu5Pocket(ControlButtonBase& control, std::wstring tag, bool draw, bool focusable)
      : ControlButtonImplMenu(control, std::move(tag), draw, focusable) {}
};

// An OK soft key and the shell's OK button at once.
class ControlButtonImplMenu5PocketOK : public ControlButtonImplMenu5Pocket {
 public:
  ControlButtonImplMenu5PocketOK(ControlButtonBase& control, bool solid);
  // The OK button goes first, then the item.
  ~ControlButtonImplMenu5PocketOK() override;

 private:
  std::unique_ptr<OkButtonWatch> watch_;
};

}  // namespace skinner
