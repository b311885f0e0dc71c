// The container: registration, layout, painting, pointer routing, focus and automatic controls.
#include "ui/container.h"

#include <algorithm>
#include <map>

#include "foundation/report.h"
#include "ui/device.h"
#include "ui/draw/canvas.h"
#include "ui/draw/picture.h"
#include "ui/form.h"
#include "ui/skin/properties.h"

namespace skinner {

namespace {

using PressOp = void (Control::*)(Point, bool);
// Indexed by Button, so the entries must stay in the order PRIMARY, SECONDARY, CONTEXT. The same
// holds for kUp and for both kOps tables below.
constexpr PressOp kDown[3] = {&Control::on_pointer_down, &Control::on_secondary_down,
                              &Control::on_context_down};
constexpr PressOp kUp[3] = {&Control::on_pointer_up, &Control::on_secondary_up, &Control::on_context_up};

// Registration numbers for the stacking of equal z orders, program-wide so they only grow.
uint64_t g_next_stacking = 1;

// The comparisons are strict, so rectangles that merely touch do not overlap: a child at x 0 of
// width 10 misses a dirty area that starts at x 10. The sums are made in 64 bits so that positions
// near the 32-bit limit do not wrap.
bool overlaps(Point p, Point s, Point o, Point z) {
  return int64_t{p.x} < int64_t{o.x} + z.x && int64_t{p.y} < int64_t{o.y} + z.y && int64_t{p.x} + s.x > o.x &&
         int64_t{p.y} + s.y > o.y;
}

}  // namespace

// For KIND_SKIN_KIND the name goes to kind_name_ and form_name_ stays empty, so load_size and
// create_auto_controls do nothing until set_template_name supplies a form name. Automatic controls
// are not built here; that takes a separate create_auto_controls call.
Container::Container(Form& form, Properties& properties, const std::wstring& form_name, int32_t kind,
                     Listener* outer, AutoControlFactory factory)
    : kind_(kind), properties_(&properties), outer_(outer), form_(&form), factory_(std::move(factory)) {
  if (kind == KIND_SKIN_KIND)
    kind_name_ = form_name;
  else
    form_name_ = form_name;
  load_size();
  size_ = design_size_;
}

// The automatic controls go in the destructor body, while children_ and the focus, hover and
// capture pointers still exist for a control that calls back as it is destroyed.
Container::~Container() {
  delete_auto_children();
}

// ---- Events -------------------------------------------------------------------------------------

#define SKINNER_CONTAINER_FORWARD(name, params, args) \
  void Container::name params {                       \
    if (outer_) outer_->name args;                    \
  }
#define SKINNER_CONTAINER_REQUEST SKINNER_CONTAINER_FORWARD
#define SKINNER_CONTAINER_RESERVED(name, params, args) \
  void Container::name params {}
// The role given for each event in the listener's list selects the macro that defines its method:
// FORWARD and REQUEST pass the event unchanged to the outer listener, or end it here if there is
// none, and RESERVED does nothing.
#define SKINNER_CONTAINER_EVENT(name, params, args, role) SKINNER_CONTAINER_##role(name, params, args)
SKINNER_LISTENER_EVENTS(SKINNER_CONTAINER_EVENT)
#undef SKINNER_CONTAINER_EVENT
#undef SKINNER_CONTAINER_RESERVED
#undef SKINNER_CONTAINER_REQUEST
#undef SKINNER_CONTAINER_FORWARD

// ---- Registration -------------------------------------------------------------------------------

void Container::register_control(Control& control) {
  // Unnamed controls skip the check, so a container can hold several of them.
  if (!control.name().empty() && find_control(control.name()))
    report(L"Container::register_control",
           L"control with id {" + control.name() + L"} already exists in container");
  // Zero means not numbered yet; a control registered again keeps its number. During a reload a
  // new control takes the number saved under its name, and the entry is erased so that it serves
  // only once.
  if (control.stacking_ == 0) {
    auto again = restacking_.find(control.name());
    if (again != restacking_.end()) {
      control.stacking_ = again->second;
      restacking_.erase(again);
    } else {
      control.stacking_ = g_next_stacking++;
    }
  }
  // Before the first child that is higher, or equal and registered earlier.
  auto at = std::find_if(children_.begin(), children_.end(), [&](const Control* c) {
    // The list runs from bottom to top, so among equal z orders a newer control goes beneath the
    // older ones. With numbers 1 and 2 at the same z order the list is 2, 1: control 1 is painted
    // last and hit first.
    return c->z_order_ > control.z_order_ ||
           (c->z_order_ == control.z_order_ && c->stacking_ < control.stacking_);
  });
  children_.insert(at, &control);
  layout_child(control, origin_, size_);
}

void Container::unregister_control(Control& control) {
  // The pointer is cleared directly instead of through set_focused, so the departing control gets
  // no on_focus_leave.
  if (focused_ == &control) focused_ = nullptr;
  if (captured_ == &control) {
    captured_ = nullptr;
    // The held-button flags belong to the capture; left set, they would keep the next captured
    // child from being let go.
    std::fill(std::begin(buttons_), std::end(buttons_), false);
  }
  if (hovered_ == &control) hovered_ = nullptr;
  control.kill_timer();
  children_.erase(std::remove(children_.begin(), children_.end(), &control), children_.end());
}

// Compares addresses only and never dereferences the argument, so it can be asked about a control
// that is already destroyed. The loops over snapshots depend on this.
bool Container::is_child(const Control* control) const {
  return std::find(children_.begin(), children_.end(), control) != children_.end();
}

Control* Container::find_control(const std::wstring& name) const {
  for (Control* c : children_)
    if (c->name() == name) return c;
  return nullptr;
}

void Container::sort_children() {
  std::stable_sort(children_.begin(), children_.end(), Control::compare_z_order);
}

// ---- Layout -------------------------------------------------------------------------------------

void Container::layout_child(Control& control, Point origin, Point size) {
  Placement p = place_by_anchors(control.anchor_x(), control.anchor_y(), origin, size, design_size_,
                                 control.design_position(), control.design_size());
  control.set_rect(p.position, p.size);
}

void Container::set_rect(Point origin, Point size) {
  origin_ = origin;
  size_ = size;
  // A child's set_rect may register or unregister controls, which would invalidate iterators into
  // children_. Removed children are skipped by is_child, and added ones are placed by
  // register_control from the origin_ and size_ stored above.
  std::vector<Control*> snapshot = children_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    if (is_child(*it)) layout_child(**it, origin_, size_);
}

void Container::relayout() {
  set_rect(origin_, size_);
}

// Stores the rectangle without placing the children; a later relayout applies it.
void Container::store_rect(Point origin, Point size) {
  origin_ = origin;
  size_ = size;
}

// Only BOTH_SIDE children raise the need, since their length follows the container one to one. In
// a container designed 100 wide, a child designed 80 wide that wants 120 asks for 100 + 120 - 80 =
// 140. The result is never below the design size.
Point Container::get_desired_size() const {
  Point need = design_size_;
  for (const Control* c : children_) {
    if (c->anchor_x() == BOTH_SIDE)
      need.x = std::max(need.x, design_size_.x + c->get_desired_size().x - c->design_size().x);
    if (c->anchor_y() == BOTH_SIDE)
      need.y = std::max(need.y, design_size_.y + c->get_desired_size().y - c->design_size().y);
  }
  return need;
}

// Changes the design size only; the current size follows it just in the constructor, so a reload
// leaves size_ as it is.
void Container::load_size() {
  if (kind_ == KIND_NO_SKIN || form_name_.empty()) return;
  design_size_ = properties_->get_form_point(form_name_, L"Size", {});
  // The size already read serves as the fallback, so a form without SizeNoButtons keeps its Size.
  if (static_capability_is_smartphone())
    design_size_ = properties_->get_form_point(form_name_, L"SizeNoButtons", design_size_);
}

int32_t Container::get_form_int(const std::wstring& key, int32_t fallback) const {
  return properties_->get_form_int(form_name_, key, fallback);
}
Point Container::get_form_point(const std::wstring& key, Point fallback) const {
  return properties_->get_form_point(form_name_, key, fallback);
}
Picture Container::get_picture(const std::wstring& key, const Picture& fallback) const {
  return properties_->get_form_picture(form_name_, key, fallback);
}

// ---- Painting -----------------------------------------------------------------------------------

void Container::paint(Canvas& canvas, Point o, Point z) {
  // Goes from lowest to highest so that upper children cover lower ones; the copy allows for
  // children that come or go during a paint.
  std::vector<Control*> snapshot = children_;
  for (Control* c : snapshot)
    if (is_child(c) && c->is_visible() && overlaps(c->position(), c->size(), o, z)) c->paint(canvas, o, z);
}

void Container::prepare_paint() {
  std::vector<Control*> snapshot = children_;
  for (Control* c : snapshot) {
    // A hidden panel is skipped together with everything inside it.
    if (!is_child(c) || !c->is_visible()) continue;
    c->prepare_paint();
    if (Container* inner = c->get_panel_container()) inner->prepare_paint();
  }
}

// ---- Pointer ------------------------------------------------------------------------------------

Control* Container::child_at(Point point) const {
  // Searches from the top down. A disabled child is returned too, so it shields whatever lies
  // beneath it; press and on_pointer_move check is_enabled themselves.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if ((*it)->is_visible() && (*it)->hit_test(point)) return *it;
  return nullptr;
}

// The old child hears of the leave before the new one hears of the enter. The cursor is applied on
// every call, even if the hovered child stays the same, with a default Cursor when there is none.
bool Container::set_hovered(Control* control) {
  bool changed = control != hovered_;
  if (changed) {
    Control* old = hovered_;
    if (old) old->on_pointer_leave();
    hovered_ = control;
    if (control) control->on_pointer_enter();
  }
  (hovered_ ? hovered_->get_cursor() : Cursor()).apply();
  return changed && control != nullptr;
}

void Container::press(Button b, Point point, bool double_tap) {
  last_pointer_ = point;
  // While a child is captured, further buttons go to it wherever the pointer is; hit testing
  // happens only for the first press.
  if (!captured_) {
    Control* hit = child_at(point);
    if (!hit) return;
    // A press on a disabled child is swallowed: it clears the hover and captures nothing.
    if (!hit->is_enabled()) {
      set_hovered(nullptr);
      return;
    }
    set_hovered(hit);
    // The enter and leave notifications may have unregistered the child that was hit.
    if (!is_child(hit)) return;
    captured_ = hit;
    if (hit->wants_focus()) set_focused(hit);
  }
  // Reads captured_ again because the focus change can run handlers that unregister the child.
  if (Control* c = captured_) {
    (c->*kDown[b])(point, double_tap);
    // If the handler ended the capture, the flag must stay clear, as no captured child remains to
    // receive the release.
    if (captured_ == c) buttons_[b] = true;
  }
}

void Container::release(Button b, Point point, bool double_tap) {
  last_pointer_ = point;
  Control* c = captured_;
  if (!c) return;
  buttons_[b] = false;
  (c->*kUp[b])(point, double_tap);
  // The capture lasts until the last button is up: after primary and secondary down, releasing
  // primary leaves the child captured for the secondary release. The comparison comes first
  // because the handler may have removed the child.
  if (captured_ == c && !buttons_[0] && !buttons_[1] && !buttons_[2]) captured_ = nullptr;
}

void Container::on_pointer_move(Point point) {
  last_pointer_ = point;
  // During a capture the hover is left alone and the captured child gets moves from outside its
  // area too.
  if (captured_) {
    captured_->on_pointer_move(point);
    return;
  }
  Control* hit = child_at(point);
  if (hit && hit->is_enabled()) {
    set_hovered(hit);
    if (is_child(hit)) hit->on_pointer_move(point);
  } else {
    set_hovered(nullptr);
  }
}

void Container::on_pointer_leave() {
  if (!captured_) set_hovered(nullptr);
}

void Container::on_pointer_down(Point p, bool d) {
  press(PRIMARY, p, d);
}
void Container::on_pointer_up(Point p, bool d) {
  release(PRIMARY, p, d);
}
void Container::on_context_down(Point p, bool d) {
  press(CONTEXT, p, d);
}
void Container::on_context_up(Point p, bool d) {
  release(CONTEXT, p, d);
}
void Container::on_secondary_down(Point p, bool d) {
  press(SECONDARY, p, d);
}
void Container::on_secondary_up(Point p, bool d) {
  release(SECONDARY, p, d);
}

void Container::button_down(Button b, Point point, bool double_tap) {
  using Op = void (Container::*)(Point, bool);
  // Calling through pointers to virtual members runs a derived class's override.
  static constexpr Op kOps[3] = {&Container::on_pointer_down, &Container::on_secondary_down,
                                 &Container::on_context_down};
  (this->*kOps[b])(point, double_tap);
}

void Container::button_up(Button b, Point point, bool double_tap) {
  using Op = void (Container::*)(Point, bool);
  static constexpr Op kOps[3] = {&Container::on_pointer_up, &Container::on_secondary_up,
                                 &Container::on_context_up};
  (this->*kOps[b])(point, double_tap);
}

void Container::on_wheel(Point point, int32_t amount) {
  last_pointer_ = point;
  // The captured child gets the wheel even when the pointer is over another one.
  if (Control* c = captured_ ? captured_ : child_at(point)) c->on_wheel(point, amount);
}

bool Container::hit_child(Point point) const {
  return child_at(point) != nullptr;
}

bool Container::wants_gestures(Point point) const {
  Control* c = child_at(point);
  return c && c->wants_gestures(point);
}

// ---- Keys, text, timers -------------------------------------------------------------------------

bool Container::on_text(const std::wstring& text) {
  return focused_ && focused_->on_text(text);
}

bool Container::on_key_down(Key key) {
  if (focused_ && focused_->on_key_down(key)) return true;
  if (key == KEY_TAB) {
    // Returns false so that the caller can still use Ctrl+Tab or Alt+Tab.
    if (form_->is_modifier_down(MODIFIER_CTRL) || form_->is_modifier_down(MODIFIER_ALT)) return false;
    return move_focus(!form_->is_modifier_down(MODIFIER_SHIFT));
  }
  if (key == KEY_DOWN) return move_focus(true);
  if (key == KEY_UP) return move_focus(false);
  return false;
}

bool Container::on_key_up(Key key) {
  return focused_ && focused_->on_key_up(key);
}

void Container::on_timer(uint32_t id) {
  std::vector<Control*> snapshot = children_;
  for (Control* c : snapshot)
    if (is_child(c)) c->on_timer(id);
}

// ---- Focus --------------------------------------------------------------------------------------

void Container::set_focused(Control* control) {
  if (control == focused_) return;
  // An inactive container changes its focused child silently; set_active sends the enter
  // notification once the container becomes active.
  if (active_ && focused_) focused_->on_focus_leave();
  focused_ = control;
  if (active_ && control) control->on_focus_enter();
}

bool Container::is_focused(const Control* control) const {
  return active_ && control && control == focused_;
}

void Container::set_active(bool active) {
  if (active == active_) return;
  active_ = active;
  // focused_ is kept, so the same child regains the focus on the next activation.
  if (!active) {
    if (focused_) focused_->on_focus_leave();
    return;
  }
  if (!focused_) move_focus(true);
  if (focused_) focused_->on_focus_enter();
}

bool Container::move_focus(bool forward) {
  std::vector<Control*> candidates;
  for (Control* c : children_)
    if (c->wants_focus() && c->is_visible() && c->is_enabled()) candidates.push_back(c);
  if (candidates.empty()) {
    set_focused(nullptr);
    return false;
  }
  // The candidates were collected in z order and the sort is stable, so equal tab orders are
  // visited from the lowest child up.
  std::stable_sort(candidates.begin(), candidates.end(), Control::compare_tab_order);
  auto at = std::find(candidates.begin(), candidates.end(), focused_);
  // The focused child may be none, hidden or disabled and thus no candidate; the move then starts
  // at the first or last candidate and counts as a normal step.
  bool missing = at == candidates.end();
  if (forward) {
    if (missing) return set_focused(candidates.front()), true;
    // Wrapping still moves the focus but answers false: with A, B, C and the focus on C, a forward
    // move focuses A and returns false. A sole candidate that already has the focus keeps it, also
    // with false.
    if (at + 1 == candidates.end()) return set_focused(candidates.front()), false;
    return set_focused(*(at + 1)), true;
  }
  if (!missing && at == candidates.begin()) return set_focused(candidates.back()), false;
  if (missing) return set_focused(candidates.back()), true;
  return set_focused(*(at - 1)), true;
}

bool Container::set_native_focus() {
  return focused_ && focused_->set_native_focus();
}

// ---- State --------------------------------------------------------------------------------------

void Container::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) {
    set_hovered(nullptr);
    if (Control* c = captured_) {
      // The captured child is sent the releases at the last pointer position so that it does not
      // stay pressed. The capture is checked each time because one of these handlers may
      // unregister the child.
      for (int b = 0; b < 3; ++b) {
        buttons_[b] = false;
        if (captured_ == c) (c->*kUp[b])(last_pointer_, false);
      }
      captured_ = nullptr;
    }
  }
  // The children are told last, when enabled_ is already changed and the hover and capture are
  // gone.
  std::vector<Control*> snapshot = children_;
  for (Control* c : snapshot)
    if (is_child(c)) c->notify_enabled();
}

