// Buttons and the check box: properties, looks, the press rules and the click.
#include "ui/controls/button.h"

#include <array>
#include <utility>

#include "ui/container.h"
#include "ui/controls/state_style.h"
#include "ui/device.h"

namespace skinner {

namespace {

// The position in the table is the action number: BUTTON_OK yields 14. Inserting or reordering
// names changes the number of those behind, so the order must match the code that interprets
// actions.
constexpr std::array<std::wstring_view, 18> kActionNames = {
    L"NOTHING",         L"CAPTION",          L"BORDER_LEFT",        L"BORDER_RIGHT",
    L"BORDER_BOTTOM",   L"BORDER_TOP",       L"CORNER_BOTTOM_LEFT", L"CORNER_BOTTOM_RIGHT",
    L"CORNER_TOP_LEFT", L"CORNER_TOP_RIGHT", L"BUTTON_CLOSE",       L"BUTTON_MINIMIZE",
    L"BUTTON_MAXIMIZE", L"BUTTON_SYSMENU",   L"BUTTON_OK",          L"BUTTON_CANCEL",
    L"BUTTON_YES",      L"BUTTON_NO_MENU",
};

// An exact, case-sensitive search from the front. It returns the index of the match, or fallback
// when the text is not in the table.
template <size_t N>
int32_t index_of(const std::array<std::wstring_view, N>& names, std::wstring_view text, int32_t fallback) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == text) return static_cast<int32_t>(i);
  return fallback;
}

}  // namespace

// Text that is not in the table leaves the action as it was, so a reload from a skin without a
// usable "Action" keeps the present one.
int32_t parse_action(std::wstring_view text, int32_t current) {
  return index_of(kActionNames, text, current);
}

int32_t parse_h_alignment(std::wstring_view text) {
  static constexpr std::array<std::wstring_view, 3> names = {L"LEFT", L"CENTER", L"RIGHT"};
  // Anything unknown is centred: "RIGHT" gives 2, but "right" gives 1.
  return index_of(names, text, 1);
}

int32_t parse_v_alignment(std::wstring_view text) {
  static constexpr std::array<std::wstring_view, 3> names = {L"TOP", L"VCENTER", L"BOTTOM"};
  return index_of(names, text, 1);
}

// ---- Looks ---------------------------------------------------------------------------------------

const StateStyle& StateStyleSet::get(Look look) const {
  switch (look) {
    case Look::normal_focus:
      return normal_focus;
    case Look::pressed:
      return pressed;
    case Look::highlighted:
      return highlighted;
    case Look::highlighted_focus:
      return highlighted_focus;
    case Look::disabled:
      return disabled;
    case Look::normal:
      break;
  }
  // Look::normal leaves the switch and ends here, as would a value outside the enumeration, so a
  // valid reference is returned in every case.
  return normal;
}

// Picture, font and colour share one key and fall back separately. With prefix "Checked", the
// pressed style is read from "CheckedPressed"; if the skin has only a picture there, font and
// colour come from "CheckedNormal".
void StateStyleSet::read(const Control& control, const std::wstring& prefix) {
  auto read_one = [&](const wchar_t* suffix, const StateStyle& fallback) {
    const std::wstring key = prefix + suffix;
    return StateStyle{control.get_picture(key, fallback.picture), control.get_font(key, fallback.font),
                      control.get_color(key, fallback.color)};
  };
  // Must be read first, since later styles use it as their default. It starts from an empty
  // StateStyle, so a prefixed set does not inherit from the set without a prefix.
  normal = read_one(L"Normal", StateStyle{});
  normal_focus = read_one(L"NormalFocus", normal);
  pressed = read_one(L"Pressed", normal);
  highlighted = read_one(L"Highlighted", normal);
  // Falls back to the highlighted style, not to normal_focus, so it must follow the line above. A
  // skin with only "NormalFocus" loses its focus look while the button is highlighted.
  highlighted_focus = read_one(L"HighlightedFocus", highlighted);
  disabled = read_one(L"Disabled", normal);
}

// The order of the tests is the priority: disabled beats pressed, and pressed beats highlighted.
// Focus matters only for the last two cases, so a pressed button looks the same with or without
// it.
Look choose_look(bool enabled, bool pressed, bool highlighted, bool focused) {
  if (!enabled) return Look::disabled;
  if (pressed) return Look::pressed;
  if (highlighted) return focused ? Look::highlighted_focus : Look::highlighted;
  return focused ? Look::normal_focus : Look::normal;
}

// ---- ControlButtonBase ---------------------------------------------------------------------------

ControlButtonBase::ControlButtonBase(Container& parent, const std::wstring& name, int32_t kind)
    : Control(parent, name, kind), styles_(std::make_unique<StateStyleSet>()) {
  // impl_ is still null here and stays so until the derived constructor calls replace_impl, which
  // is why the methods of this class test it before use.
  read_properties();
}

