// What a GPS driver reports, on screen: gps::Control and the group that fans one driver's events
// out to its members, the state button (a picture per driver state) and the sky view (satellites
// by elevation and azimuth, a picture by signal strength).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gps/driver.h"
#include "ui/controls/button.h"
#include "ui/draw/picture.h"

namespace gps {

class ControlGroup;

// A receiver of driver events that may belong to a group.
class Control : public virtual Driver::Listener {
 public:
  // Joins the group when there is one.
  explicit Control(ControlGroup* group);
  // Leaves its group.
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  void on_point(Driver*, const Point&, const DateTime&) override {}
  void on_gps_change(Driver*) override {}
  ControlGroup* group() const { return group_; }

 private:
  ControlGroup* group_;
};

// Passes one driver's events to its members in registration order. Its members must leave it
// before it goes: a group destroyed with members is a broken invariant.
class ControlGroup : public virtual Driver::Listener {
 public:
  ControlGroup() = default;
  ~ControlGroup() override;
  ControlGroup(const ControlGroup&) = delete;
  ControlGroup& operator=(const ControlGroup&) = delete;

  void add(Control* control);
  void remove(Control* control);
  void on_point(Driver* driver, const Point& point, const DateTime& received) override;
  void on_gps_change(Driver* driver) override;
  const std::vector<Control*>& members() const { return members_; }

 private:
  template <class Call>
  void for_each_member(Call call);
  std::vector<Control*> members_;
};

namespace controls {

// A button showing the driver's state; a tap is an ordinary click.
class ControlGPSState : public skinner::ControlButton, public gps::Control {
 public:
  ControlGPSState(ControlGroup* group, skinner::Container& parent, const std::wstring& name,
                  int32_t kind = skinner::KIND_FORM_CONTROL);
  ~ControlGPSState() override;

  void paint(skinner::Canvas& canvas, skinner::Point dirty_origin, skinner::Point dirty_size) override;
  void reload_properties() override;
  void on_gps_change(Driver* driver) override;

  void load_properties();
  // The picture for a state (0 to 4) and DGPS flag; the empty picture for any other state.
  const skinner::Picture& state_picture(int state, bool dgps) const;
  int state() const { return state_; }
  bool dgps() const { return dgps_; }

 private:
  skinner::Picture unknown_, no_gps_, no_data_, no_position_, position_, dgps_picture_, none_;
  int state_ = Driver::UNKNOWN;
  bool dgps_ = false;
};

// The satellites of the driver's table over a background picture.
class ControlSkyView : public skinner::Control, public gps::Control {
 public:
  static constexpr int satellite_picture_count = 10;

  ControlSkyView(ControlGroup* group, skinner::Container& parent, const std::wstring& name,
                 int32_t kind = skinner::KIND_FORM_CONTROL);
  ~ControlSkyView() override;

  void paint(skinner::Canvas& canvas, skinner::Point dirty_origin, skinner::Point dirty_size) override;
  void reload_properties() override;
  void on_gps_change(Driver* driver) override;

  void load_properties();
  void set_satellites(const std::vector<SatelliteInfo>& satellites);
  const std::vector<SatelliteInfo>& satellites() const { return satellites_; }

  // Where a satellite is drawn and with which picture; false when it is not drawn (never
  // reported, or elevation or azimuth out of range).
  struct Placement {
    int picture = 0;        // 0 to 9
    skinner::Point offset;  // from the background's centre
  };
  static bool place(const SatelliteInfo& satellite, int background_height, Placement& out);

 private:
  skinner::Picture background_;
  std::array<skinner::Picture, satellite_picture_count> satellite_pictures_;
  std::vector<SatelliteInfo> satellites_;
};

}  // namespace controls
}  // namespace gps