void Container::set_visible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  std::vector<Control*> snapshot = children_;
  for (Control* c : snapshot)
    if (is_child(c)) c->notify_visible();
}

// ---- Automatic controls and reloading -----------------------------------------------------------

void Container::create_auto_controls() {
  if (kind_ == KIND_NO_SKIN || form_name_.empty() || !factory_) return;
  uint32_t count = properties_->get_control_count(form_name_);
  for (uint32_t i = 0; i < count; ++i) {
    auto [name, kind] = properties_->get_control_entry(form_name_, i);
    std::unique_ptr<Control> control = factory_(kind, *this, name);
    // A kind the factory does not know is skipped, and the remaining entries are still built.
    if (!control) continue;
    // Automatic controls start without wanting the focus.
    control->set_want_focus(false);
    auto_children_.push_back(std::move(control));
  }
}

void Container::delete_auto_children() {
  while (!auto_children_.empty()) {
    // The control leaves the list before it is destroyed, so its destructor never runs while
    // auto_children_ still holds it.
    std::unique_ptr<Control> last = std::move(auto_children_.back());
    auto_children_.pop_back();
    last.reset();
  }
}

void Container::reload_properties() {
  // The re-created controls go back to the stacking of those they replace.
  for (const auto& c : auto_children_) restacking_[c->name()] = c->stacking_;
  // The old controls must go first, as a new one of the same name would fail the duplicate check
  // in register_control. The size is loaded before the new ones are built because registration
  // places them against design_size_.
  delete_auto_children();
  load_size();
  create_auto_controls();
  // Names that were not built again are dropped, so a later control of that name gets a fresh
  // number.
  restacking_.clear();
  std::vector<Control*> snapshot = children_;
  for (Control* c : snapshot)
    if (is_child(c)) c->reload_properties();
  // Reloading may change the z orders, and painting and hit testing rely on a sorted list.
  sort_children();
}

}  // namespace skinner
