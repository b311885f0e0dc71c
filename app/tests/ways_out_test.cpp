// Every way out from every screen the program can show, on the real program headless: SIGTERM,
// SIGINT and the desktop window's close each end whatever runs, innermost first, and then the
// main screen the normal way, so the settings are saved and the day's track stored every time.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/tests/program_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/receiver.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;

struct Screen {
  const char* name;
  // Steps after the first fixes that leave the screen open; "New" first stores an archive for the
  // list to show.
  const char* steps;
  bool stored_before = false;  // the list's screens: an archive is kept from before
  int loops = 1;               // the forms' modal loops open at the way out, the main one's too
};

// Each screen is waited for by its form's name ("form"), never for a time, so a loaded machine
// only makes a run slower. The list's keys: Enter opens a row's popup, Down moves to its next entry.
const Screen kScreens[] = {
    {"Main", "", false, 1},
    {"PushpinNote", "command Pushpin; form FormNote", false, 2},
    {"About", "command About; form FormAbout", false, 2},
    {"GpsScanner", "command GPS_settings; form GPSSettings", false, 2},
    {"GpsScannerSearching", "command GPS_settings; form GPSSettings; soft 1; wait 500", false, 2},
    // The search finds the receiver after its pause and probe time (about 30 s) and asks.
    {"GpsQuestion", "command GPS_settings; form GPSSettings; soft 1; form MessageYesNo", false, 3},
    {"ManualPort", "command GPS_settings; form GPSSettings; tap btnManual; form GPSManual", false, 3},
    {"List", "command New; fixes +2; command Analyse; form FormList", true, 2},
    {"ListPopup", "command New; fixes +2; command Analyse; form FormList; key 13; wait 300", true, 2},
    // The current track is the first row (its popup has Open only), the stored one the second.
    {"DeleteQuestion",
     "command New; fixes +2; command Analyse; form FormList; key 40; key 13; key 40; key 40; key 40; key 13; "
     "form MessageYesNo",
     true, 3},
    {"RenameField",
     "command New; fixes +2; command Analyse; form FormList; key 40; key 13; key 40; key 40; key 13; wait 300", true,
     2},
    {"ViewerWithMenu",
     "command New; fixes +2; command Analyse; form FormList; key 13; key 40; key 13; form FormView; soft 1; wait 300",
     true, 3},
    {"Statistics",
     "command New; fixes +2; command Analyse; form FormList; key 13; key 40; key 13; form FormView; soft 1; key 40; "
     "key 13; form FormStatistics",
     true, 4},
};

enum class Way { sigterm, sigint, window_close };

struct Case {
  Screen screen;
  Way way;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.screen.name;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const char* way = info.param.way == Way::sigterm ? "Sigterm" : info.param.way == Way::sigint ? "Sigint" : "Close";
  return std::string(info.param.screen.name) + "_" + way;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Screen& s : kScreens)
    for (Way w : {Way::sigterm, Way::sigint, Way::window_close}) cases.push_back({s, w});
  return cases;
}

using program_testing::ProgramHome;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class WaysOut : public ProgramHome, public ::testing::WithParamInterface<Case> {};

