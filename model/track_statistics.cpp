// Building and merging track statistics records.
#include "model/track_statistics.h"

#include <algorithm>
#include <cmath>

namespace {

using Window = std::deque<TrackStatistics::WindowEntry>;

// Entries come in one at a time, so dropping a single one from the front is enough to hold the
// limit: the eleventh entry pushes out the first.
void append_to_window(Window& window, const TrackStatistics::WindowEntry& entry) {
  window.push_back(entry);
  if (window.size() > TrackStatistics::window_size) window.pop_front();
}

// Without the test an empty class would divide 0.0 by 0 and give NaN.
double average(double sum, int32_t count) {
  return count > 0 ? sum / count : 0.0;
}

// Takes other's value and index when it is greater.
void take_greater(double& value, int32_t& index, double other_value, int32_t other_index) {
  // The comparison is strict, so on a tie the index already held stays.
  if (value < other_value) {
    value = other_value;
    index = other_index;
  }
}

// The fields of one class of moving step, lift or slope.
struct StepClass {
  // These are pointers to members, not values, so one constant describes the class for every
  // record and s.*c.points picks the field out of the record at hand.
  int32_t TrackStatistics::*points;
  double TrackStatistics::*time;
  double TrackStatistics::*distance;
  double TrackStatistics::*speed_sum;
  double TrackStatistics::*max_speed;
  int32_t TrackStatistics::*max_speed_index;
  double TrackStatistics::*current_run;
  double TrackStatistics::*other_run;  // the other class's run, which this step ends
  double TrackStatistics::*longest_run;
  double TrackStatistics::*angle_sum;
  double TrackStatistics::*max_angle;
  int32_t TrackStatistics::*max_angle_index;
};

using S = TrackStatistics;
// The initialisers are positional and many neighbours share a type, so a swapped pair would still
// compile. The two current runs change places between kLift and kSlope.
constexpr StepClass kLift{&S::lift_points,      &S::lift_time,         &S::lift_distance,
                          &S::lift_speed_sum,   &S::max_lift_speed,    &S::max_lift_speed_index,
                          &S::current_lift_run, &S::current_slope_run, &S::longest_lift_run,
                          &S::lift_angle_sum,   &S::max_lift_angle,    &S::max_lift_angle_index};
constexpr StepClass kSlope{&S::slope_points,      &S::slope_time,       &S::slope_distance,
                           &S::slope_speed_sum,   &S::max_slope_speed,  &S::max_slope_speed_index,
                           &S::current_slope_run, &S::current_lift_run, &S::longest_slope_run,
                           &S::slope_angle_sum,   &S::max_slope_angle,  &S::max_slope_angle_index};

// Books one moving step under its class. The maxima start at 0.0 and are compared strictly, so the
// first of several equal steps keeps the index.
void add_class_step(TrackStatistics& s, const StepClass& c, double speed, int32_t index, double dt, double d,
                    double angle) {
  // The parentheses are needed because ++ binds tighter than the member pointer operator.
  ++(s.*c.points);
  s.*c.time += dt;
  s.*c.distance += d;
  s.*c.speed_sum += speed;
  if (speed > s.*c.max_speed) {
    s.*c.max_speed = speed;
    s.*c.max_speed_index = index;
  }
  s.*c.current_run += d;
  s.*c.other_run = 0.0;
  // The longest run is brought up to date at each step, so a run can be ended by just zeroing it.
  // Lift steps of 30 m and 40 m followed by a slope step leave longest_lift_run at 70 and
  // current_lift_run at 0.
  s.*c.longest_run = std::max(s.*c.longest_run, s.*c.current_run);
  s.*c.angle_sum += angle;
  if (angle > s.*c.max_angle) {
    s.*c.max_angle = angle;
    s.*c.max_angle_index = index;
  }
}

}  // namespace

void TrackStatistics::clear() {
  *this = TrackStatistics();
}

