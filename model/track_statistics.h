// TrackStatistics: the statistics record of one stretch of a track, split into lifts (climbing)
// and slopes (descending) as a skier or cyclist sees it; built point by point and merged.
#pragma once

#include <cstdint>
#include <deque>

#include "gps/point.h"

// Times in seconds, distances and altitudes in metres, speeds in m/s, angles in radians; an index
// is the point's index in the track. For the minimum speed and both altitude extremes 0.0 means
// "not set yet", so a later point replaces it.
struct TrackStatistics {
  // Steps slower than this, or shorter than this many metres, are stops (1.5 km/h).
  static constexpr double moving_threshold = 0.4166666;
  // Longer or backward time steps break the runs; older points leave the window.
  static constexpr double window_seconds = 10.0;
  static constexpr std::size_t window_size = 10;

  // One point of the window with its slope angle. The point keeps its time exactly: the point's
  // copy constructor rebuilds the time from its calendar fields and may lose a millisecond, which
  // the time steps would add up over a track.
  struct WindowEntry {
    gps::Point point;
    double angle = 0.0;
    WindowEntry(const gps::Point& p, double a) : angle(a) { point = p; }
    WindowEntry(const WindowEntry& other) : angle(other.angle) { point = other.point; }
    WindowEntry& operator=(const WindowEntry& other) = default;
  };

  int32_t points = 0;
  int32_t lift_points = 0;
  int32_t slope_points = 0;
  double total_time = 0.0;
  double moving_time = 0.0;
  double stopped_time = 0.0;
  double lift_time = 0.0;
  double slope_time = 0.0;
  double total_distance = 0.0;
  double lift_distance = 0.0;
  double slope_distance = 0.0;
  double longest_lift_run = 0.0;
  double longest_slope_run = 0.0;
  double max_speed = 0.0;
  double min_speed = 0.0;
  int32_t max_speed_index = 0;
  double max_lift_speed = 0.0;
  int32_t max_lift_speed_index = 0;
  double max_slope_speed = 0.0;
  int32_t max_slope_speed_index = 0;
  double max_altitude = 0.0;
  int32_t max_altitude_index = 0;
  double min_altitude = 0.0;
  int32_t min_altitude_index = 0;
  double ascent = 0.0;
  double descent = 0.0;
  double max_lift_angle = 0.0;
  int32_t max_lift_angle_index = 0;
  double max_slope_angle = 0.0;
  int32_t max_slope_angle_index = 0;
  // The last points, oldest first, at most window_size; each with its angle (the point window
  // and the angle window, kept together since they always change together).
  std::deque<WindowEntry> window;
  double current_lift_run = 0.0;
  double current_slope_run = 0.0;
  double speed_sum = 0.0;
  double lift_speed_sum = 0.0;
  double slope_speed_sum = 0.0;
  double lift_angle_sum = 0.0;
  double slope_angle_sum = 0.0;

  // Every count and value 0, the window empty.
  void clear();
  // Adds the next point of the stretch; `index` is its index in the track.
  void add_point(const gps::Point& point, int32_t index);
  // Adds another stretch: sums add up, extremes take the more extreme, the windows follow on.
  void merge(const TrackStatistics& other);

  // Each 0.0 when there is nothing to average.
  double average_speed() const;
  double average_lift_speed() const;
  double average_slope_speed() const;
  double average_lift_angle() const;
  double average_slope_angle() const;
};
