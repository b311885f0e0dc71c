// The button behaviours by action and device, and the factories of the button and the check box.
#include "ui/controls/button_impl.h"

#include <string>
#include <utility>

#include "foundation/log.h"
#include "ui/controls/button_shell.h"
#include "ui/device.h"
#include "ui/form.h"
#include "ui/menu/menu.h"
#include "ui/subclass.h"

namespace skinner {

namespace {

// Picks and builds the object that carries out a button's platform side: keeping a window title,
// posting a close, backing the shell's OK button or standing as a soft-key item. A factory turns
// the button's action, the device flags and the menu candidate test into a ButtonImplChoice
// without touching the form, and make_button_impl then constructs the matching class. Construction
// and destruction can act on the form's window or menu, so an old object must be gone before its
// successor is built. Afterwards the button reports its changes through the virtual hooks, and
// menu items read the control's state afresh.
ButtonImplChoice plain(bool draw, bool focusable) {
  return {ButtonImplKind::plain, draw, focusable, L""};
}

}  // namespace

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
  // Held by value, so the shell's button is acquired when this behaviour is built and released
  // when it is destroyed.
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
  // Lets a subclass leave the menu from its own destructor; the base destructor's second call then
  // finds registered_ clear and does nothing.
  void unregister();

 private:
  void set_registered(bool registered);

  std::wstring tag_;
  bool registered_ = false;  // so neither a second show nor a second hide acts twice
};

class ControlButtonImplMenuSmartphone : public ControlButtonImplMenu {
 public:
  // The menu item takes the button's place, so the button is neither painted nor hit nor
  // focusable, whatever draw and focusable say in the choice.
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
  // The same object as control, kept under its own type because is_checked is not part of
  // ControlButtonBase.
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
  // A pointer rather than a plain member, so that the destructor body can end the watch before it
  // unregisters the item.
  std::unique_ptr<OkButtonWatch> watch_;
};

ButtonDevice current_button_device() {
  return {static_capability_is_smartphone(), static_capability_is_wm5()};
}

// A pure decision on its three arguments, which makes the table usable for a device other than the
// current one. The smartphone flag is tested before wm5, so a device with both set gets the
// Smartphone row. menu_candidate matters only to the actions that fall through to the end.
ButtonImplChoice choose_button_impl(int32_t action, const ButtonDevice& device, bool menu_candidate) {
  const bool phone = device.smartphone;
  switch (action) {
    case ACTION_CAPTION:
      return {phone ? ButtonImplKind::caption_smartphone : ButtonImplKind::caption_pocket, false, false, L""};
    case ACTION_BORDER_LEFT:
    case ACTION_BORDER_RIGHT:
    case ACTION_BORDER_BOTTOM:
    case ACTION_BORDER_TOP:
    case ACTION_CORNER_BOTTOM_LEFT:
    case ACTION_CORNER_BOTTOM_RIGHT:
    case ACTION_CORNER_TOP_LEFT:
    case ACTION_CORNER_TOP_RIGHT:
      return plain(false, false);
    case ACTION_BUTTON_CLOSE:
      return phone ? ButtonImplChoice{ButtonImplKind::close_smartphone, false, false, L""}
                   : ButtonImplChoice{ButtonImplKind::close_pocket, true, true, L""};
    case ACTION_BUTTON_MINIMIZE:
    case ACTION_BUTTON_MAXIMIZE:
    // The system menu has nothing behind it here: a plain button like its neighbours, so that every
    // button has a behaviour object.
    case ACTION_BUTTON_SYSMENU:
      return phone ? plain(false, false) : plain(true, true);
    case ACTION_BUTTON_OK:
    case ACTION_BUTTON_YES: {
      // YES and OK differ only here: on a non-phone device YES is also painted and focusable,
      // while OK shows nothing in the form and is reached through the shell's button or the soft
      // key. With wm5 set, YES gives menu5_pocket_ok with draw and focusable true, OK the same
      // kind with both false.
      const bool solid = action == ACTION_BUTTON_YES;
      if (phone) return {ButtonImplKind::menu_smartphone, false, false, kTagSoftOk};
      if (device.wm5) return {ButtonImplKind::menu5_pocket_ok, solid, solid, kTagSoftOk};
      return {ButtonImplKind::ok_pocket, solid, solid, L""};
    }
    case ACTION_BUTTON_CANCEL:
      if (phone) return {ButtonImplKind::menu_smartphone, false, false, kTagSoftMenu};
      if (device.wm5) return {ButtonImplKind::menu5_pocket, true, true, kTagSoftMenu};
      return plain(true, true);
    case ACTION_BUTTON_NO_MENU:
      return plain(true, true);
    default:
      break;  // NOTHING, and any value outside the table
  }
  // On a phone a candidate becomes an untagged menu item and is no longer painted; the rest are
  // painted in place but cannot take the focus.
  if (!phone) return plain(true, true);
  return menu_candidate ? ButtonImplChoice{ButtonImplKind::menu_smartphone, false, false, L""}
                        : plain(true, false);
}

