// The grid: rows x columns of cells drawn by a subclass, an optional header, skinned item looks,
// scrolling by whole rows and by pixels, an in-place editor over a cell and an item menu; and the
// selection strategies a concrete list combines it with.
//
// A list derives from ControlGrid and from a selection behaviour (GridSelectionStrategySingleRow),
// both sharing one virtual GridSelectionStrategy; it answers row_count and column_count, draws
// cells with draw_cell (taking its looks from style_for), and calls refresh after every change of
// its counts. Both bases carry an is_highlighted: a list names the one it means.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/timer.h"
#include "ui/controls/scroll_bar.h"

namespace skinner {

class ControlGrid;
class Picture;
struct StateStyle;

struct GridCellEvent {
  int32_t column = -1;
  int32_t row = -1;
  Point cell_position;  // relative to the cell's origin
  Point form_position;
  bool double_tap = false;
};

struct GridHeaderEvent {
  int32_t column = -1;
  Point cell_position;
  Point form_position;
  bool double_tap = false;
};

struct GridEditResult {
  int32_t column = -1;
  int32_t row = -1;
  bool commit = false;  // accept the edit; false cancels it
};

struct GridCell {
  int32_t column = -1;
  int32_t row = -1;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// What a grid asks about its rows and selection. Answered partly by the list (the counts), partly
// by the selection behaviour, partly by the grid (the notifications and the scrolling).
class GridSelectionStrategy {
 public:
  virtual ~GridSelectionStrategy() = default;
  virtual int32_t row_count() const = 0;
  virtual int32_t column_count() const = 0;
  virtual bool is_selected(int32_t column, int32_t row) const = 0;
  virtual void on_cell_down(int32_t column, int32_t row, Point cell_position, Point form_point,
                            Control& painter) = 0;
  virtual void on_cell_move(int32_t column, int32_t row, Point cell_position, Point form_point,
                            Control& painter) = 0;
  virtual void on_cell_up(int32_t column, int32_t row, Point cell_position, Point form_point,
                          Control& painter) = 0;
  virtual void on_cell_context_down(int32_t column, int32_t row, Control& painter) = 0;
  virtual void on_cell_context_up(int32_t column, int32_t row, Control& painter) = 0;
  virtual void on_rows_inserted(int32_t /*at*/, int32_t /*count*/) {}
  virtual void on_rows_removed(int32_t /*at*/, int32_t /*count*/) {}
  virtual void set_highlight(int32_t column, int32_t row) = 0;
  virtual bool is_highlighted(int32_t column, int32_t row) const = 0;
  virtual int32_t highlight_column() const = 0;
  virtual int32_t highlight_row() const = 0;
  virtual GridCell current_cell() const = 0;
  virtual bool on_key(Key key, ControlGrid& grid) = 0;
  virtual void on_selection_change() = 0;
  virtual void on_highlight_change() = 0;
  virtual void ensure_column_visible(int32_t column) = 0;
  virtual void ensure_row_visible(int32_t row) = 0;
};

class ControlGrid : public ControlPanelAutoScroll,
                    public liba::Timer::Listener,
                    public virtual GridSelectionStrategy {
 public:
  // The cell area: draws the cells and turns pointer input into cell events. No skin properties.
  class Painter : public Control {
   public:
    enum Area : int32_t { AREA_HEADER = 0, AREA_CELLS = 1, AREA_NONE = 2 };
    explicit Painter(ControlGrid& grid);
    void paint(Canvas& canvas, Point dirty_origin, Point dirty_size) override;
    void on_pointer_move(Point point) override;
    void on_pointer_leave() override;
    void on_pointer_down(Point point, bool double_tap) override;
    void on_pointer_up(Point point, bool double_tap) override;
    void on_context_down(Point point, bool double_tap) override;
    void on_context_up(Point point, bool double_tap) override;
    void on_wheel(Point point, int32_t amount) override;

    // Where a form point lies: header, cells or neither.
    int32_t area_of(Point point) const;
    // The column under a form point (-1 for none); cell_x gets the point's x within it.
    int32_t column_at(Point point, int32_t* cell_x) const;
    // The row under a form point (row_count for none); cell_y gets the point's y within it when
    // there is a row.
    int32_t row_at(Point point, int32_t* cell_y) const;
    int32_t press_area() const { return press_area_; }

   private:
    ControlGrid* grid_;
    int32_t press_area_ = AREA_NONE;
    bool context_pressed_ = false;
  };

  ControlGrid(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlGrid() override;

  // ---- Operations the grid adds, for the subclass to override ---------------------------------
  virtual void draw_cell(int32_t column, int32_t row, Canvas& canvas, Point origin, Point size, bool selected,
                         bool highlighted) = 0;
  virtual void draw_header_cell(int32_t column, Canvas& canvas, Point origin, Point size);
  virtual void on_item_click(const GridCellEvent& event);
  virtual bool reserved_1() { return false; }
  virtual void on_item_context(const GridCellEvent& event);
  virtual bool reserved_2() { return false; }
  virtual void on_header_click(const GridHeaderEvent& event);
  virtual void on_header_context(const GridHeaderEvent& event);
  virtual void on_inplace_edit_end(const GridEditResult& result);
  virtual bool reserved_3() { return false; }
  virtual void on_leading_area_down(const GridCellEvent& event);
  virtual int32_t leading_area_width(int32_t row) const;
  virtual int32_t row_height(int32_t row) const;
  virtual int32_t header_height() const;
  // >= 0: a fixed width in pixels; -w: a proportional column of weight w.
  virtual int32_t column_width(int32_t column) const;
  // Both: "ItemSelectionHighlight"; selected: "ItemSelection"; highlighted: "ItemHighlight";
  // neither: "ItemNormal".
  virtual const StateStyle& style_for(bool selected, bool highlighted) const;

  // ---- The grid's answers to the strategy -----------------------------------------------------
  void on_selection_change() override;
  void on_highlight_change() override;
  void ensure_column_visible(int32_t column) override;
  void ensure_row_visible(int32_t row) override;

  // ---- Control and panel operations -----------------------------------------------------------
  void on_scroll_broadcast(Control* sender) override;
  void on_focus_leave() override;
  void set_gestures(bool gestures) override;
  void on_enable_change(bool enabled) override;
  void paint(Canvas& canvas, Point dirty_origin, Point dirty_size) override;
  bool hit_test(Point point) const override;
  void on_pointer_enter() override;
  void on_pointer_leave() override;
  void on_pointer_down(Point point, bool double_tap) override;
  void on_context_down(Point point, bool double_tap) override;
  void on_secondary_down(Point point, bool double_tap) override;
  bool on_key_down(Key key) override;
  bool on_key_up(Key key) override;
  void set_rect(Point position, Point size) override;
  void reload_properties() override;
  void on_timer_event(liba::Timer* timer) override;
  using ControlPanelAutoScroll::on_timer_event;

  // ---- For the subclass and application code --------------------------------------------------
  // Lays the grid out again in its rectangle and repaints; call after the counts changed.
  void refresh();
  // Ends a running edit with commit, then places the control (a child of the inner container)
  // over the cell and gives it the focus; none only ends the running edit.
  void start_inplace_edit(Control* control, int32_t column, int32_t row);
  void stop_inplace_edit(bool commit);
  // The item menu at the current cell (the context key, a held Enter).
  void open_item_menu();
  // Form point of a cell's top-left corner, and its size.
  Point cell_origin(int32_t column, int32_t row) const;
  Point cell_size(int32_t column, int32_t row) const;
  // The part of a cell inside the painter, as origin and size.
  void visible_cell_rect(int32_t column, int32_t row, Point* origin, Point* size) const;

  // The vertical bar's position (the first visible row) and the horizontal one's (content pixels
  // scrolled off to the left).
  int32_t first_visible_row() const;
  int32_t horizontal_offset() const;
  const std::vector<int32_t>& column_x() const { return column_x_; }
  int32_t item_height() const { return item_height_; }
  Control* inplace_control() const { return inplace_control_; }
  int32_t edit_row() const { return edit_row_; }
  int32_t edit_column() const { return edit_column_; }
  bool hold_timer_running() const { return hold_timer_.is_active(); }
  Painter& painter() { return painter_; }
  const Painter& painter() const { return painter_; }
  GridSelectionStrategy& strategy() { return *this; }
  const GridSelectionStrategy& strategy() const { return *this; }

  // The header's look ("HeaderNormal").
  const StateStyle& header_style() const;

 private:
  void read_properties();
  void end_edit_outside(Point point);
  const Picture& state_picture() const;
  int32_t column_left(int32_t column) const;
  int32_t column_span(int32_t column) const;

  // The background pictures and the item looks, held apart so this header stays free of drawing
  // types.
  struct Looks;
  std::unique_ptr<Looks> looks_;
  int32_t item_height_ = 40;
  Control* inplace_control_ = nullptr;
  std::vector<int32_t> column_x_;
  int32_t edit_row_ = -1;
  int32_t edit_column_ = -1;
  liba::Timer hold_timer_;
  Painter painter_;
};

// Keeps the highlighted cell.
class GridSelectionStrategyWithHighlight : public virtual GridSelectionStrategy {
 public:
  void set_highlight(int32_t column, int32_t row) override;
  bool is_highlighted(int32_t column, int32_t row) const override;
  int32_t highlight_column() const override { return highlight_column_; }
  int32_t highlight_row() const override { return highlight_row_; }

 private:
  int32_t highlight_row_ = -1;
  int32_t highlight_column_ = -1;
};

// One current row, chosen by a tap or the keys; the highlight is a whole row.
class GridSelectionStrategySingleRow : public GridSelectionStrategyWithHighlight {
 public:
  bool is_selected(int32_t column, int32_t row) const override;
  bool is_highlighted(int32_t column, int32_t row) const override;
  void on_cell_down(int32_t column, int32_t row, Point cell_position, Point form_point,
                    Control& painter) override;
  void on_cell_move(int32_t column, int32_t row, Point cell_position, Point form_point,
                    Control& painter) override;
  void on_cell_up(int32_t column, int32_t row, Point cell_position, Point form_point,
                  Control& painter) override;
  void on_cell_context_down(int32_t column, int32_t row, Control& painter) override;
  void on_cell_context_up(int32_t column, int32_t row, Control& painter) override;
  void on_rows_inserted(int32_t at, int32_t count) override;
  void on_rows_removed(int32_t at, int32_t count) override;
  GridCell current_cell() const override { return {-1, current_row_}; }
  bool on_key(Key key, ControlGrid& grid) override;

  // Tells the grid when it changed, and scrolls a real row into view.
  void set_current_row(int32_t row);
  int32_t current_row() const { return current_row_; }

 private:
  void select_if_row(int32_t row);
  int32_t current_row_ = -1;
};

}  // namespace skinner
