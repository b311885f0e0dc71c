// The language files beside the program: every key the screens, units, dialogs and framework
// translate is in each of them, with a text that is not blank; portal.txt names the portal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/tests/support.h"
#include "foundation/translator.h"
#include "platform/image/decode.h"

namespace {

using data_test::run_dir;
using data_test::run_path;

// Every key the code translates (the texts of the skins come on top; they are checked with the
// skins).
const wchar_t* const keys[] = {
    // start-up, main screen, its menu
    L"Warning", L"Default_skin_failed", L"Current_track", L"Paused", L"No_points", L"Menu", L"Pushpin",
    L"Analyse", L"Track", L"Pause", L"Resume", L"New", L"GPS_settings", L"General", L"Units", L"Metric",
    L"English", L"Nautical", L"Language", L"Help", L"About", L"Exit", L"Help_link",
    // units
    L"Kmh", L"Mileh", L"Knots", L"Km", L"Mile", L"Meter", L"Foot", L"Hour", L"Min", L"Second",
    // GPS dialogs, About
    L"Ok", L"Cancel", L"Scan", L"No_GPS_chosen", L"Searching", L"GPSFoundCaption", L"GPSFoundText1",
    L"GPSFoundText2", L"Ostrel_URL", L"Ostrel_LOGO_S", L"Ostrel_LOGO_M", L"Ostrel_LOGO_URL",
    // framework
    L"menuSoftButtonOk", L"menuSoftButtonMenu", L"on_picture_failed_to_load", L"menuCut", L"menuCopy",
    L"menuPaste", L"menuDelete", L"menuSelectAll",
    // marks
    L"Break", L"Disconnect", L"Pass", L"Track_begin",
    // stored tracks
    L"Select", L"Close", L"Rename", L"Delete", L"Empty_name", L"Too_long_name", L"Bad_name",
    L"Sorry_file_exists", L"Confirm_deleting", L"Bad_track",
    // track viewer
    L"Track_of", L"Track_end", L"Speed", L"Height", L"Satellites", L"Time", L"Statistics", L"Points",
    L"Show_icons", L"Selection", L"Select_all", L"Start_selection", L"Select_before", L"Deselect_before",
    L"Select_after", L"Deselect_after", L"Keep_selection", L"Add_selection", L"Remove_selection",
    L"Cancel_selection",
    // statistics
    L"Max_speed", L"Average_speed", L"Max_lift_speed", L"Max_slope_speed", L"Average_lift_speed",
    L"Average_slope_speed", L"Distance", L"Total_distance", L"Total_lift_distance", L"Total_slope_distance",
    L"Longest_lift_distance", L"Longest_slope_distance", L"Total_time", L"Moving_time", L"Lift_time",
    L"Slope_time", L"Altitude", L"Max_altitude", L"Min_altitude", L"Total_lift", L"Total_slope", L"Angles",
    L"Max_lift_angle", L"Max_slope_angle", L"Average_lift_angle", L"Average_slope_angle",
    // answers
    L"Yes", L"No", L"OK",
    // texts of the skins' own controls
    L"Morlenta", L"Note_prompt", L"Manual", L"Port", L"Baud_rate", L"About_portal", L"About_maker"};

std::vector<std::string> language_files() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(run_dir()))
    if (e.path().extension() == ".lng") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Languages, TwoLanguagesSoTheMenuHasAChoice) {
  EXPECT_EQ(language_files(), (std::vector<std::string>{"English.lng", "German.lng"}));
}

TEST(Languages, StoredAsUtf16WithItsMark) {
  for (const std::string& name : language_files()) {
    std::ifstream in(run_dir() / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 2u) << name;
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << name;
    EXPECT_EQ(bytes.size() % 2, 0u) << name;
  }
}

TEST(Languages, EveryKeyHasAText) {
  for (const std::string& name : language_files()) {
    liba::StringTranslator t;
    ASSERT_TRUE(t.load(run_path(name))) << name;
    for (const wchar_t* key : keys) {
      std::wstring text = t.translate(key, L"\x1F");
      EXPECT_NE(text, L"\x1F") << name << " lacks " << platform::text::utf16_to_utf8(key);
      std::wstring trimmed = text;
      trimmed.erase(0, trimmed.find_first_not_of(L' '));
      EXPECT_FALSE(trimmed.empty()) << name << ": " << platform::text::utf16_to_utf8(key) << " is blank";
    }
  }
}

// A text runs to its line's end, so a stray blank would show; only the two halves of the "found"
// question have them on purpose: text 1 + port + " @ " + rate + text 2.
TEST(Languages, BlanksOnlyWhereTheyJoinTexts) {
  for (const std::string& name : language_files()) {
    liba::StringTranslator t;
    ASSERT_TRUE(t.load(run_path(name)));
    for (const auto& [key, text] : t.table()) {
      if (key == L"GPSFoundText1") {
        EXPECT_EQ(text.back(), L' ') << name;
        EXPECT_NE(text.front(), L' ') << name;
      } else if (key == L"GPSFoundText2") {
        EXPECT_EQ(text.front(), L' ') << name;
      } else {
        EXPECT_TRUE(!text.empty() && text.front() != L' ' && text.back() != L' ')
            << name << ": " << platform::text::utf16_to_utf8(key);
      }
    }
  }
}

// Both languages offer the same keys, so switching never shows a bare key.
TEST(Languages, SameKeysInEveryLanguage) {
  liba::StringTranslator english;
  ASSERT_TRUE(english.load(run_path("English.lng")));
  for (const std::string& name : language_files()) {
    liba::StringTranslator t;
    ASSERT_TRUE(t.load(run_path(name)));
    for (const auto& entry : english.table())
      EXPECT_TRUE(t.table().count(entry.first))
          << name << " lacks " << platform::text::utf16_to_utf8(entry.first);
    EXPECT_EQ(t.table().size(), english.table().size()) << name;
  }
}

TEST(Languages, PortalNamesTheKeysOfTheLogo) {
  liba::StringTranslator portal;
  ASSERT_TRUE(portal.load(run_path("portal.txt")));
  std::wstring name = portal.translate(L"Portal", L"");
  ASSERT_FALSE(name.empty());
  liba::StringTranslator english;
  ASSERT_TRUE(english.load(run_path("English.lng")));
  for (const wchar_t* suffix : {L"_LOGO_S", L"_LOGO_M"}) {
    std::wstring stem = english.translate(name + suffix, L"");
    ASSERT_FALSE(stem.empty());
    EXPECT_TRUE(std::filesystem::exists(run_dir() / "fun" / (platform::text::utf16_to_utf8(stem) + ".png")))
        << "the logo lies in the fun folder";
  }
}

TEST(Languages, HelpLinkNamesAPageBesideTheProgram) {
  for (const std::string& name : language_files()) {
    liba::StringTranslator t;
    ASSERT_TRUE(t.load(run_path(name)));
    std::string page = platform::text::utf16_to_utf8(t.translate(L"Help_link", L""));
    EXPECT_TRUE(std::filesystem::exists(run_dir() / page)) << name << ": " << page;
  }
}

TEST(Splash, IsABitmapTheLauncherReads) {
  std::ifstream in(run_dir() / "splash.bmp", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto surface = platform::image::decode_bmp(bytes);
  ASSERT_TRUE(surface);
  EXPECT_LE(surface->width(), 240);
  EXPECT_LE(surface->height(), 240);  // fits the screen in both orientations
}

}  // namespace
