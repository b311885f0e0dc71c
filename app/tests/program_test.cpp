// The real program, headless, in a temporary home with its own program folder: a receiver on a
// pseudo-terminal, a scripted session, and what the user keeps afterwards (the settings, the
// dated archive, the log, the screen).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/program_fixture.h"
#include "app/tests/reference_image.h"
#include "tests/support/child_process.h"
#include "tests/support/environment.h"
#include "tests/support/receiver.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;

using program_testing::kRun;
using program_testing::receiver_registry;

struct ProgramRun {
  int exit_code = -1;
  std::vector<std::string> lines;
  bool has(const std::string& prefix) const {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// Starts the program with a session and collects what it prints until it ends.
ProgramRun run_program(const std::string& program, const std::string& session, std::vector<std::string> args = {}) {
  setenv("MORLENTA_SESSION", session.c_str(), 1);
  ChildProcess child(program, std::move(args));
  ProgramRun r;
  while (auto l = child.line(60'000)) r.lines.push_back(*l);
  r.exit_code = child.wait();
  unsetenv("MORLENTA_SESSION");
  return r;
}

class Program : public program_testing::ProgramHome {
 protected:
  using Run = ProgramRun;
  static Run run(const std::string& session, std::vector<std::string> args = {}) {
    return run_program(MORLENTA_PROGRAM, session, std::move(args));
  }

  // Every file of the home but the registry and the log.
  std::vector<std::string> written_files() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string rel = fs::relative(e.path(), dir_).string();
      if (!e.is_regular_file() || rel.rfind("skins", 0) == 0 || rel.rfind("registry", 0) == 0 ||
          rel == "Morlenta.txt" || rel == "English.lng" || rel == "German.lng" || rel == "portal.txt")
        continue;
      if (rel.find("morlenta") != std::string::npos) continue;  // the instance folder's lock files
      found.push_back(rel);
    }
    return found;
  }
};

// The timing lines of a normal start, in order and nothing else in between them of their kind.
std::vector<std::string> timing_lines(const std::string& log) {
  std::vector<std::string> found;
  const std::regex line("(load start: \\d+ load0: |load[1-7]: |load total: )");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    found.push_back(std::regex_replace((*it)[1].str(), std::regex("start: \\d+"), "start: N"));
  return found;
}

TEST_F(Program, SkinsThatDoNotFitShowTheWarningAndTouchNothing) {
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& dir);
    const char* message;  // the start of the box's line, naming the skin that failed
    const char* reason;   // the line after it
  };
  const Case cases[] = {
      {"the main skin missing", [](const fs::path& d) { fs::remove(d / "skins/default/default.skin"); },
       "Message box: Warning: The screens' skin (skins/default/default.skin)", "It is missing or cannot be read whole."},
      {"the main skin named otherwise",
       [](const fs::path& d) {
         fs::copy_file(d / "skins/settings/dialogs.skin", d / "skins/default/default.skin",
                       fs::copy_options::overwrite_existing);
       },
       "Message box: Warning: The screens' skin (skins/default/default.skin)", "It is missing or cannot be read whole."},
      {"the dialogs skin damaged",
       [](const fs::path& d) { test_support::write_file(d / "skins/settings/dialogs.skin", "not a skin"); },
       "Message box: Warning: The dialogs' skin (skins/settings/dialogs.skin)", "It is missing or cannot be read whole."},
      {"the dialogs skin cut short",
       [](const fs::path& d) {
         const std::string whole = test_support::read_file(d / "skins/settings/dialogs.skin");
         test_support::write_file(d / "skins/settings/dialogs.skin", whole.substr(0, whole.size() / 2));
       },
       "Message box: Warning: The dialogs' skin (skins/settings/dialogs.skin)", "It is missing or cannot be read whole."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "skins");
    fs::copy(kRun / "skins", dir_ / "skins", fs::copy_options::recursive);
    c.spoil(dir_);
    test_support::Receiver receiver(4800);
    ASSERT_TRUE(receiver.ok());
    use_receiver(receiver.path());
    // Today's track from an earlier run must stay as it is.
    test_support::write_file(dir_ / "tracks/today/track.xml", "<Track/>");
    const Run r = run("fixes 3; exit");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.has(c.message)) << ::testing::PrintToString(r.lines);
    EXPECT_TRUE(r.has(c.reason)) << ::testing::PrintToString(r.lines);
    EXPECT_EQ(written_files(), std::vector<std::string>{"tracks/today/track.xml"});
    EXPECT_EQ(get("tracks/today/track.xml"), "<Track/>");
    EXPECT_TRUE(archives().empty());
    EXPECT_EQ(timing_lines(log()).size(), 5u);  // load start to load4, then the box
    fs::remove(dir_ / "Morlenta.txt");
  }
}

