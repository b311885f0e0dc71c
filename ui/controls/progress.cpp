// The progress bar and slider: its value, its geometry in four orientations and the drag.
#include "ui/controls/progress.h"

#include <algorithm>
#include <cmath>

#include "ui/draw/picture.h"

namespace skinner {

namespace {

// A value from 0 to 1 is turned into rectangles for painting, and a pointer position is turned
// back into a value by the inverse calculation. Orientation 0 fills downwards, 1 leftwards, 2
// upwards and 3 rightwards. Dragging doesn't store anything: it broadcasts the value the user asks
// for, and the bar moves once set_value is called, which clamps, stores, notifies and repaints.
// The base class keeps the value and the drag state, while ControlProgress supplies the geometry
// and the drawing.
int32_t times(int32_t length, double factor) {
  return static_cast<int32_t>(length * factor);
}

// NaN is caught first because std::clamp would not bring it into range, and as it never equals
// itself, set_value would see a change on each call.
double clamp_unit(double v) {
  return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

}  // namespace

// The thumb travels over the length less its own size t, so it stays inside for v from 0 to 1; v
// is not clamped here. For orientation 3 with p.x 10, width 110, t 10 and v 0.25, done is 25 and
// the thumb starts at 35.
ProgressGeometry progress_geometry(int32_t orientation, Point p, Point s, int32_t t, double v) {
  ProgressGeometry g;
  const Placement whole{p, s};
  switch (orientation) {
    case 0: {
      const int32_t done = times(s.y - t, v);
      g.thumb = {{p.x, p.y + done}, {s.x, t}};
      g.filled = {p, {s.x, done}};
      g.background = whole;
      break;
    }
    case 1: {
      // Here the remainder is measured, and the background covers that part of a full-size
      // progress picture. With width 110, t 10 and v 0.25, rest is 75, so the fill shows to the
      // right of it; progress_first tells paint to draw in that order.
      const int32_t rest = times(s.x - t, 1 - v);
      g.thumb = {{p.x + rest, p.y}, {t, s.y}};
      g.filled = whole;
      g.background = {p, {rest, s.y}};
      g.progress_first = true;
      break;
    }
    case 2: {
      const int32_t rest = times(s.y - t, 1 - v);
      g.thumb = {{p.x, p.y + rest}, {s.x, t}};
      g.filled = whole;
      g.background = {p, {s.x, rest}};
      g.progress_first = true;
      break;
    }
    case 3: {
      const int32_t done = times(s.x - t, v);
      g.thumb = {{p.x + done, p.y}, {t, s.y}};
      g.filled = {p, {done, s.y}};
      g.background = whole;
      break;
    }
    default:
      break;
  }
  return g;
}

// Half the thumb is taken off so that its centre lands under the pointer. For orientation 3 with
// p.x 10, width 110 and t 10, a point at 40 gives (40 - 5 - 10) / 100 = 0.25.
double progress_value_at(int32_t orientation, Point p, Point s, int32_t t, Point point) {
  double along = 0, length = 0;
  switch (orientation) {
    case 0:
      along = point.y - t / 2 - p.y, length = s.y - t;
      break;
    case 1:
      along = s.x - t / 2 - point.x + p.x, length = s.x - t;
      break;
    case 2:
      along = s.y - t / 2 - point.y + p.y, length = s.y - t;
      break;
    case 3:
      along = point.x - t / 2 - p.x, length = s.x - t;
      break;
    default:
      return 0;
  }
  // A thumb as long as the bar leaves no travel, which would mean dividing by zero.
  return length == 0 ? 0 : clamp_unit(along / length);
}

// ---- ControlProgressBase -------------------------------------------------------------------------

struct ControlProgressBase::Pictures {
  Picture background, track, track_disabled;
};

ControlProgressBase::ControlProgressBase(Container& parent, const std::wstring& name, int32_t kind)
    : Control(parent, name, kind), pictures_(std::make_unique<Pictures>()) {
  // The derived part doesn't exist yet, so only the shared pictures are read; ControlProgress
  // reads its own properties in its constructor.
  read_base_properties();
}

ControlProgressBase::~ControlProgressBase() = default;

void ControlProgressBase::read_base_properties() {
  pictures_->background = get_picture(L"Background", Picture());
  pictures_->track = get_picture(L"Track", Picture());
  pictures_->track_disabled = get_picture(L"TrackDisabled", Picture());
}

void ControlProgressBase::reload_properties() {
  Control::reload_properties();
  read_base_properties();
}

void ControlProgressBase::set_value(double value) {
  value = clamp_unit(value);
  // Compared after clamping: 1.2 on a full bar changes nothing and notifies no one. A listener
  // that sets the same value again therefore starts no loop.
  if (value == value_) return;
  value_ = value;
  on_value_change();
  invalidate();
}

void ControlProgressBase::on_user_value(double value) {
  on_value_change_broadcast(this, value);
}
void ControlProgressBase::on_value_change() {
  on_state_change_broadcast(this);
}

void ControlProgressBase::on_pointer_down(Point point, bool double_tap) {
  // The second press of a double tap neither starts a drag nor asks for a value.
  if (double_tap) return;
  dragging_ = true;
  on_user_value(value_from_point(point));
}

void ControlProgressBase::on_pointer_move(Point point) {
  // No bounds are checked: a drag past either end asks for 0 or 1.
  if (dragging_) on_user_value(value_from_point(point));
}

void ControlProgressBase::on_pointer_up(Point, bool) {
  dragging_ = false;
}

// ---- ControlProgress -----------------------------------------------------------------------------

ControlProgress::ControlProgress(Container& parent, const std::wstring& name, int32_t kind)
    : ControlProgressBase(parent, name, kind), progress_(std::make_unique<Picture>()) {
  read_properties();
}

ControlProgress::~ControlProgress() = default;

void ControlProgress::read_properties() {
  // Any value outside 0 to 3 makes value_from_point return 0.
  orientation_ = get_int(L"Orientation", 3);
  *progress_ = get_picture(L"Progress", Picture());
  track_size_ = get_scaled_int(L"TrackSize", 0);
}

void ControlProgress::reload_properties() {
  ControlProgressBase::reload_properties();
  read_properties();
}

double ControlProgress::value_from_point(Point point) const {
  return progress_value_at(orientation_, position(), size(), track_size_, point);
}

void ControlProgress::paint(Canvas& canvas, Point dirty_origin, Point dirty_size) {
  const ProgressGeometry g = progress_geometry(orientation_, position(), size(), track_size_, value());
  const Picture& background = pictures().background;
  if (g.progress_first) {
    progress_->draw(canvas, g.filled.position, g.filled.size);
    background.draw(canvas, g.background.position, g.background.size);
  } else {
    background.draw(canvas, g.background.position, g.background.size);
    progress_->draw(canvas, g.filled.position, g.filled.size);
  }
  // Drawn after both pictures, since the thumb lies over the edge where they meet.
  const Picture& thumb = is_enabled() ? pictures().track : pictures().track_disabled;
  thumb.draw(canvas, g.thumb.position, g.thumb.size);
  Control::paint(canvas, dirty_origin, dirty_size);
}

}  // namespace skinner
