// The skinned push button and the check box: caption, insets and alignment, the button's role
// (Action), the three pressed sources and the click rules, and the behaviour object through which
// a button meets the platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/control.h"

namespace skinner {

struct StateStyleSet;
class ControlButtonBase;
class ControlCheckBox;

// The payload of a click.
struct ClickEvent {
  // A press that began as a double tap, or one step of an auto-repeat; clear for keys,
  // set_pressed and click.
  bool repeated = false;
  // Form coordinates: where the pointer was released, or the control's centre.
  Point position;
};

// The six looks of a button, in the order they are read (a fallback always before the state that
// uses it).
enum class Look { normal, normal_focus, pressed, highlighted, highlighted_focus, disabled };
// First match wins: disabled, pressed, under the pointer (with or without focus), focused, normal.
Look choose_look(bool enabled, bool pressed, bool highlighted, bool focused);

// A button's role; it only selects the behaviour object.
enum Action : int32_t {
  ACTION_NOTHING = 0,
  ACTION_CAPTION = 1,
  ACTION_BORDER_LEFT = 2,
  ACTION_BORDER_RIGHT = 3,
  ACTION_BORDER_BOTTOM = 4,
  ACTION_BORDER_TOP = 5,
  ACTION_CORNER_BOTTOM_LEFT = 6,
  ACTION_CORNER_BOTTOM_RIGHT = 7,
  ACTION_CORNER_TOP_LEFT = 8,
  ACTION_CORNER_TOP_RIGHT = 9,
  ACTION_BUTTON_CLOSE = 10,
  ACTION_BUTTON_MINIMIZE = 11,
  ACTION_BUTTON_MAXIMIZE = 12,
  ACTION_BUTTON_SYSMENU = 13,
  ACTION_BUTTON_OK = 14,
  ACTION_BUTTON_CANCEL = 15,
  ACTION_BUTTON_YES = 16,
  ACTION_BUTTON_NO_MENU = 17,
};

// The value of a table name, compared exactly (whole text, letter case counts); current for any
// other text.
int32_t parse_action(std::wstring_view text, int32_t current);
// "LEFT" 0, "CENTER" 1, "RIGHT" 2; anything else 1.
int32_t parse_h_alignment(std::wstring_view text);
// "TOP" 0, "VCENTER" 1, "BOTTOM" 2; anything else 1.
int32_t parse_v_alignment(std::wstring_view text);

// What a button hands to the platform. The plain form (this class) does nothing; the platform
// forms (button_impl.h) set the window title, close the form, show the shell's OK button or stand
// as soft-key items.
class ControlButtonImpl {
 public:
  ControlButtonImpl(ControlButtonBase& control, bool draw, bool focusable)
      : control(&control), draw(draw), focusable(focusable) {}
  virtual ~ControlButtonImpl() = default;
  ControlButtonImpl(const ControlButtonImpl&) = delete;
  ControlButtonImpl& operator=(const ControlButtonImpl&) = delete;

  virtual void on_text_change(const std::wstring& /*text*/) {}
  virtual void on_visible_change(bool /*visible*/) {}
  virtual void on_enable_change(bool /*enabled*/) {}
  virtual void on_check_change(bool /*checked*/) {}
  virtual void on_click() {}
  virtual void on_pointer_down(Point /*point*/, bool /*double_tap*/) {}
  virtual void on_pointer_move(Point /*point*/, bool /*double_tap*/) {}
  virtual void on_pointer_up(Point /*point*/, bool /*double_tap*/) {}
  virtual void on_reserved() {}

  // The factory of ControlButton: by the button's action and the device.
  static std::unique_ptr<ControlButtonImpl> create(ControlButtonBase& button);

