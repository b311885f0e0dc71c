// The Document: the recorder's one application object. It takes every fix of the GPS driver,
// keeps the track being recorded with its marks and analysis, stores tracks as dated archives,
// owns the skin property sets and the settings, and tells its views what changed.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/document.h"
#include "foundation/timer.h"
#include "gps/driver.h"
#include "gps/point.h"
#include "model/marks.h"
#include "model/settings.h"
#include "model/units.h"
#include "ui/skin/properties.h"

// What changed, as the views are told.
struct Hint {
  enum Code : int {
    Pass = 1,      // a Pass mark was added
    GpsNoFix = 2,  // no driver, or a driver without a position
    GpsFix = 3,    // the driver reports a position
    Break = 4,     // an automatic pause began, or its slowest point moved
    SpeedUp = 5,
    SlowDown = 6,
    Lift = 7,          // the altitude rises
    Slope = 8,         // the altitude falls
    Point = 9,         // a valid, plausible fix arrived (also while paused)
    TrackChanged = 10  // a point or a mark of type 3 or more went in, pause/resume, closing, units
  };
  int code = 0;
};

// The detectors' state between fixes.
struct AnalysisState {
  std::deque<gps::Point> recent;  // the last analysed points, oldest first, at most 2
  bool paused = false;            // an automatic pause (Break) is in progress
  DateTime pause_time;            // of the point that began the pause
  gps::Point pause_point;         // the slowest point of the pause so far
  // The pass detector's states, with the numbers they have always had.
  enum PassState : int {
    PassIdle = 0,    // no pushpin
    PassPlaced = 1,  // a pushpin was placed: the next point is where it stands
    PassNear = 2,    // not yet farther than the pass distance from it
    PassAway = 3,    // went away from it
    PassBack = 4,    // came back: the Pass mark follows the closest approach
  };
  PassState pass_state = PassIdle;
  gps::Point pushpin_point;
  int start_index = 0;  // positions in the marks list (see TrackMarks)
  int pass_index = 0;
  int break_index = 0;

  // Trend tests: every recent point (at least one) is valid, at most 2.0 s older than the point,
  // and the comparison holds against it.
  bool slows_down(const gps::Point& point, double k) const;
  bool speeds_up(const gps::Point& point, double k) const;
  bool climbs(const gps::Point& point, double k) const;
  bool descends(const gps::Point& point, double k) const;
};

// A copy of a UTC time moved into the local zone.
DateTime to_local_time(const DateTime& utc);
// Year, month or day differ.
bool dates_differ(const DateTime& a, const DateTime& b);
// The time the track covers, first point to last, in seconds; a step where the receiver's time
// went back (a run that begins before the previous one ended) counts as no time, so it is never
// negative.
double track_duration(MarkedTrack& track);
// True for a level file (an extension of one digit) or a marks file ("xml", any case).
bool is_track_file_name(const std::wstring& path);
// The archive name for the date in the folder (the Document's export folder, as a rule):
// "yyyy-mm-dd.kmz", or numbered, the first free "yyyy-mm-dd_n.kmz" for n from 1 to 9999 (the plain
// name when all exist).
std::wstring kmz_file_name(const std::wstring& folder, const DateTime& date, bool numbered);

// Today's track and the settings, in the per-user state folder.
inline constexpr wchar_t kTodayFolder[] = L"%state_path%/tracks/today";
inline constexpr wchar_t kTodayBasePath[] = L"%state_path%/tracks/today/track";
inline constexpr wchar_t kSettingsPath[] = L"%state_path%/Settings.xml";

