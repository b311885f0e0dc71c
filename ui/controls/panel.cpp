// The panel control: an inner container shown as one control.
#include "ui/controls/panel.h"

#include "ui/draw/picture.h"
#include "ui/form.h"

namespace skinner {

// An inner container does the work of a window inside one control: input, timer, focus, visibility
// and enabling calls are passed to it, and it deals with the children. Points go on unchanged,
// because panel and container are given the same rectangle in form coordinates. The panel itself
// adds a background picture, drawn beneath the children and used to decide where the panel can be
// hit. The template name must reach the container before its properties and the background are
// read, since both depend on it.
ControlPanel::ControlPanel(Container& parent, const std::wstring& name, int32_t kind, Properties* properties)
    : Control(parent, name, kind),
      container_(get_form(), properties ? *properties : parent.get_properties(),
                 get_string(L"FormTemplate", L""), KIND_FORM_CONTROL, this),
      background_(std::make_unique<Picture>()) {
  read_background();
  update_rect();
  container_.create_auto_controls();
}

// Defined here, where picture.h makes Picture a complete type, as the unique_ptr needs in order to
// delete it.
ControlPanel::~ControlPanel() = default;

// The panel's own picture is read first so that it can serve as the default when the template is
// asked.
void ControlPanel::read_background() {
  *background_ = get_picture(L"Background", Picture());
  // The template's own picture wins over the panel's.
  if (!container_.form_name().empty()) *background_ = container_.get_picture(L"Background", *background_);
}

void ControlPanel::on_focus_request_broadcast() {
  set_focus();
}
bool ControlPanel::set_native_focus() {
  return container_.set_native_focus();
}

void ControlPanel::on_focus_enter() {
  invalidate();
  container_.set_active(true);
}

void ControlPanel::on_focus_leave() {
  container_.set_active(false);
  invalidate();
}

void ControlPanel::on_visible_change(bool visible) {
  container_.set_visible(visible);
}
bool ControlPanel::wants_gestures(Point point) const {
  return container_.wants_gestures(point);
}
void ControlPanel::on_enable_change(bool enabled) {
  container_.set_enabled(enabled);
}

// Drawn from bottom to top: background, children, then whatever the base control adds.
void ControlPanel::paint(Canvas& canvas, Point dirty_origin, Point dirty_size) {
  background_->draw(canvas, position(), size());
  container_.paint(canvas, dirty_origin, dirty_size);
  Control::paint(canvas, dirty_origin, dirty_size);
}

// Children are asked before the panel's own bounds, so a child that reaches beyond the rectangle
// can still be hit.
bool ControlPanel::hit_test(Point point) const {
  if (container_.hit_child(point)) return true;
  if (!Control::hit_test(point)) return false;
  const PictureBitmap* bitmap = background_->get_bitmap();
  // Without a loaded background bitmap the gaps between children let the pointer through to what
  // lies behind.
  if (!bitmap || !bitmap->is_loaded()) return false;
  // A bitmap without a mask is opaque throughout; the test at the point is needed only for a
  // masked one.
  return !bitmap->mask || !background_->is_transparent_at(point, position(), size());
}

void ControlPanel::on_pointer_move(Point point) {
  container_.on_pointer_move(point);
}
void ControlPanel::on_pointer_leave() {
  container_.on_pointer_leave();
}
void ControlPanel::on_pointer_down(Point point, bool double_tap) {
  container_.on_pointer_down(point, double_tap);
}
void ControlPanel::on_pointer_up(Point point, bool double_tap) {
  container_.on_pointer_up(point, double_tap);
}
void ControlPanel::on_context_down(Point point, bool double_tap) {
  container_.on_context_down(point, double_tap);
}
void ControlPanel::on_context_up(Point point, bool double_tap) {
  container_.on_context_up(point, double_tap);
}
void ControlPanel::on_secondary_down(Point point, bool double_tap) {
  container_.on_secondary_down(point, double_tap);
}
void ControlPanel::on_secondary_up(Point point, bool double_tap) {
  container_.on_secondary_up(point, double_tap);
}
void ControlPanel::on_wheel(Point point, int32_t amount) {
  container_.on_wheel(point, amount);
}
bool ControlPanel::on_text(const std::wstring& text) {
  return container_.on_text(text);
}
bool ControlPanel::on_key_down(Key key) {
  return container_.on_key_down(key);
}
bool ControlPanel::on_key_up(Key key) {
  return container_.on_key_up(key);
}

// The id alone doesn't tell here whose timer fired, so both the control and the container get it.
void ControlPanel::on_timer(uint32_t id) {
  Control::on_timer(id);
  container_.on_timer(id);
}

void ControlPanel::set_rect(Point position, Point size) {
  Control::set_rect(position, size);
  container_.set_rect(position, size);
}

// Calls store_rect where set_rect would place the children again, so the subclass must move them
// itself afterwards.
void ControlPanel::set_rect_keep_children(Point position, Point size) {
  Control::set_rect(position, size);
  container_.store_rect(position, size);
}

Point ControlPanel::get_desired_size() const {
  return max(Control::get_desired_size(), container_.get_desired_size());
}

void ControlPanel::reload_properties() {
  Control::reload_properties();
  // The new name goes in before the container reloads, and the background is read last because it
  // asks the container for its picture.
  container_.set_template_name(get_string(L"FormTemplate", L""));
  container_.reload_properties();
  read_background();
}

}  // namespace skinner
