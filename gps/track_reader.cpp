// The windowed reader over a track's level 0.
#include "gps/track_reader.h"

#include <algorithm>
#include <climits>

namespace gps {

TrackReader::TrackReader(Track& track, int window)
    : track_(track), size_(std::clamp(window, 1, INT_MAX / Track::point_record_size)) {}

bool TrackReader::read_point(Point& point, int index) {
  point = Point();
  if (index < 0 || index >= track_.count(0)) return false;
  // Only what was loaded counts: a track that grew since then is read afresh past that.
  if (loaded_ == 0 || index < first_ || index - first_ >= loaded_) {
    if (window_.empty()) window_.resize(static_cast<size_t>(size_) * Track::point_record_size);
    first_ = index;
    loaded_ = track_.read_records(0, index, size_, window_.data());
    reset(window_.data(), loaded_ * Track::point_record_size);
    if (loaded_ == 0) return false;
  }
  seek((index - first_) * Track::point_record_size);
  return gps::read_point(*this, point);
}

}  // namespace gps
