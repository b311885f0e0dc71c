// The track's level files: record coding, adding with the level thresholds, the readers, checking,
// rebuilding and the bounds of a range.
#include "gps/track.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/file.h"
#include "foundation/file_ops.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "gps/track_codec.h"
#include "platform/fs.h"
#include "platform/native_path.h"

namespace gps {
namespace {

// The volume is looked at again after a second of track time while it has little room left, after
// a minute while it has plenty, and once the octets of a level-0 write buffer went out since.
constexpr uint64_t kLookSecond = 10'000'000;  // file-time units
constexpr uint64_t kLookMinute = 600'000'000;
constexpr double kPlentyFree = 64.0 * 1024 * 1024;
constexpr double kLookOctets = 32768.0;

// A writer over a fixed array, for a record that must reach its level file whole or not at all.
class OctetArrayWriter : public liba::ResourceWriter {
 public:
  OctetArrayWriter(void* data, int capacity)
      : data_(static_cast<unsigned char*>(data)), capacity_(capacity) {}
  int write(const void* data, int count) override {
    int n = std::clamp(capacity_ - size_, 0, std::max(count, 0));
    std::memcpy(data_ + size_, data, static_cast<size_t>(n));
    size_ += n;
    return n;
  }
  int size() override { return size_; }
  bool seek(int) override { return false; }
  int position() override { return size_; }

