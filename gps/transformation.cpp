// The local equirectangular transformation and its longitude folding.
#include "gps/transformation.h"

#include <cmath>

namespace gps {

namespace {

// 10,000,000 / 90: metres per degree of latitude.
constexpr double kMetresPerDegree = 111111.11111111111;
constexpr double kRadiansPerDegree = 0.017453292519943295;

bool valid_latitude(double latitude) { return latitude >= -90.0 && latitude <= 90.0; }  // NaN fails

}  // namespace

double SimpleTransformation::wrap_longitude(double v) {
  if (v > 180.0) {
    // Integer part and remainder in floating point: a cast of a huge value to an integer type
    // would overflow. Both steps are exact, so the fraction survives unchanged.
    const double n = std::trunc(v);
    double r = std::fmod(n, 360.0);
    if (r > 180.0) r -= 360.0;
    return r + (v - n);
  }
  if (v < -180.0) return -wrap_longitude(-v);
  return v;
}

bool SimpleTransformation::to_plane(double longitude, double latitude, double& x, double& y) const {
  if (!valid_latitude(latitude) || !std::isfinite(longitude)) return false;
  const double dlon = wrap_longitude(longitude - center_longitude_);
  const double dlat = latitude - center_latitude_;
  const double px = a_ * dlon + b_ * dlat;
  const double py = c_ * dlon + d_ * dlat;
  // Only reachable with an extreme scale; such a point cannot be drawn anywhere.
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  x = px;
  y = py;
  return true;
}

bool SimpleTransformation::to_geo(double x, double y, double& longitude, double& latitude) const {
  const double lat = g_ * x + h_ * y + center_latitude_;
  if (!valid_latitude(lat)) return false;
  // Near a pole the longitude factor is huge, so a far point can overflow even when its latitude
  // is fine.
  const double lon = e_ * x + f_ * y + center_longitude_;
  if (!std::isfinite(lon)) return false;
  longitude = wrap_longitude(lon);
  latitude = lat;
  return true;
}

void SimpleTransformation::set_scale(double scale) {
  // A scale at which a degree has no finite, non-zero size in plane units is refused like a zero
  // one, so neither matrix can hold an infinity.
  if (!(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(kMetresPerDegree / scale) ||
      scale == scale_)
    return;
  scale_ = scale;
  update();
}

void SimpleTransformation::set_center(double longitude, double latitude) {
  if (!valid_latitude(latitude) || !std::isfinite(longitude)) return;
  center_longitude_ = wrap_longitude(longitude);
  center_latitude_ = latitude;
  cos_latitude_ = std::cos(latitude * kRadiansPerDegree);
  update();
}

void SimpleTransformation::set_rotation(double angle) {
  if (!std::isfinite(angle) || angle == rotation_) return;
  rotation_ = angle;
  cos_rotation_ = std::cos(angle);
  sin_rotation_ = std::sin(angle);
  update();
}

bool SimpleTransformation::center_at(double x, double y) {
  double longitude = 0.0, latitude = 0.0;
  if (!to_geo(x, y, longitude, latitude)) return false;
  set_center(longitude, latitude);
  return true;
}

void SimpleTransformation::rotate(double delta) { set_rotation(rotation_ + delta); }

void SimpleTransformation::update() {
  const double k = kMetresPerDegree / scale_;  // plane units per degree
  const double s = 1.0 / k;
  a_ = cos_latitude_ * k * cos_rotation_;
  b_ = k * sin_rotation_;
  c_ = -(cos_latitude_ * k * sin_rotation_);
  d_ = k * cos_rotation_;
  // cos latitude is never 0 in doubles: cos(90 degrees) is about 6e-17.
  e_ = s * cos_rotation_ / cos_latitude_;
  f_ = -(s * sin_rotation_) / cos_latitude_;
  g_ = s * sin_rotation_;
  h_ = s * cos_rotation_;
}

}  // namespace gps