  ControlButtonBase* control;  // not owned
  bool draw;                   // the button paints itself and can be hit
  bool focusable;              // the button may take the focus
};

// Caption, looks and the press rules. A button is always built as one of the classes below, which
// give it its behaviour object.
class ControlButtonBase : public Control {
 public:
  ControlButtonBase(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlButtonBase() override;

  // ---- Overrides of Control -------------------------------------------------------------------
  // An item id equal to the button's name clicks it; the event never goes further.
  void on_menu_item_click_broadcast(const std::wstring& id) override;
  bool wants_focus() const override;
  void on_focus_leave() override;
  void on_visible_change(bool visible) override;
  void on_enable_change(bool enabled) override;
  void paint(Canvas& canvas, Point dirty_origin, Point dirty_size) override;
  bool hit_test(Point point) const override;
  void on_pointer_enter() override;
  void on_pointer_leave() override;
  void on_pointer_move(Point point) override;
  void on_pointer_down(Point point, bool double_tap) override;
  void on_pointer_up(Point point, bool double_tap) override;
  bool on_key_down(Key key) override;
  bool on_key_up(Key key) override;
  void reload_properties() override;

  // ---- Virtual operations of the button -------------------------------------------------------
  // Replaces the caption, tells the behaviour object and repaints; nothing when equal.
  virtual void set_text(const std::wstring& text);
  // Tells the behaviour object, then raises on_click_broadcast on itself.
  virtual void on_click(const ClickEvent& click);
  virtual bool reserved() { return false; }
  // Raises on_state_change_broadcast on itself.
  virtual void on_press_change(bool pressed);
  virtual const StateStyleSet& current_styles() const;

  // ---- Other operations -----------------------------------------------------------------------
  bool is_pressed() const { return pointer_pressed_ || key_pressed_ || external_pressed_; }
  // When enabled: on_click at the control's centre, not repeated.
  void click();
  // The external pressed source; its release clicks like a key.
  void set_pressed(bool pressed);

  const std::wstring& text() const { return text_; }
  int32_t action() const { return action_; }
  int32_t h_alignment() const { return h_alignment_; }
  int32_t v_alignment() const { return v_alignment_; }
  Point border_min() const { return border_min_; }
  Point border_max() const { return border_max_; }
  const StateStyleSet& styles() const { return *styles_; }
  // The look paint and hit_test use now.
  Look current_look() const;
  // Null only while a subclass is still being built: every role has a behaviour.
  ControlButtonImpl* impl() const { return impl_.get(); }
  // Whether the behaviour object lets the button paint and be hit.
  bool draws() const { return impl_ && impl_->draw; }
  // The button's own want-focus flag (the factory reads it, not wants_focus).
  bool own_want_focus() const { return Control::wants_focus(); }

 protected:
  // The behaviour object for the current role and state; none in the base.
  virtual std::unique_ptr<ControlButtonImpl> make_impl() { return nullptr; }
  // Deletes the old behaviour object first, so that it can undo what it did to the form before the
  // new one does the same, then asks make_impl.
  void replace_impl();
  // The caption without telling the behaviour object (the check box's state captions).
  void store_text(const std::wstring& text) { text_ = text; }

 private:
  void read_properties();
  // One press step: the flag becomes value; on_press_change when is_pressed changed. Answers
  // whether the button was pressed before.
  bool set_flag(bool& flag, bool value);

  Point border_min_, border_max_;
  std::unique_ptr<ControlButtonImpl> impl_;
  int32_t action_ = ACTION_NOTHING;
  std::unique_ptr<StateStyleSet> styles_;
  int32_t h_alignment_ = 1, v_alignment_ = 1;
  bool pointer_pressed_ = false, key_pressed_ = false, external_pressed_ = false;
  std::wstring text_;
};

// The concrete button; its behaviour object comes from ControlButtonImpl::create.
class ControlButton : public ControlButtonBase {
 public:
  ControlButton(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  // Then the behaviour object is replaced: the factory looks at the flag.
  void set_want_focus(bool want) override;
  void reload_properties() override;

 protected:
  std::unique_ptr<ControlButtonImpl> make_impl() override { return ControlButtonImpl::create(*this); }
};

// A button that toggles a checked state, with a second caption and a second set of looks.
class ControlCheckBox : public ControlButtonBase {
 public:
  ControlCheckBox(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlCheckBox() override;

  // Both captions become the text.
  void set_text(const std::wstring& text) override;
  // Toggles, then clicks.
  void on_click(const ClickEvent& click) override;
  const StateStyleSet& current_styles() const override;
  void reload_properties() override;

  void set_checked(bool checked);
  // Raises on_selection_change_broadcast at the parent container with this as sender.
  virtual void on_check_change();
  // The caption of one state; the caption shown follows the current state.
  void set_state_text(const std::wstring& text, bool checked);

  bool is_checked() const { return checked_; }
  const std::wstring& checked_text() const { return checked_text_; }
  const std::wstring& unchecked_text() const { return unchecked_text_; }

  // The factory of the check box: a soft-key item on a Smartphone, plain elsewhere.
  static std::unique_ptr<ControlButtonImpl> create_impl(ControlCheckBox& box);

 protected:
  std::unique_ptr<ControlButtonImpl> make_impl() override { return create_impl(*this); }

 private:
  void read_properties();

  std::wstring unchecked_text_, checked_text_;
  bool checked_ = false;
  std::unique_ptr<StateStyleSet> checked_styles_;
};

}  // namespace skinner
