// Track rendering under a point budget: from the coarsest useful level down, each pass reads the
// next finer level only between the nodes the pass before kept.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/log.h"
#include "gps/track.h"
#include "gps/track_codec.h"

namespace gps {
namespace {

enum NodeKind : uint8_t { starts_line = 1, joined_to_previous = 2 };

struct Node {
  int32_t index;  // record in the level the next pass reads
  NodeKind kind;
  Track::LevelRecord point;
};

// Magnitude of a wrapped difference, as an unsigned number (INT32_MIN gives 2^31).
uint32_t magnitude(int32_t d) {
  return d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
}

bool both_beyond(int32_t d1, int32_t d2, uint32_t half) {
  return (d1 < 0) == (d2 < 0) && magnitude(d1) > half && magnitude(d2) > half;
}

int32_t wrapped_difference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A half extent in fixed units; a huge (near the poles) or undefined one keeps everything.
uint32_t half_extent(double units) {
  if (!(units < 4294967295.0)) return UINT32_MAX;
  return units > 0.0 ? static_cast<uint32_t>(units) : 0u;
}

constexpr double pi = 3.14159265358979323846;

// Thins the list evenly to about quota nodes. The first and last node and both ends of every
// piece of line stay, so the pieces keep their places and their joins.
void thin(std::vector<Node>& nodes, size_t quota) {
  const size_t n = nodes.size();
  std::vector<bool> must(n, false);
  size_t must_count = 0;
  for (size_t k = 0; k < n; ++k) {
    const bool end_of_piece = k + 1 == n || nodes[k + 1].kind != joined_to_previous;
    if (k == 0 || nodes[k].kind != joined_to_previous || end_of_piece) {
      must[k] = true;
      ++must_count;
    }
  }
  const size_t others = n - must_count;
  const size_t budget = quota > must_count ? quota - must_count : 0;
  size_t seen = 0, out = 0;
  for (size_t k = 0; k < n; ++k) {
    bool keep = must[k];
    if (!keep) {
      // The budget spread evenly over the others: the seen-th is kept when the share moves on.
      keep = (seen + 1) * budget / others != seen * budget / others;
      ++seen;
    }
    if (keep) nodes[out++] = nodes[k];
  }
  nodes.resize(out);
}

}  // namespace

bool Track::clip_by_area(const LevelRecord& previous, const LevelRecord& point, const LevelRecord& centre,
                         uint32_t half_longitude, uint32_t half_latitude) {
  if (both_beyond(wrapped_difference(previous.longitude, centre.longitude),
                  wrapped_difference(point.longitude, centre.longitude), half_longitude))
    return false;
  return !both_beyond(wrapped_difference(previous.latitude, centre.latitude),
                      wrapped_difference(point.latitude, centre.latitude), half_latitude);
}

bool Track::clip_by_index(const LevelRecord& previous, const LevelRecord& point, int first, int last) {
  if (previous.index <= first && point.index <= first) return false;
  return !(previous.index >= last && point.index >= last);
}

int Track::render(const RenderRequest& request, int quota, LineProcessor* processor) {
  if (quota <= 0 || processor == nullptr) return 0;
  TickCounter ticks;
  std::array<int, level_count> counts;
  for (int level = 0; level < level_count; ++level) {
    counts[static_cast<size_t>(level)] = count(level);
    if (counts[static_cast<size_t>(level)] == 0) return 0;
  }
  if (counts[0] < 2) return 0;
  auto count_at = [&](int level) { return counts[static_cast<size_t>(level)]; };

  // The finest level worth reading, and with the area clip the fixed units per metre.
  int finest = 1;
  double longitude_units = 0.0, latitude_units = 0.0;
  if (request.clip_by_area) {
    for (int level = level_count - 1; level >= 2; --level) {
      if (threshold(level) <= request.resolution) {
        finest = level;
        break;
      }
    }
    longitude_units =
        4294967296.0 / (360.0 * 111321.37777777777 * std::cos(request.centre.latitude * pi / 180.0));
    latitude_units = 107.35123607328933;  // 2^32 / 40008550
  }
  int j = finest;
  for (int level = level_count - 1; level > finest; --level) {
    if (count_at(level) > 1) {
      j = level;
      break;
    }
  }

  // The starting list: every record of level j, and one past them for the track's last point.
  std::vector<Node> current, kept;
  current.reserve(static_cast<size_t>(count_at(j)) + 1);
  for (int k = 0; k <= count_at(j); ++k) current.push_back({k, joined_to_previous, {}});
  kept.reserve(static_cast<size_t>(std::min(quota, 4096)) + 2);  // grows when a pass keeps more
  const LevelRecord centre = to_fixed(request.centre, 0);
  const LevelRecord last_point = read_level0_record(count_at(0) - 1);
  if (work_.size() < 65536) work_.resize(65536);
  const int buffer_records = static_cast<int>(work_.size()) / level_record_size;

  bool first_pass = true;
  for (;;) {
    const int level = j;
    const int level_end = count_at(level);
    const int finer_end = count_at(level - 1);
    kept.clear();
    int visible = 0;
    int64_t span = 0;
    uint32_t half_longitude = 0, half_latitude = 0;
    if (request.clip_by_area) {
      double metres = threshold(level) + request.half_size;
      half_longitude = half_extent(metres * longitude_units);
      half_latitude = half_extent(metres * latitude_units);
    }
    const int range_end = std::min(current.back().index + 1, level_end);  // records
    int buffer_first = 0, buffer_count = 0;
    bool have_previous = false, previous_listed = false;
    LevelRecord previous;
    int next = 0;  // the next record to read: never moves back
    for (size_t k = 0; k + 1 < current.size(); ++k) {
      const Node& a = current[k];
      const Node& b = current[k + 1];
      if (b.kind != joined_to_previous) continue;
      if (next < a.index) {  // a gap: a new piece of line starts
        next = a.index;
        have_previous = false;
      }
      for (int r = next; r <= b.index; ++r) {
        LevelRecord point;
        if (r >= level_end) {
          if (have_previous && previous.index == last_point.index) continue;
          point = last_point;
          point.finer = finer_end;
        } else {
          if (buffer_count == 0 || r < buffer_first || r - buffer_first >= buffer_count) {
            // Records that cannot be read leave the buffer's old octets in their place.
            buffer_first = r;
            buffer_count = std::min(buffer_records, std::max(range_end, r + 1) - r);
            read_records(level, r, buffer_count, work_.data());
          }
          point = decode_level_record(work_.data() + size_t(r - buffer_first) * level_record_size);
        }
        bool segment =
            have_previous &&
            (!request.clip_by_index ||
             clip_by_index(previous, point, request.first_index, request.last_index)) &&
            (!request.clip_by_area || clip_by_area(previous, point, centre, half_longitude, half_latitude));
        if (segment) {
          // Finer indexes from a damaged file must not send the next pass outside its level.
          if (!previous_listed)
            kept.push_back({std::clamp(previous.finer, 0, finer_end), starts_line, previous});
          kept.push_back({std::clamp(point.finer, 0, finer_end), joined_to_previous, point});
          ++visible;
          span += int64_t{point.index} - previous.index;
        }
        previous_listed = segment;
        previous = point;
        have_previous = true;
      }
      next = std::max(next, b.index + 1);
    }

    if (visible == 0) return 0;
    bool enough = visible > quota / 2 || span / 2 < visible;
    if (enough || finest >= j) break;
    std::swap(current, kept);
    --j;
    first_pass = false;
  }

  // The last pass's list, unless it has more points than the quota: then the pass before's, which
  // never has (it had at most quota / 2 segments). The first pass has no such fallback: a receiver
  // lying still for hours fills level 1 with nearly every point, so its list is thinned evenly.
  if (kept.size() > static_cast<size_t>(quota) && first_pass) thin(kept, static_cast<size_t>(quota));
  const std::vector<Node>& out = kept.size() > static_cast<size_t>(quota) && !first_pass ? current : kept;
  uint32_t basic = ticks.lap();
  for (size_t k = 0; k < out.size(); ++k) {
    processor->on_line(out[k].point, k + 1 < out.size() && out[k + 1].kind == joined_to_previous);
  }
  uint32_t on_line = ticks.lap();
  const int handed = static_cast<int>(out.size());
  if (log_enabled())
    log_stream() << (L"render: basic time=" + std::to_wstring(basic) + L"\nrender: on_line time=" +
                     std::to_wstring(on_line) + L"\nrender: quota=" + std::to_wstring(quota) + L" return=" +
                     std::to_wstring(handed) + L"\n");
  return handed;
}

}  // namespace gps
