// The launcher's steps with an injected instance rule, spawner, splash, loop and box; the splash
// window's placement and its timer-driven close on the virtual clock.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "foundation/tests/helpers/scheduler_fixture.h"
#include "launcher/splash.h"
#include "platform/device.h"
#include "platform/window/backend.h"

namespace scheduler_testing {
namespace {

using Events = std::vector<std::string>;

// Every step of the launcher as one line, in order.
struct World : launcher::Instance {
  Events events;
  bool running = false;  // a main program runs and takes the command line
  bool splash_fails = false;
  bool start_fails = false;
  bool locked = false;
  bool main_window = false;
  std::function<bool()> watcher;  // what the splash was given to watch

  struct FakeSplash : launcher::Splash {
    explicit FakeSplash(Events& e) : events(e) {}
    ~FakeSplash() override { events.push_back("splash gone"); }
    Events& events;
  };

  bool open_bracket(const std::wstring& command_line) override {
    locked = true;
    events.push_back("check " + platform::text::utf16_to_utf8(command_line));
    return running;
  }
  void close_bracket() override {
    locked = false;
    events.push_back("release");
  }
  bool main_window_exists() override { return main_window; }

  launcher::Seams seams() {
    launcher::Seams s;
    s.create_splash = [this](int show, std::function<bool()> watch) -> std::unique_ptr<launcher::Splash> {
      events.push_back("splash " + std::to_string(show) + (splash_fails ? " failed" : ""));
      if (splash_fails) return nullptr;
      watcher = std::move(watch);
      return std::make_unique<FakeSplash>(events);
    };
    s.start = [this](const std::string& program, const std::vector<std::string>& args, std::string* reason) {
      std::string line = "start " + program;
      for (const auto& a : args) line += " [" + a + "]";
      events.push_back(line + (locked ? " locked" : " unlocked"));
      if (start_fails) *reason = "No such file or directory";
      return !start_fails;
    };
    s.run_message_loop = [this] { events.push_back("loop"); };
    s.message_box = [this](std::wstring_view caption, std::wstring_view text) {
      events.push_back("box " + platform::text::utf16_to_utf8(caption) + ": " +
                       platform::text::utf16_to_utf8(text));
    };
    return s;
  }
};

class LauncherTest : public SchedulerEnvironment {
 protected:
  std::string program() const { return (dir_ / "Morlenta").string(); }
};

TEST_F(LauncherTest, DecisionTable) {
  const std::string p = (dir_ / "Morlenta").string();
  const std::string box = "box Morlenta: Morlenta cannot be started.\n" + p + ": No such file or directory";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool running, splash_fails, start_fails;
    int code;
    Events events;
  } cases[] = {
      {"running, no arguments: the empty line is handed over", {}, true, false, false, 0, {"check "}},
      {"running, arguments", {"a b", ";"}, true, false, false, 0, {"check \"a b\" ;"}},
      {"no arguments: splash, start under the lock, loop",
       {},
       false,
       false,
       false,
       0,
       {"check ", "splash 1", "start " + p + " locked", "release", "loop", "splash gone"}},
      {"arguments: no splash, no loop",
       {"a b", "$(touch x)", ";"},
       false,
       false,
       false,
       0,
       {"check \"a b\" \"$(touch x)\" ;", "start " + p + " [a b] [$(touch x)] [;] locked", "release"}},
      {"one empty argument is an argument",
       {""},
       false,
       false,
       false,
       0,
       {"check \"\"", "start " + p + " [] locked", "release"}},
      {"no splash to be had: the start goes on, no loop",
       {},
       false,
       true,
       false,
       0,
       {"check ", "splash 1 failed", "start " + p + " locked", "release"}},
      {"a start that fails takes the splash away and says so",
       {},
       false,
       false,
       true,
       1,
       {"check ", "splash 1", "start " + p + " locked", "release", "splash gone", box}},
      {"a start with arguments that fails says so",
       {"x"},
       false,
       false,
       true,
       1,
       {"check x", "start " + p + " [x] locked", "release", box}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.running = c.running;
    world.splash_fails = c.splash_fails;
    world.start_fails = c.start_fails;
    launcher::Seams seams = world.seams();
    EXPECT_EQ(launcher::run({c.args, pw::SW_SHOWNORMAL}, world, seams), c.code);
    EXPECT_EQ(world.events, c.events);
  }
}

TEST_F(LauncherTest, TheSplashWatchesTheInstancesMainWindow) {
  World world;
  launcher::Seams seams = world.seams();
  seams.run_message_loop = [&] {
    EXPECT_FALSE(world.watcher());
    world.main_window = true;
    EXPECT_TRUE(world.watcher());
  };
  EXPECT_EQ(launcher::run({{}, pw::SW_SHOW}, world, seams), 0);
  EXPECT_EQ(world.events[1], "splash 5");  // the show command is passed on
}

TEST_F(LauncherTest, TheStartAndAFailureAreLogged) {
  set_log(true);
  for (bool fails : {false, true}) {
    World world;
    world.start_fails = fails;
    launcher::Seams seams = world.seams();
    launcher::run({{"a b"}, pw::SW_SHOWNORMAL}, world, seams);
  }
  const std::wstring internal = platform::internal_path(program());
  EXPECT_EQ(log_text(), L"start_main_program(" + internal + L", \"a b\")\n" + L"start_main_program(" +
                            internal + L", \"a b\")\nstart_main_program failed: No such file or directory\n");
}

TEST(SplashOrigin, CentredWithSignedHalves) {
  struct Case {
    int sw, sh, pw, ph;
    launcher::Origin at;
  } cases[] = {
      {240, 320, 200, 100, {20, 110}},
      {240, 320, 0, 0, {120, 160}},    // no picture: a 0 x 0 window at the centre
      {240, 320, 241, 320, {0, 0}},    // -1 / 2 truncates toward zero
      {240, 320, 243, 330, {-1, -5}},  // larger than the screen: negative offsets
      {240, 320, 480, 640, {-120, -160}},
      {480, 640, 201, 101, {139, 269}},  // odd differences truncate
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::splash_origin(c.sw, c.sh, c.pw, c.ph), c.at) << c.pw << "x" << c.ph;
}

class SplashTest : public SchedulerEnvironment {
 protected:
  // The splash picture the build draws, beside the program.
  void put_splash() {
    std::filesystem::copy_file(std::filesystem::path(MORLENTA_RUN_DIR) / "splash.bmp", dir_ / "splash.bmp");
  }

