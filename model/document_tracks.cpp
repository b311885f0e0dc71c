// Today's track across restarts, storing tracks as dated KMZ archives, and the storage folders.
#include <algorithm>

#include "foundation/file.h"
#include "foundation/file_ops.h"
#include "foundation/finder.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/zip.h"
#include "gps/kmz.h"
#include "model/document.h"
#include "platform/text.h"

bool is_track_file_name(const std::wstring& path) {
  const std::wstring extension = os::path_extension(path);
  if (extension.size() == 1 && extension[0] >= L'0' && extension[0] <= L'9') return true;
  return platform::text::equal_no_case(extension, L"xml");
}

namespace {

// The first free name "<base>_<n><extension>"; empty when all 9999 are taken.
std::wstring numbered_free_name(const std::wstring& base, const std::wstring& extension) {
  for (int n = 1; n <= 9999; ++n) {
    std::wstring name = base + L"_" + std::to_wstring(n) + extension;
    if (!os::FileInfo(name).exists()) return name;
  }
  return std::wstring();
}

// The path in folder for an archive named file_name that replaces nothing there: that name when
// it is free, else the next free numbered one. Empty when none is left.
std::wstring free_archive_path(const std::wstring& folder, const std::wstring& file_name) {
  const std::wstring path = os::path_join(folder, file_name);
  if (!os::FileInfo(path).exists()) return path;
  const std::wstring extension = os::path_extension(file_name);
  return numbered_free_name(os::path_without_extension(path),
                            extension.empty() ? extension : L"." + extension);
}

// What tells a track's archive from another's, without a stored-format change: the first record
// of level 0 (the first point's time, position, height and speed, which the track's date comes
// from too) and how many octets of points there are.
struct TrackIdentity {
  std::wstring member;  // the level-0 file's name, the archive member that holds it
  std::string first_record;
  int level0_size = 0;
};

TrackIdentity identity_of(const MarkedTrack& track) {
  TrackIdentity id;
  const std::wstring level0 = gps::Track::level_path(track.base_path, 0);
  id.member = os::path_file_name(level0);
  os::File file(level0, os::File::mode_read);
  id.level0_size = file.size();
  id.first_record.resize(gps::Track::point_record_size);
  if (file.read(id.first_record.data(), gps::Track::point_record_size) != gps::Track::point_record_size)
    id.first_record.clear();
  return id;
}

// Whether the archive holds an earlier state of the track: its level-0 member begins with the
// same first point and holds no more points than the track has now (an archive with points the
// track lost since is another state, kept).
bool holds_earlier_state(const std::wstring& archive, const TrackIdentity& id) {
  if (id.first_record.empty()) return false;
  ZipReader zip(archive);
  if (!zip.open_entry(id.member)) return false;
  if (zip.size() > id.level0_size) return false;
  std::string first(id.first_record.size(), '\0');
  const int n = zip.read(first.data(), static_cast<int>(first.size()));
  return n == static_cast<int>(first.size()) && first == id.first_record;
}

// The day's archive in folder that holds an earlier state of the track: the plain name first,
// then the numbered ones by number (duplicates left by earlier versions stay where they are).
// Empty when there is none.
std::wstring archive_of_track(const std::wstring& folder, const std::wstring& date, const TrackIdentity& id) {
  os::FileFinder found;
  found.find(folder, date + L"*.kmz", L"", false);
  std::vector<std::pair<int, std::wstring>> names;
  for (const std::wstring& path : found.paths()) {
    const std::wstring stem = os::path_stem(path);
    int number = 0;
    if (stem != date) {
      if (stem.size() <= date.size() + 1 || stem.compare(0, date.size(), date) != 0 || stem[date.size()] != L'_')
        continue;
      const std::wstring digits = stem.substr(date.size() + 1);
      if (digits.size() > 4 || digits[0] == L'0' ||
          !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        continue;
      number = std::stoi(digits);
    }
    names.emplace_back(number, path);
  }
  std::sort(names.begin(), names.end());
  for (const auto& [number, path] : names)
    if (holds_earlier_state(path, id)) return path;
  return std::wstring();
}

}  // namespace

std::wstring kmz_file_name(const std::wstring& folder, const DateTime& date, bool numbered) {
  const std::wstring base = os::path_join(folder, date_text(date));
  if (numbered) {
    std::wstring name = numbered_free_name(base, L".kmz");
    if (!name.empty()) return name;
  }
  return base + L".kmz";
}

double track_duration(MarkedTrack& marked) {
  gps::Track& track = marked.track();
  const int n = track.count(0);
  if (n <= 0) return 0.0;
  // Within a run time goes forward (an older fix is never plausible); only where a run begins
  // after a disconnection can it go back, and such a step counts as no time.
  const auto step = [&track](int from, int to) {
    return std::max(0.0, track.get_point(to).time.seconds_since(track.get_point(from).time));
  };
  double total = 0.0;
  int run = 0;
  for (const Mark& mark : marked.marks) {
    if (mark.type != MarkType::Disconnect || mark.index <= run || mark.index >= n) continue;
    total += step(run, mark.index - 1) + step(mark.index - 1, mark.index);
    run = mark.index;
  }
  return total + step(run, n - 1);
}

void Document::storage_folders(std::vector<std::wstring>& list) const {
  list.clear();
  const std::wstring documents = os::path_trim_separator(os::path_expand(L"%my_documents%"));
  list.push_back(os::path_join(documents, L"Morlenta"));
  os::FolderFinder cards;
  cards.find_drives();
  for (const std::wstring& card : cards.paths()) {
    const std::wstring root = os::path_trim_separator(os::path_expand(card));
    // A card that holds the documents folder is that folder's volume already.
    if (os::path_is_under(root, documents)) continue;
    std::wstring folder = os::path_join(os::path_join(root, os::path_file_name(documents)), L"Morlenta");
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const std::wstring& other) { return os::path_equal(other, folder); });
    if (!known) list.push_back(std::move(folder));
  }
}

