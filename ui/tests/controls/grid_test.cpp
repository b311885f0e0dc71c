// The grid: column boundaries, page size and scrolling by keys, hit mapping of the cell area, the
// held Enter, the in-place editor's end, and the single-row strategy's bookkeeping of rows.
#include "ui/controls/grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/controls/edit.h"
#include "ui/controls/state_style.h"
#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

using skinner::ControlGrid;
using skinner::GridCellEvent;
using skinner::GridEditResult;
using skinner::Key;
using ::testing::ElementsAre;

// A list of `rows` rows whose columns have the given widths; each cell is filled with its look's
// colour, and what the grid raises is written to `log`.
class TestList : public ControlGrid, public skinner::GridSelectionStrategySingleRow {
 public:
  TestList(skinner::Container& parent, int32_t rows, std::vector<int32_t> widths, int32_t header = 0,
           const wchar_t* name = L"lst")
      : ControlGrid(parent, name), rows_(rows), widths_(std::move(widths)), header_(header) {
    refresh();
  }
  int32_t row_count() const override { return rows_; }
  int32_t column_count() const override { return static_cast<int32_t>(widths_.size()); }
  int32_t column_width(int32_t column) const override { return widths_[static_cast<size_t>(column)]; }
  int32_t header_height() const override { return header_; }
  int32_t row_height(int32_t row) const override {
    return fixed_height_ ? *fixed_height_ : ControlGrid::row_height(row);
  }
  void draw_cell(int32_t, int32_t, skinner::Canvas& canvas, Point origin, Point size, bool selected,
                 bool highlighted) override {
    canvas.fill_rect(origin, size, style_for(selected, highlighted).color);
  }
  void on_item_click(const GridCellEvent& e) override {
    log.push_back("click " + std::to_string(e.column) + "," + std::to_string(e.row) + " cell " +
                  std::to_string(e.cell_position.x) + "," + std::to_string(e.cell_position.y));
  }
  void on_item_context(const GridCellEvent& e) override {
    log.push_back("context " + std::to_string(e.column) + "," + std::to_string(e.row) + " at " +
                  std::to_string(e.form_position.x) + "," + std::to_string(e.form_position.y));
  }
  void on_inplace_edit_end(const GridEditResult& r) override {
    log.push_back("edit-end " + std::to_string(r.column) + "," + std::to_string(r.row) +
                  (r.commit ? " commit" : " cancel"));
  }
  void on_selection_change() override {
    log.push_back("selection " + std::to_string(current_row()));
    ControlGrid::on_selection_change();
  }

  void set_columns_without_refresh(std::vector<int32_t> widths) { widths_ = std::move(widths); }
  void set_rows(int32_t rows) {
    rows_ = rows;
    refresh();
  }
  std::optional<int32_t> fixed_height_;
  std::vector<std::string> log;

 private:
  int32_t rows_;
  std::vector<int32_t> widths_;
  int32_t header_;
};

class GridTest : public ControlsTest {
 protected:
  // The grid "lst" at (0, 0), w x h, rows 40 high, no bars of any width unless asked.
  RecordingForm& make(int16_t w, int16_t h, const std::function<void(skinwriter::Node&)>& more = {}) {
    skinwriter::Skin s = new_skin();
    skinwriter::Node& n = place(test_form(s).control(L"lst"), 0, 0, w, h);
    n.integer(L"ItemHeight", 40);
    if (more) more(n);
    place(s.forms.back().control(L"lst2"), 0, 0, w, h);
    place(s.forms.back().control(L"outside"), 0, 0, 10, 10);
    s.kind(L"editor").point(L"Size", 10, 10);  // the in-place editors' properties
    s.kind(L"EditInList").point(L"Size", 10, 10);
    return make_form(s);
  }
  static std::vector<int32_t> edges(const TestList& list) { return list.column_x(); }
};

TEST_F(GridTest, ColumnBoundariesShareTheFreeWidth) {
  struct Case {
    int16_t width;
    std::vector<int32_t> columns, expected;
    bool horizontal_bar;
  };
  const Case cases[] = {
      {240, {100, -1}, {0, 100, 240}, false},
      {241, {-1, -1, -2}, {0, 60, 120, 241}, false},
      {240, {-1}, {0, 240}, false},
      // Fixed widths beyond the area: nothing left for the proportional column, and a bar.
      {240, {200, 100, -1}, {0, 200, 300, 300}, true},
  };
  for (const Case& c : cases) {
    RecordingForm& form = make(c.width, 200);
    TestList list(form, 2, c.columns);
    EXPECT_EQ(edges(list), c.expected) << c.width;
    EXPECT_EQ(list.horizontal_bar().own_visible(), c.horizontal_bar);
    if (c.horizontal_bar) {
      EXPECT_EQ(list.horizontal_bar().get_max(), 300);
    }
  }
}

