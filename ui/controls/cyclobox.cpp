// The cyclobox and its repeating arrows.
#include "ui/controls/cyclobox.h"

#include <algorithm>

#include "foundation/timer.h"
#include "ui/form.h"

namespace skinner {

// ---- CycloboxButton ------------------------------------------------------------------------------

struct CycloboxButton::Repeat : liba::Timer::Listener {
  // The timer gets this object as its listener and each tick is passed to the button, which owns
  // the Repeat and so outlives it.
  explicit Repeat(CycloboxButton& button) : button(button), timer(this) {}
  void on_timer_event(liba::Timer*) override { button.on_repeat(); }
  CycloboxButton& button;
  liba::Timer timer;
};

CycloboxButton::CycloboxButton(Container& parent, const std::wstring& name, int32_t kind)
    : ControlButton(parent, name, kind), repeat_(std::make_unique<Repeat>(*this)) {}

// Defaulted here because unique_ptr needs the complete Repeat type to delete it.
CycloboxButton::~CycloboxButton() = default;

void CycloboxButton::on_press_change(bool pressed) {
  ControlButton::on_press_change(pressed);
  if (pressed) {
    // Cleared for each press, so a short press without a tick adds no extra step on release.
    repeated_ = false;
    if (is_enabled()) {
      interval_ = 0.5;
      repeat_->timer.start(interval_);
    }
    return;
  }
  repeat_->timer.stop();
  // The end of a repeat is one more step, and reports the selection; the ordinary click of a
  // release over the button follows as a step of its own.
  if (repeated_) on_click_broadcast(this, ClickEvent{false, {}});
}

void CycloboxButton::on_repeat() {
  // Returning without a new start ends the repeat once the arrow has been disabled.
  if (!is_enabled()) return;
  on_click_broadcast(this, ClickEvent{true, {}});
  repeated_ = true;
  // The waits shrink from 0.5 to 0.25, 0.125, 0.0625 and 0.03125, then stay there, as the last is
  // no longer above 0.05.
  if (interval_ > 0.05) interval_ /= 2;
  repeat_->timer.start(interval_);
}

// ---- ControlCyclobox -----------------------------------------------------------------------------

int32_t normalise_cyclobox_index(int64_t index, size_t count, bool cyclic) {
  // An empty list would otherwise divide by zero below or give clamp an upper bound of -1.
  if (count == 0) return 0;
  const auto n = static_cast<int64_t>(count);
  // The remainder of a negative index is negative in C++, hence the added n: with 5 items, -1
  // becomes 4 and 5 becomes 0. Without cyclic, 7 becomes 4.
  if (cyclic) return static_cast<int32_t>(((index % n) + n) % n);
  return static_cast<int32_t>(std::clamp<int64_t>(index, 0, n - 1));
}

ControlCyclobox::ControlCyclobox(Container& parent, const std::wstring& name, int32_t kind)
    : ControlPanel(parent, name, kind, &parent.get_form().get_properties()),
      btn_left_(container(), L"btnLeft"),
      btn_right_(container(), L"btnRight"),
      btn_item_(container(), L"btnItem") {
  // Clearing the flag makes the factory choose again: the button is no menu candidate now, so on a
  // Smartphone a button without a special action stays painted in place.
  btn_left_.set_want_focus(false);
  btn_right_.set_want_focus(false);
  btn_item_.set_want_focus(false);
}

ControlCyclobox::~ControlCyclobox() = default;

void ControlCyclobox::on_click_broadcast(Control* sender, const ClickEvent& click) {
  if (sender == &btn_item_) {
    ControlPanel::on_click_broadcast(sender, click);
    return;
  }
  if (sender != &btn_left_ && sender != &btn_right_) return;
  // An arrow at its end is disabled; nothing it raises may step past the end (in cyclic mode the
  // release after a repeat up to the last item would otherwise wrap to the first).
  if (!static_cast<CycloboxButton*>(sender)->is_enabled()) return;
  index_ += sender == &btn_left_ ? -1 : 1;
  refresh();
  // Steps of a running repeat move the caption but stay silent.
  if (!click.repeated) on_selection_change_broadcast(this);
}

void ControlCyclobox::refresh() {
  const size_t count = items.size();
  // Must come first, since the index is used as a subscript next.
  index_ = normalise_cyclobox_index(index_, count, cyclic_);
  btn_item_.set_text(count ? items[static_cast<size_t>(index_)] : std::wstring());
  btn_left_.set_enabled(count && index_ >= 1);
  btn_right_.set_enabled(count && static_cast<size_t>(index_) + 1 < count);
}

void ControlCyclobox::set_index(int32_t index) {
  if (index == index_) return;
  const int32_t old = index_;
  index_ = index;
  refresh();
  // Compared after refresh: with 3 items, not cyclic, at index 2, a request for 9 is clamped to 2
  // and raises nothing.
  if (index_ != old) on_selection_change_broadcast(this);
}

bool ControlCyclobox::select_text(const std::wstring& text) {
  const auto found = std::find(items.begin(), items.end(), text);
  if (found == items.end()) return false;
  // With duplicate texts the first one is selected.
  set_index(static_cast<int32_t>(found - items.begin()));
  return true;
}

ControlButtonBase* ControlCyclobox::button_for(Key key) {
  switch (key) {
    case KEY_LEFT:
      return &btn_left_;
    case KEY_RIGHT:
      return &btn_right_;
    case KEY_ENTER:
      return &btn_item_;
    default:
      return nullptr;
  }
}

bool ControlCyclobox::on_key_down(Key key) {
  ControlButtonBase* button = button_for(key);
  if (!button || !is_enabled()) return false;
  // Goes through the button's pressed state, so a held arrow key repeats as a held pointer does.
  button->set_pressed(true);
  return true;
}

bool ControlCyclobox::on_key_up(Key key) {
  ControlButtonBase* button = button_for(key);
  // The enabled state is not tested, so a press made before the control was disabled can still
  // end.
  if (!button) return false;
  button->set_pressed(false);
  return true;
}

void ControlCyclobox::on_focus_leave() {
  // The key-up may go elsewhere once the focus has left, and a held arrow would keep repeating.
  btn_left_.set_pressed(false);
  btn_right_.set_pressed(false);
  btn_item_.set_pressed(false);
  ControlPanel::on_focus_leave();
}

}  // namespace skinner
