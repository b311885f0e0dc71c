// The GPS state picture table and its fall-backs, the sky view's positions and pictures, and the
// group that passes a driver's events to its members.
#include "app/controls/gps_controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tests/fake_driver.h"
#include "ui/draw/dib_surface.h"
#include "ui/tests/controls/controls_fixture.h"

namespace {

using gps::Driver;
using gps::SatelliteInfo;
using gps::controls::ControlGPSState;
using gps::controls::ControlSkyView;

using gps_test::FakeDriver;

// Pixel colours of the state pictures.
constexpr uint32_t kUnknown = 0x808080, kNoGps = 0xFF0000, kNoData = 0xFF8000, kNoPosition = 0xFFFF00,
                   kPosition = 0x00FF00, kDgps = 0x0000FF;

// The group and both controls live here, but nothing exists until a test calls make(). A test may
// call it again for another skin, provided it resets the controls first.
class GpsControlsTest : public controls_test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Each picture is one solid colour, so a single pixel read back tells which one was painted.
    for (auto [stem, rgb] : {std::pair{"unknown", kUnknown},
                             {"nogps", kNoGps},
                             {"nodata", kNoData},
                             {"noposition", kNoPosition},
                             {"position", kPosition},
                             {"dgps", kDgps},
                             {"sky", 0x102030u},
                             {"sat4", 0xFFFFFFu},
                             {"sat9", 0x00FFFFu}}) {
      // rfind with start 0 matches only at the front, so "sat4" and "sat9" become 4 x 4 markers
      // and the other stems fill 40 x 40.
      int side = std::string(stem).rfind("sat", 0) == 0 ? 4 : 40;
      put_picture(stem, ui_test::plain_image(side, side, 0xFF000000 | rgb));
    }
  }
  // The controls were built on the form and joined group_, so they go first, while both still
  // stand.
  void TearDown() override {
    state_.reset();
    sky_.reset();
    ControlsTest::TearDown();
  }

  // The state button at (10, 10) 40 x 40; the sky view at (60, 10) 60 x 60 over a 40 x 40 sky.
  void make(bool with_fallback_pictures) {
    skinwriter::Skin skin = new_skin();
    skinwriter::Form& f = test_form(skin);
    skinwriter::Node& s = place(f.control(L"ctrlGPS"), 10, 10, 40, 40);
    s.picture(L"NO_GPS", picture(L"nogps", 40, 40))
        .picture(L"NO_DATA", picture(L"nodata", 40, 40))
        .picture(L"NO_POSITION", picture(L"noposition", 40, 40))
        .picture(L"POSITION", picture(L"position", 40, 40));
    // True means that the skin lacks UNKNOWN and DGPS, so the control has to borrow: NO_GPS
    // without a driver, POSITION for a differential fix.
    if (!with_fallback_pictures)
      s.picture(L"UNKNOWN", picture(L"unknown", 40, 40)).picture(L"DGPS", picture(L"dgps", 40, 40));
    // The view is larger than its background on purpose: positions must follow the background's
    // size, 40, and not the control's 60.
    skinwriter::Node& k = place(f.control(L"SkyView"), 60, 10, 60, 60);
    k.picture(L"Background", picture(L"sky", 40, 40))
        .picture(L"satellite_4", picture(L"sat4", 4, 4))
        .picture(L"satellite_9", picture(L"sat9", 4, 4));
    make_form(skin);
    state_ = std::make_unique<ControlGPSState>(&group_, *form_, L"ctrlGPS");
    sky_ = std::make_unique<ControlSkyView>(&group_, *form_, L"SkyView");
  }

  // The surface covers the whole form, so x and y are form coordinates and not relative to the
  // control. The mask drops the top byte, leaving a value that compares with the colour constants.
  uint32_t paint_and_read(skinner::Control& c, int x, int y) {
    skinner::DibSurface target({240, 260});
    skinner::Canvas canvas(target.create_canvas());
    c.paint(canvas, {0, 0}, {240, 260});
    return target.bitmap()->at(x, y) & 0xFFFFFF;
  }

  // Declared before the controls and so destroyed after them: a group that still has members when
  // it is destroyed ends the process.
  gps::ControlGroup group_;
  std::unique_ptr<ControlGPSState> state_;
  std::unique_ptr<ControlSkyView> sky_;
};

