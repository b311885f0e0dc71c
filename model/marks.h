// Marks on a recorded track, the marks list with its XML file beside the level files, and the
// marked track that joins the two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "gps/track.h"

// What a mark names; the stored type is a plain integer, so a file may hold others.
namespace MarkType {
inline constexpr int32_t Break = 2;        // automatic pause; value = its length in seconds
inline constexpr int32_t Disconnect = 3;   // a gap, or a restart on an existing track; value 0
inline constexpr int32_t Pass = 4;         // closest approach to a pushpin; value = metres
inline constexpr int32_t Pushpin = 5;      // the user's own, its note as name; value 0
inline constexpr int32_t Track_begin = 6;  // value = the track's distance in metres
}  // namespace MarkType

// One point of a track, by its index in level 0.
struct Mark {
  // The scratch mark: no name, index 0, type 0, value 0.0, checked.
  Mark() = default;
  Mark(const std::wstring& name, int32_t index, int32_t type, double value, bool checked)
      : name(name), index(index), type(type), value(value), checked(checked) {}

  // Equal marks name the same point with the same type; name, value and checked do not count.
  bool operator==(const Mark& other) const { return index == other.index && type == other.type; }
  // By point index alone.
  bool operator<(const Mark& other) const { return index < other.index; }

  std::wstring name;  // a pushpin's note; empty for the marks the system sets
  int32_t index = 0;
  int32_t type = 0;
  double value = 0.0;
  // The segment beginning here is selected in the viewer and counted in its totals.
  bool checked = true;
};

// "Break", "Disconnect", "Pass", "Pushpin", "Track_begin": a type's translation key; null for any
// other type.
const wchar_t* mark_type_key(int32_t type);
// The mark's name, or else its type's key translated through the installed unit context (the
// Document's translation); empty for an unknown type without a name.
std::wstring mark_display_name(const Mark& mark);
// Same length and, position by position, equal index, type, value and checked; names are ignored.
bool same_marks(const std::vector<Mark>& a, const std::vector<Mark>& b);

// The most marks a track's marks file holds and the octets each takes at most (a pushpin's note
// included): a marks file over their product is damaged, not read.
inline constexpr uint64_t kMaxMarks = 65536;
inline constexpr uint64_t kMaxMarkOctets = 256;
inline constexpr uint64_t kMaxMarksFileSize = kMaxMarks * kMaxMarkOctets;

// The date and marks of a track, kept in "<base path>.xml".
class TrackMarks {
 public:
  // No base path, no date, no marks: never saved.
  TrackMarks() = default;
  // Loads the marks file of the base path. A missing or unreadable file, or one without "Track" or
  // "Marks", gives the empty date and no marks; nothing is reported. A file larger than
  // kMaxMarksFileSize is not read: it is kept aside as damaged and logged.
  explicit TrackMarks(const std::wstring& base_path);
  // Virtual so that a MarkedTrack deleted through this base still saves and closes its files.
  virtual ~TrackMarks() = default;
  TrackMarks(const TrackMarks&) = default;
  TrackMarks& operator=(const TrackMarks&) = default;
  TrackMarks(TrackMarks&&) = default;
  TrackMarks& operator=(TrackMarks&&) = default;

  std::wstring marks_file_path() const { return gps::track_store::marks_path(base_path); }

  // The empty date and no marks; the file is untouched until the next save.
  void reset();
  // A base path and a date other than the empty value: only such a track may be stored.
  bool has_date() const;
  // Rewrites the whole marks file through the safe replace, so a failed or cut write leaves the
  // old file. False when it failed (or there is no base path); the marks stay in memory.
  [[nodiscard]] bool save() const;
  // Replaces the first mark equal to it (same index and type), else appends it; the list is not
  // sorted again here.
  void put_mark(const Mark& mark);
  // Orders the marks by point index; marks of one index keep their order among themselves.
  void sort();

  // Positions in the list, each the number of marks when there is none: of the first mark above
  // Pushpin (Track_begin), of the last Pass, of the last Break.
  int start_index() const;
  int pass_index() const;
  int break_index() const;

  // The points covered by checked marks, of a track of `end` points: first is the index of the
  // first checked mark before end, last the index of the mark after the last checked one (end
  // when that is the last mark). No checked mark before end gives the whole track, 0 to end.
  void checked_range(int end, int& first, int& last) const;

  std::wstring base_path;   // e.g. "%state_path%/tracks/today/track"
  DateTime date;            // local time of the first point; the empty value while there is none
  std::vector<Mark> marks;  // sorted by point index
};

// A track's ten level files and its marks on one base path.
class MarkedTrack : public TrackMarks {
 public:
  // The marks are loaded first, then the level files open (created when missing).
  explicit MarkedTrack(const std::wstring& base_path, gps::Track::Settings settings = {});
  // Saves the marks file, then closes the level files (writing out what is pending).
  ~MarkedTrack() override;
  MarkedTrack(const MarkedTrack&) = delete;
  MarkedTrack& operator=(const MarkedTrack&) = delete;

  // No marks, the empty date, every level emptied; the marks file is written at the next save.
  void clear();
  // The track's pending octets go to the system first, so the file never names a point that a
  // kill could still take away; then as TrackMarks::save. False when either failed.
  [[nodiscard]] bool save();
  // Octets of the marks file on disk plus those of the level files, pending ones included.
  int64_t size();

  gps::Track& track() { return track_; }

 private:
  gps::Track track_;
};
