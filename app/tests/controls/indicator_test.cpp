// The indicator panel: which indicator and picture each hint takes, hints without one, and the
// restart rule on the virtual clock.
#include "app/controls/indicator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/document.h"
#include "ui/tests/controls/controls_fixture.h"

namespace {

// Time is the virtual clock of the base fixture, moved by run_until(), so periods of seconds are
// checked to the millisecond without waiting.
class IndicatorTest : public controls_test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    skinwriter::Skin skin = new_skin();
    skinwriter::Node& panel = place(test_form(skin).control(L"panelIndicator"), 0, 200, 110, 22);
    panel.text(L"FormTemplate", L"TplIndicator");
    // Every hint picture but "Slope", which the skin leaves out.
    for (const wchar_t* key : {L"Pushpin", L"Break", L"SpeedUp", L"SlowDown", L"Lift", L"Point"}) {
      const std::string stem = test_support::narrow(key);
      // The pictures all look alike; these tests tell them apart by the stem in the picture key,
      // not by pixels.
      put_picture(stem, ui_test::plain_image(4, 4, 0xFF336699));
      panel.picture(key, picture(key, 4, 4));
    }
    skinwriter::Form& tpl = skin.form(L"TplIndicator");
    tpl.point(L"Size", 110, 22);
    // Five cells of 22 px fill the panel's width of 110 exactly.
    int16_t x = 0;
    for (const wchar_t* cell : {L"picPushpin", L"picBreak", L"picSpeed", L"picLift", L"picPoint"})
      place(tpl.control(cell), x, 0, 22, 22), x += 22;
    make_form(skin);
    panel_ = std::make_unique<PanelIndicator>(*form_, L"panelIndicator");
  }
  void TearDown() override {
    panel_.reset();
    ControlsTest::TearDown();
  }

  // The stem of the picture an indicator shows, "" when blank.
  std::string shown(const wchar_t* indicator) {
    // Indicators are reached only through a hint, so the hints are searched for one that leads to
    // the name. Where two hints share an indicator, the first will do. "?" means that no hint
    // leads there, which keeps a wrong name apart from a blank indicator.
    for (int hint = 0; hint < PanelIndicator::hint_count; ++hint) {
      ControlIndicator* c = panel_->indicator_for(hint);
      if (c && c->name() == indicator) {
        const skinner::PictureKey* key = c->picture().get_key();
        return key ? test_support::narrow(key->stem) : "";
      }
    }
    return "?";
  }

  std::unique_ptr<PanelIndicator> panel_;
};

TEST_F(IndicatorTest, EachHintHasItsIndicatorAndPicture) {
  struct Case {
    int hint;
    const wchar_t* indicator;  // none: the hint changes nothing
    const char* picture;
  } cases[] = {
      {Hint::Pass, L"picPushpin", "Pushpin"},
      {Hint::Break, L"picBreak", "Break"},
      {Hint::SpeedUp, L"picSpeed", "SpeedUp"},
      {Hint::SlowDown, L"picSpeed", "SlowDown"},
      {Hint::Lift, L"picLift", "Lift"},
      {Hint::Slope, L"picLift", ""},
      {Hint::Point, L"picPoint", "Point"},
      {0, nullptr, ""},
      {Hint::GpsNoFix, nullptr, ""},
      {Hint::GpsFix, nullptr, ""},
      {Hint::TrackChanged, nullptr, ""},
      {-1, nullptr, ""},
      {11, nullptr, ""},
  };
  for (const Case& c : cases) {
    ControlIndicator* indicator = panel_->indicator_for(c.hint);
    // No indicator compares as an empty name, so one line checks both kinds of row.
    ASSERT_EQ(indicator ? indicator->name() : L"", c.indicator ? c.indicator : L"") << "hint " << c.hint;
    // Called for hints without an indicator too, including -1 and 11, which must be harmless.
    panel_->indicate(c.hint, 5.0);
    if (!indicator) continue;
    // The order of the rows matters: Slope follows Lift on picLift, so "" also shows that a hint
    // without a picture clears the earlier one. SlowDown replaces SpeedUp in the same way.
    EXPECT_EQ(shown(c.indicator), c.picture) << "hint " << c.hint;
    EXPECT_TRUE(indicator->timer().is_active()) << "a missing picture still runs its period";
  }
  EXPECT_FALSE(panel_->wants_focus());
}

TEST_F(IndicatorTest, HintsWithoutAnIndicatorChangeNothing) {
  for (int hint : {0, 2, 3, 10, -7, 99}) panel_->indicate(hint, 5.0);
  // These hints do have indicators, and none of them may have been started by the calls above.
  for (int hint : {1, 4, 5, 7, 9}) {
    EXPECT_FALSE(panel_->indicator_for(hint)->timer().is_active());
    EXPECT_EQ(panel_->indicator_for(hint)->picture().get_key(), nullptr);
  }
}

TEST_F(IndicatorTest, ASecondHintReplacesThePictureAndRestartsThePeriod) {
  const uint32_t start = now();
  panel_->indicate(Hint::SpeedUp, 5.0);
  run_until(start, 1000);
  panel_->indicate(Hint::SlowDown, 5.0);
  // The first period would have ended at 5000 ms. Started again at 1000, it ends at 6000, so 5500
  // still shows the picture and 6001 does not.
  run_until(start, 5500);
  EXPECT_EQ(shown(L"picSpeed"), "SlowDown");
  run_until(start, 6001);
  EXPECT_EQ(shown(L"picSpeed"), "");
}

TEST_F(IndicatorTest, AStreamOfPointsKeepsThePointShowingUntilItStops) {
  const uint32_t start = now();
  for (uint32_t t = 0; t <= 1000; t += 50) {
    run_until(start, t);
    // Checked before the next point is sent, hence blank at 0. Points come every 50 ms and the
    // period is 100 ms, so it is renewed before it can end.
    EXPECT_EQ(shown(L"picPoint"), t == 0 ? "" : "Point") << t << " ms";
    panel_->indicate(Hint::Point, 0.1);
  }
  // The last point came at 1000 ms, so its period ends at 1100: still showing at 1090, blank at
  // 1101.
  run_until(start, 1090);
  EXPECT_EQ(shown(L"picPoint"), "Point");
  run_until(start, 1101);
  EXPECT_EQ(shown(L"picPoint"), "");
}

}  // namespace