std::wstring Document::export_folder() const {
  std::vector<std::wstring> folders;
  storage_folders(folders);
  if (folders.empty()) return std::wstring();
  size_t best = 0;
  double best_size = seams_.volume_size(folders[0]);
  for (size_t i = 1; i < folders.size(); ++i) {
    const double size = seams_.volume_size(folders[i]);
    if (size > best_size) {
      best = i;
      best_size = size;
    }
  }
  return folders[best];
}

void Document::open_today_track() {
  // What a kill left behind in the middle of a save; the files themselves are whole.
  os::sweep_temporary_files(kTodayFolder);
  std::vector<std::wstring> storage;
  storage_folders(storage);
  for (const std::wstring& folder : storage) os::sweep_temporary_files(folder);
  TrackMarks marks(kTodayBasePath);
  bool recover = false;
  if (!marks.has_date()) {
    // A lost or dateless marks file must not cost the points: level 0 alone makes a track.
    recover = os::FileInfo(gps::Track::level_path(kTodayBasePath, 0)).size() >= gps::Track::point_record_size;
    if (!recover) return;
  }
  track_ = make_track();
  gps::Track& track = track_->track();
  // A power loss can leave whole records of zeros or garbage at the end of level 0.
  if (track.cut_damaged_tail() > 0)
    log_stream() << L"Document::open_today_track: damaged points at the end of the track cut\n";
  if (!track.check()) {
    log_stream() << L"Document::open_today_track: level files rebuilt\n";
    track.rebuild();
  }
  const int count = track.count(0);
  // The points are the primary data: a marks date that disagrees with them is the one repaired.
  if (!recover && count > 0) {
    const DateTime first = to_local_time(track.get_point(0).time);
    if (dates_differ(first, track_->date)) {
      log_stream() << L"Document::open_today_track: the marks date " << date_text(track_->date)
                   << L" repaired from the first point to " << date_text(first) << L"\n";
      track_->date = first;
    }
  }
  if (recover) {
    if (count == 0) {
      track_.reset();
      return;
    }
    log_stream() << L"Document::open_today_track: marks recovered from the points\n";
    track_->date = to_local_time(track.get_point(0).time);
    track_->put_mark(Mark(L"", 0, MarkType::Track_begin, 0.0, true));
  }
  // A mark saved ahead of its points (or with points cut since) would land on later points.
  for (Mark& mark : track_->marks) mark.index = std::clamp(mark.index, 0, count);
  // Without a Track_begin the archive would leave out every point before the first run mark.
  if (std::none_of(track_->marks.begin(), track_->marks.end(),
                   [](const Mark& m) { return m.type == MarkType::Track_begin; })) {
    log_stream() << L"Document::open_today_track: Track_begin restored\n";
    track_->put_mark(Mark(L"", 0, MarkType::Track_begin, 0.0, true));
  }
  track_->sort();
  analysis_ = AnalysisState();
  for (auto it = track_->marks.rbegin(); it != track_->marks.rend(); ++it) {
    if (it->type != MarkType::Pushpin) continue;
    if (it->index < count) {
      analysis_.pushpin_point = track.get_point(it->index);
      analysis_.pass_state = AnalysisState::PassNear;
    } else {
      analysis_.pass_state = AnalysisState::PassPlaced;
    }
    break;
  }
  add_mark(L"", MarkType::Disconnect, 0.0);
}

