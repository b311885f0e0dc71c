// The GPS state button, the sky view, and the group that passes driver events to them.
#include "app/controls/gps_controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/report.h"
#include "ui/draw/canvas.h"

namespace gps {

// Passes driver events from a group to the on-screen controls registered with it. A control joins
// in its constructor and leaves in its destructor through a raw pointer, so the group has to
// outlive its members. The state button and the sky view copy what they need when the driver
// changes and only ask for a repaint; painting later works from those copies and never reads the
// driver. Their pictures come from the skin, at construction and again on each reload.
Control::Control(ControlGroup* group) : group_(group) {
  if (group_) group_->add(this);
}

Control::~Control() {
  if (group_) group_->remove(this);
}

ControlGroup::~ControlGroup() {
  if (!members_.empty())
    report(L"ControlGroup::~ControlGroup()", L"ControlGroup is destroyed, but listeners are not empty");
}

// Does not look for duplicates: a control added twice is called twice for each event and has to be
// removed twice.
void ControlGroup::add(Control* control) {
  members_.push_back(control);
}

// A control that is not in the list is ignored, and the order of the others stays as it was.
void ControlGroup::remove(Control* control) {
  auto it = std::find(members_.begin(), members_.end(), control);
  if (it != members_.end()) members_.erase(it);
}

template <class Call>
void ControlGroup::for_each_member(Call call) {
  // A member may leave (or be destroyed) while an earlier one is told: only those still in the
  // group are called.
  const std::vector<Control*> members = members_;
  // The lookup compares addresses only, so a member destroyed during the round is never
  // dereferenced. One that joins during the round is not in the copy and first hears the next
  // event.
  for (Control* c : members)
    if (std::find(members_.begin(), members_.end(), c) != members_.end()) call(c);
}

void ControlGroup::on_point(Driver* driver, const Point& point, const DateTime& received) {
  for_each_member([&](Control* c) { c->on_point(driver, point, received); });
}

void ControlGroup::on_gps_change(Driver* driver) {
  for_each_member([&](Control* c) { c->on_gps_change(driver); });
}

namespace controls {

// ---- ControlGPSState ----------------------------------------------------------------------------

ControlGPSState::ControlGPSState(ControlGroup* group, skinner::Container& parent, const std::wstring& name,
                                 int32_t kind)
    : ControlButton(parent, name, kind), gps::Control(group) {
  set_want_focus(false);
  load_properties();
}

ControlGPSState::~ControlGPSState() = default;

void ControlGPSState::load_properties() {
  const skinner::Picture none;
  no_gps_ = get_picture(L"NO_GPS", none);
  // The order matters: no_gps_ has to be loaded before it serves as the fallback here, and
  // position_ before it does so for the DGPS picture.
  unknown_ = get_picture(L"UNKNOWN", no_gps_);
  no_data_ = get_picture(L"NO_DATA", none);
  no_position_ = get_picture(L"NO_POSITION", none);
  position_ = get_picture(L"POSITION", none);
  dgps_picture_ = get_picture(L"DGPS", position_);
}

void ControlGPSState::reload_properties() {
  ControlButton::reload_properties();
  load_properties();
}

// Returns a reference to a member, valid while the control lives. The DGPS flag counts only in the
// POSITION state.
const skinner::Picture& ControlGPSState::state_picture(int state, bool dgps) const {
  switch (state) {
    case Driver::UNKNOWN:
      return unknown_;
    case Driver::NO_GPS:
      return no_gps_;
    case Driver::NO_DATA:
      return no_data_;
    case Driver::NO_POSITION:
      return no_position_;
    case Driver::POSITION:
      return dgps ? dgps_picture_ : position_;
    default:
      return none_;
  }
}

void ControlGPSState::paint(skinner::Canvas& canvas, skinner::Point dirty_origin, skinner::Point dirty_size) {
  ControlButton::paint(canvas, dirty_origin, dirty_size);
  // Drawn after the button's own painting, so the state picture lies on top of it.
  state_picture(state_, dgps_).draw(canvas, position(), size());
}

void ControlGPSState::on_gps_change(Driver* driver) {
  // No driver reads as UNKNOWN without DGPS, which are also the initial values, so a null event on
  // a new control repaints nothing.
  const int state = driver ? driver->state() : Driver::UNKNOWN;
  const bool dgps = driver ? driver->is_dgps() : false;
  // Told at every fix: the same state shown again repaints nothing.
  if (state == state_ && dgps == dgps_) return;
  state_ = state;
  dgps_ = dgps;
  invalidate();
}

// ---- ControlSkyView -----------------------------------------------------------------------------

ControlSkyView::ControlSkyView(ControlGroup* group, skinner::Container& parent, const std::wstring& name,
                               int32_t kind)
    : skinner::Control(parent, name, kind), gps::Control(group) {
  load_properties();
  set_want_focus(false);
}

ControlSkyView::~ControlSkyView() = default;

void ControlSkyView::load_properties() {
  const skinner::Picture none;
  background_ = get_picture(L"Background", none);
  for (int i = 0; i < satellite_picture_count; ++i)
    satellite_pictures_[static_cast<size_t>(i)] = get_picture(L"satellite_" + std::to_wstring(i), none);
}

void ControlSkyView::reload_properties() {
  skinner::Control::reload_properties();
  load_properties();
}

// Takes a copy of the table, so painting still works after the driver is gone. Nothing is compared
// here: each event repaints.
void ControlSkyView::on_gps_change(Driver* driver) {
  if (driver)
    satellites_ = driver->satellites();
  else
    satellites_.clear();
  invalidate();
}

void ControlSkyView::set_satellites(const std::vector<SatelliteInfo>& satellites) {
  satellites_ = satellites;
  invalidate();
}

bool ControlSkyView::place(const SatelliteInfo& satellite, int background_height, Placement& out) {
  // A row the receiver never filled in, or angles no sky has, would land anywhere.
  if (satellite.snr < 0) return false;
  if (satellite.elevation < 0 || satellite.elevation > 90) return false;
  if (satellite.azimuth < 0 || satellite.azimuth >= 360) return false;
  const double radians = std::numbers::pi / 180.0;
  // The zenith falls on the centre and the horizon on a circle of 0.4 of the background's height.
  // With a height of 200, elevation 0 gives r = 80, elevation 60 about 40 and elevation 90 about
  // 0.
  const double r = std::cos(satellite.elevation * radians) * background_height * 0.4;
  // Azimuth 0 points along +x and 90 along +y: r = 80 at azimuth 90 gives the offset (0, 80).
  // Truncation goes towards zero, so opposite directions round alike.
  out.offset = {static_cast<int32_t>(std::trunc(std::cos(satellite.azimuth * radians) * r)),
                static_cast<int32_t>(std::trunc(std::sin(satellite.azimuth * radians) * r))};
  // A satellite in use takes picture 9 whatever its signal. Otherwise the tens of the strength
  // choose: 7 gives 0, 37 gives 3, and 120 is capped to 99 and gives 9, which keeps the index
  // inside the array.
  out.picture = satellite.used ? 9 : std::min(satellite.snr, 99) / 10;
  return true;
}

void ControlSkyView::paint(skinner::Canvas& canvas, skinner::Point dirty_origin, skinner::Point dirty_size) {
  canvas.push_clip(position(), size());
  skinner::ClipScope clip(canvas);
  background_.draw(canvas, position(), size());
  const skinner::Point b = background_.get_size();
  for (const SatelliteInfo& satellite : satellites_) {
    Placement at;
    if (!place(satellite, b.y, at)) continue;
    const skinner::Picture& picture = satellite_pictures_[static_cast<size_t>(at.picture)];
    const skinner::Point p = picture.get_size();
    // Centres the picture on its place, measured from the middle of the background picture, not of
    // the control. Position (10, 10), background 200 by 200, offset (0, 80) and a 16 by 16 picture
    // give (102, 182).
    picture.draw(
        canvas,
        {position().x + b.x / 2 + at.offset.x - p.x / 2, position().y + b.y / 2 + at.offset.y - p.y / 2}, p);
  }
  skinner::Control::paint(canvas, dirty_origin, dirty_size);
}

}  // namespace controls
}  // namespace gps
