// The main screen's track, GPS state and indicators, and the GPS dialog's sky view, on the built
// skins at both screen sizes: a recorded track drawn from the track store with its marks, and a
// screenshot of each under build/screens.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "app/controls/control_track.h"
#include "app/controls/gps_controls.h"
#include "app/controls/indicator.h"
#include "app/dialogs/form_about.h"
#include "app/dialogs/form_message.h"
#include "app/dialogs/form_note.h"
#include "app/tests/fake_driver.h"
#include "app/tests/screen_fixture.h"
#include "gps/transformation.h"
#include "model/document.h"
#include "model/marks.h"
#include "ui/controls/frame.h"
#include "ui/controls/progress.h"
#include "ui/draw/dib_surface.h"
#include "ui/menu/menu_controls.h"

namespace {

using screen_test::ScreenTest;
namespace headless = platform::window::headless;

// A loop of about 2 km near 10 E, 50 N with a point every 10 m and a gap in it.
std::vector<gps::Point> loop_points() {
  std::vector<gps::Point> points;
  // The angle is divided into 420 steps but only 400 are taken, so the last point stands at 342
  // degrees and the loop stays open where its final 20 steps would be.
  for (int i = 0; i < 400; ++i) {
    const double t = i * 2 * std::numbers::pi / 420;
    gps::Point p;
    // The sin(3t) term bends the sides of the oval. At i = 105, t is a quarter turn: sin(t) is 1
    // and sin(3t) is -1, giving longitude 10.004, latitude 50.004 and altitude 320.
    p.longitude = 10.0 + 0.006 * std::sin(t) + 0.002 * std::sin(3 * t);
    p.latitude = 50.0 + 0.004 * (1 - std::cos(t));
    p.altitude = 300 + 20 * std::sin(t);
    points.push_back(p);
  }
  return points;
}

// Adds nothing to the fixture; the separate name gives these tests a parameter list of their own,
// since every TEST_P of a suite runs for each value the suite is instantiated with.
class Screens : public ScreenTest {};

TEST_P(Screens, MainScreenTrackWithMarksGpsStateAndIndicators) {
  skinner::Form form(nullptr, *main_, L"FormMain");
  skinner::ControlMenuMain menu(form, L"menuMain");
  skinner::ControlFrame head(form, L"frmHead"), speed(form, L"frmSpeed"), height(form, L"frmHeight"),
      distance(form, L"frmDistance"), duration(form, L"frmDuration"), scale(form, L"frmScale");
  skinner::ControlButton zoom_in(form, L"btnZoomIn"), zoom_out(form, L"btnZoomOut"),
      pushpin(form, L"btnPushpin");
  // Declared before the control that takes its address, so it is destroyed after that control.
  gps::ControlGroup group;
  gps::controls::ControlGPSState state(&group, form, L"ctrlGPS");
  PanelIndicator indicators(form, L"panelIndicator");
  ControlTrack track(form, L"ctrlTrack");
  head.set_text(L"Current track");
  speed.set_text(L"38.5 km/h");
  height.set_text(L"312 m");
  distance.set_text(L"2.31 km");
  duration.set_text(L"0:14 h");
  scale.set_text(L"200 m");

  gps::Track store(path("track"));
  const std::vector<gps::Point> points = loop_points();
  // A refused point ends the test here, because the marks and the index check below count on all
  // 400 being stored.
  for (const gps::Point& p : points) ASSERT_TRUE(store.add(p, false));
  // The second values run from 0 to 330 in rising order, all below the 400 stored points.
  const std::vector<Mark> marks = {
      Mark(L"", 0, MarkType::Track_begin, 0, true), Mark(L"", 90, MarkType::Break, 60, true),
      Mark(L"Summit", 150, MarkType::Pushpin, 0, true), Mark(L"", 260, MarkType::Disconnect, 0, true),
      Mark(L"", 330, MarkType::Pass, 25, true)};
  gps::SimpleTransformation transformation;
  // Scale times the longer side is always 2800, whatever the screen: 280 pixels give 10, 560 give
  // 5.
  transformation.set_scale(2800.0 / std::max(track.size().x, track.size().y));
  show_track_around(track, store, marks, points.back(), transformation);
  // At most the quota of the render, then the last point and the pointer at the position.
  ASSERT_GE(track.items().size(), 3u);
  EXPECT_LE(track.items().size(), 502u);
  EXPECT_TRUE(track.items().back().style.pointer);
  // The stored points have indexes 0 to 399, so 400 is one past the last: the pointer is an extra
  // item, not a recorded point, and no line leads to it.
  EXPECT_EQ(track.items().back().point_index, 400);
  EXPECT_FALSE(track.items().back().joined);

  gps_test::FakeDriver driver;
  driver.state_ = gps::Driver::POSITION;
  group.on_gps_change(&driver);
  indicators.indicate(Hint::Pass, 5.0);
  indicators.indicate(Hint::SpeedUp, 5.0);
  indicators.indicate(Hint::Point, 0.1);
  // Texts, track and indicators are all set before activation, and the picture is taken before the
  // script runs, so nothing the script does can alter it.
  form.set_active(true);
  screenshot("main_track");
  run_script(form);
}

TEST_P(Screens, GpsDialogSkyViewAndState) {
  skinner::Form form(nullptr, *dialogs_, L"GPSSettings");
  skinner::ControlMenuMain menu(form, L"MenuMain");
  gps::ControlGroup group;
  gps::controls::ControlSkyView sky(&group, form, L"SkyView");
  gps::controls::ControlGPSState state(&group, form, L"GPSState");
  skinner::ControlProgress progress(form, L"pbProgress");
  skinner::ControlFrame port(form, L"frmPort");
  skinner::ControlButton manual(form, L"btnManual");
  port.set_text(L"COM21: @ 4800");
  progress.set_value(0.45);
  gps_test::FakeDriver driver;
  driver.state_ = gps::Driver::POSITION;
  driver.dgps_ = true;
  // Five entries are flagged true and five false. The third value is 31 or more in the true ones
  // and 27 or less in the others, with one negative value, -1, among the latter.
  driver.satellites_ = {{85, 10, 44, true},   {60, 45, 38, true}, {40, 120, 31, true}, {25, 200, 27, false},
                        {15, 250, 18, false}, {5, 300, 9, false}, {50, 330, 41, true}, {30, 80, -1, false},
                        {10, 160, 12, false}, {70, 270, 47, true}};
  group.on_gps_change(&driver);
  form.set_active(true);
  screenshot("gps_sky");
  run_script(form);
  // The driver is declared last and so destroyed first; the group is told there is none while the
  // driver still exists.
  group.on_gps_change(nullptr);
}

// The generator must return a different name for each parameter, as GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Screens, Screens, ::testing::ValuesIn(screen_test::kScreens),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace

namespace {

// Kept apart from Screens so that this test runs over the device list, without the screenshot
// tests running there too.
class EveryDevice : public screen_test::ScreenTest {};

// Every control and dialog of these screens finds its nodes on every device and screen.
TEST_P(EveryDevice, ScreensBuildFromTheSkinsWithoutAReport) {
  {
    // Each block destroys its form and controls before the next one builds its own.
    skinner::Form form(nullptr, *main_, L"FormMain");
    gps::ControlGroup group;
    gps::controls::ControlGPSState state(&group, form, L"ctrlGPS");
    PanelIndicator indicators(form, L"panelIndicator");
    ControlTrack track(form, L"ctrlTrack");
    EXPECT_EQ(track.image().size(), track.size());
    EXPECT_GT(track.size().x, 0);
    EXPECT_NE(indicators.hint_picture(Hint::Point).get_bitmap(), nullptr);
  }
  {
    skinner::Form form(nullptr, *dialogs_, L"GPSSettings");
    gps::ControlGroup group;
    gps::controls::ControlSkyView sky(&group, form, L"SkyView");
    gps::controls::ControlGPSState state(&group, form, L"GPSState");
  }
  { FormNote note(nullptr, *main_, L"Pushpin"); }
  // The messages are only constructed and destroyed, once per box name; no answer is awaited.
  for (const wchar_t* box : {L"MessageYesNo", L"MessageOk"})
    FormMessage message(nullptr, *dialogs_, L"c", L"t", box);
  copy_portal_files();
  {
    dialogs::FormAbout about(nullptr, *dialogs_, L"FormAbout", L"Morlenta", [](const std::wstring&) {});
    EXPECT_TRUE(about.frm_logo.own_visible());
    // The logo button is expected on every device but the smartphone, while the logo frame above
    // is expected on all of them.
    EXPECT_EQ(about.btn_logo.own_visible(), std::string(GetParam().device) != "smartphone");
  }
  // Checked after the last block, so a box recorded while any form above was built or destroyed
  // fails the test.
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, EveryDevice, ::testing::ValuesIn(screen_test::kDevices),
                         [](const auto& info) { return screen_test::screen_name(info.param); });

}  // namespace