// Points must come in track order, because each step is measured against the newest window entry.
// Count, speed sum and extremes take every point; the rest depends on how far the step gets
// through the early returns: no predecessor, broken time step, no time passed, stop, and finally
// lift or slope.
void TrackStatistics::add_point(const gps::Point& p, int32_t index) {
  if (points == 0) {
    max_speed = min_speed = p.speed;
    max_altitude = min_altitude = p.altitude;
    max_speed_index = max_altitude_index = min_altitude_index = index;
  } else {
    if (p.speed > max_speed) {
      max_speed = p.speed;
      max_speed_index = index;
    }
    if (min_speed == 0.0 || p.speed < min_speed) min_speed = p.speed;
    if (max_altitude == 0.0 || p.altitude > max_altitude) {
      max_altitude = p.altitude;
      max_altitude_index = index;
    }
    if (min_altitude == 0.0 || p.altitude < min_altitude) {
      min_altitude = p.altitude;
      min_altitude_index = index;
    }
  }
  ++points;
  speed_sum += p.speed;

  append_to_window(window, WindowEntry(p, 0.0));
  if (window.size() < 2) return;

  // Erasing window entries below can invalidate q, so d, h and dt are all taken from it before
  // that.
  const gps::Point& q = window[window.size() - 2].point;
  double d = gps::distance(p, q, true);
  total_distance += d;
  // An altitude of 0.0 is a fix without height: no rise or fall against it.
  double h = p.altitude != 0.0 && q.altitude != 0.0 ? p.altitude - q.altitude : 0.0;
  // The ratio is kept in single precision as stored angles always were; its arcsine is taken in
  // double (the float arcsine is off by an ulp at common ratios such as 0.8) and then rounded.
  if (d != 0.0) {
    // A rise of 1 m over a distance of 10 m gives 0.1 and an angle of about 0.1002; a fall gives a
    // negative angle. With no distance the entry keeps its 0.0.
    const float ratio = static_cast<float>(h / d);
    window.back().angle = static_cast<float>(std::asin(static_cast<double>(ratio)));
  }
  double dt = p.time.seconds_since(q.time);
  // A gap of 60 s counts here in full but is neither moving nor stopped time, so total_time can
  // exceed the sum of those two.
  total_time += std::max(0.0, dt);
  if (dt < 0.0 || dt > window_seconds) {
    current_lift_run = current_slope_run = 0.0;
    return;
  }

  // Drop the points that are too old for the trend, or that lie after this one.
  for (std::size_t i = window.size() - 1; i-- > 0;) {
    // Walking from the back means an erase shifts only entries already checked. The newest entry
    // is not visited, and the one before it has age dt, which passed the test above, so at least
    // two entries remain.
    double age = p.time.seconds_since(window[i].point.time);
    if (age > window_seconds || age < 0.0) window.erase(window.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Such a step has already added its distance, but it leaves both runs as they are.
  if (dt == 0.0) return;
  // The one threshold serves both tests: at 2 m/s a step of 0.3 m is still a stop.
  if (p.speed < moving_threshold || d < moving_threshold) {
    stopped_time += dt;
    current_lift_run = current_slope_run = 0.0;
    return;
  }

  moving_time += dt;
  // A level step lands in the else branch and adds 0.
  if (h > 0.0)
    ascent += h;
  else
    descent += -h;

  int rises = 0, falls = 0;
  for (std::size_t i = 1; i < window.size(); ++i) {
    if (window[i].point.altitude > window[i - 1].point.altitude)
      ++rises;
    else if (window[i].point.altitude < window[i - 1].point.altitude)
      ++falls;
  }

  // The oldest angles weigh least, so the mean follows the newer slope.
  std::size_t m = std::min<std::size_t>(5, window.size());
  double mean = 0.0;
  if (m > 0) {
    double weighted = 0.0;
    for (std::size_t k = 1; k <= m; ++k) weighted += static_cast<double>(k) * window[k - 1].angle;
    // The divisor is the sum of the weights: for m = 3 it is 6, and angles 0.1, 0.2 and 0.3 give
    // 1.4 / 6, about 0.233.
    mean = weighted / (static_cast<double>(m * (m + 1)) / 2.0);
  }

  // The trend decides, not the last step alone: altitudes 100, 101, 102, 101.5 make a lift, with
  // two rises against one fall and a net gain, though this step adds 0.5 to descent. Whatever is
  // not a lift, level ground included, is a slope.
  bool lift = p.altitude > window.front().point.altitude && rises > falls;
  // Descending angles are negative, so a slope's mean is negated: -0.1 is booked as 0.1. A mean
  // that points against the class is booked as 0.
  add_class_step(*this, lift ? kLift : kSlope, p.speed, index, dt, d, std::max(0.0, lift ? mean : -mean));
}

void TrackStatistics::merge(const TrackStatistics& other) {
  if (&other == this) {
    // The window below is appended from other's while it grows.
    TrackStatistics copy = other;
    // The copy has another address, so this recurses only once.
    merge(copy);
    return;
  }
  // An empty record's min_speed of 0.0 would otherwise replace a real minimum.
  if (other.points == 0) return;
  // Taking the whole record avoids comparing with initial zeros: a highest altitude of -5 would
  // lose against the unset 0.0.
  if (points == 0) {
    *this = other;
    return;
  }
  points += other.points;
  lift_points += other.lift_points;
  slope_points += other.slope_points;
  total_time += other.total_time;
  moving_time += other.moving_time;
  stopped_time += other.stopped_time;
  lift_time += other.lift_time;
  slope_time += other.slope_time;
  total_distance += other.total_distance;
  lift_distance += other.lift_distance;
  slope_distance += other.slope_distance;
  ascent += other.ascent;
  descent += other.descent;
  current_lift_run += other.current_lift_run;
  current_slope_run += other.current_slope_run;
  speed_sum += other.speed_sum;
  lift_speed_sum += other.lift_speed_sum;
  slope_speed_sum += other.slope_speed_sum;
  lift_angle_sum += other.lift_angle_sum;
  slope_angle_sum += other.slope_angle_sum;

  longest_lift_run = std::max(longest_lift_run, other.longest_lift_run);
  longest_slope_run = std::max(longest_slope_run, other.longest_slope_run);
  // Indexes refer to the whole track, so they are taken over without an offset.
  take_greater(max_speed, max_speed_index, other.max_speed, other.max_speed_index);
  take_greater(max_lift_speed, max_lift_speed_index, other.max_lift_speed, other.max_lift_speed_index);
  take_greater(max_slope_speed, max_slope_speed_index, other.max_slope_speed, other.max_slope_speed_index);
  take_greater(max_altitude, max_altitude_index, other.max_altitude, other.max_altitude_index);
  take_greater(max_lift_angle, max_lift_angle_index, other.max_lift_angle, other.max_lift_angle_index);
  take_greater(max_slope_angle, max_slope_angle_index, other.max_slope_angle, other.max_slope_angle_index);
  if (min_speed == 0.0 || min_speed > other.min_speed) min_speed = other.min_speed;
  if (min_altitude == 0.0 || min_altitude > other.min_altitude) {
    min_altitude = other.min_altitude;
    min_altitude_index = other.min_altitude_index;
  }

  // No step is measured between the two stretches, so the gap between them enters no distance or
  // time. Windows of 8 and 6 entries leave the newest 10, and the next add_point measures from
  // other's last point.
  for (const WindowEntry& entry : other.window) append_to_window(window, entry);
}

// Each point weighs the same however long its step took, so this can differ from total_distance
// over total_time.
double TrackStatistics::average_speed() const {
  return average(speed_sum, points);
}
double TrackStatistics::average_lift_speed() const {
  return average(lift_speed_sum, lift_points);
}
double TrackStatistics::average_slope_speed() const {
  return average(slope_speed_sum, slope_points);
}
// Averages the smoothed angles booked per lift step, including those booked as 0.
double TrackStatistics::average_lift_angle() const {
  return average(lift_angle_sum, lift_points);
}
double TrackStatistics::average_slope_angle() const {
  return average(slope_angle_sum, slope_points);
}
