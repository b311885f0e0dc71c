// Geographic <-> plane transformation: the interface the track screens project through, and its
// local equirectangular implementation with centre, scale and rotation.
#pragma once

namespace gps {

// Longitude and latitude in degrees to plane units and back; the plane's y axis points north.
class Transformation {
 public:
  // Virtual so that any transformation, including one derived from SimpleTransformation, can be
  // deleted through a base pointer without undefined behaviour.
  virtual ~Transformation() = default;

  // Each returns false, leaving the outputs untouched, for a position or point it cannot map.
  virtual bool to_plane(double longitude, double latitude, double& x, double& y) const = 0;
  virtual bool to_geo(double x, double y, double& longitude, double& latitude) const = 0;
  virtual void set_scale(double scale) = 0;
  virtual void set_center(double longitude, double latitude) = 0;
  virtual void set_rotation(double angle) = 0;
  // Moves the centre to the plane point; false (nothing changes) when that point has no position.
  virtual bool center_at(double x, double y) = 0;
  virtual void rotate(double delta) = 0;
};

// A local equirectangular projection around a centre: one degree of latitude is
// 111111.111... / scale plane units, one degree of longitude that times the cosine of the centre
// latitude, and the plane is turned by the rotation.
class SimpleTransformation : public Transformation {
 public:
  SimpleTransformation() = default;

  bool to_plane(double longitude, double latitude, double& x, double& y) const override;
  bool to_geo(double x, double y, double& longitude, double& latitude) const override;
  // Metres per plane unit; ignored unless positive and finite, and when unchanged.
  void set_scale(double scale) override;
  // Ignored when the latitude is outside [-90, 90] or the longitude is not finite.
  void set_center(double longitude, double latitude) override;
  // Radians; ignored when unchanged or not finite.
  void set_rotation(double angle) override;
  // Both go through the virtual operations, so a derived class's overrides take part.
  bool center_at(double x, double y) override;
  void rotate(double delta) override;

  double scale() const { return scale_; }
  double center_longitude() const { return center_longitude_; }
  double center_latitude() const { return center_latitude_; }
  double rotation() const { return rotation_; }

  // Folds the integer part of a longitude (or a difference of two) into (-180, 180] and keeps the
  // fraction, so 190.25 becomes -169.75 and 540.5 becomes 180.5. Values in [-180, 180] are
  // returned unchanged; any finite value gives a finite result, a non-finite one NaN.
  static double wrap_longitude(double v);

 private:
  void update();

  double scale_ = 1.0;             // metres per plane unit
  double center_longitude_ = 0.0;  // degrees
  double center_latitude_ = 0.0;   // degrees
  double rotation_ = 0.0;          // radians
  double cos_rotation_ = 1.0, sin_rotation_ = 0.0;
  double cos_latitude_ = 1.0;  // of the centre latitude
  // Plane from degree offsets (x = a dlon + b dlat, y = c dlon + d dlat) and its inverse.
  double a_ = 1.0, b_ = 0.0, c_ = 0.0, d_ = 1.0;
  double e_ = 1.0, f_ = 0.0, g_ = 0.0, h_ = 1.0;
};

}  // namespace gps
