// The process object: its life cycle and log lines, and the single-instance check against other
// processes (the helper program app_instance plays the running instance or the second start).
#include "foundation/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/active.h"
#include "foundation/tests/helpers/scheduler_fixture.h"
#include "platform/window/instance.h"
#include "tests/support/child_process.h"

namespace scheduler_testing {
namespace {

using test_support::ChildProcess;

class Instance : public ChildProcess {
 public:
  explicit Instance(std::vector<std::string> args) : ChildProcess(APP_INSTANCE_HELPER, std::move(args)) {}
};

// What the helper prints for a command line it received.
std::string copydata_line(const std::string& title, const std::wstring& text) {
  std::string hex;
  for (uint8_t octet : pw::copy_data_from_text(text)) hex += platform::text::format("%02x", octet);
  return "copydata " + title + " 0 " + std::to_string(2 * text.size()) + " " + hex;
}

const std::string kNotAnswering =
    "message Morlenta: Morlenta is already running but not answering. Try again later.";

using ApplicationTest = SchedulerEnvironment;

TEST_F(ApplicationTest, LifeCycleAndTheDestructorsLogLines) {
  set_log(true);
  int module = 0;
  EXPECT_EQ(os::Application::instance(), nullptr);
  {
    os::Application app(&module);
    EXPECT_EQ(os::Application::instance(), &app);
    EXPECT_EQ(app.hinstance(), &module);
    ASSERT_NE(app.scheduler(), nullptr);
    EXPECT_EQ(app.scheduler(), CActiveScheduler::instance());
    EXPECT_EQ(app.class_name(), L"SkinnerClass_");
  }
  EXPECT_EQ(os::Application::instance(), nullptr);
  EXPECT_EQ(CActiveScheduler::instance(), nullptr);
  EXPECT_EQ(log_text(),
            L"1000 Application::~Application 1\n1000 Application::~Application 2\n"
            L"1000 Application::~Application 3\n1000 Application::~Application 4\n");
}

TEST_F(ApplicationTest, WithNoInstanceTheCheckHoldsTheLockUntilTheCloseBracketOrTheEnd) {
  auto app = std::make_unique<os::Application>(nullptr);
  EXPECT_FALSE(app->show_running_instance_open_bracket(L"x", L"Morlenta"));
  EXPECT_EQ(app->class_name(), L"SkinnerClass_Morlenta");
  EXPECT_EQ(app->class_name().size(), 21u);
  EXPECT_EQ(app->application_name(), L"Morlenta");
  {
    // This instance has no window to take the command line, yet it runs: the second start is
    // told it does not answer.
    Instance second({"check", "Morlenta", "y"});
    EXPECT_EQ(second.line(300), std::nullopt);  // waits in its check
    app->show_running_instance_close_bracket();
    EXPECT_EQ(second.line(), kNotAnswering);
    EXPECT_EQ(second.line(), "found");
    second.close_stdin();
    EXPECT_EQ(second.wait(), 0);
  }
  EXPECT_FALSE(app->show_running_instance_open_bracket(L"x", L"Morlenta"));
  Instance third({"check", "Morlenta", "y"});
  EXPECT_EQ(third.line(300), std::nullopt);
  app.reset();  // the destructor lets go too
  EXPECT_EQ(third.line(), "none");
}

TEST_F(ApplicationTest, ARunningInstanceReceivesTheCommandLineExactly) {
  set_log(true);
  // Its owned window of the same class is on top, and is passed over.
  Instance running({"serve", "Morlenta", "owned"});
  ASSERT_EQ(running.line(), "checked none");
  ASSERT_EQ(running.line(), "ready");
  os::Application app(nullptr);
  const std::wstring texts[] = {
      L"", L"/open \"C:\\My Documents\\tracks\\a b.kmz\"",
      L"Gr\u00FC\u00DFe \u2014 \u65E5\u672C \xD834\xDD1E",  // beyond the first plane too
  };
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(platform::text::utf16_to_utf8(text));
    EXPECT_TRUE(app.show_running_instance_open_bracket(text, L"Morlenta"));
    EXPECT_EQ(running.line(), copydata_line("main", text));
  }
  app.show_running_instance_close_bracket();
  EXPECT_EQ(log_text(),
            L"Application::EnumProc window found\nApplication::EnumProc window found\n"
            L"Application::EnumProc window found\n");
}

TEST_F(ApplicationTest, ADialogTitledWithTheNameIsRaisedInsteadOfSentTo) {
  set_log(true);
  Instance running({"serve", "Morlenta", "dialog"});
  ASSERT_EQ(running.line(), "checked none");
  ASSERT_EQ(running.line(), "ready");
  os::Application app(nullptr);
  EXPECT_TRUE(app.show_running_instance_open_bracket(L"ignored", L"Morlenta"));
  running.say("fg\n");
  EXPECT_EQ(running.line(), "foreground #32770");  // and no command line came before it
  EXPECT_EQ(log_text(), L"Application::EnumProc window found 2\n");
}

TEST_F(ApplicationTest, ASecondStartWaitsWhileTheFirstHoldsTheLock) {
  Instance first({"serve", "Morlenta", "hold"});
  ASSERT_EQ(first.line(), "checked none");
  ASSERT_EQ(first.line(), "ready");
  Instance second({"check", "Morlenta", "hello"});
  EXPECT_EQ(second.line(300), std::nullopt);
  first.say("release\n");
  EXPECT_EQ(first.line(), "released");
  EXPECT_EQ(second.line(), "found");
  EXPECT_EQ(first.line(), copydata_line("main", L"hello"));
  // Another name is another instance.
  Instance other({"check", "Morlenta2", "x"});
  EXPECT_EQ(other.line(), "none");
}

TEST_F(ApplicationTest, WithoutALockTheCheckRunsUnprotected) {
  set_log(true);
  // A namespace that cannot be a folder name leaves no place for the lock.
  setenv("MORLENTA_INSTANCE_NAMESPACE", std::string(100, 'n').c_str(), 1);
  os::Application app(nullptr);
  EXPECT_FALSE(app.show_running_instance_open_bracket(L"x", L"Morlenta"));
  EXPECT_EQ(log_text(), L"Application::show_running_instance_open_bracket mutex==0\n");
}

using ApplicationDeathTest = ApplicationTest;

TEST_F(ApplicationDeathTest, ATooLongNameOrASecondProcessObjectEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::wstring longest(25, L'n');
  {
    os::Application app(nullptr);
    EXPECT_FALSE(app.show_running_instance_open_bracket(L"", longest));
    EXPECT_EQ(app.class_name().size(), os::Application::kMaxClassName);
    EXPECT_EXIT(app.show_running_instance_open_bracket(L"", longest + L"n"), ::testing::ExitedWithCode(1),
                "Application::Application: Application name is too long. Sorry.");
    EXPECT_EXIT({ os::Application second(nullptr); }, ::testing::ExitedWithCode(1),
                "Application::Application: instance != 0");
  }
  // The same as a program of its own.
  Instance too_long({"check", std::string(26, 'n'), "x"});
  EXPECT_EQ(too_long.wait(), 1);
  EXPECT_EQ(too_long.line(100), "message Application::Application: Application name is too long. Sorry.");
  EXPECT_EQ(too_long.line(100), std::nullopt);
}

}  // namespace
}  // namespace scheduler_testing

