// The desktop window on a real X server (Xvfb): the SDL2 window opens, a click and a key reach a
// form's control, and the window shows exactly the headless rendering of the same form, scaled.
// The test renders the form headless, then runs itself again under xvfb-run with the SDL2 backend;
// it is skipped (with the reason) only where no X server can start.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/clock.h"
#include "platform/image/decode.h"
#include "platform/image/encode.h"
#include "platform/spawn.h"
#include "platform/window/sdl2/sdl2_backend.h"
#include "platform/window/shell.h"
#include "tests/support/child_process.h"
#include "tests/support/form_fixture.h"

namespace {

namespace pw = platform::window;
using test_support::Probe;
using test_support::RecordingForm;

constexpr char kReference[] = "MORLENTA_DESKTOP_REFERENCE";
constexpr int kNoDisplay = 77;

class DesktopTest : public test_support::FormFixture {
 protected:
  skinner::Properties& skin() {
    skinwriter::Skin s = test_support::empty_skin();
    auto& f = s.form(L"Desk");
    f.point(L"Size", 240, 268).integer(L"StartPosition", 4);
    test_support::add_control(f, L"target", 20, 30, 120, 80);
    return load_skin(s);
  }
  static std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
      size_t colon = dirs.find(':', at);
      std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
      std::string file = dir + "/" + name;
      if (!dir.empty() && access(file.c_str(), X_OK) == 0) return file;
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
    return {};
  }
  // Lets the form's own pump (the Pocket PC key path included) take what arrives, in real time,
  // until done() or the time is up.
  static bool run_until(skinner::Form& form, const std::function<bool()>& done, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      form.pump_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  // Runs the message loop for a while (real time), so the screen is composed and presented.
  static void show_for(const skinner::Form& form, int ms) {
    pw::set_timer(window_of(form), 0x5EED, 20);  // wakes the loop to look at the time
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      pw::MSG m;
      if (!pw::get_message(&m)) break;
      pw::translate_message(&m);
      pw::dispatch_message(&m);
    }
    pw::kill_timer(window_of(form), 0x5EED);
  }
  void desktop_side(const std::string& reference);
};

TEST_F(DesktopTest, WindowShowsTheFormAndTakesClickAndKey) {
  if (const char* reference = std::getenv(kReference)) return desktop_side(reference);

  std::string xvfb_run = find_program("xvfb-run");
  if (xvfb_run.empty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh installs it)";
  // The headless rendering of the form, as the reference.
  {
    RecordingForm form(nullptr, skin(), L"Desk");
    Probe target(form, L"target");
    pw::shell_start();
    paint_now(form);
    pw::update_window(pw::shell_top_bar());
    ASSERT_TRUE(platform::image::write_png(pw::composed_screen(), (dir_ / "reference.png").string()));
  }
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  setenv(kReference, (dir_ / "reference.png").string().c_str(), 1);
  // The X and SDL libraries keep allocations until exit; under the address sanitizer they are not
  // this program's leaks.
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  test_support::ChildProcess child(xvfb_run,
                                   {"-a", "-s", "-screen 0 800x800x24", self,
                                    "--gtest_filter=DesktopTest.WindowShowsTheFormAndTakesClickAndKey"});
  unsetenv(kReference);
  if (asan.empty())
    unsetenv("ASAN_OPTIONS");
  else
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
  std::string output;
  while (auto line = child.line(60'000)) output += *line + "\n";
  int code = child.wait();
  if (code == kNoDisplay || output.find("Xvfb failed to start") != std::string::npos)
    GTEST_SKIP() << "no X server could start here:\n" << output;
  EXPECT_EQ(code, 0) << output;
}

void DesktopTest::desktop_side(const std::string& reference) {
  platform::clock::use_virtual_clock(false);
  std::string error;
  auto backend = pw::make_sdl2_backend(&error);
  if (!backend) {
    printf("no desktop window: %s\n", error.c_str());
    fflush(stdout);
    std::_Exit(kNoDisplay);
  }
  ASSERT_TRUE(pw::set_backend(std::move(backend)));
  ASSERT_STREQ(pw::current_backend().name(), "sdl2");

  std::vector<std::string> log;
  RecordingForm form(nullptr, skin(), L"Desk");
  Probe target(form, L"target", &log);
  pw::shell_start();
  target.set_focus();
  paint_now(form);
  show_for(form, 300);

  // The window shows the device screen scaled by 2, pixel for pixel.
  std::ifstream in(reference, std::ios::binary);
  std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), {}};
  auto expected = platform::image::decode_png(png);
  ASSERT_TRUE(expected);
  auto shown = pw::desktop_pixels();
  ASSERT_TRUE(shown);
  int scale = pw::desktop_scale();
  ASSERT_EQ(scale, 2);
  ASSERT_EQ(shown->width(), expected->width() * scale);
  ASSERT_EQ(shown->height(), expected->height() * scale);
  int differing = 0;
  for (int y = 0; y < shown->height(); ++y)
    for (int x = 0; x < shown->width(); ++x)
      if ((shown->at(x, y) & 0xFFFFFF) != (expected->at(x / scale, y / scale) & 0xFFFFFF)) ++differing;
  EXPECT_EQ(differing, 0);

  // A real click and a real key through the X server: the device point (60, 80) is (60, 54) on the
  // form below the top bar, inside "target", which has the focus.
  ASSERT_TRUE(platform::spawn::start(
      "xdotool", {"search", "--sync", "--name", "^Morlenta$", "windowfocus", "--sync", "mousemove",
                  "--window", "%1", "120", "160", "click", "1", "key", "a"}));
  auto seen = [&](const std::string& what) { return std::find(log.begin(), log.end(), what) != log.end(); };
  bool got = run_until(
      form, [&] { return seen("target key-down 20"); }, 20'000);
  std::string all;
  for (const std::string& l : log) all += l + "\n";
  EXPECT_TRUE(got) << all;
  EXPECT_TRUE(seen("target down 60,54")) << all;
  EXPECT_TRUE(seen("target up 60,54")) << all;

  // F5 turns the device: the screen's sides swap, and the desktop window follows.
  ASSERT_TRUE(platform::spawn::start("xdotool", {"key", "F5"}));
  EXPECT_TRUE(run_until(
      form, [] { return pw::screen_size().width == 320; }, 10'000));
  show_for(form, 300);
  auto turned = pw::desktop_pixels();
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->width(), 320 * scale);
  EXPECT_EQ(turned->height(), 240 * scale);

  // Closing the desktop window closes the main form through its own path.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_TRUE(run_until(
      form, [&] { return form.end_requested(); }, 5'000));
}

}  // namespace
