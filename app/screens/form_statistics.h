// The statistics screen: one statistics record as a list of grouped lines (speeds, distances,
// times, altitudes, angles) in the user's unit system; choosing a line closes it and tells the
// viewer which graph to show and which point to centre on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/track_statistics.h"
#include "ui/controls/grid.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

struct ValueLine {
  std::wstring key;    // translation key of the line's name
  std::wstring value;  // formatted, "-" for a value without points
  bool header = false;
};

// The 28 lines of a record, in order.
std::vector<ValueLine> statistics_lines(const TrackStatistics& record);
// What choosing the line of that key reports: the graph (-1 none, 0 speed, 1 height) and the
// record's point of the line's extreme (-1 none).
int statistics_graph(const std::wstring& key);
int statistics_point(const std::wstring& key, const TrackStatistics& record);

class ListValues : public skinner::ControlGrid, public skinner::GridSelectionStrategySingleRow {
 public:
  static constexpr int32_t columns = 4;

  // The record is not owned and must outlive the list.
  ListValues(skinner::Container& parent, const std::wstring& name, int32_t kind,
             const TrackStatistics& record);
  ~ListValues() override;

  void on_item_click_broadcast(skinner::Control* sender, const skinner::GridCellEvent& cell) override;
  bool on_key_down(skinner::Key key) override;
  void reload_properties() override;
  void draw_cell(int32_t column, int32_t row, skinner::Canvas& canvas, skinner::Point origin,
                 skinner::Point size, bool selected, bool highlighted) override;
  int32_t column_width(int32_t column) const override;
  int32_t row_count() const override { return static_cast<int32_t>(lines_.size()); }
  int32_t column_count() const override { return columns; }
  using skinner::GridSelectionStrategySingleRow::is_highlighted;

  void fill();
  // Reports the current row's line and closes the form.
  void choose_line();
  void load_properties();

  const std::vector<ValueLine>& lines() const { return lines_; }
  int chosen_graph() const { return chosen_graph_; }
  int chosen_point() const { return chosen_point_; }
  int32_t indent() const { return indent_; }
  int32_t value_width() const { return value_width_; }

 private:
  const skinner::Picture& header_icon(const std::wstring& key) const;

  const TrackStatistics& record_;
  std::vector<ValueLine> lines_;
  int32_t indent_ = 0;
  int32_t value_width_ = 0;
  skinner::FontHandle head_font_;
  skinner::Picture item_even_, head_back_, line_normal_, line_even_, line_selected_, line_head_;
  skinner::Picture icon_speed_, icon_distance_, icon_time_, icon_height_, icon_angle_, no_icon_;
  int chosen_graph_ = -1;
  int chosen_point_ = -1;
};

class FormStatistics : public skinner::Form {
 public:
  // The record is not owned and must outlive the form.
  FormStatistics(skinner::Form* parent, skinner::Properties& properties, const TrackStatistics& record);
  ~FormStatistics() override;

  void on_menu_item_click_broadcast(const std::wstring& id) override;

  ListValues& values() { return values_; }

 private:
  skinner::ControlMenuMain menu_main_;
  skinner::MenuMainButton key_close_;
  ListValues values_;
};
