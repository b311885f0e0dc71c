// The selection strategies a list combines with the grid: a highlighted cell, and a single
// current row moved by pointer and keys and kept across inserted and removed rows.
#include "ui/controls/grid.h"

namespace skinner {

void GridSelectionStrategyWithHighlight::set_highlight(int32_t column, int32_t row) {
  if (column == highlight_column_ && row == highlight_row_) return;
  highlight_column_ = column;
  highlight_row_ = row;
  on_highlight_change();
}

bool GridSelectionStrategyWithHighlight::is_highlighted(int32_t column, int32_t row) const {
  return column == highlight_column_ && row == highlight_row_;
}

bool GridSelectionStrategySingleRow::is_selected(int32_t, int32_t row) const {
  return row == current_row_;
}

bool GridSelectionStrategySingleRow::is_highlighted(int32_t, int32_t row) const {
  return row == highlight_row();
}

void GridSelectionStrategySingleRow::select_if_row(int32_t row) {
  if (row >= 0 && row < row_count()) set_current_row(row);
}

void GridSelectionStrategySingleRow::on_cell_down(int32_t, int32_t row, Point, Point, Control&) {
  select_if_row(row);
}
void GridSelectionStrategySingleRow::on_cell_move(int32_t, int32_t row, Point, Point, Control&) {
  select_if_row(row);
}
void GridSelectionStrategySingleRow::on_cell_up(int32_t, int32_t, Point, Point, Control&) {}
void GridSelectionStrategySingleRow::on_cell_context_down(int32_t, int32_t row, Control&) {
  select_if_row(row);
}
void GridSelectionStrategySingleRow::on_cell_context_up(int32_t, int32_t, Control&) {}

void GridSelectionStrategySingleRow::set_current_row(int32_t row) {
  if (row == current_row_) return;
  current_row_ = row;
  on_selection_change();
  if (row >= 0 && row < row_count()) ensure_row_visible(row);
}

void GridSelectionStrategySingleRow::on_rows_inserted(int32_t at, int32_t count) {
  // A row inserted at the current index takes the current position.
  if (current_row_ > at) set_current_row(current_row_ + count);
}

void GridSelectionStrategySingleRow::on_rows_removed(int32_t at, int32_t count) {
  if (current_row_ >= at + count)
    set_current_row(current_row_ - count);  // the current row survived above the removed ones
  else if (current_row_ <= at)
    return;  // the index stays, naming the row that followed a removed current row
  else
    set_current_row(-1);
}

bool GridSelectionStrategySingleRow::on_key(Key key, ControlGrid&) {
  const int32_t rows = row_count();
  if (rows <= 0) return false;
  switch (key) {
    case KEY_UP:
    case KEY_PAGE_UP:
      if (current_row_ == 0) return false;
      set_current_row(current_row_ > 0 ? current_row_ - 1 : 0);
      break;
    case KEY_DOWN:
    case KEY_PAGE_DOWN:
      if (current_row_ >= rows - 1) return false;
      set_current_row(current_row_ < 0 ? 0 : current_row_ + 1);
      break;
    case KEY_HOME:
      set_current_row(0);
      break;
    case KEY_END:
      set_current_row(rows - 1);
      break;
    default:
      return false;
  }
  set_highlight(0, -1);
  ensure_row_visible(current_row_);
  return true;
}

}  // namespace skinner
