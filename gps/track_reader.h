// TrackReader: the full points of a track read through a window of consecutive level-0 records,
// so a walk along the track costs one file read per window instead of one per point.
#pragma once

#include <vector>

#include "gps/point.h"
#include "gps/track.h"

namespace gps {

// The reader is the byte stream over its own window, from which each record is decoded.
class TrackReader : public OctetSpanReader {
 public:
  // window: points per load (at least 1). The track is not owned and must outlive the reader.
  TrackReader(Track& track, int window);

  // Fills point with point index of the track, loading a window that starts at index when the
  // index lies outside the records loaded last. False (point reset to a default point) for an
  // index outside the track as it is now.
  bool read_point(Point& point, int index);

  // The window as loaded last: its first point and how many records it holds.
  int window_first() const { return first_; }
  int window_count() const { return loaded_; }

 private:
  Track& track_;
  std::vector<unsigned char> window_;  // allocated on the first load, kept
  int first_ = 0;                      // index of the window's first point
  int loaded_ = 0;                     // records actually loaded
  int size_;                           // window size in points
};

}  // namespace gps
