// The progress bar: a value between 0 and 1 shown as a filled track in one of four orientations;
// with a thumb ("TrackSize" above 0) also a slider the pointer drags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/anchors.h"
#include "ui/control.h"

namespace skinner {

// Orientations: 0 vertical growing downward, 1 horizontal growing leftward, 2 vertical growing
// upward, 3 horizontal growing rightward.
struct ProgressGeometry {
  Placement thumb;       // drawn with the track picture
  Placement filled;      // the part the progress picture covers
  Placement background;  // the part the background picture covers
  // Orientations 1 and 2 draw the progress picture first, then the background over it.
  bool progress_first = false;
  friend bool operator==(const ProgressGeometry&, const ProgressGeometry&) = default;
};
ProgressGeometry progress_geometry(int32_t orientation, Point position, Point size, int32_t track_size,
                                   double value);
// The value whose thumb centre is at the point, clamped to 0..1; 0 for a bar without length or an
// unknown orientation.
double progress_value_at(int32_t orientation, Point position, Point size, int32_t track_size, Point point);

class ControlProgressBase : public Control {
 public:
  ControlProgressBase(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlProgressBase() override;

  void on_pointer_move(Point point) override;
  void on_pointer_down(Point point, bool double_tap) override;
  void on_pointer_up(Point point, bool double_tap) override;
  void reload_properties() override;

  // Raises on_value_change_broadcast; the listener decides and calls set_value.
  virtual void on_user_value(double value);
  // Raises on_state_change_broadcast.
  virtual void on_value_change();
  virtual double value_from_point(Point point) const = 0;

  // Clamped to 0..1 (not a number gives 0); a change raises on_value_change and repaints.
  void set_value(double value);
  double value() const { return value_; }
  bool dragging() const { return dragging_; }

 protected:
  struct Pictures;
  const Pictures& pictures() const { return *pictures_; }
  void read_base_properties();

 private:
  std::unique_ptr<Pictures> pictures_;  // background, track, track while disabled
  double value_ = 0;
  bool dragging_ = false;
};

class ControlProgress : public ControlProgressBase {
 public:
  ControlProgress(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlProgress() override;

  void paint(Canvas& canvas, Point dirty_origin, Point dirty_size) override;
  void reload_properties() override;
  double value_from_point(Point point) const override;

  int32_t orientation() const { return orientation_; }
  int32_t track_size() const { return track_size_; }

 private:
  void read_properties();

  std::unique_ptr<Picture> progress_;
  int32_t orientation_ = 3;
  int32_t track_size_ = 0;
};

}  // namespace skinner