// Of the actions only BUTTON_NO_MENU counts, and wm5 is not looked at: a check box with BUTTON_OK
// on a non-phone device is still a plain, painted, focusable one and gets no shell OK button.
ButtonImplChoice choose_check_box_impl(int32_t action, const ButtonDevice& device, bool menu_candidate) {
  if (!device.smartphone || action == ACTION_BUTTON_NO_MENU) return plain(true, true);
  return menu_candidate ? ButtonImplChoice{ButtonImplKind::check_box_menu_smartphone, false, false, L""}
                        : plain(true, false);
}

// Some classes fix their own settings, so parts of the choice are not read for them: the caption
// and close kinds ignore draw, focusable and tag, and menu_smartphone uses the tag alone. A new
// kind needs a case here, or it ends up as the plain behaviour at the bottom.
std::unique_ptr<ControlButtonImpl> make_button_impl(ControlButtonBase& button,
                                                    const ButtonImplChoice& choice) {
  switch (choice.kind) {
    case ButtonImplKind::caption_pocket:
      return std::make_unique<ControlButtonImplCaptionPocket>(button);
    case ButtonImplKind::caption_smartphone:
      return std::make_unique<ControlButtonImplCaptionSmartphone>(button);
    case ButtonImplKind::close_pocket:
      return std::make_unique<ControlButtonImplClosePocket>(button);
    case ButtonImplKind::close_smartphone:
      return std::make_unique<ControlButtonCloseSmartphone>(button);
    case ButtonImplKind::ok_pocket:
      // The draw flag is passed as solid, which sets both draw and focusable; the table gives the
      // two the same value for this kind.
      return std::make_unique<ControlButtonImplOKPocket>(button, choice.draw);
    case ButtonImplKind::menu_smartphone:
      return std::make_unique<ControlButtonImplMenuSmartphone>(button, choice.tag);
    case ButtonImplKind::menu5_pocket:
      return std::make_unique<ControlButtonImplMenu5Pocket>(button, choice.tag, choice.draw,
                                                            choice.focusable);
    case ButtonImplKind::menu5_pocket_ok:
      return std::make_unique<ControlButtonImplMenu5PocketOK>(button, choice.draw);
    case ButtonImplKind::check_box_menu_smartphone:
      // The choice alone does not prove that the button is a check box. For another type of button
      // the result is an ordinary menu item, which carries no checked state.
      if (auto* box = dynamic_cast<ControlCheckBox*>(&button))
        return std::make_unique<ControlCheckBoxImplMenuSmartphone>(*box, choice.tag);
      return std::make_unique<ControlButtonImplMenuSmartphone>(button, choice.tag);
    case ButtonImplKind::plain:
      break;
  }
  return std::make_unique<ControlButtonImpl>(button, choice.draw, choice.focusable);
}

namespace {

// Reads the button's own flag and not wants_focus, since the answer is needed to choose the
// behaviour object that itself has a say in the focus.
bool menu_candidate(const ControlButtonBase& button) {
  return button.kind() == KIND_FORM_CONTROL && button.own_want_focus();
}

}  // namespace

std::unique_ptr<ControlButtonImpl> ControlButtonImpl::create(ControlButtonBase& button) {
  return make_button_impl(
      button, choose_button_impl(button.action(), current_button_device(), menu_candidate(button)));
}

std::unique_ptr<ControlButtonImpl> ControlCheckBox::create_impl(ControlCheckBox& box) {
  return make_button_impl(box,
                          choose_check_box_impl(box.action(), current_button_device(), menu_candidate(box)));
}

// ---- Caption -------------------------------------------------------------------------------------

ControlButtonImplCaptionPocket::ControlButtonImplCaptionPocket(ControlButtonBase& control)
    : ControlButtonImpl(control, false, false) {
  // Sets the title at once, because a button that already has its caption may send no text change
  // after this object is built.
  button_shell::set_title(control.get_form(), control.text());
}

void ControlButtonImplCaptionPocket::on_text_change(const std::wstring& text) {
  button_shell::set_title(control->get_form(), text);
}

namespace {

// Shared by the constructor and the text change, so both log, set the title and then tell the
// tray. The result of notify_tray is dropped: having no tray window is no error here.
void announce_caption(const Form& form, const std::wstring& text) {
  log_stream() << L"Setting gext of hwnd="
               << std::to_wstring(reinterpret_cast<uintptr_t>(button_shell::form_window(form))) << L" to {"
               << text << L"\n";
  button_shell::set_title(form, text);
  button_shell::notify_tray();
}

}  // namespace

ControlButtonImplCaptionSmartphone::ControlButtonImplCaptionSmartphone(ControlButtonBase& control)
    : ControlButtonImpl(control, false, false) {
  announce_caption(control.get_form(), control.text());
}

void ControlButtonImplCaptionSmartphone::on_text_change(const std::wstring& text) {
  announce_caption(control->get_form(), text);
}

// ---- Close ---------------------------------------------------------------------------------------

