// The track: the points of one track in its ten level files (their names and record formats are
// in gps/track_store.h), adding, checking and rebuilding, bounds and rendering.
#pragma once

#include <array>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "gps/append_read_file.h"
#include "gps/point.h"
#include "gps/track_store.h"

namespace gps {

// A readable stream over octets that lie elsewhere (a record, a window of records); reading past
// the end delivers what there is, so the integer decoder records its error here and nowhere else.
class OctetSpanReader : public liba::ResourceReader {
 public:
  OctetSpanReader() = default;
  OctetSpanReader(const void* data, int size) { reset(data, size); }
  void reset(const void* data, int size);

  int read(void* buffer, int count) override;
  int skip(int count) override;
  int size() override { return size_; }
  bool seek(int position) override;
  int position() override { return position_; }

 private:
  const unsigned char* data_ = nullptr;
  int size_ = 0;
  int position_ = 0;
};

class Track {
 public:
  // The stored format (gps/track_store.h) under the names the track's users know.
  static constexpr int level_count = track_store::level_count;
  static constexpr int point_record_size = track_store::point_record_size;
  static constexpr int level_record_size = track_store::level_record_size;
  static constexpr int64_t max_records = track_store::max_records;
  static constexpr int64_t max_level_size(int level) { return track_store::max_level_size(level); }
  // The most one add writes (a point record and a level record at every level above).
  static constexpr double add_space_needed = point_record_size + (level_count - 1) * level_record_size;
  static_assert(add_space_needed == 176.0);

  using LevelRecord = gps::LevelRecord;

  // What render hands over: the points in track order; joined tells whether the line goes on
  // to the next point handed over.
  class LineProcessor {
   public:
    virtual ~LineProcessor() = default;
    virtual void on_line(const LevelRecord& point, bool joined) = 0;
  };

  struct RenderRequest {
    RenderRequest(const Point& centre, double half_size, double resolution)
        : centre(centre), half_size(half_size), resolution(resolution) {}

    bool clip_by_area = true;    // drop segments outside the visible square
    bool clip_by_index = false;  // drop segments outside [first_index, last_index]
    Point centre;                // only latitude and longitude are used
    double half_size;            // metres, half the side of the visible square
    double resolution;           // metres per pixel: the finest level worth reading
    int first_index = 0;
    int last_index = 0;
  };

  // What a track asks of its surroundings; tests replace it.
  struct Settings {
    // Octets free on the volume of a folder (the base path's, in the internal form). Empty: the
    // real volume is asked.
    std::function<double(const std::wstring& folder)> free_space;
  };

  // What add did with a point.
  enum class Added {
    stored,       // in every level it belongs to
    volume_full,  // refused before anything was written: less than add_space_needed free
    not_written,  // a level file did not take its record
  };
  // add's answer: true when the point was stored, and why not otherwise.
  struct AddResult {
    Added reason = Added::stored;
    explicit operator bool() const { return reason == Added::stored; }
  };

  // Opens (creating when missing) the ten files base.0 ... base.9. A file whose length is not a
  // whole number of records (a write cut short by a power loss) is cut back to whole records.
  explicit Track(const std::wstring& base_path, Settings settings = {});
  // Writes out every level, from level 9 down to level 0.
  ~Track();
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

  static std::wstring level_path(const std::wstring& base_path, int level) {
    return track_store::level_path(base_path, level);
  }
  // The write buffer of a level: record size x max(1024 >> level, 1).
  static int buffer_size(int level);
  static int record_size(int level) { return track_store::record_size(level); }
  // Metres: 0 at level 0, then 1, 4, 16, ... 65536 at level 9.
  double threshold(int level) const;
  const std::wstring& base_path() const { return base_path_; }

