// The Document's life cycle, recording switch, GPS driver and the operations on marks.
#include "model/document.h"

#include <cstdint>

#include "foundation/file_ops.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "gps/driver_comm_port.h"
#include "gps/port_list.h"
#include "platform/folders.h"

namespace {

// A pause longer than this switches the receiver off.
constexpr double kSwitchOffSeconds = 300.0;

int identity(const void* object) {
  return static_cast<int>(reinterpret_cast<intptr_t>(object));
}

}  // namespace

Document::Seams Document::default_seams() {
  Seams seams;
  seams.driver_factory = [](gps::Driver::Listener* listener) -> std::unique_ptr<gps::Driver> {
    return gps::create_saved_driver(listener);
  };
  seams.volume_size = [](const std::wstring& folder) { return os::disk_size(folder); };
  return seams;
}

std::unique_ptr<MarkedTrack> Document::make_track() const {
  return std::make_unique<MarkedTrack>(kTodayBasePath, gps::Track::Settings{seams_.free_space});
}

Document::Document(Seams seams)
    : switch_off_timer_(std::make_unique<liba::Timer>(this)), seams_(std::move(seams)) {
  if (!seams_.driver_factory) seams_.driver_factory = default_seams().driver_factory;
  if (!seams_.volume_size) seams_.volume_size = default_seams().volume_size;
  unit_scope_.emplace(*this);
}

Document::~Document() {
  unit_scope_.reset();
  settings.language.clear();
  switch_off_timer_->stop();
  switch_off_timer_.reset();
  analysis_ = AnalysisState();
  track_.reset();  // saves its marks, closes its level files
  driver_.reset();
}

void Document::note_write(Writes cause, bool ok, const std::wstring& path, bool always) const {
  bool& failing = write_failing_[static_cast<int>(cause)];
  if (ok || (failing && !always)) {
    if (ok && failing) log_stream() << L"Document: " << os::path_expand(path) << L" written again\n";
    failing = ok ? false : failing;
    return;
  }
  failing = true;
  const std::wstring where = os::path_expand(path);
  // The folder's own answer names the reason; a folder that takes files failed for this one.
  std::wstring folder = where;
  if (cause != Writes::track) folder = os::path_trim_separator(os::path_directory(where));
  std::wstring reason = platform::folders::prepare_folder(folder);
  if (reason.empty()) reason = L"the file could not be written whole";
  log_stream() << L"Document: " << where << L" cannot be written: " << reason << L"\n";
  if (seams_.write_failed) seams_.write_failed(where, reason);
}

std::wstring Document::translate(const std::wstring& key) const {
  return main_properties_.translate(key);
}

void Document::set_recording(bool recording) {
  if (recording) {
    switch_off_timer_->stop();
    if (!driver_) start_gps();
    paused_ = false;
  } else {
    paused_ = true;
    switch_off_timer_->start(kSwitchOffSeconds);
  }
  hint(Hint::TrackChanged);
}

void Document::start_gps() {
  // An exclusive port stays busy while the old driver holds it.
  driver_.reset();
  driver_ = seams_.driver_factory(this);
}

std::unique_ptr<gps::Driver> Document::take_driver() {
  return std::move(driver_);
}

void Document::put_driver(std::unique_ptr<gps::Driver> driver) {
  if (driver.get() != driver_.get())
    driver_ = std::move(driver);
  else
    (void)driver.release();  // the same object is already owned
}

void Document::on_gps_change(gps::Driver* driver) {
  // Every GSA comes here: the line is composed only for a log that is on.
  if (log_enabled())
    log_stream() << L"Document::on_gps_change " << identity(this) << L" " << identity(driver) << L"\n";
  hint(driver != nullptr && driver->state() == gps::Driver::POSITION ? Hint::GpsFix : Hint::GpsNoFix);
}

void Document::on_timer_event(liba::Timer* timer) {
  if (timer != switch_off_timer_.get()) return;
  driver_.reset();
  on_gps_change(nullptr);
}

void Document::add_mark(const std::wstring& name, int32_t type, double value) {
  if (!track_) return;
  put_mark_at(name, type, value, track_->track().count(0), true);
}

void Document::put_mark_at(const std::wstring& name, int32_t type, double value, int index, bool save_now) {
  track_->put_mark(Mark(name, index, type, value, true));
  if (save_now) {
    sort_marks();
  } else {
    order_marks();
    marks_dirty_ = true;
  }
  if (type == MarkType::Pushpin) analysis_.pass_state = AnalysisState::PassPlaced;
  if (type >= MarkType::Disconnect) hint(Hint::TrackChanged);
}

void Document::order_marks() {
  if (!track_) return;
  track_->sort();
  const int count = static_cast<int>(track_->marks.size());
  // Without a Track_begin the start index keeps what it was.
  if (track_->start_index() < count) analysis_.start_index = track_->start_index();
  analysis_.pass_index = track_->pass_index();
  analysis_.break_index = track_->break_index();
}

void Document::sort_marks() {
  if (!track_) return;
  order_marks();
  // The save hands the track's octets to the system first; the sync waits for the periodic one.
  if (!track_->save()) note_write(Writes::track, false, kTodayFolder);
  marks_dirty_ = false;
}

namespace {

Mark& mark_at(MarkedTrack* track, int index, Mark& scratch) {
  if (track != nullptr && index >= 0 && index < static_cast<int>(track->marks.size()))
    return track->marks[static_cast<size_t>(index)];
  scratch = Mark();
  return scratch;
}

}  // namespace

Mark& Document::start_mark() {
  return mark_at(track_.get(), analysis_.start_index, scratch_);
}
Mark& Document::pass_mark() {
  return mark_at(track_.get(), analysis_.pass_index, scratch_);
}
Mark& Document::break_mark() {
  return mark_at(track_.get(), analysis_.break_index, scratch_);
}