namespace scheduler_testing {
namespace {

// Every file under a folder with its size and time of change, to see that a process wrote none.
std::vector<std::string> snapshot(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const auto time = std::filesystem::last_write_time(entry.path()).time_since_epoch().count();
    out.push_back(entry.path().string() + " " + std::to_string(entry.file_size()) + " " +
                  std::to_string(time));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The first instance is stopped (as a debugger or a hung disk would): a second start neither runs
// beside it nor waits for ever, says so, and writes nothing. Once the first goes on it answers.
TEST_F(ApplicationTest, ASecondStartBesideAStoppedFirstEndsWithoutTouchingFiles) {
  set_log(true);
  Instance first({"serve", "Morlenta"});
  ASSERT_EQ(first.line(), "checked none");
  ASSERT_EQ(first.line(), "ready");
  const std::vector<std::string> before = snapshot(dir_);
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
  {
    const auto start = std::chrono::steady_clock::now();
    Instance second({"check", "Morlenta", "hello"});
    EXPECT_EQ(second.line(), kNotAnswering);
    EXPECT_EQ(second.line(), "found");
    second.close_stdin();
    EXPECT_EQ(second.wait(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  }
  EXPECT_EQ(snapshot(dir_), before);
  ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
  Instance third({"check", "Morlenta", "again"});
  EXPECT_EQ(third.line(), "found");
  EXPECT_EQ(first.line(), copydata_line("main", L"again"));
  // Once it is gone, the next start runs.
  first.kill_now();
  first.wait();
  Instance fourth({"check", "Morlenta", "x"});
  EXPECT_EQ(fourth.line(), "none");
}

}  // namespace
}  // namespace scheduler_testing