 private:
  unsigned char* data_;
  int capacity_;
  int size_ = 0;
};

void encode_record(const Track::LevelRecord& r, unsigned char* out) {
  store_le32(out, r.longitude);
  store_le32(out + 4, r.latitude);
  store_le32(out + 8, r.index);
  store_le32(out + 12, r.finer);
}

// Metres per degree along a meridian and along the equator (40,008,550 and 40,075,696 m / 360).
constexpr double metres_per_degree_meridian = 111134.86111111111;
constexpr double metres_per_degree_equator = 111321.37777777777;
constexpr double pi = 3.14159265358979323846;

}  // namespace

int32_t to_fixed_units(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  // Through a 2^32 remainder rather than a 32-bit conversion, which would overflow at 180.
  double v = std::fmod(std::trunc(degrees * fixed_per_degree), 4294967296.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

Track::LevelRecord to_fixed(const Point& point, int index) {
  return {to_fixed_units(point.longitude), to_fixed_units(point.latitude), index, 0};
}

void OctetSpanReader::reset(const void* data, int size) {
  data_ = static_cast<const unsigned char*>(data);
  size_ = std::max(size, 0);
  position_ = 0;
}

int OctetSpanReader::read(void* buffer, int count) {
  int n = std::clamp(size_ - position_, 0, std::max(count, 0));
  if (n > 0) std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int OctetSpanReader::skip(int count) {
  int target = std::clamp<int64_t>(static_cast<int64_t>(position_) + count, 0, size_);
  int moved = target - position_;
  position_ = target;
  return moved;
}

bool OctetSpanReader::seek(int position) {
  if (position < 0 || position > size_) return false;
  position_ = position;
  return true;
}

bool write_point(liba::ResourceWriter& writer, const Point& point) {
  Stream::write_integer(writer, to_fixed_units(point.longitude), 4);
  Stream::write_integer(writer, to_fixed_units(point.latitude), 4);
  Stream::write_integer(writer, saturate_to_int32(point.altitude * 100.0), 4);
  Stream::write_integer(writer, saturate_to_int32(point.speed * 100.0), 3);
  Stream::write_integer(writer, point.satellites, 2);
  Stream::write_integer(writer, saturate_to_int32(point.course * fixed_per_degree), 4);
  Stream::write_integer(writer, saturate_to_int32(point.hdop * 100.0), 3);
  point.time.write(writer);
  return !writer.has_error();
}

bool read_point(liba::ResourceReader& reader, Point& point) {
  point.longitude = Stream::read_integer(reader, 4) * degrees_per_fixed;
  point.latitude = Stream::read_integer(reader, 4) * degrees_per_fixed;
  point.altitude = Stream::read_integer(reader, 4) * 0.01;
  point.speed = Stream::read_integer(reader, 3) * 0.01;
  point.satellites = static_cast<uint8_t>(Stream::read_integer(reader, 2));
  point.course = Stream::read_integer(reader, 4) * degrees_per_fixed;
  point.hdop = Stream::read_integer(reader, 3) * 0.01;
  point.time.read(reader);
  return !reader.has_error();
}

// --- the track ---

Track::Track(const std::wstring& base_path, Settings settings)
    : base_path_(base_path), settings_(std::move(settings)) {
  folder_ = os::path_directory(base_path_);
  if (folder_.empty()) folder_ = L".";
  // Expanded once: the program's own path is not looked up again at every point.
  native_folder_ = platform::native_path(os::path_expand(folder_));
  forget_last_points();
  for (int level = 0; level < level_count; ++level) {
    thresholds_[static_cast<size_t>(level)] = std::pow(4.0, level - 1);
  }
  thresholds_[0] = 0.0;
  log_stream() << L"Track::Track {" << base_path_ << L"}\n";
  for (int level = 0; level < level_count; ++level) {
    auto& f = levels_[static_cast<size_t>(level)];
    const std::wstring path = level_path(base_path_, level);
    f = std::make_unique<AppendReadFile>(path, buffer_size(level));
    // Something in a level file's place that cannot be opened as one (a FIFO, a folder) is moved
    // aside, so the level works again: rebuilt from level 0, or a new level 0.
    if (f->has_error() && os::FileInfo(path).exists()) {
      const std::wstring kept = os::keep_aside(path);
      if (!kept.empty()) {
        log_stream() << L"Track::Track " << path << L" is no file of ours, kept as " << kept << L"\n";
        f = std::make_unique<AppendReadFile>(path, buffer_size(level));
      }
    }
    // A power loss can leave part of a record at the end; every later record would be read
    // shifted, so the part goes.
    int size = f->size();
    int torn = size % record_size(level);
    if (torn != 0) {
      f->truncate(size - torn);
      log_stream() << L"Track::Track cut " << torn << L" octets off " << level_path(base_path_, level)
                   << L"\n";
    }
  }
}

Track::~Track() {
  log_stream() << L"Track::~Track {" << base_path_ << L"}\n";
  for (int level = level_count - 1; level >= 0; --level) levels_[static_cast<size_t>(level)].reset();
}

int Track::buffer_size(int level) {
  return record_size(level) * std::max(1024 >> std::clamp(level, 0, level_count - 1), 1);
}

double Track::threshold(int level) const {
  return level >= 0 && level < level_count ? thresholds_[static_cast<size_t>(level)] : 0.0;
}

int Track::count(int level) {
  if (level < 0 || level >= level_count) return 0;
  return file(level).size() / record_size(level);
}

int Track::total_size() {
  int64_t total = 0;
  for (auto& f : levels_) total += f->size();
  return static_cast<int>(std::min<int64_t>(total, INT_MAX));
}

bool Track::flush() {
  bool all = true;
  for (auto& f : levels_) all = f->flush() && all;
  return all;
}

bool Track::sync_points() {
  const bool all = hand_off();
  return file(0).flush() && all;
}

bool Track::hand_off() {
  bool all = true;
  for (auto& f : levels_) all = f->hand_off() && all;
  return all;
}

void Track::clear() {
  forget_last_points();
  for (auto& f : levels_) f->truncate(0);
}

bool Track::read_octets(int level, int64_t offset, void* out, int count) {
  if (level < 0 || level >= level_count || offset < 0) return false;
  AppendReadFile& f = file(level);
  if (offset + count > f.size()) return false;
  return f.seek(static_cast<int>(offset)) && f.read(out, count) == count;
}

bool Track::append_octets(int level, const void* data, int count) {
  AppendReadFile& f = file(level);
  return f.make_room(count) && f.write(data, count) == count;
}

int Track::read_records(int level, int index, int count, void* out) {
  if (level < 0 || level >= level_count || index < 0 || count <= 0) return 0;
  int n = std::min(count, this->count(level) - index);
  if (n <= 0) return 0;
  AppendReadFile& f = file(level);
  const int size = record_size(level);
  if (!f.seek(index * size)) return 0;
  return f.read(out, n * size) / size;
}

bool Track::read_point(int index, Point& point) {
  unsigned char record[point_record_size];
  if (index < 0 || !read_octets(0, int64_t{index} * point_record_size, record, point_record_size))
    return false;
  OctetSpanReader reader(record, point_record_size);
  return gps::read_point(reader, point);
}

Point Track::get_point(int index) {
  Point point;
  if (!read_point(index, point)) return Point();
  return point;
}

Track::LevelRecord Track::read_level0_record(int index) {
  unsigned char octets[8];
  if (index < 0 || !read_octets(0, int64_t{index} * point_record_size, octets, 8)) return {0, 0, index, 0};
  return {load_le32(octets), load_le32(octets + 4), index, 0};
}

bool Track::read_position(int index, double& longitude, double& latitude) {
  LevelRecord r = read_level0_record(index);
  longitude = r.longitude * degrees_per_fixed;
  latitude = r.latitude * degrees_per_fixed;
  return index >= 0 && index < count(0);
}

double Track::read_altitude(int index) {
  unsigned char octets[4];
  if (index < 0 || !read_octets(0, int64_t{index} * point_record_size + 8, octets, 4)) return 0.0;
  return load_le32(octets) * 0.01;
}

double Track::read_speed(int index) {
  unsigned char octets[3];
  if (index < 0 || !read_octets(0, int64_t{index} * point_record_size + 12, octets, 3)) return 0.0;
  return load_le24(octets) * 0.01;
}

bool Track::read_record(int level, int index, LevelRecord& record) {
  unsigned char octets[level_record_size];
  if (level < 1 || index < 0 ||
      !read_octets(level, int64_t{index} * level_record_size, octets, level_record_size))
    return false;
  record = decode_level_record(octets);
  return true;
}

bool Track::append_record(const LevelRecord& record, int level) {
  if (level < 1 || level >= level_count) return false;
  last_count_[static_cast<size_t>(level)] = -1;
  unsigned char octets[level_record_size];
  encode_record(record, octets);
  return append_octets(level, octets, level_record_size);
}

bool Track::admits(const Point& point, int level, bool force) {
  if (level < 0 || level >= level_count) return false;
  if (force || count(0) == 0) return true;
  // Threshold 0: every point enters level 0, whatever its distance (even one that is not a number).
  if (level == 0) return true;
  int n = count(level);
  if (n == 0) return true;
  const auto at = static_cast<size_t>(level);
  if (last_count_[at] != n) {
    LevelRecord last;
    if (!read_record(level, n - 1, last) || !read_point(last.index, last_point_[at])) return true;
    last_count_[at] = n;
  }
  return distance(point, last_point_[at], true) >= threshold(level);
}

bool Track::enough_space(const Point& point) {
  const uint64_t now = point.time.file_time();
  // Looking costs a system call. Between looks the octets written stay well inside what the
  // volume had free, so a full volume still refuses a point before any of it is written; a
  // write the system did not take makes the next add look at once.
  const uint64_t interval = free_known_ >= kPlentyFree ? kLookMinute : kLookSecond;
  if (looked_ && now >= looked_at_ && now - looked_at_ < interval && written_since_ < kLookOctets &&
      written_since_ + 2 * add_space_needed <= free_known_)
    return true;
  free_known_ = settings_.free_space
                    ? settings_.free_space(folder_)
                    : static_cast<double>(platform::fs::volume_free_bytes_native(native_folder_));
  looked_at_ = now;
  written_since_ = 0.0;
  looked_ = free_known_ >= add_space_needed;
  return looked_;
}

Track::AddResult Track::add(const Point& point, bool force) {
  if (!enough_space(point)) return {Added::volume_full};
  const int n = count(0);
  bool stored = true;
  int written = 0;
  // Encoded first, so the level file gets the whole record or nothing; read back, it is what the
  // levels compare the next points with.
  unsigned char record[point_record_size];
  OctetArrayWriter writer(record, point_record_size);
  write_point(writer, point);
  Point stored_point;
  OctetSpanReader reader(record, point_record_size);
  const bool readable = gps::read_point(reader, stored_point);
  for (int level = 0; level < level_count && stored; ++level) {
    if (!admits(point, level, force)) break;
    if (level == 0) {
      stored = append_octets(0, record, point_record_size);
    } else {
      LevelRecord r = to_fixed(point, n);
      r.finer = level == 1 ? n : count(level - 1) - 1;
      stored = append_record(r, level);
    }
    written += record_size(level);
    const auto at = static_cast<size_t>(level);
    if (stored && readable) {
      last_point_[at] = stored_point;
      last_count_[at] = count(level);
    }
  }
  written_since_ += written;
  // Every point reaches the system at once: a kill at any moment loses none. The levels above are
  // an index that reopening checks and rebuilds from level 0, so they go out with their buffers
  // (and with every marks save and sync). What a file does not take stays pending.
  if (file(0).pending() > 0 && !file(0).hand_off()) looked_ = false;
  return {stored ? Added::stored : Added::not_written};
}

namespace {

// The fastest a recorded fix can have moved from the one before it; no vehicle comes near.
constexpr double kMaxTailSpeed = 1000.0;  // m/s

}  // namespace

bool Track::record_is_fix(int index, Point& point) {
  static const unsigned char zeros[point_record_size] = {};
  unsigned char record[point_record_size];
  if (!read_octets(0, int64_t{index} * point_record_size, record, point_record_size)) return false;
  if (std::memcmp(record, zeros, point_record_size) == 0) return false;
  OctetSpanReader reader(record, point_record_size);
  if (!gps::read_point(reader, point) || !point.is_valid()) return false;
  // No fix is older than the satellites' time scale or later than tomorrow (any time zone).
  DateTime latest = DateTime::now();
  latest.add_hours(48);
  return std::fabs(point.latitude) <= 90.0 && std::fabs(point.longitude) <= 180.0 && point.time.year() >= 1980 &&
         point.time.file_time() <= latest.file_time();
}

int Track::cut_damaged_tail() {
  const int n = count(0);
  int keep = n;
  // From the end, while a record is no fix on its own or cannot follow the one before it; the
  // points are the primary data, so nothing else (the marks' date) has a say.
  while (keep > 0) {
    const int64_t at = int64_t{keep - 1} * point_record_size;
    unsigned char probe[point_record_size];
    if (!read_octets(0, at, probe, point_record_size)) break;  // unreadable is not damaged
    Point last, before;
    if (record_is_fix(keep - 1, last)) {
      if (keep == 1) break;
      if (record_is_fix(keep - 2, before)) {
        const double dt = last.time.seconds_since(before.time);
        if (dt >= 0.0 && distance(before, last, false) <= std::max(dt, 1.0) * kMaxTailSpeed) break;
      }
    }
    --keep;
  }
  if (keep == n) return 0;
  forget_last_points();
  // What is cut is kept beside level 0, as it was: whatever it was, it is not ours to destroy.
  const std::wstring kept = level_path(base_path_, 0) + L".damaged";
  {
    os::File copy(kept, os::File::mode_append);
    std::vector<unsigned char> chunk(size_t{4096} * point_record_size);
    for (int i = keep; i < n && !copy.has_error();) {
      const int records = std::min(n - i, 4096);
      const int size = records * point_record_size;
      if (!read_octets(0, int64_t{i} * point_record_size, chunk.data(), size) ||
          copy.write(chunk.data(), size) != size)
        break;
      i += records;
    }
  }
  file(0).truncate(keep * point_record_size);
  log_stream() << L"Track::cut_damaged_tail cut " << (n - keep) << L" records off " << level_path(base_path_, 0)
               << L", kept in " << kept << L"\n";
  rebuild();
  return n - keep;
}

bool Track::check() {
  const int n = count(0);
  for (int level = 1; level < level_count; ++level) {
    if (count(level) > n) return false;
  }
  if (n == 0) return true;
  // A level written out ahead of the one below it (a kill between their buffers) points past it.
  for (int level = 1; level < level_count; ++level) {
    LevelRecord record;
    const int c = count(level);
    if (c == 0) continue;
    if (!read_record(level, c - 1, record) || record.index < 0 || record.index >= n || record.finer < 0 ||
        record.finer >= (level == 1 ? n : count(level - 1)))
      return false;
  }
  Point last;
  if (!read_point(n - 1, last)) return false;
  for (int level = 1; level < level_count; ++level) {
    int c = count(level);
    LevelRecord record;
    Point kept;
    if (c == 0 || !read_record(level, c - 1, record) || !read_point(record.index, kept)) return false;
    if (distance(kept, last, true) > 2.0 * threshold(level)) return false;
  }
  return true;
}

void Track::rebuild() {
  forget_last_points();
  const int n = count(0);
  for (int level = 1; level < level_count; ++level) file(level).truncate(0);
  if (n == 0) return;
  constexpr int block = 4096;
  if (work_.size() < size_t{block} * point_record_size) work_.resize(size_t{block} * point_record_size);
  std::array<Point, level_count> kept;  // the last point of each level, instead of reading it back
  int block_first = 0, block_count = 0;
  for (int i = 0; i < n; ++i) {
    if (i % block == 0) {
      block_first = i;
      block_count = read_records(0, i, std::min(n - i, block), work_.data());
    }
    if (i - block_first >= block_count) break;  // level 0 could not be read further
    const unsigned char* p = work_.data() + size_t(i - block_first) * point_record_size;
    Point point;
    point.longitude = load_le32(p) * degrees_per_fixed;
    point.latitude = load_le32(p + 4) * degrees_per_fixed;
    point.altitude = load_le32(p + 8) * 0.01;
    for (int level = 1; level < level_count; ++level) {
      if (i != 0 && distance(point, kept[static_cast<size_t>(level)], true) < threshold(level)) break;
      LevelRecord r{load_le32(p), load_le32(p + 4), i, level == 1 ? i : count(level - 1) - 1};
      append_record(r, level);
      kept[static_cast<size_t>(level)] = point;
    }
  }
}

bool Track::bounds(Point& centre, double& radius, int first, int last, int budget) {
  if (budget <= 0 || first < 0) return false;
  const int n = count(0);
  const int end = std::min(last, n);
  if (first >= end) return false;
  TickCounter ticks;

  // The finest level whose share of the range stays within the budget, walking down from the
  // coarsest; each level's share is found from the one above through the finer indexes.
  int u = level_count - 1, lo = 0, hi = count(u);
  while (u > 1) {
    const int h = u - 1;
    const int ch = count(h);
    LevelRecord r;
    int lo_h = 0;
    if (first > 0) {
      int k = read_record(u, lo, r) ? std::clamp(r.finer, 0, ch) : 0;
      for (; k < ch && read_record(h, k, r) && r.index <= first; ++k) lo_h = k;
    }
    int hi_h = ch;
    if (end < n) {
      int k = hi >= 1 && read_record(u, hi - 1, r) ? std::clamp(r.finer, 0, ch) : 0;
      for (; k < ch && read_record(h, k, r); ++k) {
        if (r.index >= end) {
          hi_h = k;
          break;
        }
      }
    }
    if (hi_h - lo_h > budget) break;
    u = h;
    lo = lo_h;
    hi = hi_h;
  }

  // Records lo to hi of level u, hi included; one past the level's end stands for the last point.
  const LevelRecord last_point = read_level0_record(n - 1);
  const int cu = count(u);
  constexpr int per_read = 4096 / level_record_size;
  unsigned char buffer[per_read * level_record_size];
  int buffer_first = 0, buffer_count = 0;
  int32_t south = INT32_MAX, north = INT32_MIN;
  int32_t west_min = INT32_MAX, west_max = INT32_MIN, east_min = INT32_MAX, east_max = INT32_MIN;
  bool any_west = false, any_east = false, any = false;
  for (int k = lo; k <= hi; ++k) {
    LevelRecord record;
    if (k >= cu) {
      record = last_point;
    } else {
      if (buffer_count == 0 || k - buffer_first >= buffer_count) {
        buffer_first = k;
        buffer_count = read_records(u, k, std::min(per_read, hi - k + 1), buffer);
        if (buffer_count == 0) continue;
      }
      record = decode_level_record(buffer + size_t(k - buffer_first) * level_record_size);
    }
    any = true;
    south = std::min(south, record.latitude);
    north = std::max(north, record.latitude);
    // Longitudes at or west of the prime meridian and those east of it are kept apart, to tell
    // later which meridian the range crosses.
    if (record.longitude <= 0) {
      any_west = true;
      west_min = std::min(west_min, record.longitude);
      west_max = std::max(west_max, record.longitude);
    } else {
      any_east = true;
      east_min = std::min(east_min, record.longitude);
      east_max = std::max(east_max, record.longitude);
    }
  }
  if (!any) return false;

  double west, east;
  if (any_west && any_east) {
    double wmin = west_min * degrees_per_fixed, wmax = west_max * degrees_per_fixed;
    double emin = east_min * degrees_per_fixed, emax = east_max * degrees_per_fixed;
    if (emin - wmax < wmin + 360.0 - emax) {  // the shorter way is across the prime meridian
      west = wmin;
      east = emax;
    } else {  // across the 180th meridian
      west = emin;
      east = wmax + 360.0;
    }
  } else if (any_west) {
    west = west_min * degrees_per_fixed;
    east = west_max * degrees_per_fixed;
  } else {
    west = east_min * degrees_per_fixed;
    east = east_max * degrees_per_fixed;
  }
  double longitude = (west + east) / 2.0;
  if (longitude > 180.0)
    longitude -= 360.0;
  else if (longitude < -180.0)
    longitude += 360.0;
  const double lat_south = south * degrees_per_fixed, lat_north = north * degrees_per_fixed;
  centre.longitude = longitude;
  centre.latitude = (lat_north + lat_south) / 2.0;
  double dy = (lat_north - lat_south) / 2.0 * metres_per_degree_meridian;
  double dx = (east - west) / 2.0 * metres_per_degree_equator * std::cos(centre.latitude * pi / 180.0);
  radius = std::sqrt(dy * dy + dx * dx) + threshold(u) / 2.0;

  log_stream() << L"dimension: left=" << first << L" right=" << end << L" time="
               << static_cast<int>(ticks.lap()) << L"\n";
  return true;
}

}  // namespace gps