  // Appends the point at level 0 and at every level up to the first that does not admit it, and
  // hands its level-0 record to the system, so a killed program loses no point (the sync is
  // flush's); the levels above follow with their buffers, with hand_off and with flush. Refused with nothing
  // written when the base path's volume has less than 176 octets free; the volume is asked again after a
  // second of track time (a minute while it had more than 64 MiB free), after 32 KiB written, after a refusal
  // or a write the system did not take, or when the octets written since could come near what it had free.
  AddResult add(const Point& point, bool force);
  // Whether the point enters the level: always when forced, into an empty track or level, or
  // when its last point cannot be read; else when it lies at least the threshold from it (3-D).
  bool admits(const Point& point, int level, bool force);
  // Writes out every level and puts those written since the last flush on storage; true when
  // nothing is left pending.
  [[nodiscard]] bool flush();
  // Hands every level's pending octets to the system without a sync; true when none is left.
  [[nodiscard]] bool hand_off();
  // hand_off, then level 0 on storage: what a power loss must not take. The levels above are
  // rebuilt from it when they disagree on reopening.
  [[nodiscard]] bool sync_points();
  // Cuts, from the end of level 0, the records that cannot be a recorded fix on their own (all
  // zeros, invalid, a position or time out of range) or cannot follow the record before them (an
  // earlier time, a jump no vehicle makes), as a power loss or garbage can leave them. What is cut
  // is appended to "<level 0>.damaged" beside it, and the levels are rebuilt; the number cut.
  int cut_damaged_tail();
  // Empties every level.
  void clear();
  // Octets in all ten levels, pending ones included.
  int total_size();
  // Whole records in the level (0 for a level outside 0 to 9).
  int count(int level);

  // The readers check the index against the level, so a wrong index never touches the level
  // file's error list (which would stop it taking writes).
  bool read_point(int index, Point& point);
  // The point, or a default point when it cannot be read.
  Point get_point(int index);
  // Longitude and latitude of level-0 record index in fixed units, point index = index, finer 0;
  // zeros for an index outside the level.
  LevelRecord read_level0_record(int index);
  // Degrees; false (outputs 0) for an index outside level 0.
  bool read_position(int index, double& longitude, double& latitude);
  // Metres and metres per second; 0 for an index outside level 0.
  double read_altitude(int index);
  double read_speed(int index);
  bool read_record(int level, int index, LevelRecord& record);
  // Appends at the level's end; true when the whole record was taken.
  bool append_record(const LevelRecord& record, int level);
  // Reads up to count whole records of the level from index on into out; the number read.
  int read_records(int level, int index, int count, void* out);

  // Whether levels 1 to 9 agree with level 0: no level longer than level 0, each level's last
  // record pointing inside level 0 and the level below, and the last point of level 0 within
  // twice each level's threshold of that level's last point.
  bool check();
  // Builds levels 1 to 9 anew from level 0 (an empty level 0 leaves them empty).
  void rebuild();
  // A circle (centre longitude and latitude in degrees, radius in metres) around the points first
  // to last - 1, read from the finest level that holds at most budget + 1 records of the range.
  // False for budget <= 0, first < 0 or first >= min(last, count(0)).
  bool bounds(Point& centre, double& radius, int first, int last, int budget);

  // Hands the processor the points that the visible square needs, refining level by level while
  // the kept segments stay within half the quota; returns the number of points handed over: at
  // most quota, the coarsest level's list thinned evenly when it alone shows more (only the ends
  // of its pieces of line can make it exceed the quota).
  int render(const RenderRequest& request, int quota, LineProcessor* processor);
  // False when the segment lies wholly beyond one side of the square around centre; half
  // extents are in fixed units.
  static bool clip_by_area(const LevelRecord& previous, const LevelRecord& point, const LevelRecord& centre,
                           uint32_t half_longitude, uint32_t half_latitude);
  // False when both ends are at or before first, or both at or after last.
  static bool clip_by_index(const LevelRecord& previous, const LevelRecord& point, int first, int last);

 private:
  bool read_octets(int level, int64_t offset, void* out, int count);
  // Whether level-0 record index reads as a fix that could have been recorded (into point).
  bool record_is_fix(int index, Point& point);
  bool append_octets(int level, const void* data, int count);
  AppendReadFile& file(int level) { return *levels_[static_cast<size_t>(level)]; }

  bool enough_space(const Point& point);
  // Forgets the kept last points (the levels were cut or rebuilt).
  void forget_last_points() { last_count_.fill(-1); }

  // The last point of each level as read back from its record, and the level's count it belongs
  // to: admits compares with it without reading the file again.
  std::array<Point, level_count> last_point_;
  std::array<int, level_count> last_count_;

  std::wstring base_path_;
  Settings settings_;
  std::wstring folder_;         // the base path's folder, internal form
  std::string native_folder_;   // the same, expanded and native, for the real query
  double free_known_ = 0.0;     // what the volume had free at the last look
  double written_since_ = 0.0;  // octets added since then
  uint64_t looked_at_ = 0;      // track time (file time) of the last look
  bool looked_ = false;         // a look that found enough space
  std::array<std::unique_ptr<AppendReadFile>, level_count> levels_;
  std::array<double, level_count> thresholds_{};
  std::vector<unsigned char> work_;  // rebuild's and render's read buffer, kept for the track's life
};

}  // namespace gps
