// The in-place editor over a cell: starting it (placed by the grid's layout) and ending it,
// committed or not, before the subclass hears of it.
#include "ui/controls/grid.h"

#include <utility>

#include "foundation/report.h"
#include "ui/form.h"

namespace skinner {

void ControlGrid::start_inplace_edit(Control* control, int32_t column, int32_t row) {
  stop_inplace_edit(true);
  if (control && &control->get_parent() != get_panel_container())
    report(L"ControlGrid::start_inplace_edit", L"inplace_control->get_container() != get_panel_container()");
  inplace_control_ = control;
  edit_column_ = column;
  edit_row_ = row;
  if (!control) return;
  control->set_z_order(1);
  set_rect(position(), this->size());
  control->set_focus();
}

void ControlGrid::stop_inplace_edit(bool commit) {
  if (!inplace_control_) return;
  // The edit is over before the editor hears of it: hiding it or taking its focus may lay the
  // grid out again (the input panel going down), which must not place and show it once more.
  Control* editor = std::exchange(inplace_control_, nullptr);
  const GridEditResult result{edit_column_, edit_row_, commit};
  edit_column_ = edit_row_ = -1;
  editor->set_visible(false);
  container().set_focused(nullptr);
  on_inplace_edit_end(result);
  invalidate();
}

}  // namespace skinner