bool Document::write_archive(MarkedTrack& marked, const std::wstring& path) {
  gps::Track& track = marked.track();
  os::create_directories(os::path_directory(path));
  // Archives an interrupted export left half-written (up to megabytes each on a card).
  os::sweep_temporary_files(os::path_directory(path));
  // The files must hold every point and mark before they are copied: an archive of stale files
  // would lose what they miss once today's files go. The track itself stays open so that a failed
  // export leaves it current.
  if (!marked.save() || !track.flush()) {
    log_stream() << L"Document::export_track: the files of " << os::path_expand(marked.base_path)
                 << L" could not be written out, no archive made of them\n";
    note_write(Writes::track, false, kTodayFolder);
    return false;
  }
  gps::KmlExport kml(path);
  const std::vector<Mark>& marks = marked.marks;
  const int a = track.count(0);
  const size_t size = marks.size();
  for (size_t i = 0; i < size;) {
    const Mark& m = marks[i];
    if (m.type < MarkType::Disconnect) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < size && marks[j].type < MarkType::Disconnect) ++j;
    const int d = j < size ? marks[j].index : a;
    if (m.index < d && d <= a) {
      const DateTime s = to_local_time(track.get_point(m.index).time);
      const DateTime e = to_local_time(track.get_point(d - 1).time);
      // The line reaches the next run's first point, unless that is older (the receiver's time
      // went back): no line stands for a way the track never went in that order.
      const bool reaches_next = d < a && track.get_point(d).time.seconds_since(track.get_point(d - 1).time) >= 0.0;
      const std::wstring start_text = date_time_text(s, true) + L" " + time_text(s, true);
      const std::wstring title = mark_display_name(m) + L" " + start_text;
      const std::wstring description = start_text + L" - " + time_text(e, true) + L"<br>" +
                                       translate(L"Distance") + L" " + distance_text(m.value, true, true) +
                                       L"<br>" + translate(L"Duration") + L" " +
                                       duration_text(std::max(0.0, e.seconds_since(s))) + L"<br>";
      kml.add_track(track, m.index, reaches_next ? d + 1 : d, title, description, gps::Rgb{0, 0, 255}, 4.0, false);
      kml.add_mark(track.get_point(m.index), title, description, L"golf");
      for (size_t k = i + 1; k < j; ++k) {
        const Mark& r = marks[k];
        if (r.type != MarkType::Break || r.index >= a) continue;
        const gps::Point p = track.get_point(r.index);
        const DateTime local = to_local_time(p.time);
        kml.add_mark(p, date_time_text(local, true) + L" " + time_text(local, true),
                     mark_display_name(r) + L" " + duration_text(r.value), L"coffee");
      }
    }
    i = j;
  }
  os::FileFinder files;
  files.find(os::path_directory(marked.base_path), L"*.*", L"*", false);
  for (const std::wstring& file : files.paths())
    if (is_track_file_name(file)) kml.add_file(file, L"");
  return kml.finish();
}

