// The track viewer's working half: the analysis run over the mark segments with its progress,
// the checked total, the level value of a point and the level palette.
#include <algorithm>
#include <vector>

#include "app/screens/form_view.h"
#include "gps/track_reader.h"
#include "model/document.h"
#include "model/marks.h"
#include "model/units.h"

void FormView::load_properties() {
  speed_picture_ = get_picture(L"Speed", skinner::Picture());
  height_picture_ = get_picture(L"Height", skinner::Picture());
  const skinner::Color black{0, 0, 0, 255};  // opaque, as the track control's own colours
  auto colour = [&](const wchar_t* key) { return ctrl_track_.get_color(key, black); };
  ctrl_track_.palette() =
      build_level_palette(colour(L"Color0"), colour(L"Level0"), colour(L"Level1"), colour(L"Level2"));
  ctrl_levels_.set_palette(&ctrl_track_.palette());
}

void FormView::on_timer(uint32_t id) {
  if (id != progress_timer_ || id == 0) {
    // The children's own timers (the cyclobox arrows, the buttons) must still reach them.
    Form::on_timer(id);
    return;
  }
  frm_progress_.set_text(number_text(progress_ * 100, true) + L"%");
  pb_status_.set_value(progress_);
}

TrackStatistics& FormView::analyse_segment(TrackStatistics& record, int mark_index, gps::TrackReader& reader,
                                           int& counter) {
  record.clear();
  if (!track_) return record;
  gps::Track& t = track_->track();
  const int n = t.count(0);
  const size_t i = static_cast<size_t>(mark_index);
  if (n == 0 || i >= track_->marks.size()) return record;
  const int first = track_->marks[i].index;
  int last = n - 1;
  if (i + 1 < track_->marks.size()) last = std::min(track_->marks[i + 1].index, n - 1);
  if (cancelled_) return record;
  gps::Point point;
  analysing_segment_ = mark_index;
  for (int k = first; k <= last; ++k) {
    if (reader.read_point(point, k)) record.add_point(point, k);
    progress_ = static_cast<double>(counter + 1) / n;
    pump_messages();
    ++counter;
    if (cancelled_) break;
  }
  analysing_segment_ = -1;
  return record;
}

void FormView::analyse_track() {
  if (!track_) return;
  const size_t n = track_->marks.size();
  segments_.resize(n);
  // The user may change the checked flags, and the Document may add marks, while the run lets
  // messages through: every loop stays within the marks, the records and this snapshot.
  std::vector<bool> snapshot(n);
  for (size_t i = 0; i < n; ++i) snapshot[i] = track_->marks[i].checked;
  gps::TrackReader reader(track_->track(), reader_window);
  int counter = 0;
  auto pass = [&](bool checked) {
    for (size_t i = 0; i < n && !cancelled_; ++i) {
      if (snapshot[i] != checked || i >= track_->marks.size()) continue;
      TrackStatistics record;
      analyse_segment(record, static_cast<int>(i), reader, counter);
      segments_[i] = record;
    }
  };
  pass(true);
  total_ready_ = true;
  ctrl_levels_.set_visible(true);
  sum_checked();
  update_screen_track();
  pass(false);
  for (size_t i = 0; i < std::min(n, track_->marks.size()); ++i) {
    if (track_->marks[i].checked != snapshot[i]) {
      sum_checked();
      update_screen_track();
      break;
    }
  }
}

void FormView::sum_checked() {
  if (!track_) return;
  total_.clear();
  const size_t n = std::min(track_->marks.size(), segments_.size());
  for (size_t i = 0; i < n; ++i)
    if (track_->marks[i].checked) total_.merge(segments_[i]);
}

double FormView::level_value(int point_index) const {
  if (!track_) return 0.0;
  gps::Track& t = track_->track();
  double v = 0.0;
  switch (view_mode()) {
    case 0:
      v = (t.read_speed(point_index) - total_.min_speed) / std::max(1.0, total_.max_speed - total_.min_speed);
      break;
    case 1:
      v = (t.read_altitude(point_index) - total_.min_altitude) /
          std::max(1.0, total_.max_altitude - total_.min_altitude);
      break;
    default:
      return 0.0;
  }
  if (!(v > 0.0)) return 0.0;  // a damaged record gives no number: the lowest level
  return std::min(v, 1.0);
}
