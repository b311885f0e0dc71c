// The grid: its looks, layout of columns and rows, the cells' places, key input, the hold timer
// and the item menu. The cell area is in grid_painter.cpp, the in-place editor in
// grid_inplace_edit.cpp, the selection strategies in grid_selection.cpp.
#include "ui/controls/grid.h"

#include <algorithm>

#include "ui/controls/state_style.h"
#include "ui/form.h"

namespace skinner {
namespace {

// A look read like a button's state: picture, font and colour under one key, each falling back.
StateStyle read_look(const Control& control, const std::wstring& key, const StateStyle& fallback) {
  // Each part falls back by itself: a skin that gives only a colour under the key keeps the
  // fallback's picture and font.
  return StateStyle{control.get_picture(key, fallback.picture), control.get_font(key, fallback.font),
                    control.get_color(key, fallback.color)};
}

}  // namespace

// The three pictures are backgrounds of the whole grid, chosen by state_picture; the styles belong
// to cells and header, handed out by style_for and header_style.
struct ControlGrid::Looks {
  Picture normal, highlighted, disabled;
  StateStyle item_normal, item_selection, item_highlight, item_selection_highlight, header_normal;
};

// ---- ControlGrid --------------------------------------------------------------------------------

ControlGrid::ControlGrid(Container& parent, const std::wstring& name, int32_t kind)
    : ControlPanelAutoScroll(parent, name, kind),
      looks_(std::make_unique<Looks>()),
      hold_timer_(this),
      painter_(*this) {
  read_properties();
}

ControlGrid::~ControlGrid() = default;

void ControlGrid::read_properties() {
  item_height_ = get_scaled_int(L"ItemHeight", 40);
  Looks& l = *looks_;
  // The order matters, as each look falls back on one read before it: the highlighted selection on
  // the selection, and that on the normal item.
  l.item_normal = read_look(*this, L"ItemNormal", StateStyle{});
  l.item_selection = read_look(*this, L"ItemSelection", l.item_normal);
  l.item_highlight = read_look(*this, L"ItemHighlight", l.item_normal);
  l.item_selection_highlight = read_look(*this, L"ItemSelectionHighlight", l.item_selection);
  l.header_normal = read_look(*this, L"HeaderNormal", l.item_normal);
  l.normal = get_picture(L"Normal", Picture());
  l.highlighted = get_picture(L"Highlighted", l.normal);
  l.disabled = get_picture(L"Disabled", l.normal);
}

void ControlGrid::reload_properties() {
  ControlPanelAutoScroll::reload_properties();
  read_properties();
}

// The vertical bar counts rows, not pixels, so its position is itself a row index. The const_cast
// is needed only to reach the bar from a const method.
int32_t ControlGrid::first_visible_row() const {
  return const_cast<ControlGrid*>(this)->vertical_bar().get_position();
}
// The horizontal bar counts pixels, unlike the vertical one.
int32_t ControlGrid::horizontal_offset() const {
  return const_cast<ControlGrid*>(this)->horizontal_bar().get_position();
}

// The index is not checked: the caller makes sure that set_rect has filled column_x_ and that the
// column lies within it.
int32_t ControlGrid::column_left(int32_t column) const {
  return column_x_[static_cast<size_t>(column)];
}
// Needs the next edge too, so column + 1 must be a valid index. With edges 0, 100 and 250, column
// 1 starts at 100 and spans 150.
int32_t ControlGrid::column_span(int32_t column) const {
  return column_x_[static_cast<size_t>(column) + 1] - column_x_[static_cast<size_t>(column)];
}

// ---- Defaults of the subclass's operations ------------------------------------------------------

void ControlGrid::draw_header_cell(int32_t, Canvas&, Point, Point) {}
// This and the event methods below pass the event on to the listeners; an override that does not
// call the base version keeps it from them.
void ControlGrid::on_item_click(const GridCellEvent& event) {
  on_item_click_broadcast(this, event);
}
void ControlGrid::on_item_context(const GridCellEvent& event) {
  on_item_context_broadcast(this, event);
}
void ControlGrid::on_header_click(const GridHeaderEvent& event) {
  on_header_click_broadcast(this, event);
}
void ControlGrid::on_header_context(const GridHeaderEvent& event) {
  on_header_context_broadcast(this, event);
}
void ControlGrid::on_inplace_edit_end(const GridEditResult& result) {
  on_inplace_edit_end_broadcast(this, result);
}
void ControlGrid::on_leading_area_down(const GridCellEvent&) {}
int32_t ControlGrid::leading_area_width(int32_t) const {
  return 0;
}
int32_t ControlGrid::row_height(int32_t) const {
  return item_height_;
}
int32_t ControlGrid::header_height() const {
  return 0;
}
// A negative width is a weight, not pixels: with -1 for each, the columns share the free width
// equally.
int32_t ControlGrid::column_width(int32_t) const {
  return -1;
}

const StateStyle& ControlGrid::style_for(bool selected, bool highlighted) const {
  if (selected && highlighted) return looks_->item_selection_highlight;
  if (selected) return looks_->item_selection;
  if (highlighted) return looks_->item_highlight;
  return looks_->item_normal;
}

const StateStyle& ControlGrid::header_style() const {
  return looks_->header_normal;
}

// ---- Answers to the strategy ------------------------------------------------------------------

void ControlGrid::on_selection_change() {
  on_selection_change_broadcast(this);
  invalidate();
}

void ControlGrid::on_highlight_change() {
  on_highlight_change_broadcast(this);
  invalidate();
}

// Scrolls as little as possible: a row above the view becomes the first, a row below it the last.
// With first 10 and a page of 5, row 17 moves the bar to 13, which shows 13 to 17.
void ControlGrid::ensure_row_visible(int32_t row) {
  ControlScrollBar& bar = vertical_bar();
  const int32_t first = bar.get_position();
  if (row < first)
    bar.set_position(row);
  else if (row >= first + bar.get_page())
    bar.set_position(row - bar.get_page() + 1);
}

void ControlGrid::ensure_column_visible(int32_t column) {
  // column_x_ dates from the last set_rect and may lag behind column_count(), so the index is
  // checked against both.
  if (column < 0 || column >= column_count() || static_cast<size_t>(column) + 1 >= column_x_.size()) return;
  ControlScrollBar& bar = horizontal_bar();
  const int32_t right = column_x_[static_cast<size_t>(column) + 1];
  // In a view 200 wide at offset 0, a column from 150 to 250 moves the bar to 50.
  if (right - bar.get_position() > painter_.size().x) bar.set_position(right - painter_.size().x);
  // The left edge wins for a column wider than the view.
  if (column_left(column) - bar.get_position() < 0) bar.set_position(column_left(column));
}

// ---- Layout -------------------------------------------------------------------------------------

void ControlGrid::set_rect(Point position, Point size) {
  set_rect_keep_children(position, size);
  const int32_t rows = row_count();
  const int32_t columns = std::max(0, column_count());
  // Row 0 stands for all rows in the layout: content height, page and editor place all use its
  // height.
  const int32_t rh = row_height(0);
  const int32_t hh = header_height();

  // Widths of zero or more are pixels and add up in fixed; negative ones are weights, so their sum
  // is negative too.
  int32_t fixed = 0, weights = 0, last_proportional = -1;
  for (int32_t i = 0; i < columns; ++i) {
    const int32_t w = column_width(i);
    if (w >= 0) {
      fixed += w;
    } else {
      weights += w;
      last_proportional = i;
    }
  }
  // Must come before the columns are shared out, because the lines below read painter_.size().
  // Only fixed widths count as content width, since proportional columns just fill what is left.
  place_content(painter_, {fixed, hh + std::max(0, rh) * std::max(0, rows)});

  // Holds one entry more than there are columns: each left edge and then the right edge of the
  // last, so back() is the total width, 0 without columns.
  column_x_.assign(static_cast<size_t>(columns) + 1, 0);
  const int32_t free = std::max(0, painter_.size().x - fixed);
  int32_t remaining = free, x = 0;
  for (int32_t i = 0; i < columns; ++i) {
    const int32_t w = column_width(i);
    if (w >= 0) {
      x += w;
    } else {
      // Weights -1 and -2 with 100 free give the first column -100 / -3 = 33, and the last takes
      // the remaining 67, so rounding leaves no gap. The product is 64-bit so that it cannot
      // overflow, and weights is not zero here, as this column is part of it.
      const int32_t share =
          i == last_proportional ? remaining : static_cast<int32_t>((int64_t{w} * free) / weights);
      x += share;
      remaining -= share;
    }
    column_x_[static_cast<size_t>(i) + 1] = x;
  }

  // Guards the division below; with no row height the bars keep their earlier ranges and pages.
  if (rh > 0) {
    vertical_bar().set_range(0, std::max(0, rows));
    // Counts whole rows only: an area 210 high with a header of 30 and rows of 40 has a page of 4,
    // though half of a fifth row shows.
    vertical_bar().set_page(std::max(0, painter_.size().y - hh) / rh);
    horizontal_bar().set_range(0, column_x_.back());
    horizontal_bar().set_page(painter_.size().x);
  }
  place_scroll_bars();

  if (inplace_control_) {
    // The edited cell is scrolled into view first, because the offsets below read the bars'
    // positions.
    strategy().ensure_column_visible(edit_column_);
    strategy().ensure_row_visible(edit_row_);
    const bool column_ok = edit_column_ >= 0 && edit_column_ < columns;
    const int32_t ox = column_ok ? column_left(edit_column_) - horizontal_offset() : 0;
    const int32_t oy = (edit_row_ - first_visible_row()) * rh + hh;
    // The editor is cut at the edge of the cell area: a column 100 wide that starts at 250 in an
    // area of 300 gets 50.
    const int32_t w =
        std::clamp(column_ok ? column_span(edit_column_) : 0, 0, std::max(0, painter_.size().x - ox));
    const int32_t h = std::clamp(rh, 0, std::max(0, painter_.size().y - oy));
    inplace_control_->set_rect(painter_.position() + Point{ox, oy}, {w, h});
    inplace_control_->set_visible(true);
  }
}

// The same rectangle is laid out again, which rebuilds the column edges and scroll ranges from the
// current counts and widths. Needed after rows or columns change.
void ControlGrid::refresh() {
  set_rect(position(), size());
  invalidate();
}

// ---- Cells --------------------------------------------------------------------------------------

Point ControlGrid::cell_origin(int32_t column, int32_t row) const {
  // From the cell area's origin, which the content insets move away from the grid's own.
  const int32_t x = column >= 0 && static_cast<size_t>(column) < column_x_.size() ? column_left(column) : 0;
  // Not clamped, so a cell scrolled out of view gets an origin outside the area. With a header of
  // 30, rows of 40 and first row 10, row 12 starts 110 below the area's top.
  return painter_.position() +
         Point{x - horizontal_offset(), header_height() + row_height(row) * (row - first_visible_row())};
}

Point ControlGrid::cell_size(int32_t column, int32_t row) const {
  const bool known = column >= 0 && static_cast<size_t>(column) + 1 < column_x_.size();
  return {known ? column_span(column) : 0, row_height(row)};
}

void ControlGrid::visible_cell_rect(int32_t column, int32_t row, Point* origin, Point* size) const {
  const int32_t columns = column_count();
  const int32_t rh = row_height(0);
  const int32_t hh = header_height();
  const Point area = painter_.size();
  const bool inside = column >= 0 && column < columns && static_cast<size_t>(column) + 1 < column_x_.size();
  // A negative column sits at the left edge and one past the last at the right edge, both with
  // width 0.
  int32_t x = column < 0 ? 0 : inside ? column_left(column) - horizontal_offset() : area.x;
  int32_t width = inside ? column_span(column) : 0;
  int32_t y = hh + (row - first_visible_row()) * rh;
  x = std::clamp(x, 0, std::max(0, area.x));
  // A row scrolled off the top is held just under the header: header 30, rows of 40, first row 10
  // and row 8 give -50, which becomes 30.
  y = std::clamp(y, hh, std::max(hh, area.y - hh));
  width = std::min(width, area.x - x);
  *origin = painter_.position() + Point{x, y};
  *size = {width, rh};
}

// Serves the menu key and the hold timer, which bring no pointer position, so the event gets the
// middle of the current cell's rectangle as its point.
void ControlGrid::open_item_menu() {
  const GridCell cell = strategy().current_cell();
  Point origin, size;
  visible_cell_rect(cell.column, cell.row, &origin, &size);
  // Without a current column or row (-1) the point starts a fifth of the way into the cell area:
  // 100 in an area 500 wide.
  const int32_t x = cell.column == -1 ? painter_.position().x + painter_.size().x / 5 : origin.x;
  const int32_t y = cell.row == -1 ? painter_.position().y + painter_.size().y / 5 : origin.y;
  const Point half{size.x / 2, size.y / 2};
  on_item_context(GridCellEvent{cell.column, cell.row, half, Point{x, y} + half, false});
}

// ---- Control operations -------------------------------------------------------------------------

void ControlGrid::on_scroll_broadcast(Control* sender) {
  if (sender == &vertical_bar() || sender == &horizontal_bar()) invalidate();
  ControlPanelAutoScroll::on_scroll_broadcast(sender);
}

void ControlGrid::on_focus_leave() {
  ControlPanelAutoScroll::on_focus_leave();
  stop_inplace_edit(true);
}

void ControlGrid::set_gestures(bool gestures) {
  ControlPanelAutoScroll::set_gestures(gestures);
  painter_.set_gestures(gestures);
}

void ControlGrid::on_enable_change(bool enabled) {
  ControlPanelAutoScroll::on_enable_change(enabled);
  // Disabling the grid drops the edit, whereas losing the focus accepts it.
  if (!enabled) stop_inplace_edit(false);
}

const Picture& ControlGrid::state_picture() const {
  if (!is_enabled()) return looks_->disabled;
  // The qualified call asks Control's own version, whatever a class below it overrides.
  if (Control::is_highlighted()) return looks_->highlighted;
  return looks_->normal;
}

void ControlGrid::paint(Canvas& canvas, Point dirty_origin, Point dirty_size) {
  state_picture().draw(canvas, position(), size());
  ControlPanelAutoScroll::paint(canvas, dirty_origin, dirty_size);
}

bool ControlGrid::hit_test(Point point) const {
  if (ControlPanelAutoScroll::hit_test(point)) return true;
  if (!Control::hit_test(point)) return false;
  // The grid's own background is hit only where the picture of the current state is not
  // transparent; without a loaded bitmap it is not hit at all.
  const Picture& picture = state_picture();
  const PictureBitmap* bitmap = picture.get_bitmap();
  if (!bitmap || !bitmap->is_loaded()) return false;
  return !picture.is_transparent_at(point, position(), size());
}

void ControlGrid::on_pointer_enter() {
  invalidate();
}
void ControlGrid::on_pointer_leave() {
  ControlPanelAutoScroll::on_pointer_leave();
  invalidate();
}

// A press anywhere outside the editor accepts the edit, before the press itself acts (selects
// another row, say), so the edit's end still names the row that was edited.
void ControlGrid::end_edit_outside(Point point) {
  if (inplace_control_ && !inplace_control_->hit_test(point)) stop_inplace_edit(true);
}
void ControlGrid::on_pointer_down(Point point, bool double_tap) {
  end_edit_outside(point);
  ControlPanelAutoScroll::on_pointer_down(point, double_tap);
}
void ControlGrid::on_context_down(Point point, bool double_tap) {
  end_edit_outside(point);
  ControlPanelAutoScroll::on_context_down(point, double_tap);
}
void ControlGrid::on_secondary_down(Point point, bool double_tap) {
  end_edit_outside(point);
  ControlPanelAutoScroll::on_secondary_down(point, double_tap);
}

bool ControlGrid::on_key_down(Key key) {
  // While the editor is open the strategy sees no keys, so they cannot move the selection away
  // from the edited row.
  if (inplace_control_) {
    if (key == KEY_ESCAPE) {
      stop_inplace_edit(false);
      return true;
    }
    if (key == KEY_ENTER) {
      stop_inplace_edit(true);
      return true;
    }
    return ControlPanelAutoScroll::on_key_down(key);
  }
  if (key == KEY_ENTER) {
    // A held key repeats its key-down, and starting the timer again each time would keep putting
    // it off.
    if (!hold_timer_.is_active()) hold_timer_.start(0.5);
    return false;  // the form's key handling sees it too
  }
  if (key == KEY_APPS) {
    open_item_menu();
    return true;
  }
  if (!strategy().on_key(key, *this)) return false;
  // Reached only when the strategy took the key; the new layout also brings an open editor to its
  // cell.
  set_rect(position(), size());
  invalidate();
  return true;
}

bool ControlGrid::on_key_up(Key key) {
  // Stopped before the editor is looked at, so letting go of Enter ends the hold even if an edit
  // has begun meanwhile.
  if (key == KEY_ENTER) hold_timer_.stop();
  if (inplace_control_) return ControlPanelAutoScroll::on_key_up(key);
  return false;
}

// Runs when Enter is still down as the timer fires, since on_key_up stops it; the result is the
// same menu as KEY_APPS gives.
void ControlGrid::on_timer_event(liba::Timer*) {
  open_item_menu();
}

}  // namespace skinner