// The rows without a driver still carry POSITION and DGPS, to show that neither counts then. The
// NO_DATA and NO_POSITION rows set DGPS as well, which changes the picture only at POSITION.
TEST_F(GpsControlsTest, StatePictureByDriverStateAndDgpsWithTheSkinsFallbacks) {
  struct Case {
    bool fallbacks;  // the skin has no UNKNOWN and no DGPS picture
    bool driver;
    Driver::State state;
    bool dgps;
    uint32_t rgb;
  } cases[] = {
      {false, false, Driver::POSITION, true, kUnknown},
      {true, false, Driver::POSITION, true, kNoGps},
      {false, true, Driver::UNKNOWN, false, kUnknown},
      {false, true, Driver::NO_GPS, false, kNoGps},
      {false, true, Driver::NO_DATA, true, kNoData},
      {false, true, Driver::NO_POSITION, true, kNoPosition},
      {false, true, Driver::POSITION, false, kPosition},
      {false, true, Driver::POSITION, true, kDgps},
      {true, true, Driver::POSITION, true, kPosition},
  };
  for (const Case& c : cases) {
    // The old controls leave the group and let go of the old form before make() builds the next
    // one. Left to the assignments in make(), they would go only after the form had been replaced.
    state_.reset();
    sky_.reset();
    make(c.fallbacks);
    FakeDriver driver;
    driver.state_ = c.state;
    driver.dgps_ = c.dgps;
    group_.on_gps_change(c.driver ? &driver : nullptr);
    EXPECT_EQ(paint_and_read(*state_, 30, 30), c.rgb) << "fallbacks " << c.fallbacks << " driver " << c.driver
                                                      << " state " << c.state << " dgps " << c.dgps;
  }
  // State values outside the table, on either side, give no picture at all, not even a fall-back.
  // state_ is the control left from the last case.
  EXPECT_EQ(state_->state_picture(7, false).get_bitmap(), nullptr);
  EXPECT_EQ(state_->state_picture(-1, true).get_bitmap(), nullptr);
  EXPECT_FALSE(state_->wants_focus());
}

