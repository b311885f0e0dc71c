// Fix validity, plausibility and the flat-earth offsets between fixes.
#include "gps/point.h"

#include <algorithm>
#include <cmath>

namespace gps {

double Vector3::length() const {
  return std::sqrt(dot(*this));
}

void Point::copy_from(const Point& other) {
  latitude = other.latitude;
  longitude = other.longitude;
  altitude = other.altitude;
  time = DateTime(other.time);
  speed = other.speed;
  satellites = other.satellites;
  course = other.course;
  hdop = other.hdop;
}

bool Point::is_valid() const {
  if (latitude == 0.0 && longitude == 0.0 && altitude == 0.0) return false;
  if (satellites < 3) return false;
  if (hdop > 8.0) return false;
  if (speed > 100.0) return false;
  return true;
}

bool Point::is_plausible(const Point& previous) const {
  if (!is_valid()) return false;
  if (!previous.is_valid()) return true;
  // Negative when this point is older: then only a point that has not changed passes.
  double dt = time.seconds_since(previous.time);
  if (distance(previous, *this, true) > dt * 100.0) return false;
  if (std::fabs(speed - previous.speed) > dt * 15.0) return false;
  // No wrap-around at a full turn: a course from 6.2 to 0.1 rad counts as a sharp turn, which
  // only drops a fast point shortly after another.
  if (speed > 5.0 && dt < 2.0 && std::fabs(previous.course - course) > 1.5707963267948966) return false;
  if (std::fabs(altitude - previous.altitude) > dt * 50.0) return false;
  return true;
}

bool Point::same_position(const Point& other) const {
  return latitude == other.latitude && longitude == other.longitude && altitude == other.altitude;
}

Vector3 local_offset(const Point& from, const Point& to, bool with_altitude) {
  double d = to.longitude - from.longitude;
  d = d > 0.0 ? std::fmod(d, 360.0) : -std::fmod(-d, 360.0);
  if (d > 180.0)
    d -= 360.0;
  else if (d < -180.0)
    d += 360.0;
  double la = std::clamp(from.latitude, -90.0, 90.0);
  double lb = std::clamp(to.latitude, -90.0, 90.0);
  Vector3 v;
  v.y = (lb - la) * metres_per_degree_latitude;
  double parallel = std::fabs(la) > std::fabs(lb) ? la : lb;
  v.x = metres_per_degree_longitude * std::cos(parallel * 0.017453292519943295) * d;
  v.z = with_altitude ? to.altitude - from.altitude : 0.0;
  return v;
}

double distance(const Point& a, const Point& b, bool with_altitude) {
  return local_offset(a, b, with_altitude).length();
}

double distance_to_segment(const Point& point, const Point& a, const Point& b, bool with_altitude) {
  Vector3 u = local_offset(point, a, with_altitude);
  Vector3 w = local_offset(point, b, with_altitude);
  Vector3 s = w - u;  // a to b
  Vector3 r = -u;     // the point seen from a
  double t = r.dot(s);
  if (t <= 0.0) return u.length();
  double ss = s.dot(s);
  if (ss <= t) return w.length();
  return (u + s * (t / ss)).length();
}

}  // namespace gps