TEST_F(Program, RecordsAndStoresTheDayOnExit) {
  test_support::Receiver receiver(4800);
  ASSERT_TRUE(receiver.ok());
  use_receiver(receiver.path());
  // Each step waits for what it needs: the note on top before typing, the main screen back (the
  // pin placed) before counting the fixes that must follow the pin into the archive.
  const Run r =
      run("fixes 20; tap btnPushpin; form FormNote; text Summit; tap btnOk; form FormMain; fixes +5; exit");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(fs::exists(dir_ / "Settings.xml"));
  const std::vector<fs::path> kmz = archives();
  ASSERT_EQ(kmz.size(), 1u) << ::testing::PrintToString(r.lines);
  EXPECT_EQ(kmz[0].filename(), "2025-06-14.kmz");  // the sample recording's day
  EXPECT_TRUE(r.has("Track archive: " + kmz[0].string()));
  EXPECT_EQ(timing_lines(log()),
            (std::vector<std::string>{"load start: N load0: ", "load1: ", "load2: ", "load3: ", "load4: ",
                                      "load5: ", "load6: ", "load7: ", "load total: "}));
  // The archive holds the pushpin, and another reader takes it as KML.
  const fs::path kml = dir_ / "Doc.kml";
  ASSERT_EQ(std::system(("unzip -p '" + kmz[0].string() + "' Doc.kml > '" + kml.string() + "'").c_str()), 0);
  EXPECT_NE(get("Doc.kml").find("Summit"), std::string::npos) << log();
  if (std::system("command -v gpsbabel > /dev/null") == 0) {
    EXPECT_EQ(std::system(("gpsbabel -i kml -f '" + kml.string() + "' -o gpx -F /dev/null").c_str()), 0);
  }
}

TEST_F(Program, WithoutPointsNoArchiveIsStored) {
  log_only();
  const Run r = run("wait 300; exit");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(fs::exists(dir_ / "Settings.xml"));
  EXPECT_TRUE(archives().empty());
  EXPECT_FALSE(r.has("Track archive:"));
}

// An archive folder that cannot be made: each New tells it and keeps the track, the end logs that
// the track could not be stored and the exit code says so; today's files hold every fix.
TEST_F(Program, ATrackThatCannotBeStoredIsToldAndEndsWithAFailure) {
  test_support::Receiver receiver(4800);
  ASSERT_TRUE(receiver.ok());
  use_receiver(receiver.path());
  put("docs/Morlenta", "x");
  const Run r = run("fixes 5; command New; wait 300; command New; wait 300; exit");
  EXPECT_EQ(r.exit_code, 1);
  const auto boxes = std::count_if(r.lines.begin(), r.lines.end(), [](const std::string& l) {
    return l.rfind("Message box: Warning: Morlenta cannot write this file or folder.", 0) == 0;
  });
  EXPECT_EQ(boxes, 2) << ::testing::PrintToString(r.lines);
  EXPECT_FALSE(r.has("Track archive:"));
  const std::string text = log();
  EXPECT_NE(text.find("FormMain: New: the track could not be stored, kept"), std::string::npos) << text;
  EXPECT_NE(text.find("Morlenta: the settings or today's track could not be written at the end"), std::string::npos);
  ASSERT_TRUE(fs::exists(dir_ / "tracks" / "today" / "track.0"));
  EXPECT_GE(fs::file_size(dir_ / "tracks" / "today" / "track.0"), 5u * 32u);
}