  // Runs timers and messages as the launcher's loop would until the quit comes or the time is up;
  // the elapsed time then (the quit stays in force while the loop's scope is open).
  uint32_t run_until_quit(uint32_t limit_ms = 60'000) {
    pw::MessageLoopScope loop;
    while (!pw::quit_in_force() && elapsed() <= limit_ms)
      if (!next_timer()) pump();
    quit = pw::quit_in_force();
    return elapsed();
  }
  bool quit = false;

  bool main_window = false;
  int checks = 0;
  std::function<bool()> watcher() {
    return [this] {
      ++checks;
      return main_window;
    };
  }
};

TEST_F(SplashTest, ClosesWithinASecondOfTheMainWindow) {
  put_splash();
  auto splash = launcher::SplashWindow::create(pw::SW_SHOWNORMAL, watcher());
  ASSERT_NE(splash, nullptr);
  pw::HWND w = splash->window();
  EXPECT_EQ(pw::get_class_name(w), L"MorlentaCommands");
  EXPECT_EQ(pw::get_window_text(w), L"Morlenta");
  EXPECT_EQ(pw::get_style(w), pw::WS_POPUP | pw::WS_VISIBLE);
  ASSERT_NE(splash->picture(), nullptr);
  EXPECT_EQ(splash->picture()->width(), 200);
  EXPECT_EQ(splash->picture()->height(), 120);
  // Three looks find nothing; the fourth sees the window, and the splash goes at once.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(next_timer());
  EXPECT_EQ(checks, 3);
  EXPECT_TRUE(pw::is_window(w));
  main_window = true;
  EXPECT_EQ(run_until_quit(), 4000u);
  EXPECT_FALSE(pw::is_window(w));
  EXPECT_TRUE(quit);
}

TEST_F(SplashTest, ShownCentredOnTheDeviceScreenWithItsPicture) {
  put_splash();
  struct Case {
    int screen_width, screen_height;
    pw::RECT at;
  } cases[] = {
      {240, 320, {20, 100, 220, 220}},
      {480, 640, {140, 260, 340, 380}},
      {100, 100, {-50, -10, 150, 110}},  // larger than the screen: it starts left of and above it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen_width) + "x" + std::to_string(c.screen_height));
    ASSERT_TRUE(pw::set_screen_size(c.screen_width, c.screen_height));
    auto splash = launcher::SplashWindow::create(pw::SW_SHOWNORMAL, watcher());
    ASSERT_NE(splash, nullptr);
    pw::HWND w = splash->window();
    pw::RECT r;
    ASSERT_TRUE(pw::get_window_rect(w, &r));
    EXPECT_EQ(r, c.at);
    EXPECT_TRUE(pw::is_window_visible(w));
    // Painted at once: the window holds the picture, pixel for pixel.
    auto surface = pw::get_window_surface(w);
    ASSERT_NE(surface, nullptr);
    const platform::gdi::Surface& picture = *splash->picture();
    ASSERT_EQ(surface->width(), picture.width());
    ASSERT_EQ(surface->height(), picture.height());
    int different = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        different += (surface->at(x, y) & 0xFFFFFF) != (picture.at(x, y) & 0xFFFFFF);
    EXPECT_EQ(different, 0);
    // And the device screen shows it there, cut where it is larger.
    const platform::gdi::Surface& screen = pw::composed_screen();
    ASSERT_EQ(screen.width(), c.screen_width);
    for (int y = std::max(0, r.top); y < std::min(c.screen_height, r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(c.screen_width, r.right); ++x)
        different += (screen.at(x, y) & 0xFFFFFF) != (picture.at(x - r.left, y - r.top) & 0xFFFFFF);
    EXPECT_EQ(different, 0);
  }
  pw::WindowClass info;
  auto splash = launcher::SplashWindow::create(pw::SW_SHOWNORMAL, watcher());
  ASSERT_TRUE(pw::get_class_info(launcher::kSplashClass, &info));
  EXPECT_EQ(info.style, pw::CS_HREDRAW | pw::CS_VREDRAW);
  EXPECT_EQ(info.cursor, platform::load_system_cursor(platform::IDC_ARROW));
  EXPECT_EQ(info.icon, 116u);
}

TEST_F(SplashTest, ClosesAfterTwentySecondsWithoutAMainWindowOrAPicture) {
  // No splash.bmp: nothing to show, and the same timers.
  auto splash = launcher::SplashWindow::create(pw::SW_SHOWNORMAL, watcher());
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->picture(), nullptr);
  EXPECT_EQ(run_until_quit(), 20'000u);
  EXPECT_TRUE(quit);
  EXPECT_FALSE(pw::is_window(splash->window()));
  EXPECT_EQ(checks, 19);  // the twentieth look and the close are due together; the close goes first
}

TEST_F(SplashTest, AnotherKindOfPictureUnderItsNameIsNotShown) {
  std::ofstream(dir_ / "splash.bmp") << "\x89PNG not a bitmap";
  auto splash = launcher::SplashWindow::create(pw::SW_SHOWNORMAL, watcher());
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->picture(), nullptr);
}

TEST_F(SplashTest, TakenAwayByItsOwnerWithoutAQuitAndNoSecondClass) {
  auto splash = launcher::SplashWindow::create(pw::SW_SHOWNORMAL, watcher());
  ASSERT_NE(splash, nullptr);
  // The class is the launcher's: a second splash while one lives cannot be made.
  EXPECT_EQ(launcher::SplashWindow::create(pw::SW_SHOWNORMAL, watcher()), nullptr);
  pw::HWND w = splash->window();
  splash.reset();
  EXPECT_FALSE(pw::is_window(w));
  EXPECT_FALSE(pw::quit_in_force());
  EXPECT_NE(launcher::SplashWindow::create(pw::SW_SHOWNORMAL, watcher()), nullptr);
}

}  // namespace
}  // namespace scheduler_testing
