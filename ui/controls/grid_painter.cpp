// The grid's cell area: hit-testing of header and cells, painting them through the grid's
// subclass, and pointer input turned into the selection strategy's and the grid's events.
#include <algorithm>
#include <utility>

#include "foundation/report.h"
#include "ui/controls/grid.h"
#include "ui/draw/canvas.h"

namespace skinner {

// Pointer input in form coordinates is resolved to a header or cell area, a column and a row, then
// passed to the grid's selection strategy and event methods. Painting uses the same column edges,
// header height and row height as the hit tests, so what is drawn and what is hit agree once
// refresh has rebuilt the edges. A press stores its area, moves and the release consult it, and
// the release clears it, which lets a drag that began in the cells go on outside them. The context
// button keeps a separate flag, so the two kinds of press don't disturb each other.
ControlGrid::Painter::Painter(ControlGrid& grid)
    : Control(grid.container(), L"", KIND_NO_SKIN), grid_(&grid) {
  // Keys go to the grid itself, never to its cell area.
  set_want_focus(false);
}

// Looks at the height alone: a point left or right of the painter still gets an area. With a
// header of 30 and a height of 200, dy 29 is header, 30 is cells and 200 is neither.
int32_t ControlGrid::Painter::area_of(Point point) const {
  const int32_t dy = point.y - position().y;
  if (dy < 0) return AREA_NONE;
  if (dy < grid_->header_height()) return AREA_HEADER;
  if (dy < size().y) return AREA_CELLS;
  return AREA_NONE;
}

// Columns are half-open ranges between neighbouring edges, so a column of zero width is never hit.
// With edges 0, 50, 120 and an offset of 30, x 40 becomes content 70: column 1, cell_x 20. When
// the result is -1, cell_x is left untouched.
int32_t ControlGrid::Painter::column_at(Point point, int32_t* cell_x) const {
  const int32_t x = point.x - position().x;
  if (x < 0) return -1;
  const int32_t content_x = x + grid_->horizontal_offset();
  const std::vector<int32_t>& edges = grid_->column_x_;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    if (edges[i] <= content_x && content_x < edges[i + 1]) {
      if (cell_x) *cell_x = content_x - edges[i];
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t ControlGrid::Painter::row_at(Point point, int32_t* cell_y) const {
  const int32_t rows = grid_->row_count();
  // The height of row 0 stands for all rows, here and in paint; an override that varies by row
  // would not be followed.
  const int32_t rh = grid_->row_height(0);
  // Rows without height cannot be hit: there are none to show.
  if (rh <= 0) return rows;
  const int32_t hh = grid_->header_height();
  const int32_t first = grid_->first_visible_row();
  const int32_t dy = point.y - position().y;
  // Counts a partly visible bottom row too. With first 5, header 20, row height 40 and height 200,
  // this gives 5 + 179 / 40 = 9. Points below the painter are held to that row and points over the
  // header to the first, so a drag outside stays on rows in view.
  const int32_t last_visible = first + std::max(0, (size().y - hh - 1) / rh);
  int32_t r = dy < hh ? first : first + (dy - hh) / rh;
  r = std::min(r, last_visible);
  if (r >= rows || r < 0) return rows;
  if (cell_y) *cell_y = dy - (r - first) * rh - hh;
  return r;
}

void ControlGrid::Painter::paint(Canvas& canvas, Point dirty_origin, Point dirty_size) {
  const int32_t rows = grid_->row_count();
  const int32_t columns = grid_->column_count();
  const int32_t hh = grid_->header_height();
  const int32_t rh = grid_->row_height(0);
  // The edges are one more than the columns, the last being the right end. Only the column count
  // is checked; the row count is read afresh.
  if (columns < 0 || grid_->column_x_.size() != static_cast<size_t>(columns) + 1)
    report(L"ControlGrid::Painter::paint",
           L"Number of items in grid " + grid_->name() + L" had changed, but no refresh was called");
  // Cells are drawn at full size even when scrolled partly out of view, so the clip is what trims
  // them to the painter.
  canvas.push_clip(position(), size());
  ClipScope clip(canvas);
  const int32_t dx = position().x - grid_->horizontal_offset();
  for (int32_t i = 0; i < columns; ++i)
    grid_->draw_header_cell(i, canvas, {dx + grid_->column_x_[i], position().y}, {grid_->column_span(i), hh});
  if (rh > 0) {
    int32_t r = grid_->first_visible_row();
    for (int32_t y = hh; r < rows && y < size().y; y += rh, ++r) {
      for (int32_t j = 0; j < columns; ++j)
        grid_->draw_cell(j, r, canvas, {dx + grid_->column_x_[j], position().y + y},
                         {grid_->column_span(j), rh}, grid_->strategy().is_selected(j, r),
                         grid_->strategy().is_highlighted(j, r));
    }
  }
  Control::paint(canvas, dirty_origin, dirty_size);
}

void ControlGrid::Painter::on_pointer_move(Point point) {
  int32_t cx = 0, cy = 0;
  const int32_t column = column_at(point, &cx);
  const int32_t row = row_at(point, &cy);
  if (area_of(point) == AREA_CELLS)
    grid_->strategy().set_highlight(column, row);
  else
    grid_->strategy().set_highlight(-1, -1);
  // Follows the pressed area, not the area under the pointer, so the strategy may get column -1 or
  // a row equal to row_count.
  if (press_area_ == AREA_CELLS) grid_->strategy().on_cell_move(column, row, {cx, cy}, point, *this);
}

void ControlGrid::Painter::on_pointer_leave() {
  grid_->strategy().set_highlight(-1, -1);
}

void ControlGrid::Painter::on_pointer_down(Point point, bool double_tap) {
  int32_t cx = 0, cy = 0;
  const int32_t column = column_at(point, &cx);
  const int32_t row = row_at(point, &cy);
  // Returns before press_area_ is set, so the release that follows makes no click. The row may be
  // row_count here, which leading_area_width has to accept.
  if (column == 0 && cx < grid_->leading_area_width(row)) {
    grid_->on_leading_area_down(GridCellEvent{0, row, {cx, cy}, point, double_tap});
    return;
  }
  press_area_ = area_of(point);
  if (press_area_ == AREA_CELLS) grid_->strategy().on_cell_down(column, row, {cx, cy}, point, *this);
}

void ControlGrid::Painter::on_pointer_up(Point point, bool double_tap) {
  const int32_t pressed = std::exchange(press_area_, AREA_NONE);
  int32_t cx = 0, cy = 0;
  const int32_t column = column_at(point, &cx);
  const int32_t row = row_at(point, &cy);
  const int32_t area = area_of(point);
  if (pressed == AREA_HEADER && area == AREA_HEADER) {
    grid_->on_header_click(GridHeaderEvent{column, {cx, cy}, point, double_tap});
  } else if (pressed == AREA_CELLS) {
    // Sent even when the release lies outside the cells, to pair with on_cell_down; the click
    // needs both ends in the cells and names the cell under the release.
    grid_->strategy().on_cell_up(column, row, {cx, cy}, point, *this);
    if (area == AREA_CELLS) grid_->on_item_click(GridCellEvent{column, row, {cx, cy}, point, double_tap});
  }
}

void ControlGrid::Painter::on_context_down(Point point, bool) {
  int32_t cx = 0, cy = 0;
  const int32_t column = column_at(point, &cx);
  const int32_t row = row_at(point, &cy);
  if (column == 0 && cx < grid_->leading_area_width(row)) return;
  if (area_of(point) != AREA_CELLS) return;
  context_pressed_ = true;
  grid_->strategy().on_cell_context_down(column, row, *this);
}

void ControlGrid::Painter::on_context_up(Point point, bool double_tap) {
  if (!std::exchange(context_pressed_, false)) return;
  int32_t cx = 0, cy = 0;
  const int32_t column = column_at(point, &cx);
  const int32_t row = row_at(point, &cy);
  grid_->strategy().on_cell_context_up(column, row, *this);
  const int32_t area = area_of(point);
  if (area == AREA_HEADER)
    grid_->on_header_context(GridHeaderEvent{column, {cx, cy}, point, double_tap});
  else if (area == AREA_CELLS)
    grid_->on_item_context(GridCellEvent{column, row, {cx, cy}, point, double_tap});
}

void ControlGrid::Painter::on_wheel(Point point, int32_t amount) {
  // The editor sits over a cell that is about to move: the edit is accepted first.
  grid_->stop_inplace_edit(true);
  // Three rows per unit, a positive amount going up: from position 10, amount 1 asks for 7. The
  // rows then shift under a resting pointer, so the move is replayed to renew the highlight and
  // any drag.
  ControlScrollBar& bar = grid_->vertical_bar();
  bar.set_position(bar.get_position() - 3 * amount);
  on_pointer_move(point);
}

}  // namespace skinner
