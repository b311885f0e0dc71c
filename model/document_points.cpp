// What happens to a fix: dropping, the day rule, the pause, pass, gap and trend detectors, and
// appending it to the track.
#include "foundation/file_ops.h"
#include "foundation/log.h"
#include "model/document.h"

namespace {

constexpr double kPauseSpeed = 0.4166666;        // m/s, about 1.5 km/h
constexpr double kPauseRadius = 50.0;            // m from the pause point ends a pause
constexpr double kPassAway = 20.0;               // m from the pushpin counts as gone away
constexpr double kPassNear = 10.0;               // m from the pushpin counts as back
constexpr double kGapSeconds = 60.0;             // a longer step between points is a disconnection
constexpr double kTrendSeconds = 2.0;            // recent points older than this give no trend
constexpr uint64_t kSyncInterval = 600'000'000;  // 60 s of track time between syncs, in file time
constexpr double kRejectSeconds = 60.0;          // implausible fixes for this long reset the analysis
constexpr double kExportRetrySeconds = 60.0;     // a failed day-change export is tried again after this

template <class Holds>
bool trend(const std::deque<gps::Point>& recent, const gps::Point& point, Holds holds) {
  int checked = 0;
  for (const gps::Point& r : recent) {
    if (checked == 2) break;
    const double dt = point.time.seconds_since(r.time);
    if (!r.is_valid() || dt > kTrendSeconds || !holds(r, dt)) return false;
    ++checked;
  }
  return checked > 0;
}

}  // namespace

bool AnalysisState::slows_down(const gps::Point& p, double k) const {
  return trend(recent, p, [&](const gps::Point& r, double dt) { return p.speed < r.speed / (1 + dt * k); });
}
bool AnalysisState::speeds_up(const gps::Point& p, double k) const {
  return trend(recent, p, [&](const gps::Point& r, double dt) { return p.speed > r.speed * (1 + dt * k); });
}
bool AnalysisState::climbs(const gps::Point& p, double k) const {
  return trend(recent, p, [&](const gps::Point& r, double dt) { return p.altitude > r.altitude + dt * k; });
}
bool AnalysisState::descends(const gps::Point& p, double k) const {
  return trend(recent, p, [&](const gps::Point& r, double dt) { return p.altitude < r.altitude - dt * k; });
}

DateTime to_local_time(const DateTime& utc) {
  DateTime local(utc.raw());
  local.add_hours(-time_zone_bias());
  return local;
}

bool dates_differ(const DateTime& a, const DateTime& b) {
  return a.year() != b.year() || a.month() != b.month() || a.day() != b.day();
}

bool Document::starts_new_track(const DateTime& local) {
  if (!track_ || !dates_differ(local, track_->date) || track_->marks.empty()) return false;
  const Mark& last = track_->marks.back();
  return last.type >= MarkType::Break && last.index >= track_->track().count(0);
}

void Document::begin_track(const DateTime& local) {
  track_->clear();
  track_->date = local;
  new_day_pending_ = false;  // a retry is for the track that was current, never for a new one
  day_change_deferred_ = false;
  analysis_ = AnalysisState();
  add_mark(L"", MarkType::Track_begin, 0.0);
}

void Document::on_point(gps::Driver* driver, const gps::Point& point, const DateTime& received) {
  if (!point.is_valid()) return;
  if (!analysis_.recent.empty() && !point.is_plausible(analysis_.recent.back())) {
    // A receiver that jumped, or whose time went back (a reset, a week-number rollover), would
    // otherwise stop recording for good: after a minute of rejections the analysis starts
    // afresh.
    if (!rejecting_) {
      rejecting_ = true;
      first_rejected_ = DateTime(received.raw());
    } else if (received.seconds_since(first_rejected_) > kRejectSeconds) {
      log_stream() << L"Document::on_point: implausible fixes for over a minute, analysis restarted\n";
      analysis_.recent.clear();
      analysis_.paused = false;  // the pause's times lie before the jump
      rejecting_ = false;
      // The next fix does not follow from the last one: it begins a run of its own, and a fix of
      // another day then begins a new track, as after a restart of the program.
      add_mark(L"", MarkType::Disconnect, 0.0);
    }
    // The receiver is alive all the same: the screens show its state.
    on_gps_change(driver);
    return;
  }
  rejecting_ = false;
  hint(Hint::Point);
  if (paused_) return;

  const DateTime local = to_local_time(point.time);
  bool begin = !track_;
  if (track_ && (starts_new_track(local) || new_day_pending_ || day_change_deferred_)) {
    if (track_pinned()) {
      day_change_deferred_ = true;
    } else if (day_change_deferred_ || !new_day_pending_ ||
               export_retry_watch_.elapsed() > kExportRetrySeconds) {
      // Retrying a failed export at every fix would stall recording on a broken card.
      day_change_deferred_ = false;
      const bool had_points = track_->track().count(0) > 0;
      if (export_track(track_, L"")) {
        new_day_pending_ = false;
        begin = true;
      } else if (had_points) {
        // The old track stays current and takes the new points, so nothing is lost.
        new_day_pending_ = true;
        export_retry_watch_.start();
      } else {
        begin = true;  // nothing recorded: the files may be reused
      }
    }
  }
  if (begin) {
    if (!track_) {
      os::create_directories(kTodayFolder);
      track_ = make_track();
    }
    begin_track(local);
  }

  const int n = track_->track().count(0);
  const gps::Track::AddResult added = track_->track().add(point, false);
  if (!added) {
    // Not stored: no distance, no detector and no TrackChanged for it.
    note_refused(added.reason);
    return;
  }
  if (refusing_) {
    refusing_ = false;
    log_stream() << L"Document::on_point: the track takes points again\n";
    note_write(Writes::track, true, kTodayFolder);
  }
  analyse(point, n);
  sync_if_due(point);
  hint(Hint::TrackChanged);
}

