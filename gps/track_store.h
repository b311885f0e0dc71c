// What a stored track is on storage, in one place: its files, their names as files and as archive
// members, their record formats and bounds. A change of the stored format starts here.
//
// A track stored under a base path such as "%state_path%/tracks/today/track" is
//   "<base>.0"          level 0, every point in full (point records, point_record_size octets);
//   "<base>.1" ... ".9" thinned copies (level records, level_record_size octets), rebuilt from
//                       level 0 when they disagree with it;
//   "<base>.xml"        the track's date and marks, read and written by their owner in model/.
// An archive of the track holds the same files as members at its root, named by the base's file
// name ("track.0", "track.xml"). A reader opens the levels with Track on the base path (TrackReader
// then walks level 0 in windows) and the marks file beside them; it needs level 0 and the marks
// file, the other levels it can do without.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/stream.h"
#include "gps/point.h"

namespace gps {

// Fixed units: degrees x 2^32 / 360, truncated toward zero, as a wrapping signed 32-bit value, so
// 180 degrees is the same value as -180 and differences taken in 32 bits wrap across the 180th
// meridian and stay small.
inline constexpr double fixed_per_degree = 4294967296.0 / 360.0;  // 11930464.711111112
inline constexpr double degrees_per_fixed = 360.0 / 4294967296.0;

// Degrees (or any angle in the same scale) to fixed units; NaN gives 0.
int32_t to_fixed_units(double degrees);

// The record of levels 1 to 9; at level 0 and in the render callback only the first three fields
// count. finer is the index of the same point's record one level down (at level 1 the point index
// itself).
struct LevelRecord {
  int32_t longitude = 0;  // fixed units
  int32_t latitude = 0;   // fixed units
  int32_t index = 0;      // of the point in level 0
  int32_t finer = 0;

  double longitude_degrees() const { return longitude * degrees_per_fixed; }
  double latitude_degrees() const { return latitude * degrees_per_fixed; }
};

// The triple {longitude, latitude, index} in fixed units (finer 0).
LevelRecord to_fixed(const Point& point, int index);

// The 32-octet level-0 record, field after field through the stream: longitude, latitude (4
// each, fixed units), altitude in cm (4), speed in cm/s (3), satellites (2), course (4, radians
// in the coordinates' scale), HDOP x 100 (3), time as a file time, high word first. Products
// beyond 32 bits are saturated first; the 3-octet fields then keep their low 24 bits, so speeds
// and HDOPs of 2^23 / 100 and more read back negative. True when the stream has no error.
bool write_point(liba::ResourceWriter& writer, const Point& point);
bool read_point(liba::ResourceReader& reader, Point& point);

namespace track_store {

inline constexpr int level_count = 10;
inline constexpr int point_record_size = 32;  // level 0
inline constexpr int level_record_size = 16;  // levels 1 to 9
// The most records a level file can hold: a year of fixes at 10 Hz, within the 32-bit sizes of
// the level files. A larger level file is no track of ours.
inline constexpr int64_t max_records =
    std::min<int64_t>(int64_t{366} * 86400 * 10, INT32_MAX / point_record_size);

inline constexpr int record_size(int level) { return level == 0 ? point_record_size : level_record_size; }
inline constexpr int64_t max_level_size(int level) { return max_records * record_size(level); }

// The extension of the marks file.
inline constexpr wchar_t marks_extension[] = L"xml";

// "<base_path>.<level>".
inline std::wstring level_path(const std::wstring& base_path, int level) {
  return base_path + L"." + std::to_wstring(level);
}
// "<base_path>.xml".
inline std::wstring marks_path(const std::wstring& base_path) {
  return base_path + L"." + marks_extension;
}

// One of a stored track's files.
struct File {
  enum Kind { level, marks } kind = level;
  int level_index = 0;  // for a level file, 0 to 9

  // Whether a reader cannot open the track without it.
  bool required() const { return kind == marks || level_index == 0; }
};
// How many files are required: level 0 and the marks file.
inline constexpr int required_file_count = 2;

// Which file of the track with the given base file name ("track") a file or member name is:
// exactly "<base_name>.0" to ".9" or "<base_name>.xml", in that letter case; none for any other
// name.
std::optional<File> file_of(const std::wstring& name, const std::wstring& base_name);

}  // namespace track_store
}  // namespace gps
