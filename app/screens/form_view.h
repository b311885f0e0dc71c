// The track viewer: one track drawn through the track control, coloured by speed or height on the
// checked mark segments, with zoom, pan, taps for a point's values, the points panel, the segment
// selection commands, the analysis run that fills the statistics records, and the way to the
// statistics screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/controls/control_levels.h"
#include "app/controls/control_track.h"
#include "gps/transformation.h"
#include "model/track_statistics.h"
#include "ui/controls/button.h"
#include "ui/controls/cyclobox.h"
#include "ui/controls/frame.h"
#include "ui/controls/panel.h"
#include "ui/controls/progress.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

class Document;
class MarkedTrack;
namespace gps {
class TrackReader;
}

class FormView : public skinner::Form, public ControlTrack::Listener {
 public:
  static constexpr int render_quota = 1000;
  static constexpr int bounds_budget = 2000;
  static constexpr double progress_seconds = 0.2;
  static constexpr double min_scale = 0.01;       // metres per pixel
  static constexpr double max_scale = 1000000.0;  // metres per pixel
  static constexpr int reader_window = 1024;

  // The track may be null: the screen then stays empty. Not owned; it must outlive the form.
  // The view mode and the icons setting are the Document's.
  FormView(skinner::Form* parent, skinner::Properties& properties, Document& document, MarkedTrack* track);
  ~FormView() override;

  // The analysis (which lets the user work while it runs), then the modal loop unless the user
  // closed the viewer during the analysis.
  virtual void do_modal();