class Document : public liba::Timer::Listener,
                 public gps::Driver::Listener,
                 public liba::Document<Document, Hint>,
                 public UnitContext {
 public:
  // What the Document asks of its surroundings; tests replace them to run it headless.
  struct Seams {
    // Builds the GPS driver from the saved port settings (null without a usable port).
    std::function<std::unique_ptr<gps::Driver>(gps::Driver::Listener*)> driver_factory;
    // Total octets of the volume that holds a folder (0 when unknown).
    std::function<double(const std::wstring&)> volume_size;
    // Octets free on the volume of a track's folder, for its tracks; empty: the real volume.
    std::function<double(const std::wstring&)> free_space;
    // Tells the user that a file or folder of theirs could not be written: the expanded path and
    // the system's reason. Called once per cause (today's track, the settings, an archive) until
    // a write of that cause works again, and at every New that cannot store the track; empty: only
    // the log says so.
    std::function<void(const std::wstring& path, const std::wstring& reason)> write_failed;
  };
  // The real driver factory and volume query.
  static Seams default_seams();

  explicit Document(Seams seams = default_seams());
  ~Document() override;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The main skin's translation of the key (the key itself when there is none).
  std::wstring translate(const std::wstring& key) const override;
  int unit_system() const override { return settings.unit_system; }

  // Resume (stops the switch-off timer, starts the GPS when there is no driver) or pause (the
  // GPS goes off 300 s later). Either way the views get TrackChanged.
  void set_recording(bool recording);
  bool is_paused() const { return paused_; }
  // The old driver goes first (an exclusive port could not be opened twice), then the factory
  // builds the new one.
  void start_gps();
  gps::Driver* driver() const { return driver_.get(); }
  // For the GPS dialog: the driver leaves the Document while the dialog runs, and the dialog's
  // driver comes back (the previous one, when another object, is deleted).
  std::unique_ptr<gps::Driver> take_driver();
  void put_driver(std::unique_ptr<gps::Driver> driver);

  // gps::Driver::Listener
  void on_point(gps::Driver* driver, const gps::Point& point, const DateTime& received) override;
  void on_gps_change(gps::Driver* driver) override;
  // liba::Timer::Listener
  void on_timer_event(liba::Timer* timer) override;

  // Whether a fix at local time `local` must begin a new track.
  bool starts_new_track(const DateTime& local);

  // Marks of the current track (nothing without one).
  void add_mark(const std::wstring& name, int32_t type, double value);
  void sort_marks();
  // The mark at the start, pass or break index, or a scratch mark whose changes are lost.
  Mark& start_mark();
  Mark& pass_mark();
  Mark& break_mark();

  // At start-up: reopens today's track when it has a date, or recovers one whose marks were lost.
  void open_today_track();
  // Stores the track as an archive (the plain dated name when name is empty) and, only when the
  // archive was written whole, deletes the track object (its files stay). When the first folder
  // fails the other storage folders are tried. A given name replaces what it names. A dated
  // export replaces the day's archive (plain or numbered) that holds an earlier state of the same
  // track, told by its level-0 member's first point and size; otherwise a taken dated name
  // becomes the next free numbered one. False, with the track kept, when nothing was stored.
  [[nodiscard]] bool export_track(std::unique_ptr<MarkedTrack>& track, const std::wstring& name);
  // What New did with the current track.
  enum class Closed : int {
    closed = 0,      // stored (or nothing to store), deleted with today's files
    shown = 1,       // a screen shows it (pinned): kept, untouched
    not_stored = 2,  // no archive could be written: kept, its files untouched
  };
  // The command New: stores the current track under a numbered name (or over the day's archive of
  // an earlier state of it, as a dated export does), then deletes it and today's files. A track
  // with points that could not be stored, or one a screen shows (pinned), stays current, its files
  // untouched. A failed store is told through write_failed each time, since the user asked for it.
  [[nodiscard]] Closed close_track();
  // At the end of the program: the settings are saved and the current track stored, tried twice.
  // False when either could not be written (each is logged and told through write_failed).
  [[nodiscard]] bool shut_down();
  void storage_folders(std::vector<std::wstring>& list) const;
  std::wstring export_folder() const;
  // The archive the last export wrote (or stored over), as the export named it; empty before.
  const std::wstring& last_archive() const { return last_archive_; }

  void load_settings();
  // True when the file was written.
  [[nodiscard]] bool save_settings() const;

  MarkedTrack* track() const { return track_.get(); }
  // While a screen shows the current track it must not be deleted: the day rule waits (the
  // points go on into this track) and runs at the first fix after the last pin is released.
  void pin_track() { ++track_pins_; }
  void unpin_track() {
    if (track_pins_ > 0) --track_pins_;
  }
  bool track_pinned() const { return track_pins_ > 0; }
  const AnalysisState& analysis() const { return analysis_; }
  skinner::Properties& main_properties() { return main_properties_; }
  skinner::Properties& dialog_properties() { return dialog_properties_; }

  Settings settings;
  bool view_icons = false;
  int view_mode = 0;  // 0 speed, 1 height

 private:
  void hint(int code) { update_all_views(Hint{code}); }
  // What the user's files are written for; each is reported once per run of failures.
  enum class Writes : int { track = 0, settings = 1, archive = 2 };
  // A write of the cause worked, or failed at path: then, the first time in a row, a log line and
  // the write_failed seam name the path and the reason.
  // With always, a failure is told even in a run of them (the user's own command failed).
  void note_write(Writes cause, bool ok, const std::wstring& path, bool always = false) const;
  // The detectors, for the point just stored at index n.
  void analyse(const gps::Point& point, int n);
  // A mark at the index; the marks file is written at once when save_now, else at the next sync.
  void put_mark_at(const std::wstring& name, int32_t type, double value, int index, bool save_now);
  // A point the track refused: one log line per run of refusals.
  void note_refused(gps::Track::Added reason);
  // The sync for power loss, at most every 60 s of track time: the detectors' marks, then the
  // level files on storage.
  void sync_if_due(const gps::Point& point);
  std::unique_ptr<MarkedTrack> make_track() const;
  // Sorts the marks and recomputes the three indexes, without saving.
  void order_marks();
  // Writes one archive of the track at path; true when it was written whole.
  bool write_archive(MarkedTrack& track, const std::wstring& path);
  // The archive paths to try for the track: the given name or the dated one in the export folder,
  // then the same file name in each other storage folder.
  std::vector<std::wstring> archive_candidates(const MarkedTrack& track, const std::wstring& name,
                                               bool numbered) const;
  bool export_with_candidates(std::unique_ptr<MarkedTrack>& track, const std::wstring& name, bool numbered,
                              bool always_tell = false);
  // Begins a new track at the local time in today's files.
  void begin_track(const DateTime& local);

  skinner::Properties main_properties_;
  skinner::Properties dialog_properties_;
  std::unique_ptr<gps::Driver> driver_;
  std::unique_ptr<MarkedTrack> track_;
  AnalysisState analysis_;
  bool paused_ = false;
  std::unique_ptr<liba::Timer> switch_off_timer_;

  Seams seams_;
  Mark scratch_;
  // Track time (file time) of the last sync; marks changed by the detectors since.
  uint64_t synced_at_ = 0;
  bool synced_ = false;
  bool marks_dirty_ = false;
  // The track refuses points (a full volume); logged once per run.
  bool refusing_ = false;
  // A new day whose archive could not be written: the day rule tries again, at most once a minute.
  bool new_day_pending_ = false;
  Stopwatch export_retry_watch_;
  int track_pins_ = 0;
  // The day rule found a new day while the track was pinned.
  bool day_change_deferred_ = false;
  std::wstring last_archive_;
  // The causes whose last write failed (reported already).
  mutable bool write_failing_[3] = {false, false, false};
  // Fixes rejected as implausible in a row, and the reception time of the first of them.
  bool rejecting_ = false;
  DateTime first_rejected_;
  // The value texts read the unit system and unit words from the Document while it lives.
  std::optional<ScopedUnitContext> unit_scope_;
};
