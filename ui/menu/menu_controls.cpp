// The menu controls: registration with the form and the entry each contributes.
#include "ui/menu/menu_controls.h"

#include "ui/form.h"
#include "ui/menu/menu.h"
#include "ui/menu/menu_item.h"

namespace skinner {

// Menu controls attach themselves to their form on construction and detach in their destructors,
// so the form's pointers to them last no longer than the controls do. Changing a caption, check
// mark, separator or enabled state only updates the button's own fields and asks the form for a
// menu refresh. The new state reaches the menu when item() is next called to build an entry from
// those fields.
ControlMenuMain::ControlMenuMain(Form& form, const std::wstring& name, int32_t kind)
    : Control(form, name, kind) {
  set_want_focus(false);
  form.register_menu_main(this);
}

ControlMenuMain::~ControlMenuMain() {
  get_form().unregister_menu_main(this);
}

MenuMainButton::MenuMainButton(Form& form, const std::wstring& name, const std::wstring& caption,
                               int32_t order, const std::wstring& tag)
    : Control(form, name, KIND_NO_SKIN), given_caption_(caption), tag_(tag) {
  // Must come before register_menu_item, which places the button by order(), and that is the
  // z-order.
  set_z_order(order);
  set_want_focus(false);
  caption_ = translated_caption();
  form.register_menu_item(this);
}

MenuMainButton::~MenuMainButton() {
  get_form().unregister_menu_item(this);
}

std::wstring MenuMainButton::translated_caption() const {
  return given_caption_.empty() ? given_caption_ : translate(name(), given_caption_);
}

void MenuMainButton::item(MenuItem& out) const {
  out = MenuItem(name(), caption_);
  out.enabled = is_enabled();
  out.separator_after = separator_;
  out.checked = checked_;
  out.image = image_;
  // The button names itself as listener, so a choice is raised on it first.
  out.listener = const_cast<MenuMainButton*>(this);
}

void MenuMainButton::on_visible_change(bool visible) {
  Control::on_visible_change(visible);
  // A button shown again goes behind others of equal order: with A and B both at 5, hiding and
  // showing A gives B, A.
  if (visible)
    get_form().register_menu_item(this);
  else
    get_form().unregister_menu_item(this);
}

void MenuMainButton::on_enable_change(bool enabled) {
  Control::on_enable_change(enabled);
  refresh_form_menu(*this);
}

void MenuMainButton::reload_properties() {
  Control::reload_properties();
  // Starts again from given_caption_, so a translated text is never itself translated.
  caption_ = translated_caption();
  refresh_form_menu(*this);
}

void MenuMainButton::set_caption(const std::wstring& caption) {
  given_caption_ = caption;
  caption_ = translated_caption();
  refresh_form_menu(*this);
}

void MenuMainButton::set_checked(bool checked) {
  checked_ = checked;
  refresh_form_menu(*this);
}

void MenuMainButton::set_separator_after(bool separator) {
  separator_ = separator;
  refresh_form_menu(*this);
}

}  // namespace skinner
