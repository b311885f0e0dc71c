// One position fix, and the flat-earth geometry that every distance of the system uses.
#pragma once

#include <cstdint>

#include "foundation/datetime.h"

namespace gps {

// Metres in the local frame of a point: x east, y north, z up.
struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(double k) const { return {x * k, y * k, z * k}; }
  double dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
  double length() const;
};

// A fix as the receiver gave it. Its time is UTC; nothing here applies a time zone.
class Point {
 public:
  Point() = default;
  // The copy constructor copies the time with DateTime's copy constructor (rebuilt from its
  // fields); assignment copies it exactly.
  Point(const Point& other) = default;
  Point& operator=(const Point& other) = default;
  // Like the copy constructor.
  void copy_from(const Point& other);

  // False for the never-set position (latitude, longitude and altitude all 0.0), fewer than 3
  // satellites, HDOP above 8.0 or speed above 100 m/s; the boundary values themselves are valid.
  bool is_valid() const;
  // Whether this point may follow previous: distance, speed, course and altitude changes must be
  // reachable in the time between them. A valid point after an invalid one always may.
  bool is_plausible(const Point& previous) const;
  // Latitude, longitude and altitude exactly equal.
  bool same_position(const Point& other) const;

  double latitude = 0.0;   // degrees, north positive
  double longitude = 0.0;  // degrees, east positive
  double altitude = 0.0;   // metres
  DateTime time;           // UTC date and time of the fix
  double speed = 0.0;      // metres per second over ground
  uint8_t satellites = 0;  // used for the fix
  double course = 0.0;     // radians, 0 north, clockwise
  double hdop = 0.0;
};

// Metres per degree of latitude (polar radius 6356752.3141 m) and of longitude on the equator
// (equatorial radius 6378137 m).
inline constexpr double metres_per_degree_latitude = 110946.25761481377;
inline constexpr double metres_per_degree_longitude = 111319.49079327358;

// Where `to` lies seen from `from`, in metres. The longitude difference is taken the short way
// round (across the 180th meridian when that is shorter); the parallel is measured at the
// latitude farther from the equator. z is the altitude difference, or 0 without altitude.
Vector3 local_offset(const Point& from, const Point& to, bool with_altitude);
// The length of local_offset: 2-D without altitude, 3-D with it.
double distance(const Point& a, const Point& b, bool with_altitude);
// From point to the nearest point of the segment a-b.
double distance_to_segment(const Point& point, const Point& a, const Point& b, bool with_altitude);

}  // namespace gps
