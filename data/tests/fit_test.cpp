// The longest texts the code puts into the skins' fixed boxes fit them, in every language and on
// every screen, so nothing a user needs at a glance ends in an ellipsis.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/tests/support.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/skin/properties.h"

namespace {

using namespace data_test;
using skinner::Point;

// The widest values each frame shows (speeds up to 199.9, altitudes to 9999.9 with one decimal as
// the value texts write them, a day's distance and time).
struct Box {
  const wchar_t* form;
  const wchar_t* control;
  std::vector<std::wstring> texts;  // a text may name a language key as "{key}"
};
// Each text is measured on its own, so a row lists every alternative that might be the widest:
// which one wins depends on the font and, for the "{key}" parts, on the language.
const std::vector<Box> main_boxes = {
    {L"FormMain", L"frmSpeed", {L"199.9 km/h", L"199.9 mph", L"199.9 kn"}},
    {L"FormMain", L"frmHeight", {L"4807.5 m", L"9999.9 ft"}},
    {L"FormMain", L"frmDistance", {L"1234 km", L"999 mi"}},
    {L"FormMain", L"frmDuration", {L"23:59 h", L"59:59 min"}},
    {L"FormMain",
     L"frmHead",
     {L"{Current_track}: 12/31/2026", L"{Current_track}: {Paused}", L"{Current_track}: {No_points}"}},
    {L"FormMain", L"frmScale", {L"5000 ft", L"500 km"}},
    {L"FormView", L"frmHead", {L"{Track_of} 12/31/2026"}},
};
// Kept apart from main_boxes because these names are looked up in another skin file, and check()
// loads one skin per call.
const std::vector<Box> dialog_boxes = {
    {L"GPSSettings", L"frmPort", {L"COM21: @ 57600", L"BTC1: @ 57600"}},
};

// Replaces each "{key}" by its translation and copies the rest. For "{Current_track}: {Paused}"
// the brace at 0 closes at 14, so the 13 characters from 1 are the key; copying goes on with the
// colon at 15, and the next key opens at 17.
std::wstring expand(const skinner::Properties& p, const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    // npos covers both an ordinary character and a brace that is never closed, so either is copied
    // as it stands.
    size_t end = text[i] == L'{' ? text.find(L'}', i) : std::wstring::npos;
    if (end == std::wstring::npos) {
      out += text[i];
      continue;
    }
    // The translation goes straight to the output and is not scanned again, so a brace inside it
    // would stay literal.
    out += p.translate(text.substr(i + 1, end - i - 1));
    // Leaves i on the closing brace; the loop's own increment then steps past it.
    i = end;
  }
  return out;
}

class Fit : public ::testing::TestWithParam<Device> {
 protected:
  // The device has to be chosen before a test body loads a skin and measures with its fonts.
  void SetUp() override { use_device(GetParam()); }
  void TearDown() override { forget_device(); }

  // Measures every text of the boxes in both languages. A failed load returns from here at once,
  // since widths without the skin or its texts would mean nothing, while a text that is too wide
  // is only recorded and the rest are still measured.
  void check(const std::string& skin, const std::vector<Box>& boxes) {
    for (const char* language : {"English.lng", "German.lng"}) {
      skinner::Properties p;
      Point screen{GetParam().width, GetParam().height};
      ASSERT_TRUE(p.load(run_path(skin), screen, {0, 0}));
      ASSERT_TRUE(p.load_language(run_path(language)));
      for (const Box& b : boxes) {
        skinner::FontHandle font = p.get_font(b.form, b.control, L"Normal", {});
        Point size = p.get_point(b.form, b.control, L"Size", {});
        Point bmin = p.get_point(b.form, b.control, L"BorderMin", {});
        // A control without a BorderMax takes its BorderMin for both sides.
        Point bmax = p.get_point(b.form, b.control, L"BorderMax", bmin);
        for (const std::wstring& t : b.texts) {
          std::wstring shown = expand(p, t);
          // Only the width counts, and an exact fit passes: a box 200 wide with borders of 10
          // holds a text of 180 but not one of 181.
          EXPECT_LE(font.get_text_extent(shown).x, size.x - bmin.x - bmax.x)
              << language << " " << u8(b.form) << "/" << u8(b.control) << ": \"" << u8(shown) << "\"";
        }
      }
    }
  }
};

TEST_P(Fit, ValuesOfTheScreens) {
  check("skins/default/default.skin", main_boxes);
}
TEST_P(Fit, ValuesOfTheDialogs) {
  check("skins/settings/dialogs.skin", dialog_boxes);
}

// Every line name of the statistics fits its column: the grid less its scroll bar, the indent,
// the separator and the value column; a group's name also has its icon before it.
TEST_P(Fit, StatisticsNames) {
  const wchar_t* const headers[] = {L"Speed", L"Distance", L"Time", L"Altitude", L"Angles"};
  const wchar_t* const values[] = {L"Max_speed",
                                   L"Average_speed",
                                   L"Max_lift_speed",
                                   L"Max_slope_speed",
                                   L"Average_lift_speed",
                                   L"Average_slope_speed",
                                   L"Total_distance",
                                   L"Total_lift_distance",
                                   L"Total_slope_distance",
                                   L"Longest_lift_distance",
                                   L"Longest_slope_distance",
                                   L"Total_time",
                                   L"Moving_time",
                                   L"Lift_time",
                                   L"Slope_time",
                                   L"Max_altitude",
                                   L"Min_altitude",
                                   L"Total_lift",
                                   L"Total_slope",
                                   L"Max_lift_angle",
                                   L"Max_slope_angle",
                                   L"Average_lift_angle",
                                   L"Average_slope_angle"};
  for (const char* language : {"English.lng", "German.lng"}) {
    skinner::Properties p;
    ASSERT_TRUE(
        p.load(run_path("skins/default/default.skin"), {GetParam().width, GetParam().height}, {0, 0}));
    ASSERT_TRUE(p.load_language(run_path(language)));
    const wchar_t* f = L"FormStatistics";
    const wchar_t* c = L"lstValues";
    // ScrollBorderMin is taken off twice, once for each side of the scroll bar. What remains is
    // the widest a plain line name may be.
    int column = p.get_point(f, c, L"Size", {}).x - p.get_scaled_int(f, c, L"ScrollWidth", 0) -
                 2 * p.get_point(f, c, L"ScrollBorderMin", {}).x - p.get_scaled_int(f, c, L"Indent", 0) -
                 p.get_picture(f, c, L"LineNormal", {}).get_size().x -
                 p.get_scaled_int(f, c, L"ValueWidth", 0);
    skinner::FontHandle item = p.get_font(f, c, L"ItemNormal", {}), head = p.get_font(f, c, L"HeadFont", {});
    for (const wchar_t* key : values)
      EXPECT_LE(item.get_text_extent(p.translate(key)).x, column) << language << ": " << u8(p.translate(key));
    // The Speed picture stands for the icon of every group, so the result holds for the others
    // while theirs are no wider. The indent counts here again although the column has already lost
    // it once, so a heading gives up two indents and an icon.
    int icon = p.get_picture(f, c, L"Speed", {}).get_size().x + p.get_scaled_int(f, c, L"Indent", 0);
    for (const wchar_t* key : headers)
      EXPECT_LE(icon + head.get_text_extent(p.translate(key)).x, column)
          << language << ": " << u8(p.translate(key));
  }
}

// Runs each test once per device; gtest needs the generated names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryScreen, Fit, ::testing::ValuesIn(devices()),
                         [](const auto& info) { return device_name(info.param); });

}  // namespace