TEST_F(GridTest, KeysMoveTheCurrentRowAndScrollByThePage) {
  RecordingForm& form = make(240, 180);
  TestList list(form, 10, {-1});
  EXPECT_EQ(list.vertical_bar().get_page(), 4);
  EXPECT_TRUE(list.on_key_down(skinner::KEY_UP));  // from none to row 0
  EXPECT_EQ(list.current_row(), 0);
  EXPECT_FALSE(list.on_key_down(skinner::KEY_UP));  // at the top: left to the form
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(list.on_key_down(skinner::KEY_DOWN));
  EXPECT_EQ(list.current_row(), 7);
  EXPECT_EQ(list.first_visible_row(), 4);
  EXPECT_TRUE(list.on_key_down(skinner::KEY_HOME));
  EXPECT_EQ(list.first_visible_row(), 0);
  EXPECT_TRUE(list.on_key_down(skinner::KEY_END));
  EXPECT_EQ(list.current_row(), 9);
  EXPECT_EQ(list.first_visible_row(), 6);
  EXPECT_FALSE(list.on_key_down(skinner::KEY_PAGE_DOWN));
  EXPECT_EQ(list.highlight_row(), -1);
  EXPECT_FALSE(list.on_key_down(skinner::KEY_LEFT));
}

TEST_F(GridTest, PointsMapToHeaderCellsAndNoRow) {
  RecordingForm& form = make(240, 200);
  TestList list(form, 3, {100, -1}, 20);
  const ControlGrid::Painter& p = list.painter();
  struct Case {
    Point point;
    int32_t area, column, row;
  };
  const Case cases[] = {
      {{10, 5}, ControlGrid::Painter::AREA_HEADER, 0, 0},  // the header gives the first visible row
      {{150, 25}, ControlGrid::Painter::AREA_CELLS, 1, 0},
      {{99, 59}, ControlGrid::Painter::AREA_CELLS, 0, 0},
      {{100, 60}, ControlGrid::Painter::AREA_CELLS, 1, 1},
      {{10, 139}, ControlGrid::Painter::AREA_CELLS, 0, 2},
      {{10, 150}, ControlGrid::Painter::AREA_CELLS, 0, 3},  // below the last row
      {{10, 200}, ControlGrid::Painter::AREA_NONE, 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.area_of(c.point), c.area) << c.point.x << "," << c.point.y;
    EXPECT_EQ(p.column_at(c.point, nullptr), c.column) << c.point.x << "," << c.point.y;
    EXPECT_EQ(p.row_at(c.point, nullptr), c.row) << c.point.x << "," << c.point.y;
  }
  // Dragged below the grid, the pointer is over the last visible row, not a row scrolled out.
  TestList tall(form, 10, {100, -1}, 20, L"lst2");
  EXPECT_EQ(tall.painter().row_at({10, 300}, nullptr), 4);
  // A tap below the last row is reported with the row count and selects nothing.
  form.on_pointer_down({10, 150}, false);
  form.on_pointer_up({10, 150}, false);
  EXPECT_THAT(list.log, ElementsAre("click 0,3 cell 10,0"));
  EXPECT_EQ(list.current_row(), -1);
}

TEST_F(GridTest, CellOriginIsInsideTheContentInsetsAndATapThereHitsTheCell) {
  RecordingForm& form = make(200, 200, [](skinwriter::Node& n) { n.point(L"BorderMin", 3, 5); });
  TestList list(form, 4, {-1, -1});
  EXPECT_EQ(list.painter().position(), (Point{3, 5}));
  EXPECT_EQ(list.cell_origin(0, 0), (Point{3, 5}));
  const Point tap = list.cell_origin(1, 2) + Point{1, 1};
  form.on_pointer_down(tap, false);
  form.on_pointer_up(tap, false);
  EXPECT_THAT(list.log, ElementsAre("selection 2", "click 1,2 cell 1,1"));
  EXPECT_EQ(list.cell_size(1, 2), (Point{97, 40}));
}

