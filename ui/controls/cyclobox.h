// The cyclobox: a spin selector over a list of texts, made of a left arrow, a right arrow and an
// item button from the panel's template form, with auto-repeat on the arrows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/button.h"
#include "ui/controls/panel.h"

namespace skinner {

// An arrow that repeats while held: after 0.5 s, then at halving intervals down to 1/32 s. Its
// one-shot timer (and the timer's listener) live in the source, so this header stays light.
class CycloboxButton : public ControlButton {
 public:
  CycloboxButton(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~CycloboxButton() override;

  // Starts the repeat timer on a press; a release after repeats raises one more click.
  void on_press_change(bool pressed) override;

  bool repeated() const { return repeated_; }
  double interval() const { return interval_; }

 private:
  struct Repeat;
  // One repeat step: the timer fired.
  void on_repeat();

  std::unique_ptr<Repeat> repeat_;
  bool repeated_ = false;
  double interval_ = 0.5;
};

// The index an item count allows: with cyclic wrapped by modulo (-1 is the last), without it
// clamped; 0 without items.
int32_t normalise_cyclobox_index(int64_t index, size_t count, bool cyclic);

class ControlCyclobox : public ControlPanel {
 public:
  ControlCyclobox(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlCyclobox() override;

  // Steps from the arrows (kept here); the item button's click goes on to the parent.
  void on_click_broadcast(Control* sender, const ClickEvent& click) override;
  void on_focus_leave() override;
  // Left, Right and Enter press the arrows and the item button while the cyclobox is enabled.
  bool on_key_down(Key key) override;
  bool on_key_up(Key key) override;

  // Normalises the index, shows its text and enables each arrow exactly when it can step.
  void refresh();
  // Raises on_selection_change_broadcast when the index after refresh differs.
  void set_index(int32_t index);
  int32_t get_index() const { return index_; }
  // set_index of the first item equal to the text; false when none is.
  bool select_text(const std::wstring& text);
  void set_cyclic(bool cyclic) { cyclic_ = cyclic; }
  bool is_cyclic() const { return cyclic_; }

  // The owner fills the texts directly, then calls refresh.
  std::vector<std::wstring> items;

  CycloboxButton& btn_left() { return btn_left_; }
  CycloboxButton& btn_right() { return btn_right_; }
  ControlButton& btn_item() { return btn_item_; }

 private:
  ControlButtonBase* button_for(Key key);

  CycloboxButton btn_left_;
  CycloboxButton btn_right_;
  ControlButton btn_item_;
  int32_t index_ = 0;
  bool cyclic_ = true;
};

}  // namespace skinner
