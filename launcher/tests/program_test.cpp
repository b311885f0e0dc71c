// The launcher as a program: a copy of it in a temporary program folder with a stand-in main
// program beside it (or the real one, once it is built), started as a user would start it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "foundation/registry.h"
#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/window/instance.h"
#include "tests/support/child_process.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

namespace stdfs = std::filesystem;
using test_support::ChildProcess;
using Clock = std::chrono::steady_clock;

class LauncherProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    for (const char* sub : {"app", "work", "run", "documents"}) stdfs::create_directory(dir_ / sub);
    env_.set("MORLENTA_REGISTRY", (dir_ / "registry").string());
    env_.set("XDG_RUNTIME_DIR", (dir_ / "run").string());
    env_.set("MORLENTA_INSTANCE_NAMESPACE", "launcher-" + std::to_string(getpid()));
    env_.set("MORLENTA_DOCUMENTS", (dir_ / "documents").string());
    env_.set("MORLENTA_BACKEND", "headless");
    // What the programs write (the logs) stays beside them here.
    env_.set("MORLENTA_STATE_PATH", (dir_ / "app").string());
    // The launcher finds its folder, and the main program beside it, from its own file.
    env_.unset("MORLENTA_APP_PATH");
    platform::registry::reset_store();
    liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", 1);
    old_cwd_ = stdfs::current_path();
    stdfs::current_path(dir_ / "work");  // where a shell would have run "touch x"
  }
  void TearDown() override {
    // A main program started by a launcher ends once the test's end of its input is closed; it
    // must be gone, sockets and all, before its folders are.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!platform::window::list_peer_windows().empty() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stdfs::current_path(old_cwd_);
    env_.restore();
    platform::registry::reset_store();
    // The main program may still be removing its own files (socket, locks) as it ends.
    std::error_code error;
    for (int i = 0; i < 250 && (stdfs::remove_all(dir_, error), error); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(error) << error.message();
  }

  // Places the launcher, and the stand-in under the main program's name, in the program folder.
  void install(bool with_main_program = true) {
    stdfs::copy_file(LAUNCHER_PROGRAM, launcher());
    if (with_main_program) stdfs::copy_file(MAIN_STUB_PROGRAM, dir_ / "app" / "Morlenta");
  }
  std::string launcher() const { return (dir_ / "app" / "MorlentaCommands").string(); }

  // What the launcher wrote to its log: its own file name with ".txt" appended.
  std::string log_text() const {
    std::wstring text = platform::text::utf16le_to_wide(test_support::read_file(launcher() + ".txt"));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return platform::text::utf16_to_utf8(text);
  }

  // The text with each line's leading tick count written as "T".
  static std::string without_ticks(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      size_t digits = line.find_first_not_of("0123456789");
      if (digits > 0 && digits != std::string::npos && line[digits] == ' ') line = "T" + line.substr(digits);
      out += line + "\n";
    }
    return out;
  }

  // Lines until one equals last (included); fewer when the output stops first.
  static std::vector<std::string> lines_until(ChildProcess& p, const std::string& last) {
    std::vector<std::string> out;
    while (auto l = p.line()) {
      out.push_back(*l);
      if (*l == last) break;
    }
    return out;
  }

  static double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }

  // The folder goes when the fixture does; TearDown has emptied it by then, waiting out the
  // programs' last files.
  const test_support::TempFolder folder_{"morlenta-launcher-"};
  const stdfs::path& dir_ = folder_.dir();
  stdfs::path old_cwd_;
  test_support::ScopedEnvironment env_;
};

TEST_F(LauncherProgram, ArgumentsReachTheMainProgramUnchangedAndLaterStartsHandOver) {
  install();
  ChildProcess first(launcher(), {"a b", "$(touch x)", ";"});
  // No descriptor of the launcher's (its instance lock above all) reached the main program, and
  // its check went on once the launcher let go of the lock.
  EXPECT_EQ(lines_until(first, "ready"),
            (std::vector<std::string>{"arg [a b]", "arg [$(touch x)]", "arg [;]", "checked none", "ready"}));
  EXPECT_EQ(first.wait(), 0);  // with arguments there is no splash to wait for
  EXPECT_FALSE(stdfs::exists(dir_ / "work" / "x"));
  EXPECT_FALSE(stdfs::exists(dir_ / "app" / "x"));
  const std::string main_program =
      platform::text::utf16_to_utf8(platform::internal_path((dir_ / "app" / "Morlenta").string()));
  EXPECT_EQ(without_ticks(log_text()), "start_main_program(" + main_program +
                                           ", \"a b\" \"$(touch x)\" ;)\nT Application::~Application 1\n"
                                           "T Application::~Application 2\nT Application::~Application 3\n"
                                           "T Application::~Application 4\n");

  // Later starts hand their command line to the running main program and start nothing.
  {
    ChildProcess second(launcher(), {"/open", "a b.kmz", ";"});
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(first.line(), "copydata [/open \"a b.kmz\" ;]");
  }
  {
    auto t0 = Clock::now();
    ChildProcess third(launcher(), {});
    EXPECT_EQ(third.wait(), 0);
    EXPECT_LT(seconds_since(t0), 5.0);  // no splash either
    EXPECT_EQ(first.line(), "copydata []");
  }
  EXPECT_EQ(first.line(500), std::nullopt);  // no second main program
  // Each run starts its log anew.
  EXPECT_EQ(log_text().substr(0, 35), "Application::EnumProc window found\n");
}