ControlButtonBase::~ControlButtonBase() = default;

void ControlButtonBase::read_properties() {
  border_min_ = get_point(L"BorderMin", {});
  // Defaults to the other border, so a skin that gives only "BorderMin" as (4, 2) gets the same
  // margins on the opposite sides.
  border_max_ = get_point(L"BorderMax", border_min_);
  styles_->read(*this, L"");
  // The present text is the default, so a caption set by the program survives a reload when the
  // skin has no "Text".
  text_ = get_text(L"Text", text_);
  h_alignment_ = parse_h_alignment(get_string(L"HAlignment", L""));
  v_alignment_ = parse_v_alignment(get_string(L"VAlignment", L""));
  action_ = parse_action(get_string(L"Action", L""), action_);
}

void ControlButtonBase::replace_impl() {
  // Destroys the old implementation before the new one is made, so the two never exist side by
  // side. Assigning alone would build the new one first.
  impl_.reset();
  impl_ = make_impl();
}

void ControlButtonBase::on_menu_item_click_broadcast(const std::wstring& id) {
  if (id == name()) click();
}

bool ControlButtonBase::wants_focus() const {
  return Control::wants_focus() && impl_ && impl_->focusable;
}

// Sets one press flag and raises the state event only if the overall pressed state changes with
// it. It returns the state from before; callers compare that with is_pressed() to recognise the
// release that should click.
bool ControlButtonBase::set_flag(bool& flag, bool value) {
  const bool was = is_pressed();
  flag = value;
  if (was != is_pressed()) on_press_change(is_pressed());
  return was;
}

void ControlButtonBase::on_focus_leave() {
  Control::on_focus_leave();
  // Cancels a key press without a click, as the result is ignored. When the key comes up later,
  // on_key_up finds no press to complete.
  set_flag(key_pressed_, false);
  invalidate();
}

void ControlButtonBase::on_visible_change(bool visible) {
  Control::on_visible_change(visible);
  if (impl_) impl_->on_visible_change(visible);
}

void ControlButtonBase::on_enable_change(bool enabled) {
  Control::on_enable_change(enabled);
  if (impl_) impl_->on_enable_change(enabled);
}

Look ControlButtonBase::current_look() const {
  return choose_look(is_enabled(), is_pressed(), is_highlighted(), has_focus());
}

void ControlButtonBase::paint(Canvas& canvas, Point dirty_origin, Point dirty_size) {
  if (!draws()) return;
  const StateStyle& look = current_styles().get(current_look());
  look.picture.draw(canvas, position(), size());
  // Draws the focus picture, so it lies above the button's picture and below the caption. The
  // caption is kept inside both borders: width 100 with borders 4 and 6 leaves 90, starting at 4.
  Control::paint(canvas, dirty_origin, dirty_size);
  look.font.draw_text(canvas, look.color, text_, position() + border_min_, size() - border_min_ - border_max_,
                      h_alignment_, v_alignment_);
}

bool ControlButtonBase::hit_test(Point point) const {
  if (!draws() || !Control::hit_test(point)) return false;
  // The shape follows the look of the moment, so the same point may hit in one state and miss in
  // another. Without a loaded bitmap that has a mask, the whole rectangle counts.
  const Picture& picture = current_styles().get(current_look()).picture;
  const PictureBitmap* bitmap = picture.get_bitmap();
  if (!bitmap || !bitmap->is_loaded() || !bitmap->mask) return true;
  return !picture.is_transparent_at(point, position(), size());
}

void ControlButtonBase::on_pointer_enter() {
  invalidate();
}
void ControlButtonBase::on_pointer_leave() {
  invalidate();
}

void ControlButtonBase::on_pointer_move(Point point) {
  if (impl_) impl_->on_pointer_move(point, false);
}

void ControlButtonBase::on_pointer_down(Point point, bool double_tap) {
  set_flag(pointer_pressed_, true);
  invalidate();
  if (impl_) impl_->on_pointer_down(point, double_tap);
}

void ControlButtonBase::on_pointer_up(Point point, bool double_tap) {
  // Cleared before the click test below, so hit_test there judges by the picture of the released
  // look. If a key still holds the button, no click follows until that key is released too.
  const bool was = set_flag(pointer_pressed_, false);
  if (impl_) impl_->on_pointer_up(point, double_tap);
  invalidate();
  // Only the release that lets the button go clicks, and only over an opaque part of it.
  if (was && !is_pressed() && hit_test(point) && is_enabled()) on_click(ClickEvent{double_tap, point});
}

bool ControlButtonBase::on_key_down(Key key) {
  if (key != action_key()) return false;
  // Key repeat is harmless: the flag is already set, so no further state event is raised.
  set_flag(key_pressed_, true);
  invalidate();
  return true;
}

