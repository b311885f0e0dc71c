// The control base: properties, state, focus, timers and the events passed to the container.
#include "ui/control.h"

#include "foundation/log.h"
#include "ui/container.h"
#include "ui/draw/canvas.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/form.h"
#include "ui/skin/properties.h"

namespace skinner {

namespace {
// property_form returns a reference, so the string it hands out for a KIND_SKIN_KIND control must
// outlive the call; a temporary would leave the caller with a dangling reference.
const std::wstring kEmpty;
}

Control::Control(Container& parent, const std::wstring& name, int32_t kind)
    : kind_(kind), parent_(&parent), focus_(std::make_unique<Picture>()) {
  // Just one of the two names is filled in, the other stays empty. property_control picks between
  // them by the same kind_ test, so the two must agree.
  if (kind == KIND_SKIN_KIND)
    kind_name_ = name;
  else
    name_ = name;
  // Must come before registration, because the parent orders and places the new child by the z
  // order, anchors and design rectangle read here. focus_ is already allocated, since
  // load_properties assigns through it.
  load_properties();
  parent_->register_control(*this);
}

Control::~Control() {
  parent_->unregister_control(*this);
}

// ---- Events -------------------------------------------------------------------------------------

#define SKINNER_CONTROL_FORWARD(name, params, args) \
  void Control::name params {                       \
    parent_->name args;                             \
  }
// An event with this role ends at the control: the generated body is empty, so the container hears
// nothing unless a subclass overrides the method.
#define SKINNER_CONTROL_RESERVED(name, params, args) \
  void Control::name params {}
#define SKINNER_CONTROL_REQUEST(name, params, args) \
  void Control::name params {}
// Pastes the role of each listed event onto the macro prefix, so a role must be spelled FORWARD,
// RESERVED or REQUEST; another one fails to compile.
#define SKINNER_CONTROL_EVENT(name, params, args, role) SKINNER_CONTROL_##role(name, params, args)
SKINNER_LISTENER_EVENTS(SKINNER_CONTROL_EVENT)
#undef SKINNER_CONTROL_EVENT
#undef SKINNER_CONTROL_REQUEST
#undef SKINNER_CONTROL_RESERVED
#undef SKINNER_CONTROL_FORWARD

// ---- Virtual operations -------------------------------------------------------------------------

void Control::set_z_order(int32_t z_order) {
  z_order_ = z_order;
  parent_->sort_children();
}

void Control::set_want_focus(bool want) {
  want_focus_ = want;
  // Asks the virtual wants_focus rather than the flag just stored, because a subclass may add
  // conditions of its own, as ControlButtonBase does.
  if (!wants_focus() && parent_->focused() == this) parent_->move_focus(true);
}

bool Control::wants_focus() const {
  return want_focus_;
}
bool Control::set_native_focus() {
  return false;
}
void Control::on_focus_enter() {
  invalidate();
}
void Control::on_focus_leave() {
  invalidate();
}
void Control::on_visible_change(bool) {}
void Control::set_gestures(bool gestures) {
  gestures_ = gestures;
}
bool Control::wants_gestures(Point) const {
  return gestures_;
}
void Control::on_enable_change(bool) {}

void Control::paint(Canvas& canvas, Point, Point) {
  if (parent_->is_focused(this)) focus_->draw(canvas, position_, size_);
}

Cursor Control::get_cursor() const {
  return cursor_;
}

// The far edge is excluded: position 10 with size 5 covers 10 to 14, and a zero size is never hit.
// The sum is made in 64 bits so that a position near the 32-bit limit cannot wrap round.
bool Control::hit_test(Point p) const {
  return position_.x <= p.x && int64_t{p.x} < int64_t{position_.x} + size_.x && position_.y <= p.y &&
         int64_t{p.y} < int64_t{position_.y} + size_.y;
}

void Control::on_pointer_enter() {}
void Control::on_pointer_move(Point) {}
void Control::on_pointer_leave() {}
void Control::on_pointer_down(Point, bool) {}
void Control::on_pointer_up(Point, bool) {}
void Control::on_context_down(Point, bool) {}
void Control::on_context_up(Point, bool) {}
void Control::on_secondary_down(Point, bool) {}
void Control::on_secondary_up(Point, bool) {}
void Control::on_wheel(Point, int32_t) {}
bool Control::on_text(const std::wstring&) {
  return false;
}
bool Control::on_key_down(Key) {
  return false;
}
bool Control::on_key_up(Key) {
  return false;
}
void Control::on_timer_event() {}

void Control::on_timer(uint32_t id) {
  // Id 0 means no timer. Without the first test, a control that has none would answer to an event
  // carrying 0.
  if (id != 0 && id == timer_id_) on_timer_event();
}

void Control::set_rect(Point position, Point size) {
  if (position == position_ && size == size_) return;
  // invalidate works from position_ and size_, so the old area has to be reported before they are
  // overwritten and the new one after.
  invalidate();
  position_ = position;
  size_ = size;
  invalidate();
}

Point Control::get_desired_size() const {
  return design_size_;
}
// The virtual entry for a reload. The constructor calls load_properties directly; subclasses
// extend this method and call the base first, so that the common properties are fresh when they
// read their own.
void Control::reload_properties() {
  load_properties();
}
Container* Control::get_panel_container() {
  return nullptr;
}

// ---- Other operations ---------------------------------------------------------------------------

Form& Control::get_form() const {
  return parent_->get_form();
}
Properties& Control::get_properties() const {
  return parent_->get_properties();
}

void Control::set_focus() {
  parent_->set_focused(this);
  parent_->on_focus_request_broadcast();
}

bool Control::has_focus() const {
  return parent_->is_focused(this);
}
bool Control::is_visible() const {
  return visible_ && parent_->is_visible();
}
bool Control::is_enabled() const {
  return enabled_ && parent_->is_enabled();
}
bool Control::is_highlighted() const {
  return parent_->hovered() == this;
}
bool Control::is_key_down(int modifier) const {
  return get_form().is_modifier_down(modifier);
}

std::wstring Control::translate(const std::wstring& id) const {
  return get_properties().translate(id);
}
std::wstring Control::translate(const std::wstring& id, const std::wstring& fallback) const {
  return get_properties().translate(id, fallback);
}

void Control::invalidate() {
  if (is_visible()) get_form().invalidate(position_, size_);
}

void Control::invalidate_area(Point origin, Point size) {
  // Cuts the area to the control. With size (100, 20), origin (-5, 5) and area (20, 40), from is
  // (0, 5) and to is (15, 20), so the form gets a 15 by 15 area. An area wholly outside leaves to
  // at or below from and is dropped.
  const Point from = max(origin, Point{}), to = min(origin + size, size_);
  if (is_visible() && from.x < to.x && from.y < to.y) get_form().invalidate(position_ + from, to - from);
}

void Control::set_visible(bool visible) {
  bool before = is_visible();
  visible_ = visible;
  if (visible != before) {
    on_visible_change(is_visible());
    // Goes to the form directly because invalidate does nothing once the control is hidden, and
    // the area it has just left still needs repainting.
    get_form().invalidate(position_, size_);
  }
  if (!visible && parent_->focused() == this) parent_->move_focus(true);
  // A control that appears takes the focus only when no sibling holds it, so showing one never
  // pulls the focus away from another.
  if (visible && enabled_ && wants_focus() && parent_->focused() == nullptr) parent_->set_focused(this);
}

void Control::set_enabled(bool enabled) {
  bool before = is_enabled();
  enabled_ = enabled;
  // Compares the effective state, not the own flag. Inside a disabled container both readings are
  // false, so flipping the flag there notifies nobody; notify_enabled reports it when the
  // container changes.
  if (is_enabled() != before) {
    on_enable_change(is_enabled());
    invalidate();
  }
  if (!enabled && parent_->focused() == this) parent_->move_focus(true);
}

void Control::notify_visible() {
  // A control hidden by its own flag stays hidden whatever the container does, so there is no
  // change to pass on.
  if (visible_) on_visible_change(is_visible());
}

void Control::notify_enabled() {
  if (!enabled_) return;
  on_enable_change(is_enabled());
  invalidate();
}

void Control::set_timer(double seconds, double tolerance) {
  // timer_id_ holds a single id. If the old timer were not stopped first, it would run on with its
  // id forgotten and kill_timer could no longer reach it.
  kill_timer();
  timer_id_ = get_form().set_timer(seconds, tolerance);
}

void Control::kill_timer() {
  if (timer_id_ == 0) return;
  get_form().kill_timer(timer_id_);
  // Back to 0, so that a second call does nothing and a late event with the old id fails the test
  // in on_timer.
  timer_id_ = 0;
}

void Control::set_skin_rect(Point position, Point size) {
  // Only the design rectangle changes here; position_ and size_ keep their values until set_rect
  // is called.
  design_position_ = position;
  design_size_ = size;
  parent_->relayout();
}

void Control::update_rect() {
  // Passes the current rectangle through the virtual set_rect. The base version returns at its
  // equality test, so only an override can make this do something.
  set_rect(position_, size_);
}

void Control::load_properties() {
  // Returning here leaves the members at their initial values. For the other kinds, a key the skin
  // lacks puts the default back, also on a reload.
  if (kind_ == KIND_NO_SKIN) return;
  cursor_ = get_cursor_property(L"Cursor", Cursor());
  anchor_x_ = anchor_from_text(get_string(L"AnchorX", L""));
  anchor_y_ = anchor_from_text(get_string(L"AnchorY", L""));
  *focus_ = get_picture(L"Focus", Picture());
  tab_order_ = get_int(L"TabOrder", 0);
  design_position_ = get_point(L"Position", {});
  design_size_ = get_point(L"Size", {});
  // A value found under this key is not stored, only reported; visible_ changes through
  // set_visible alone.
  check_unsupported_int(L"Visible");
  check_unsupported_int(L"Enabled");
  check_unsupported_int(L"Gestures");
  z_order_ = get_int(L"ZOrder", 0);
  check_unsupported_int(L"WantFocus");
}

// ---- Properties ---------------------------------------------------------------------------------

const std::wstring& Control::property_form() const {
  return kind_ == KIND_SKIN_KIND ? kEmpty : parent_->form_name();
}
const std::wstring& Control::property_control() const {
  return kind_ == KIND_SKIN_KIND ? kind_name_ : name_;
}

// The getters need just kind_, parent_ and the two names, which are set before anything is read,
// so subclass constructors can call them.
Color Control::get_color(const std::wstring& key, Color fallback) const {
  return get_properties().get_color(property_form(), property_control(), key, fallback);
}
std::wstring Control::get_text(const std::wstring& key, const std::wstring& fallback) const {
  return get_properties().get_text(property_form(), property_control(), key, fallback);
}
std::wstring Control::get_string(const std::wstring& key, const std::wstring& fallback) const {
  return get_properties().get_string(property_form(), property_control(), key, fallback);
}
int32_t Control::get_scaled_int(const std::wstring& key, int32_t fallback) const {
  return get_properties().get_scaled_int(property_form(), property_control(), key, fallback);
}
int32_t Control::get_int(const std::wstring& key, int32_t fallback) const {
  return get_properties().get_int(property_form(), property_control(), key, fallback);
}
Point Control::get_point(const std::wstring& key, Point fallback) const {
  return get_properties().get_point(property_form(), property_control(), key, fallback);
}
Cursor Control::get_cursor_property(const std::wstring& key, Cursor fallback) const {
  return get_properties().get_cursor(property_form(), property_control(), key, fallback);
}
Picture Control::get_picture(const std::wstring& key, const Picture& fallback) const {
  return get_properties().get_picture(property_form(), property_control(), key, fallback);
}
FontHandle Control::get_font(const std::wstring& key, const FontHandle& fallback) const {
  return get_properties().get_font(property_form(), property_control(), key, fallback);
}

void Control::check_unsupported_int(const std::wstring& key) const {
  // The number serves as the default, so a missing key returns it and passes quietly, while a
  // stored 0 differs and is reported.
  if (get_int(key, 199901) != 199901) report_unsupported(key, L"Count");
}

void Control::check_unsupported_string(const std::wstring& key) const {
  if (get_string(key, L"199901") != L"199901") report_unsupported(key, L"String");
}

void Control::report_unsupported(const std::wstring& key, const wchar_t* what) const {
  // Names the form the control sits in, even for KIND_SKIN_KIND, where the lookup itself does not
  // use that name.
  std::wstring message = L"Form {" + parent_->form_name() + L"}\nControl {" + property_control() + L"}\n" +
                         what + L" Property {" + key + L"}\n";
  log_stream() << (L"Unsupported: " + message);
  show_message(&get_form(), L"Unsupported", message);
}

}  // namespace skinner