TEST_P(WaysOut, SaveTheSettingsAndStoreTheTrack) {
  const Case& c = GetParam();
  test_support::Receiver receiver(4800);
  ASSERT_TRUE(receiver.ok());
  use_receiver(receiver.path());
  std::string session = "fixes 3; ";
  if (*c.screen.steps) session += std::string(c.screen.steps) + "; ";
  // The screen as it was when the way out came, for whoever looks into a failure.
  const fs::path shots = fs::path(MORLENTA_BINARY_DIR) / "screens";
  fs::create_directories(shots);
  session += "screenshot " + (shots / ("ways_out_" + std::string(c.screen.name) + ".png")).string() + "; print ready; ";
  if (c.way == Way::window_close) session += "close; ";
  session += "wait 120000";
  setenv("MORLENTA_SESSION", session.c_str(), 1);
  ChildProcess child(MORLENTA_PROGRAM, {});
  unsetenv("MORLENTA_SESSION");
  ASSERT_EQ(child.line(180'000), std::optional<std::string>("ready"));
  if (c.way != Way::window_close) kill(child.pid(), c.way == Way::sigterm ? SIGTERM : SIGINT);
  std::vector<std::string> lines;
  while (auto l = child.line(60'000)) lines.push_back(*l);
  EXPECT_EQ(child.wait(), 0);
  bool stored = false;
  for (const std::string& l : lines) stored = stored || l.rfind("Track archive: ", 0) == 0;
  EXPECT_TRUE(stored) << ::testing::PrintToString(lines);
  EXPECT_TRUE(fs::exists(dir_ / "Settings.xml"));
  // The one stored before is still there: a question is answered by its cancel, never Yes.
  EXPECT_EQ(archives().size(), c.screen.stored_before ? 2u : 1u);
  // The screen was open: as many forms had started their loops.
  const std::string text = log();
  EXPECT_EQ(count(text.substr(0, text.find("session: print ready")), "Form::do_modal: 3"),
            static_cast<size_t>(c.screen.loops)) << text;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, WaysOut, ::testing::ValuesIn(all_cases()), case_name);

using HandOver = ProgramHome;

// A second start while About is open: About stays in front with its own bars, so the right soft
// key afterwards is About's (none), not the main screen's Pushpin opening a note beneath it.
TEST_F(HandOver, LeavesTheOpenDialogInFront) {
  log_only();
  setenv("MORLENTA_SESSION", "command About; print ready; wait 3000; print handed; soft 2; wait 300; close", 1);
  ChildProcess first(MORLENTA_PROGRAM, {});
  ASSERT_EQ(first.line(60'000), std::optional<std::string>("ready"));
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  fs::copy(dir_ / "skins", other / "skins", fs::copy_options::recursive);
  // The second start has its own program folder but shares the state folder: the log read below
  // is the first one's, never emptied by the second start.
  set("MORLENTA_APP_PATH", other.string());
  setenv("MORLENTA_SESSION", "exit", 1);
  ChildProcess second(MORLENTA_PROGRAM, {"--open", "x"});
  EXPECT_EQ(second.wait(), 0);
  unsetenv("MORLENTA_SESSION");
  set("MORLENTA_APP_PATH", dir_.string());
  EXPECT_EQ(first.line(60'000), std::optional<std::string>("handed"));
  EXPECT_EQ(first.wait(), 0);
  const std::string text = log();
  EXPECT_NE(text.find("FormMain::on_copy_data(--open x)"), std::string::npos);
  // The main screen's loop and About's, no third.
  EXPECT_EQ(count(text, "Form::do_modal: 3"), 2u) << text;
}

}  // namespace

namespace {

using Terminal = ProgramHome;

// Headless without a session the program says once what it does, where its files go and how it
// ends; Ctrl+C then ends it the normal way.
TEST_F(Terminal, AHeadlessRunWithoutASessionSaysSoOnce) {
  unsetenv("MORLENTA_SESSION");
  ChildProcess child(MORLENTA_PROGRAM, {});
  const std::optional<std::string> line = child.line(60'000);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->rfind("Morlenta records headless", 0), 0u) << *line;
  EXPECT_NE(line->find(dir_.string()), std::string::npos) << *line;
  EXPECT_NE(line->find((dir_ / "docs" / "Morlenta").string()), std::string::npos) << *line;
  EXPECT_NE(line->find("Ctrl+C"), std::string::npos) << *line;
  kill(child.pid(), SIGINT);
  EXPECT_EQ(child.line(60'000), std::nullopt);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_TRUE(fs::exists(dir_ / "Settings.xml"));
}

}  // namespace

namespace {

using Popups = ProgramHome;

// The list's row popup is open when Open (the left soft key) is pressed: the popup goes first, so
// the viewer that opens runs on its own and its menu (the same key) opens.
TEST_F(Popups, ASoftKeyOverAPopupActsOnceThePopupHasGone) {
  test_support::Receiver receiver(4800);
  ASSERT_TRUE(receiver.ok());
  use_receiver(receiver.path());
  setenv("MORLENTA_SESSION",
         "fixes 3; command New; fixes 2; command Analyse; key 13; wait 300; soft 1; wait 1500; soft 1; wait 300; "
         "print ready; close",
         1);
  ChildProcess child(MORLENTA_PROGRAM, {});
  unsetenv("MORLENTA_SESSION");
  EXPECT_EQ(child.line(60'000), std::optional<std::string>("ready"));
  while (child.line(60'000)) {
  }
  EXPECT_EQ(child.wait(), 0);
  EXPECT_NE(log().find("FormView::before_menu_popup_broadcast"), std::string::npos);
}

}  // namespace

namespace {

// A saved port whose device is missing: the GPS screen names the device and the reason, the log
// has the line, and the terminal gets it once however often the screen shows it.
TEST_F(Terminal, AMissingDeviceIsNamedWithItsReason) {
  use_receiver((dir_ / "ttyUSB9").string());
  setenv("MORLENTA_SESSION", "command GPS_settings; wait 500; key 27; wait 300; command GPS_settings; wait 500; close",
         1);
  const std::string command = std::string("'") + MORLENTA_PROGRAM + "' >/dev/null 2>'" + (dir_ / "err.txt").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  unsetenv("MORLENTA_SESSION");
  const std::string line = "COM4: " + (dir_ / "ttyUSB9").string() + ": not found";
  EXPECT_EQ(get("err.txt"), "Morlenta: GPS " + line + "\n");
  EXPECT_NE(log().find("FormGPSScanner: " + line), std::string::npos);
}

}  // namespace