void ControlButtonImplClosePocket::on_click() {
  log_stream() << L"ControlButtonImplClosePocket WM_CLOSE sent\n";
  // The close is posted rather than carried out here, so this call returns to the button, which
  // can still raise its click broadcast before the window handles WM_CLOSE.
  button_shell::post_close(control->get_form());
}

void ControlButtonCloseSmartphone::on_click() {
  log_stream() << L"ControlButtonCloseSmartphone WM_CLOSE sent\n";
  button_shell::post_close(control->get_form());
}

// ---- The shell's OK button -----------------------------------------------------------------------

OkButtonWatch::OkButtonWatch(ControlButtonBase& control)
    : control_(&control), window_(button_shell::form_window(control.get_form())) {
  // The window handle is kept from construction, so that the release in the destructor counts down
  // the same map entry that is counted up here.
  button_shell::acquire_ok_button(window_);
  subclass(window_);
}

OkButtonWatch::~OkButtonWatch() {
  button_shell::release_ok_button(window_);
  unsubclass();
}

LRESULT OkButtonWatch::on_message(UINT message, WPARAM wparam, LPARAM, bool&) {
  // The form's own procedure still sees the command.
  if (message == platform::window::WM_COMMAND && (wparam & 0xFFFF) == platform::window::IDOK)
    control_->click();
  return 0;
}

namespace {

// Hands the control back so that it can wrap the argument of watch_ in the initialiser list; the
// line is thus logged before the shell's button is acquired.
ControlButtonBase& log_solid(ControlButtonBase& control, bool solid) {
  log_stream() << L"ControlButtonImplOKPocket solid=" << (solid ? L"true" : L"false") << L"\n";
  return control;
}

}  // namespace

ControlButtonImplOKPocket::ControlButtonImplOKPocket(ControlButtonBase& control, bool solid)
    : ControlButtonImpl(control, solid, solid), watch_(log_solid(control, solid)) {}

// ---- Menu items ----------------------------------------------------------------------------------

ControlButtonImplMenu::ControlButtonImplMenu(ControlButtonBase& control, std::wstring tag, bool draw,
                                             bool focusable)
    : ControlButtonImpl(control, draw, focusable), tag_(std::move(tag)) {
  // A hidden button waits for on_visible_change. By now tag_ is set, which matters because
  // registering hands this object to the form.
  if (control.is_visible()) set_registered(true);
}

ControlButtonImplMenu::~ControlButtonImplMenu() {
  // The form was given this object's address, so it has to be taken back before the object is
  // gone.
  unregister();
}

void ControlButtonImplMenu::unregister() {
  set_registered(false);
}

void ControlButtonImplMenu::set_registered(bool registered) {
  if (registered == registered_) return;
  // Set before the form is called, so that a nested call with the same value would return at the
  // test above.
  registered_ = registered;
  if (registered)
    control->get_form().register_menu_item(this);
  else
    control->get_form().unregister_menu_item(this);
}

void ControlButtonImplMenu::on_text_change(const std::wstring&) {
  // The new text is not needed here: item reads the caption from the control, which has stored it
  // before telling the behaviour, so a refresh of the form's menu is enough.
  refresh_form_menu(*control);
}
void ControlButtonImplMenu::on_visible_change(bool visible) {
  set_registered(visible);
}
void ControlButtonImplMenu::on_enable_change(bool) {
  // Works like a text change, with is_enabled read again in item.
  refresh_form_menu(*control);
}

void ControlButtonImplMenu::item(MenuItem& out) const {
  // The control's name goes in first and the control is the listener, because a button clicks
  // itself when the id of a menu click equals its name. Changing either breaks that path from the
  // menu back to the button.
  out = MenuItem(control->name(), control->text());
  out.enabled = control->is_enabled();
  out.listener = control;
}

// Button items come after the form's own menu controls, whose order is their plain z order.
int32_t ControlButtonImplMenu::order() const {
  // Z orders 3 and 7 give 1000003 and 1000007, so buttons keep their order among themselves.
  return control->z_order() + 1000000;
}

void ControlCheckBoxImplMenuSmartphone::on_check_change(bool) {
  refresh_form_menu(*control);
}

void ControlCheckBoxImplMenuSmartphone::item(MenuItem& out) const {
  // The base fills the whole item by assignment, so it must run before checked is set or the mark
  // would be overwritten.
  ControlButtonImplMenu::item(out);
  out.checked = box_->is_checked();
}

ControlButtonImplMenu5PocketOK::ControlButtonImplMenu5PocketOK(ControlButtonBase& control, bool solid)
    : ControlButtonImplMenu5Pocket(control, kTagSoftOk, solid, solid),
      watch_(std::make_unique<OkButtonWatch>(control)) {}

ControlButtonImplMenu5PocketOK::~ControlButtonImplMenu5PocketOK() {
  // The shell's button goes while the item is still registered; both steps rely on the control and
  // its form being alive.
  watch_.reset();
  unregister();
}

}  // namespace skinner
