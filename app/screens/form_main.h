// The recording screen: the Document's one view, showing the current track, the GPS state, the
// fix's values and the events, and carrying the program's commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/controls/control_track.h"
#include "app/controls/gps_controls.h"
#include "app/controls/indicator.h"
#include "gps/transformation.h"
#include "model/document.h"
#include "ui/controls/button.h"
#include "ui/controls/frame.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

// The language files beside the program: every "*.lng" of a folder, not into sub-folders.
std::vector<std::wstring> find_language_files(const std::wstring& folder);

class FormMain : public skinner::Form, public liba::Document<Document, Hint>::View {
 public:
  static constexpr double kMinScale = 0.01;       // metres per pixel: zoom-in stops here
  static constexpr double kMaxScale = 1'000'000;  // zoom-out stops here
  static constexpr int kTrackQuota = 500;         // points drawn of the current track at most

  FormMain(Document& document, skinner::Form* parent, skinner::Properties& properties);
  ~FormMain() override;

  void on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) override;
  void on_menu_item_click_broadcast(const std::wstring& id) override;
  void before_menu_popup_broadcast(skinner::MenuItem& item) override;
  void reload_properties() override;
  bool on_key_down(skinner::Key key) override;
  bool on_key_up(skinner::Key key) override;
  void on_timer(uint32_t id) override;
  // A second start handed its command line over: logged, and the screen comes to the front.
  void on_copy_data(const std::wstring& text) override;

  void update(const Hint& hint) override;
  // Snaps the scale (metres per pixel) to a round bar length and shows that length.
  void set_scale(double metres_per_pixel);
  // Draws the current track around the current position: the items are built when the track
  // control is painted next, from the track, marks and centre of now.
  void update_track();

  double scale() const { return transformation_.scale(); }
  uint32_t timer_id() const { return timer_id_; }
  // The track control with its items built.
  ControlTrack& track_control() {
    ctrl_track_.fill_pending_items();
    return ctrl_track_;
  }
  skinner::ControlButton& zoom_in() { return btn_zoom_in_; }
  skinner::ControlButton& zoom_out() { return btn_zoom_out_; }
  skinner::ControlButton& pushpin() { return btn_pushpin_; }
  gps::controls::ControlGPSState& gps_state() { return ctrl_gps_; }
  skinner::ControlFrame& head() { return frm_head_; }
  skinner::ControlFrame& scale_bar() { return frm_scale_; }
  skinner::ControlFrame& speed() { return frm_speed_; }
  skinner::ControlFrame& height() { return frm_height_; }
  skinner::ControlFrame& distance() { return frm_distance_; }
  skinner::ControlFrame& duration() { return frm_duration_; }
  PanelIndicator& indicators() { return panel_indicator_; }

 private:
  // Every text of the screen from the Document as it is now (after New, a language or units).
  void refresh_all();
  skinner::ControlButton* zoom_button_for(skinner::Key key);
  // A command whose screen is not part of this program yet.
  void add_pushpin();
  void change_language(const std::wstring& name);

  Document& document_;
  skinner::ControlMenuMain menu_main_;
  skinner::MenuMainSubMenu menu_;
  skinner::MenuMainButton pushpin_key_;
  gps::controls::ControlGPSState ctrl_gps_;
  skinner::ControlFrame frm_head_;
  skinner::ControlFrame frm_scale_;
  skinner::ControlFrame frm_speed_;
  skinner::ControlFrame frm_height_;
  skinner::ControlFrame frm_distance_;
  skinner::ControlFrame frm_duration_;
  skinner::ControlButton btn_zoom_in_;
  skinner::ControlButton btn_zoom_out_;
  skinner::ControlButton btn_pushpin_;
  ControlTrack ctrl_track_;
  PanelIndicator panel_indicator_;
  uint32_t timer_id_ = 0;
  gps::SimpleTransformation transformation_;
  // The head's date text and the day it shows: update comes several times a fix, the day seldom
  // changes.
  std::wstring head_date_text_;
  int64_t head_day_ = -1;
};