TEST_F(GridTest, RowsWithoutHeightAreNeverHitNorDrawn) {
  RecordingForm& form = make(240, 200);
  TestList list(form, 5, {-1});
  list.fixed_height_ = 0;
  list.refresh();
  EXPECT_EQ(list.painter().row_at({10, 50}, nullptr), 5);
  form.on_pointer_down({10, 50}, false);
  form.on_pointer_up({10, 50}, false);
  EXPECT_THAT(list.log, ElementsAre("click 0,5 cell 10,0"));
  ui_test::Target target(240, 200, 0xFF000000);
  list.paint(target.canvas, {0, 0}, {240, 200});  // returns: no endless walk over empty rows
}

TEST_F(GridTest, CellsArePaintedInTheirLooks) {
  RecordingForm& form = make(240, 200, [](skinwriter::Node& n) {
    n.color(L"ItemNormal", 0, 0, 255).color(L"ItemSelection", 255, 0, 0);
  });
  TestList list(form, 3, {-1});
  list.set_current_row(1);
  list.set_highlight(0, 2);
  ui_test::Target target(240, 200, 0xFF000000);
  list.paint(target.canvas, {0, 0}, {240, 200});
  EXPECT_EQ(target.rgb(5, 5), 0x0000FFu);
  EXPECT_EQ(target.rgb(5, 45), 0xFF0000u);
  EXPECT_EQ(target.rgb(5, 85), 0x0000FFu);   // the highlight look falls back to the normal one
  EXPECT_EQ(target.rgb(5, 125), 0x000000u);  // below the last row
}

TEST_F(GridTest, HeldEnterOpensTheItemMenuAndAShortPressDoesNothing) {
  RecordingForm& form = make(240, 200);
  TestList list(form, 5, {-1});
  list.set_current_row(1);
  list.log.clear();
  uint32_t start = now();
  EXPECT_FALSE(list.on_key_down(skinner::KEY_ENTER));
  run_until(start, 300);
  EXPECT_FALSE(list.on_key_up(skinner::KEY_ENTER));
  run_until(start, 2000);
  EXPECT_TRUE(list.log.empty());

  start = now();
  EXPECT_FALSE(list.on_key_down(skinner::KEY_ENTER));
  run_until(start, 499);
  EXPECT_TRUE(list.log.empty());
  run_until(start, 500);
  // Column -1: one fifth of the width; the row's own place, with half the cell's size added.
  EXPECT_THAT(list.log, ElementsAre("context -1,1 at 48,60"));
  EXPECT_TRUE(list.on_key_down(skinner::KEY_APPS));
  EXPECT_EQ(list.log.size(), 2u);
}

TEST_F(GridTest, InPlaceEditEndsBeforeWhatEndedIt) {
  RecordingForm& form = make(240, 200);
  TestList list(form, 5, {-1});
  std::vector<std::string> seen;
  test_support::Probe editor(list.container(), L"editor", &seen);
  editor.set_visible(false);
  form.on_pointer_down({10, 10}, false);  // the grid takes the focus
  form.on_pointer_up({10, 10}, false);
  list.log.clear();

  list.start_inplace_edit(&editor, 0, 2);
  EXPECT_TRUE(editor.own_visible());
  EXPECT_EQ(editor.position(), (Point{0, 80}));
  EXPECT_EQ(editor.size(), (Point{240, 40}));
  EXPECT_TRUE(editor.has_focus());
  editor.takes_keys = true;
  EXPECT_TRUE(list.on_key_down(skinner::KEY_LEFT));  // to the editor
  EXPECT_TRUE(list.on_key_down(skinner::KEY_ESCAPE));
  EXPECT_FALSE(editor.own_visible());
  EXPECT_THAT(list.log, ElementsAre("edit-end 0,2 cancel"));

  // A tap on another row accepts the edit first and then selects.
  list.log.clear();
  list.start_inplace_edit(&editor, 0, 2);
  form.on_pointer_down({10, 130}, false);
  form.on_pointer_up({10, 130}, false);
  EXPECT_THAT(list.log, ElementsAre("edit-end 0,2 commit", "selection 3", "click 0,3 cell 10,10"));

  // The wheel accepts it too, before the rows move under the editor.
  list.log.clear();
  list.set_rows(20);
  list.start_inplace_edit(&editor, 0, 1);
  list.painter().on_wheel({10, 10}, -1);
  EXPECT_THAT(list.log, ElementsAre("edit-end 0,1 commit"));
  EXPECT_EQ(list.first_visible_row(), 3);

  // Disabling cancels; a second start accepts the first edit.
  list.log.clear();
  list.start_inplace_edit(&editor, 0, 1);
  list.start_inplace_edit(&editor, 0, 2);
  list.set_enabled(false);
  EXPECT_THAT(list.log, ElementsAre("edit-end 0,1 commit", "edit-end 0,2 cancel"));

  // The focus going elsewhere accepts the edit.
  list.set_enabled(true);
  list.set_focus();
  list.log.clear();
  list.start_inplace_edit(&editor, 0, 3);
  form.set_focused(nullptr);
  EXPECT_THAT(list.log, ElementsAre("edit-end 0,3 commit"));
}

