// The two skins at every device and screen they are made for: they load, the main skin passes the
// start-up check, each form gets the variant meant for the screen, every control the code builds
// by name has its node, lies inside its form, and carries the keys its code reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/tests/support.h"
#include "ui/skin/properties.h"
#include "ui/skin/properties_impl.h"

namespace {

using namespace data_test;
using skinner::Point;
using skinner::Table;

class Skins : public ::testing::TestWithParam<Device> {
 protected:
  void SetUp() override { use_device(GetParam()); }
  void TearDown() override { forget_device(); }
  Point screen() const { return {GetParam().width, GetParam().height}; }

  // The name of the node chosen for a form.
  static std::wstring chosen(skinner::Properties& p, const std::wstring& form) {
    std::uint32_t node = p.impl().select_form(form);
    return node ? p.impl().file().node_name(node) : L"";
  }
  static bool has(skinner::Properties& p, const std::wstring& form, const std::wstring& control, Table table,
                  const std::wstring& key) {
    std::uint32_t node = p.impl().select_control(form, control);
    return node && p.impl().file().find_property(node, table, key);
  }

  // Every named control has a node inside the form's size; full-screen forms have the variant of
  // the screen, and fill the work area exactly.
  void check_forms(skinner::Properties& p, const std::vector<FormNeeds>& forms) {
    const Point area = skinner::get_work_area(false).size;
    for (const FormNeeds& f : forms) {
      SCOPED_TRACE(u8(f.form));
      std::wstring node = chosen(p, f.form);
      ASSERT_FALSE(node.empty()) << u8(p.impl().variant_trace());
      if (f.full_screen) {
        EXPECT_EQ(node, f.form + platform::text::utf8_to_utf16(GetParam().suffix));
        EXPECT_EQ(p.get_form_point(f.form, L"Size", {}), area);
      }
      const Point size = p.get_form_point(f.form, L"Size", {});
      EXPECT_TRUE(size.x > 0 && size.y > 0 && size.x <= area.x && size.y <= area.y);
      for (const std::wstring& c : f.controls) {
        SCOPED_TRACE(u8(c));
        ASSERT_NE(p.impl().select_control(f.form, c), 0u) << "no node";
        Point at = p.get_point(f.form, c, L"Position", {-1, -1}),
              extent = p.get_point(f.form, c, L"Size", {-1, -1});
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && extent.x >= 0 && extent.y >= 0);
        EXPECT_LE(at.x + extent.x, size.x);
        EXPECT_LE(at.y + extent.y, size.y);
      }
      // The automatic controls the form lists: each has its node (skinc insists) and a known kind.
      std::vector<std::wstring> built = f.controls;
      for (std::uint32_t i = 0; i < p.get_control_count(f.form); ++i) {
        auto [name, kind] = p.get_control_entry(f.form, i);
        EXPECT_NE(p.impl().select_control(f.form, name), 0u) << u8(name);
        EXPECT_TRUE(kind == L"Auto.Button" || kind == L"Auto.Frame") << u8(kind);
        built.push_back(name);
      }
      // And no node that nothing builds: such a control would never show.
      for (const std::wstring& name : control_names(p, f.form))
        EXPECT_NE(std::find(built.begin(), built.end(), name), built.end())
            << u8(name) << " is built by nobody";
    }
  }
};