  void on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) override;
  void on_menu_item_click_broadcast(const std::wstring& id) override;
  void on_selection_change_broadcast(skinner::Control* sender) override;
  void before_menu_popup_broadcast(skinner::MenuItem& item) override;
  void set_rect(skinner::Point origin, skinner::Point size) override;
  void reload_properties() override;
  bool on_key_down(skinner::Key key) override;
  bool on_key_up(skinner::Key key) override;
  void on_timer(uint32_t id) override;

  void on_track_down(skinner::Point point) override;
  void on_track_click(skinner::Point point) override;
  void on_track_drag(skinner::Point& delta) override;

  void update_screen_track();
  void centre_on_point(int mode, int point_index);
  int mark_point(int mark_index) const;
  void show_points_panel(bool show);
  void fill_points_panel();
  int nearest_mark() const;
  void show_pointer(double x, double y);
  void hide_pointer();
  void set_scale(double metres_per_pixel);

  // The analysis run (form_view_analysis.cpp).
  void analyse_track();
  TrackStatistics& analyse_segment(TrackStatistics& record, int mark_index, gps::TrackReader& reader,
                                   int& counter);
  void sum_checked();
  double level_value(int point_index) const;
  void load_properties();
  // The level legend (picture, unit, lowest and highest value) of the level the track shows.
  void show_level_legend();
  // A mark's label in the points panel: its name, cut with an ellipsis where the whole would not
  // fit the item, and its time.
  std::wstring points_label(const std::wstring& name, const std::wstring& time);

  int view_mode() const;
  bool view_icons() const;

  MarkedTrack* track() const { return track_; }
  gps::SimpleTransformation& transformation() { return transformation_; }
  const TrackStatistics& total() const { return total_; }
  const std::vector<TrackStatistics>& segments() const { return segments_; }
  double progress() const { return progress_; }
  uint32_t progress_timer() const { return progress_timer_; }
  bool cancelled() const { return cancelled_; }
  bool total_ready() const { return total_ready_; }
  int pointer_index() const { return pointer_index_; }
  int selection_start() const { return selection_start_; }
  int time_offset_hours() const { return time_offset_hours_; }
  double scale_bar_length() const { return scale_bar_length_; }
  // Times update_screen_track ran (for the tests of the analysis' redraws).
  int redraws() const { return redraws_; }

  ControlTrack& ctrl_track() { return ctrl_track_; }
  ControlLevels& ctrl_levels() { return ctrl_levels_; }
  skinner::ControlCyclobox& panel_points() { return panel_points_; }
  skinner::ControlPanel& panel_track() { return panel_track_; }
  skinner::ControlFrame& frm_tooltip() { return frm_tooltip_; }
  skinner::ControlFrame& frm_pointer() { return frm_pointer_; }
  skinner::ControlFrame& frm_progress() { return frm_progress_; }
  skinner::ControlFrame& frm_scale() { return frm_scale_; }
  skinner::ControlFrame& frm_head() { return frm_head_; }
  skinner::ControlFrame& frm_units() { return frm_units_; }
  skinner::ControlFrame& frm_min_level() { return frm_min_level_; }
  skinner::ControlFrame& frm_max_level() { return frm_max_level_; }
  skinner::ControlProgress& pb_status() { return pb_status_; }
  skinner::ControlButton& btn_zoom_in() { return btn_zoom_in_; }
  skinner::ControlButton& btn_zoom_out() { return btn_zoom_out_; }
  skinner::ControlPicture& pic_mode() { return pic_mode_; }

  // Hook for the statistics screen run (tests replace it): builds, runs and reads one; the
  // chosen graph and point come back (-1 for none).
  struct StatisticsChoice {
    int graph = -1;
    int point = -1;
  };
  virtual StatisticsChoice run_statistics(const TrackStatistics& record);
  // The segment the analysis is reading (-1 outside the run).
  int analysing_segment() const { return analysing_segment_; }

 protected:
  // Lets the user's messages through after each point of the analysis; tests override it.
  virtual void pump_messages() { pump_pending(); }

 private:
  // The language's text (the form itself is not a control).
  std::wstring tr(const std::wstring& id) const { return frm_head_.translate(id); }
  void set_view_mode(int mode, bool save);
  void toggle_icons();
  void save_settings() const;
  // The marks the loops may visit: the marks, bounded by the other list when one is given.
  size_t mark_count() const;
  void set_checked(size_t from, size_t to, bool checked);
  void statistics_command();
  void selection_menu(skinner::MenuItem& menu) const;

  Document& document_;
  skinner::ControlMenuMain menu_main_;
  skinner::MenuMainSubMenu key_menu_;
  skinner::MenuMainButton key_close_;
  skinner::ControlProgress pb_status_;
  skinner::ControlCyclobox panel_points_;
  skinner::ControlPanel panel_track_;
  skinner::ControlFrame panel_track_smallsize_, panel_track_bigsize_;
  skinner::ControlFrame frm_head_, frm_progress_, frm_tooltip_, frm_pointer_;
  skinner::ControlFrame frm_units_, frm_min_level_, frm_max_level_, frm_scale_;
  skinner::ControlButton btn_zoom_in_, btn_zoom_out_;
  skinner::ControlPicture pic_mode_;
  skinner::Picture speed_picture_, height_picture_;
  ControlTrack ctrl_track_;
  ControlLevels ctrl_levels_;

  MarkedTrack* track_;
  gps::SimpleTransformation transformation_;
  int time_offset_hours_ = 0;
  int pointer_index_ = -1;
  int selection_start_ = -1;
  TrackStatistics total_;
  std::vector<TrackStatistics> segments_;
  double progress_ = 0.0;
  uint32_t progress_timer_ = 0;
  bool cancelled_ = false;
  bool total_ready_ = false;
  double scale_bar_length_ = 0.0;
  int redraws_ = 0;
  int analysing_segment_ = -1;
};

// Opens the viewer on a track, runs it and destroys it. When the track is the Document's current
// one it is pinned meanwhile, so the change of day cannot delete it under the viewer (the points
// go on into it) and the day rule runs at the first fix after it closes.
void run_track_viewer(skinner::Form* parent, skinner::Properties& properties, Document& document,
                      MarkedTrack* track);