std::vector<std::wstring> Document::archive_candidates(const MarkedTrack& track, const std::wstring& name,
                                                       bool numbered) const {
  std::vector<std::wstring> folders;
  storage_folders(folders);
  // A dated export replaces the day's archive that holds an earlier state of the same track
  // (today's track goes on across restarts, and each end of the program stores it again). Any
  // other archive is never replaced: the export takes a free name. Only a name the caller gave
  // for a plain export replaces whatever file it names.
  const TrackIdentity id = identity_of(track);
  const auto dated = [&](const std::wstring& folder) {
    std::wstring own = archive_of_track(folder, date_text(track.date), id);
    if (!own.empty()) return own;
    return numbered ? kmz_file_name(folder, track.date, true)
                    : free_archive_path(folder, date_text(track.date) + L".kmz");
  };
  std::vector<std::wstring> paths;
  paths.push_back(!name.empty() && !numbered ? name : dated(export_folder()));
  for (const std::wstring& folder : folders) {
    if (os::path_equal(folder, os::path_directory(paths[0]))) continue;
    paths.push_back(numbered || name.empty() ? dated(folder)
                                             : free_archive_path(folder, os::path_file_name(name)));
  }
  std::erase_if(paths, [](const std::wstring& path) { return path.empty(); });
  return paths;
}

bool Document::export_with_candidates(std::unique_ptr<MarkedTrack>& track, const std::wstring& name,
                                      bool numbered, bool always_tell) {
  if (!track || track->track().count(0) == 0 || !track->has_date()) return false;
  // The files hold every point before the archives of the day are compared with them; when they
  // cannot, every write_archive below fails the same way and the track is kept.
  (void)track->track().flush();
  const std::vector<std::wstring> candidates = archive_candidates(*track, name, numbered);
  for (const std::wstring& path : candidates) {
    if (write_archive(*track, path)) {
      track.reset();
      last_archive_ = path;
      note_write(Writes::archive, true, path);
      return true;
    }
    log_stream() << L"Document::export_track: the archive " << os::path_expand(path)
                 << L" could not be written\n";
  }
  log_stream() << L"Document::export_track: the track was not stored and stays in "
               << os::path_expand(track->base_path) << L"\n";
  if (!candidates.empty()) note_write(Writes::archive, false, candidates.front(), always_tell);
  return false;
}

bool Document::export_track(std::unique_ptr<MarkedTrack>& track, const std::wstring& name) {
  return export_with_candidates(track, name, false);
}

Document::Closed Document::close_track() {
  if (!track_) return Closed::closed;
  // A screen showing the track holds it: deleting it under that screen would leave it reading
  // freed memory. New waits until the track is let go.
  if (track_pinned()) {
    log_stream() << L"Document::close_track: the track is shown, not closed\n";
    return Closed::shown;
  }
  if (track_->track().count(0) > 0 &&
      !export_with_candidates(track_, kmz_file_name(export_folder(), track_->date, true), true, true)) {
    log_stream() << L"Document::close_track: today's track kept, since it could not be stored\n";
    return Closed::not_stored;
  }
  track_.reset();
  new_day_pending_ = false;  // the track it was for is stored
  day_change_deferred_ = false;
  os::FileRemover remover;
  remover.find(kTodayFolder, L"*.*", L"*", false);
  analysis_ = AnalysisState();
  hint(Hint::TrackChanged);
  return Closed::closed;
}

bool Document::shut_down() {
  const bool settings_saved = save_settings();
  if (!track_ || track_->track().count(0) == 0 || !track_->has_date()) return settings_saved;
  // A card that failed at the change of day (or a moment ago) gets one more chance.
  const bool stored = export_track(track_, L"") || export_track(track_, L"");
  return settings_saved && stored;
}