// The distance from the centre is 0.4 x height x cos(elevation): at 60 degrees 40 x 0.5 = 20. At
// elevation 30 and azimuth 45 it is 34.6, and each axis gets 34.6 x 0.707 = 24.5, cut to 24. The
// picture is SNR / 10, at most 9, so 45 gives 4 and 120 gives 9; a used satellite takes 9 whatever
// its SNR.
TEST(SkyViewPlace, PositionsAndPicturesFromElevationAzimuthAndSnr) {
  struct Case {
    SatelliteInfo satellite;  // elevation, azimuth, SNR, used
    bool drawn;
    int picture;
    int dx, dy;  // background 100 px high: radius 40 at the horizon
  } cases[] = {
      {{90, 123, 30, false}, true, 3, 0, 0},  {{0, 0, 45, false}, true, 4, 40, 0},
      {{0, 90, 45, false}, true, 4, 0, 40},   {{0, 180, 45, false}, true, 4, -40, 0},
      {{60, 270, 5, false}, true, 0, 0, -20}, {{30, 45, 120, false}, true, 9, 24, 24},
      {{30, 45, 12, true}, true, 9, 24, 24},  {{45, 0, 0, false}, true, 0, 28, 0},
      {{45, 0, -1, false}, false, 0, 0, 0},   {{45, 0, -50, true}, false, 0, 0, 0},
      {{-5, 0, 30, false}, false, 0, 0, 0},   {{91, 0, 30, false}, false, 0, 0, 0},
      {{45, -1, 30, false}, false, 0, 0, 0},  {{45, 360, 30, false}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ControlSkyView::Placement at;
    const SatelliteInfo& s = c.satellite;
    const std::string what = "elevation " + std::to_string(s.elevation) + " azimuth " +
                             std::to_string(s.azimuth) + " snr " + std::to_string(s.snr);
    // A negative SNR, an elevation outside 0 to 90 or an azimuth outside 0 to 359 means not drawn,
    // even for a used satellite.
    ASSERT_EQ(ControlSkyView::place(s, 100, at), c.drawn) << what;
    // The zeros in the rows not drawn are fillers and are compared with nothing.
    if (!c.drawn) continue;
    EXPECT_EQ(at.picture, c.picture) << what;
    EXPECT_EQ(at.offset, (skinner::Point{c.dx, c.dy})) << what;
  }
}

TEST_F(GpsControlsTest, SkyViewDrawsTheDriversSatellitesAroundTheBackgroundsCentre) {
  make(false);
  FakeDriver driver;
  // Overhead (SNR 45, picture 4) and used at the horizon to the east (picture 9).
  driver.satellites_ = {{90, 0, 45, false}, {0, 0, 20, true}, {45, 0, -1, false}};
  group_.on_gps_change(&driver);
  // The list keeps the satellite with SNR -1 too; it is left out only when painting.
  ASSERT_EQ(sky_->satellites().size(), 3u);
  // The sky's centre is (60 + 20, 10 + 20); 0.4 x 40 = 16 to the east.
  EXPECT_EQ(paint_and_read(*sky_, 80, 30), 0xFFFFFFu);
  // By its SNR of 20 this one would ask for satellite_2, which the skin lacks; being used gives it
  // picture 9.
  EXPECT_EQ(paint_and_read(*sky_, 96, 30), 0x00FFFFu);
  // At elevation 45 the third satellite would sit 16 x cos 45 = 11 px from the centre, at x = 91,
  // which the 4 px markers at 80 and 96 do not reach.
  EXPECT_EQ(paint_and_read(*sky_, 91, 30), 0x102030u) << "the unreported satellite is not drawn";
  // Losing the driver empties the list, so only the bare sky is left at the centre.
  group_.on_gps_change(nullptr);
  EXPECT_TRUE(sky_->satellites().empty());
  EXPECT_EQ(paint_and_read(*sky_, 80, 30), 0x102030u);
  EXPECT_FALSE(sky_->wants_focus());
}

class Recorder : public gps::Control {
 public:
  // The base constructor enters the object in the group, if there is one. The log is held by
  // reference and must outlive the recorder.
  Recorder(gps::ControlGroup* group, std::string name, std::vector<std::string>& log)
      : gps::Control(group), name_(std::move(name)), log_(log) {}
  void on_gps_change(Driver* d) override { log_.push_back(name_ + (d ? " driver" : " none")); }
  void on_point(Driver*, const gps::Point&, const DateTime&) override { log_.push_back(name_ + " point"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(ControlGroup, PassesEventsToItsMembersInRegistrationOrderUntilTheyLeave) {
  std::vector<std::string> log;
  gps::ControlGroup group;
  FakeDriver driver;
  {
    // The inner scope ends a and b before the group, and their destructors take them out of it.
    Recorder a(&group, "a", log), b(&group, "b", log);
    // Without a group it is registered nowhere, so its name must not turn up in the log.
    Recorder loner(nullptr, "loner", log);
    group.on_gps_change(&driver);
    group.on_point(&driver, gps::Point(), DateTime());
    group.on_gps_change(nullptr);
  }
  EXPECT_THAT(log, ::testing::ElementsAre("a driver", "b driver", "a point", "b point", "a none", "b none"));
  EXPECT_TRUE(group.members().empty());
}

// EXPECT_EXIT runs the block in a child process, so the exit does not take the other tests with
// it, and matches the text against what the child writes to stderr.
TEST(ControlGroupDeathTest, DestroyedWithMembersIsFatal) {
  EXPECT_EXIT(
      {
        std::vector<std::string> log;
        auto* group = new gps::ControlGroup;
        new Recorder(group, "left behind", log);
        delete group;
      },
      ::testing::ExitedWithCode(1), "ControlGroup is destroyed, but listeners are not empty");
}

}  // namespace

namespace {

TEST(ControlGroup, AMemberThatGoesWhileAnEarlierOneIsToldIsNotCalled) {
  std::vector<std::string> log;
  gps::ControlGroup group;
  auto second = std::make_unique<Recorder>(&group, "second", log);
  struct Closer : gps::Control {
    // A reference to the test's own pointer: resetting it destroys the recorder and leaves that
    // pointer null.
    Closer(gps::ControlGroup* g, std::unique_ptr<Recorder>& victim) : gps::Control(g), victim(victim) {}
    void on_gps_change(gps::Driver*) override { victim.reset(); }
    std::unique_ptr<Recorder>& victim;
  };
  // The recorder joined when it was made, ahead of the closer. Taking it out and adding it again
  // puts it behind, so that it is destroyed before its turn comes.
  group.remove(second.get());
  Closer closer(&group, second);
  group.add(second.get());
  group.on_gps_change(nullptr);
  EXPECT_TRUE(log.empty());
  // Only the closer is left; the recorder took itself out while the group was still passing the
  // event on.
  EXPECT_EQ(group.members().size(), 1u);
}

}  // namespace