bool ControlButtonBase::on_key_up(Key key) {
  if (key != action_key()) return false;
  const bool was = set_flag(key_pressed_, false);
  invalidate();
  if (was && !is_pressed()) click();
  return true;
}

void ControlButtonBase::set_pressed(bool pressed) {
  const bool was = set_flag(external_pressed_, pressed);
  invalidate();
  // Releasing from outside clicks like a key release, whereas setting the pressed state only
  // changes the look.
  if (was && !is_pressed()) click();
}

void ControlButtonBase::reload_properties() {
  Control::reload_properties();
  read_properties();
}

void ControlButtonBase::set_text(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  if (impl_) impl_->on_text_change(text_);
  invalidate();
}

void ControlButtonBase::on_click(const ClickEvent& click) {
  if (impl_) impl_->on_click();
  on_click_broadcast(this, click);
}

void ControlButtonBase::on_press_change(bool) {
  on_state_change_broadcast(this);
}

const StateStyleSet& ControlButtonBase::current_styles() const {
  return *styles_;
}

void ControlButtonBase::click() {
  if (!is_enabled()) return;
  // No pointer is involved, so the centre stands in for the click position: (10, 10) with size
  // (80, 20) reports (50, 20).
  on_click(ClickEvent{false, position() + scale_point(size(), 0.5)});
}

// ---- ControlButton -------------------------------------------------------------------------------

ControlButton::ControlButton(Container& parent, const std::wstring& name, int32_t kind)
    : ControlButtonBase(parent, name, kind) {
  // Made here and not in the base constructor, where a virtual call would not yet reach this
  // class's overrides.
  replace_impl();
}

void ControlButton::set_want_focus(bool want) {
  ControlButtonBase::set_want_focus(want);
  // Rebuilt after the flag is stored, so that make_impl runs with the new setting in place.
  replace_impl();
}

void ControlButton::reload_properties() {
  ControlButtonBase::reload_properties();
  replace_impl();
}

// ---- ControlCheckBox -----------------------------------------------------------------------------

ControlCheckBox::ControlCheckBox(Container& parent, const std::wstring& name, int32_t kind)
    : ControlButtonBase(parent, name, kind), checked_styles_(std::make_unique<StateStyleSet>()) {
  read_properties();
  replace_impl();
}

ControlCheckBox::~ControlCheckBox() = default;

void ControlCheckBox::read_properties() {
  // The present state is the default, so a reload without "Checked" keeps the box as the user left
  // it.
  checked_ = get_int(L"Checked", checked_ ? 1 : 0) != 0;
  checked_styles_->read(*this, L"Checked");
  // Relies on text() being the unchecked caption at this point: the base constructor has just read
  // it, and reload_properties restores it beforehand.
  unchecked_text_ = text();
  checked_text_ = get_text(L"CheckedText", L"");
  if (checked_text_.empty()) checked_text_ = unchecked_text_;
  store_text(checked_ ? checked_text_ : unchecked_text_);
}

void ControlCheckBox::reload_properties() {
  // "Text" defaults to the caption in place; while checked that is the checked caption, which
  // must not become the unchecked one.
  store_text(unchecked_text_);
  ControlButtonBase::reload_properties();
  read_properties();
  replace_impl();
}

void ControlCheckBox::set_checked(bool checked) {
  // Setting the same state again raises no event.
  if (checked == checked_) return;
  checked_ = checked;
  if (impl()) impl()->on_check_change(checked_);
  if (unchecked_text_ != checked_text_)
    ControlButtonBase::set_text(checked_ ? checked_text_ : unchecked_text_);
  // Needed even when the captions are equal and set_text is skipped, because the checked state has
  // its own set of styles.
  invalidate();
  on_check_change();
}

void ControlCheckBox::on_check_change() {
  get_parent().on_selection_change_broadcast(this);
}

void ControlCheckBox::on_click(const ClickEvent& click) {
  // Toggles before the click is passed on, so click listeners already see the new state, and the
  // selection event arrives ahead of the click.
  set_checked(!checked_);
  ControlButtonBase::on_click(click);
}

void ControlCheckBox::set_text(const std::wstring& text) {
  // One text for both states, so toggling no longer changes the caption until set_state_text or a
  // reload makes them differ.
  unchecked_text_ = checked_text_ = text;
  ControlButtonBase::set_text(text);
}

void ControlCheckBox::set_state_text(const std::wstring& text, bool checked) {
  (checked ? checked_text_ : unchecked_text_) = text;
  // Shows the caption of the current state. If only the other state's text was changed, set_text
  // finds it equal and returns without repainting.
  ControlButtonBase::set_text(checked_ ? checked_text_ : unchecked_text_);
}

const StateStyleSet& ControlCheckBox::current_styles() const {
  return checked_ ? *checked_styles_ : styles();
}

}  // namespace skinner