TEST_F(GridTest, ColumnsScrollIntoViewTheLeftEdgeWinning) {
  RecordingForm& form = make(240, 200);
  TestList list(form, 2, {200, 200, 300});
  list.ensure_column_visible(1);
  EXPECT_EQ(list.horizontal_offset(), 160);  // its right edge at the view's
  list.ensure_column_visible(0);
  EXPECT_EQ(list.horizontal_offset(), 0);
  list.ensure_column_visible(2);  // wider than the view: its left edge shows
  EXPECT_EQ(list.horizontal_offset(), 400);
  list.ensure_column_visible(3);  // no such column
  EXPECT_EQ(list.horizontal_offset(), 400);
  EXPECT_EQ(list.cell_origin(2, 0), (Point{0, 0}));
}

TEST_F(GridTest, FatalWithoutARefreshOrWithAForeignEditor) {
  RecordingForm& form = make(240, 200);
  TestList list(form, 3, {-1});
  std::vector<int32_t> more = {-1, -1};
  EXPECT_DEATH(
      {
        TestList other(form, 3, {-1}, 0, L"lst2");
        other.set_columns_without_refresh(more);
        ui_test::Target target(240, 200, 0xFF000000);
        other.painter().paint(target.canvas, {0, 0}, {240, 200});
      },
      "Number of items in grid lst2 had changed, but no refresh was called");
  test_support::Probe outside(form, L"outside");
  EXPECT_DEATH(list.start_inplace_edit(&outside, 0, 0),
               "inplace_control->get_container.. != get_panel_container");
}

TEST_F(GridTest, AnEditFieldEditsInPlaceThroughTheGridsKeys) {
  RecordingForm& form = make(240, 200);
  TestList list(form, 5, {-1});
  skinner::ControlEdit edit(list.container(), L"EditInList", skinner::KIND_SKIN_KIND);
  edit.set_visible(false);
  form.on_pointer_down({10, 10}, false);
  form.on_pointer_up({10, 10}, false);
  list.log.clear();
  edit.set_text(L"old");
  list.start_inplace_edit(&edit, 0, 1);
  EXPECT_TRUE(edit.has_focus());
  EXPECT_TRUE(form.on_key_down(skinner::KEY_END));
  EXPECT_TRUE(form.on_text(L"er"));
  EXPECT_TRUE(form.on_key_down(skinner::KEY_ENTER));
  EXPECT_EQ(edit.get_text(), L"older");
  EXPECT_FALSE(edit.own_visible());
  EXPECT_THAT(list.log, ElementsAre("edit-end 0,1 commit"));
  // Without an edit the keys are the grid's again.
  EXPECT_TRUE(form.on_key_down(skinner::KEY_DOWN));
  EXPECT_EQ(edit.get_text(), L"older");
}

TEST_F(GridTest, CurrentRowFollowsInsertedAndRemovedRows) {
  RecordingForm& form = make(240, 200);
  TestList list(form, 20, {-1});
  struct Case {
    const char* what;
    bool insert;
    int32_t at, count, expected;
  };
  const Case cases[] = {
      {"removed at the current row", false, 10, 1, 10},
      {"removed just above", false, 9, 1, 9},
      {"removed two above", false, 8, 1, 9},
      {"removed around it", false, 9, 3, -1},
      {"removed below", false, 11, 2, 10},
      {"inserted at it", true, 10, 2, 10},
      {"inserted above", true, 4, 2, 12},
  };
  for (const Case& c : cases) {
    list.set_current_row(10);
    if (c.insert)
      list.on_rows_inserted(c.at, c.count);
    else
      list.on_rows_removed(c.at, c.count);
    EXPECT_EQ(list.current_row(), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace controls_test