TEST_P(Skins, MainSkinFitsAndHoldsEveryScreen) {
  skinner::Properties p;
  ASSERT_TRUE(p.load(run_path("skins/default/default.skin"), screen(), {0, 0}));
  EXPECT_TRUE(p.check_version(L"Morlenta_1.0", screen()));
  EXPECT_EQ(p.impl().scale(), GetParam().scale);
  check_forms(p, main_skin_forms());

  // The keys the screens read that are not placement.
  for (const wchar_t* key : {L"UNKNOWN", L"NO_GPS", L"NO_DATA", L"NO_POSITION", L"POSITION", L"DGPS"})
    EXPECT_TRUE(has(p, L"FormMain", L"ctrlGPS", Table::picture, key)) << u8(key);
  for (const wchar_t* key :
       {L"Pointer", L"MarkTrack", L"MarkPushpin", L"MarkDisconnect", L"MarkPass", L"MarkBreak"}) {
    EXPECT_TRUE(has(p, L"FormMain", L"ctrlTrack", Table::picture, key)) << u8(key);
    EXPECT_TRUE(has(p, L"TplViewTrack", L"ctrlTrack", Table::picture, key)) << u8(key);
  }
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(has(p, L"FormMain", L"ctrlTrack", Table::color, L"Color" + std::to_wstring(i)));
  for (const wchar_t* key : {L"Color0", L"Level0", L"Level1", L"Level2", L"BackColor"})
    EXPECT_TRUE(has(p, L"TplViewTrack", L"ctrlTrack", Table::color, key)) << u8(key);
  EXPECT_GT(p.get_scaled_int(L"FormMain", L"ctrlTrack", L"WidthBig", 0),
            p.get_scaled_int(L"FormMain", L"ctrlTrack", L"WidthSmall", 0));
  for (const wchar_t* key : {L"Pushpin", L"Break", L"SpeedUp", L"SlowDown", L"Lift", L"Slope", L"Point"})
    EXPECT_TRUE(has(p, L"FormMain", L"panelIndicator", Table::picture, key)) << u8(key);
  EXPECT_EQ(p.get_string(L"FormMain", L"panelIndicator", L"FormTemplate", L""), L"TplIndicator");
  EXPECT_EQ(p.get_string(L"FormView", L"panelTrack", L"FormTemplate", L""), L"TplViewTrack");
  EXPECT_EQ(p.get_string(L"FormView", L"panelPoints", L"FormTemplate", L""), L"TplPoints");
  EXPECT_GE(p.get_point(L"FormMain", L"frmScale", L"Size", {}).x, 1);
  EXPECT_EQ(p.get_int(L"FormView", L"frmTooltip", L"Wrap", 0), 1);
  for (const wchar_t* key : {L"Speed", L"Height"})
    EXPECT_TRUE(p.get_form_picture(L"FormView", key, {}).get_bitmap()) << u8(key);
  for (const wchar_t* key : {L"ItemEven", L"LineNormal", L"LineEven", L"LineSelected", L"CurrentTrack",
                             L"MainMemory", L"StorageCard"})
    EXPECT_TRUE(has(p, L"FormList", L"lstTracks", Table::picture, key)) << u8(key);
  for (const wchar_t* key : {L"ItemEven", L"HeadBack", L"LineNormal", L"LineEven", L"LineSelected",
                             L"LineHead", L"Speed", L"Distance", L"Time", L"Height", L"Angle"})
    EXPECT_TRUE(has(p, L"FormStatistics", L"lstValues", Table::picture, key)) << u8(key);
  EXPECT_TRUE(has(p, L"FormStatistics", L"lstValues", Table::font, L"HeadFont"));
  // The kinds the lists build their scroll bars and editor from.
  for (const wchar_t* kind :
       {L"EditInList", L"Scroll.Vertical", L"Scroll.Up", L"Scroll.Down", L"Scroll.Space", L"Scroll.Thumb"})
    EXPECT_NE(p.impl().find_kind(kind), 0u) << u8(kind);
  EXPECT_EQ(p.get_string(L"FormList", L"lstTracks", L"KindScroll", L""), L"Scroll.Vertical");
}

TEST_P(Skins, DialogsSkinHoldsEveryDialog) {
  skinner::Properties p;
  ASSERT_TRUE(p.load(run_path("skins/settings/dialogs.skin"), screen(), {0, 0}));
  EXPECT_TRUE(p.check_version(L"", screen()));
  EXPECT_EQ(p.impl().scale(), GetParam().scale);
  check_forms(p, dialogs_skin_forms());
  for (int i = 1; i <= 9; ++i)
    EXPECT_TRUE(has(p, L"GPSSettings", L"SkyView", Table::picture, L"satellite_" + std::to_wstring(i)));
  EXPECT_FALSE(has(p, L"GPSSettings", L"SkyView", Table::picture, L"satellite_0"))
      << "weak satellites stay unseen";
  EXPECT_TRUE(has(p, L"GPSSettings", L"SkyView", Table::picture, L"Background"));
  EXPECT_TRUE(has(p, L"GPSSettings", L"GPSState", Table::picture, L"POSITION"));
  EXPECT_EQ(p.get_string(L"GPSManual", L"listPorts", L"FormTemplate", L""), L"TplCyclo");
  // A question's Yes is never behind the shell's OK button or a soft key.
  EXPECT_EQ(p.get_string(L"MessageYesNo", L"btnYes", L"Action", L""), L"BUTTON_NO_MENU");
  EXPECT_EQ(p.get_string(L"MessageYesNo", L"btnNo", L"Action", L""), L"BUTTON_CANCEL");
  EXPECT_EQ(p.get_int(L"MessageYesNo", L"frmText", L"Wrap", 0), 1);
  EXPECT_EQ(p.get_int(L"MessageOk", L"frmText", L"Wrap", 0), 1);
  bool smartphone = std::string(GetParam().device) == "smartphone";
  EXPECT_EQ(chosen(p, L"MessageYesNo"), smartphone ? L"MessageYesNo_Smartphone" : L"MessageYesNo");
}

// Every picture has its own scale-2 drawing, so a 480 x 640 screen never shows doubled pixels;
// a picture with transparent parts has its alpha picture at both scales.
TEST(SkinPictures, EveryStemHasBothScales) {
  for (const char* skin : {"skins/default/default.skin", "skins/settings/dialogs.skin"}) {
    std::filesystem::path folder = (run_dir() / skin).parent_path();
    std::ifstream in(run_dir() / skin, std::ios::binary);
    skinner::SkinFile file(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    ASSERT_TRUE(file.is_valid()) << skin;
    for (const std::wstring& stem : file.picture_stems()) {
      std::string s = u8(stem);
      EXPECT_TRUE(std::filesystem::exists(folder / (s + ".png"))) << s;
      EXPECT_TRUE(std::filesystem::exists(folder / (s + "_x2.png"))) << s;
      EXPECT_EQ(std::filesystem::exists(folder / (s + "_8.png")),
                std::filesystem::exists(folder / (s + "_x2_8.png")))
          << s;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, Skins, ::testing::ValuesIn(devices()),
                         [](const auto& info) { return device_name(info.param); });

}  // namespace