TEST_F(Program, ASecondStartHandsOverItsCommandLineAndBuildsNothing) {
  log_only();
  setenv("MORLENTA_SESSION", "print ready; wait 4000; exit", 1);
  ChildProcess first(MORLENTA_PROGRAM, {});
  ASSERT_EQ(first.line(30'000), std::optional<std::string>("ready"));
  // The second start has a program folder of its own, so what it writes can be told apart.
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  fs::copy(dir_ / "skins", other / "skins", fs::copy_options::recursive);
  set("MORLENTA_APP_PATH", other.string());
  set("MORLENTA_STATE_PATH", other.string());
  const Run second = run("exit", {"--open", "two words"});
  set("MORLENTA_APP_PATH", dir_.string());
  set("MORLENTA_STATE_PATH", dir_.string());
  EXPECT_EQ(second.exit_code, 0);
  // One line on the terminal says where the start went.
  EXPECT_EQ(second.lines, std::vector<std::string>{"Morlenta runs already: the command line went to it."});
  EXPECT_EQ(first.wait(), 0);
  const std::string text = log();
  EXPECT_NE(text.find("FormMain::on_copy_data(--open \"two words\")"), std::string::npos) << text;
  EXPECT_EQ(timing_lines(text).size(), 9u);
  // The second start wrote its first timing line and nothing else.
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(other))
    if (e.is_regular_file() && fs::relative(e.path(), other).string().rfind("skins", 0) != 0)
      files.push_back(fs::relative(e.path(), other).string());
  EXPECT_EQ(files, std::vector<std::string>{"Morlenta.txt"});
  const std::string raw = test_support::read_file(other / "Morlenta.txt");
  std::string narrow;
  for (size_t i = 2; i + 1 < raw.size(); i += 2) narrow += raw[i];
  EXPECT_EQ(timing_lines(narrow), std::vector<std::string>{"load start: N load0: "});
}

TEST_F(Program, ASigtermWhileRecordingLosesNothing) {
  test_support::Receiver receiver(4800);
  ASSERT_TRUE(receiver.ok());
  use_receiver(receiver.path());
  setenv("MORLENTA_SESSION", "fixes 30; print recording; wait 60000", 1);
  ChildProcess child(MORLENTA_PROGRAM, {});
  ASSERT_EQ(child.line(30'000), std::optional<std::string>("recording"));
  kill(child.pid(), SIGTERM);
  std::optional<std::string> archive_line;
  while (auto l = child.line(30'000))
    if (l->rfind("Track archive: ", 0) == 0) archive_line = l;
  EXPECT_EQ(child.wait(), 0);
  ASSERT_TRUE(archive_line);
  const std::vector<fs::path> kmz = archives();
  ASSERT_EQ(kmz.size(), 1u);
  const fs::path kml = dir_ / "Doc.kml";
  ASSERT_EQ(std::system(("unzip -p '" + kmz[0].string() + "' Doc.kml > '" + kml.string() + "'").c_str()), 0);
  // At least the 30 fixes seen before the signal are in the archive's line.
  const std::string doc = get("Doc.kml");
  const size_t line = doc.find("<LineString>");
  ASSERT_NE(line, std::string::npos);
  const std::string coords = doc.substr(line, doc.find("</LineString>", line) - line);
  const std::regex point("-?\\d+\\.\\d+,-?\\d+\\.\\d+");
  EXPECT_GE(std::distance(std::sregex_iterator(coords.begin(), coords.end(), point), std::sregex_iterator()),
            30);
}

TEST_F(Program, TheMainScreenLooksAsItsReference) {
  log_only();
  const fs::path shot = dir_ / "main.png";
  const Run r = run("wait 300; screenshot " + shot.string() + "; exit");
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.has("Screenshot: " + shot.string()));
  screen_test::expect_like_reference(shot, "main_240x320.png");
}

// The program as `cmake --install` lays it out, in a prefix no run may change, started by a user
// whose home is new: what it writes goes to that home's state and documents folders.
class InstalledProgram : public test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    prefix_ = dir_ / "prefix";
    int status = 0;
    const std::string out = test_support::run_command(
        std::string(MORLENTA_CMAKE) + " --install '" + MORLENTA_BINARY_DIR + "' --prefix '" + prefix_.string() + "'",
        status);
    ASSERT_EQ(status, 0) << out;
    installed_ = files_under(prefix_);
    ASSERT_TRUE(fs::exists(program()));
    // Read-only as a system install is; the check below does not rest on it (root writes anyway).
    test_support::run_command("chmod -R a-w '" + prefix_.string() + "'", status);
    home_ = dir_ / "home";
    fs::create_directories(home_);
    set("HOME", home_.string());
    for (const char* v : {"MORLENTA_APP_PATH", "MORLENTA_STATE_PATH", "MORLENTA_DOCUMENTS", "MORLENTA_REGISTRY",
                          "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      home().unset(v);
    set("MORLENTA_BACKEND", "headless");
    set("MORLENTA_SCREEN", "240x320");
    set("MORLENTA_DEVICE", "pocketpc");
  }
  void TearDown() override {
    int status = 0;
    test_support::run_command("chmod -R u+w '" + prefix_.string() + "'", status);
    TempHomeTest::TearDown();
  }

  static std::vector<std::string> files_under(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (!e.is_directory()) found.push_back(fs::relative(e.path(), root).string());
    std::sort(found.begin(), found.end());
    return found;
  }
  std::string program() const { return (prefix_ / "lib/morlenta/Morlenta").string(); }
  fs::path state() const { return home_ / ".local/state/morlenta"; }
  fs::path documents() const { return home_ / "Documents/Morlenta"; }

  void use_receiver(const std::string& pty) {
    fs::create_directories(home_ / ".config/morlenta");
    test_support::write_file(home_ / ".config/morlenta/registry", receiver_registry(pty));
  }
  using Run = ProgramRun;
  Run run(const std::string& session) { return run_program(program(), session); }

  fs::path prefix_, home_;
  std::vector<std::string> installed_;
};

TEST_F(InstalledProgram, RecordsIntoTheUsersFoldersAndContinuesTodaysTrackAfterARestart) {
  test_support::Receiver receiver(4800);
  ASSERT_TRUE(receiver.ok());
  use_receiver(receiver.path());
  const Run first = run("fixes 20; exit");
  EXPECT_EQ(first.exit_code, 0);
  const fs::path archive = documents() / "2025-06-14.kmz";
  ASSERT_TRUE(fs::exists(archive)) << ::testing::PrintToString(first.lines);
  EXPECT_TRUE(fs::exists(state() / "Settings.xml"));
  EXPECT_TRUE(fs::exists(state() / "Morlenta.txt"));
  const uintmax_t recorded = fs::file_size(state() / "tracks/today/track.0");
  EXPECT_GE(recorded, 20u * 32u);

  // Started again the same day: today's track goes on, and its archive is stored over the
  // earlier state of it.
  const Run second = run("fixes 10; exit");
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.lines, std::vector<std::string>{"Track archive: " + archive.string()});
  EXPECT_GE(fs::file_size(state() / "tracks/today/track.0"), recorded + 10u * 32u);
  std::vector<std::string> stored = files_under(documents());
  EXPECT_EQ(stored, std::vector<std::string>{"2025-06-14.kmz"});
  int status = 0;
  const std::string listing = test_support::run_command("unzip -l '" + archive.string() + "' track.0", status);
  EXPECT_NE(listing.find(std::to_string(fs::file_size(state() / "tracks/today/track.0"))), std::string::npos)
      << listing;

  // Nothing was written beside the program.
  EXPECT_EQ(files_under(prefix_), installed_);
}

TEST_F(InstalledProgram, AStateFolderThatCannotBeMadeIsToldAndEndsTheStart) {
  // A file where a folder of the path must be: refused even for root.
  test_support::write_file(home_ / "blocked", "");
  set("MORLENTA_STATE_PATH", (home_ / "blocked" / "state").string());
  const Run r = run("fixes 5; exit");
  EXPECT_EQ(r.exit_code, 0);
  // The box's text: what happens, the folder, the reason (a line each).
  std::string printed;
  for (const std::string& line : r.lines) printed += line + "\n";
  EXPECT_NE(printed.find("Message box: Warning: Morlenta cannot keep its files (settings, today's track, the log) "
                         "in this folder, and ends:\n" +
                         (home_ / "blocked" / "state").string() + "\nNot a directory\n"),
            std::string::npos)
      << printed;
  EXPECT_FALSE(fs::exists(documents()));
  EXPECT_EQ(files_under(prefix_), installed_);
}

}  // namespace