TEST_F(LauncherProgram, WithoutArgumentsTheSplashLastsUntilTheMainWindowExists) {
  install();
  // The main program takes its time to make its window.
  env_.set("MAIN_STUB_DELAY_MS", "2500");
  auto t0 = Clock::now();
  ChildProcess launcher_process(launcher(), {});
  EXPECT_EQ(lines_until(launcher_process, "ready"), (std::vector<std::string>{"checked none", "ready"}));
  EXPECT_EQ(launcher_process.wait(), 0);
  const double took = seconds_since(t0);
  EXPECT_GE(took, 2.5);
  EXPECT_LT(took, 10.0);  // closed by the main window, well before its 20 seconds
}

TEST_F(LauncherProgram, AMainProgramThatCannotStartIsReportedAtOnce) {
  struct Case {
    const char* name;
    bool present;
    const char* reason;
  } cases[] = {{"missing", false, "No such file or directory"},
               {"not executable", true, "Permission denied"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stdfs::remove_all(dir_ / "app");
    stdfs::create_directory(dir_ / "app");
    install(c.present);
    if (c.present)
      stdfs::permissions(dir_ / "app" / "Morlenta", stdfs::perms::owner_read | stdfs::perms::owner_write);
    auto t0 = Clock::now();
    ChildProcess launcher_process(launcher(), {});
    EXPECT_EQ(launcher_process.wait(), 1);
    EXPECT_LT(seconds_since(t0), 5.0);
    EXPECT_NE(log_text().find(std::string("start_main_program failed: ") + c.reason + "\n"),
              std::string::npos)
        << log_text();
  }
}

// The real main program, headless. It runs once the main program is built into the runnable folder
// (app/); until then it is skipped.
TEST_F(LauncherProgram, TheRealMainProgramHeadless) {
  const stdfs::path run = MORLENTA_RUN_DIR;
  if (!stdfs::exists(run / "Morlenta")) GTEST_SKIP() << "the main program Morlenta is not built yet";
  stdfs::remove_all(dir_ / "app");
  stdfs::copy(run, dir_ / "app", stdfs::copy_options::recursive);
  auto t0 = Clock::now();
  ChildProcess first(launcher(), {});
  EXPECT_EQ(first.wait(), 0);
  EXPECT_LT(seconds_since(t0), 20.0);  // the main window closed the splash

  auto main_windows = [] {
    std::vector<platform::window::PeerWindow> found;
    for (const auto& w : platform::window::list_peer_windows())
      if (!w.has_parent && w.class_name == L"SkinnerClass_Morlenta") found.push_back(w);
    return found;
  };
  auto running = main_windows();
  ASSERT_EQ(running.size(), 1u);
  ChildProcess second(launcher(), {"a b", "$(touch x)", ";"});
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(main_windows().size(), 1u);  // handed over, not started again
  EXPECT_FALSE(stdfs::exists(dir_ / "work" / "x"));
  kill(running[0].pid, SIGTERM);
}

}  // namespace

namespace {

std::vector<std::string> files_under(const stdfs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : stdfs::recursive_directory_iterator(dir))
    found.push_back(stdfs::relative(e.path(), dir).string() + (e.is_regular_file() ? ":" + std::to_string(e.file_size()) : ""));
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// Both programs answer --help and --version on the terminal and end, touching no file (not even a
// log, which is on) and no instance; without a display either.
TEST_F(LauncherProgram, HelpAndVersionAnswerOnTheTerminalAndTouchNothing) {
  install();
  stdfs::copy_file(stdfs::path(MORLENTA_RUN_DIR) / "Morlenta", dir_ / "app" / "Morlenta",
                   stdfs::copy_options::overwrite_existing);
  env_.set("MORLENTA_BACKEND", "");
  env_.set("DISPLAY", "");
  const std::vector<std::string> before = files_under(dir_);
  struct Case {
    const char* program;
    const char* flag;
    const char* first_line;
  } cases[] = {{"MorlentaCommands", "--help", "Usage: MorlentaCommands [ARGUMENT...]"},
               {"MorlentaCommands", "--version", "MorlentaCommands " MORLENTA_VERSION},
               {"Morlenta", "--help", "Usage: Morlenta [ARGUMENT...]"},
               {"Morlenta", "--version", "Morlenta " MORLENTA_VERSION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.flag);
    ChildProcess p((dir_ / "app" / c.program).string(), {c.flag});
    EXPECT_EQ(p.line(30'000), std::optional<std::string>(c.first_line));
    while (p.line(30'000)) {
    }
    EXPECT_EQ(p.wait(), 0);
  }
  EXPECT_EQ(files_under(dir_), before);
  EXPECT_TRUE(platform::window::list_peer_windows().empty());
}
