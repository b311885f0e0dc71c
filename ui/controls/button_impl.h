// The platform behaviours of buttons (the form window's title, closing the form, the shell's OK
// button in the title bar, soft-key or menu items) and the table that picks one by the button's
// action and the device. The behaviour classes themselves live in the source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/button.h"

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

}  // namespace skinner