void Document::note_refused(gps::Track::Added reason) {
  if (refusing_) return;
  refusing_ = true;
  log_stream() << (reason == gps::Track::Added::volume_full
                       ? L"Document::on_point: the volume is full, points are not recorded\n"
                       : L"Document::on_point: the track files take no more, points are not recorded\n");
  note_write(Writes::track, false, kTodayFolder);
}

void Document::sync_if_due(const gps::Point& point) {
  const uint64_t now = point.time.file_time();
  if (synced_ && now >= synced_at_ && now - synced_at_ < kSyncInterval) return;
  if (marks_dirty_) sort_marks();
  if (!track_->track().sync_points()) note_write(Writes::track, false, kTodayFolder);
  synced_at_ = now;
  synced_ = true;
}

void Document::analyse(const gps::Point& p, int n) {
  AnalysisState& a = analysis_;

  if (a.paused) {
    break_mark().value = p.time.seconds_since(a.pause_time);
    if (gps::distance(p, a.pause_point, true) > kPauseRadius) {
      a.paused = false;
    } else if (a.pause_point.speed > p.speed) {
      a.pause_point = p;
      break_mark().index = n;
      // Saved with the next sync: a kill costs at most where the pause's slowest point lies.
      order_marks();
      marks_dirty_ = true;
      hint(Hint::Break);
    }
  } else if (p.speed > 0.0 && p.speed < kPauseSpeed && a.slows_down(p, 1.0)) {
    a.paused = true;
    a.pause_point = p;
    a.pause_time = p.time;
    put_mark_at(L"", MarkType::Break, 0.0, n, false);
    hint(Hint::Break);
  }

  switch (a.pass_state) {
    case AnalysisState::PassPlaced:
      a.pushpin_point = p;
      a.pass_state = AnalysisState::PassNear;
      break;
    case AnalysisState::PassNear:
      if (gps::distance(a.pushpin_point, p, false) > kPassAway) a.pass_state = AnalysisState::PassAway;
      break;
    case AnalysisState::PassAway: {
      const double d = gps::distance(a.pushpin_point, p, false);
      if (d < kPassNear) {
        a.pass_state = AnalysisState::PassBack;
        put_mark_at(L"", MarkType::Pass, d, n, false);
        hint(Hint::Pass);
      }
      break;
    }
    case AnalysisState::PassBack: {
      const double d = a.recent.empty()
                           ? gps::distance(a.pushpin_point, p, false)
                           : gps::distance_to_segment(a.pushpin_point, p, a.recent.back(), false);
      if (d < pass_mark().value) {
        pass_mark().index = n - 1;
        pass_mark().value = d;
        // The list must stay sorted; the file follows at the next sync.
        order_marks();
        marks_dirty_ = true;
      }
      if (d > kPassAway) a.pass_state = AnalysisState::PassAway;
      break;
    }
    default:
      break;
  }

  if (!a.recent.empty()) {
    const gps::Point& newest = a.recent.back();
    const double dt = p.time.seconds_since(newest.time);
    // A run starts here: saved at once, since the archive's runs follow these marks.
    if (dt > kGapSeconds || dt < 0.0)
      put_mark_at(L"", MarkType::Disconnect, 0.0, n, true);
    else
      start_mark().value += gps::distance(p, newest, true);
  }

  if (p.speed != 0.0 && p.altitude != 0.0 && a.recent.size() >= 2 && p.is_valid()) {
    if (a.slows_down(p, 0.1)) hint(Hint::SlowDown);
    if (a.speeds_up(p, 0.1)) hint(Hint::SpeedUp);
    if (a.climbs(p, 0.3)) hint(Hint::Lift);
    if (a.descends(p, 0.3)) hint(Hint::Slope);
  }

  a.recent.push_back(p);
  if (a.recent.size() > 2) a.recent.pop_front();
}
