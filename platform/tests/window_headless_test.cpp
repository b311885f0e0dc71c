// Tests of the headless backend driving the loop on the virtual clock: scripted steps at their
// times among the timers, the shell's keys, and the deadlock report in place of a hang.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Plays scripted taps, keys and calls through the message loop while the clock jumps from one due
// event to the next, so seconds of virtual time need no real waiting. The loop test records each
// message with its virtual time in an Event and compares the whole sequence. Other tests check how
// a wait ends when nothing more can come, and that a post from a real thread still counts. Steps
// are queued first and run only when get_message or play_script drives them, so hooks and handlers
// must be in place by then.
struct Event {
  uint32_t at;  // ms after the start
  UINT message;
  bool operator==(const Event&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. std::dec
// restores the stream, which would otherwise print later numbers in hex.
void PrintTo(const Event& e, std::ostream* os) {
  *os << "{" << e.at << ", 0x" << std::hex << e.message << std::dec << "}";
}

TEST_F(WindowTest, TheLoopJumpsToTimersAndPlaysStepsAtTheirTimes) {
  HWND w = show(L"W", RECT{0, 0, 240, 320});
  // Discards whatever showing the window queued, so that the recorded sequence starts with the
  // first timer.
  drain();
  const uint32_t start = clock::tick_count();
  ASSERT_TRUE(set_timer(w, 1, 300));
  // Each delay counts from the step before: the tap comes at 1000, the key at 1000 + 50 = 1050 and
  // the call at 1050 + 100 = 1150. The 300 ms timer fits in at 300, 600 and 900; its next turn,
  // 1200, lies past the end.
  headless::tap(10, 10, 1000);
  headless::key(VK_RETURN, 0, 50);
  headless::call([w] { post_message(w, WM_USER + 33, 0, 0); }, 100);
  std::vector<Event> seen;
  MSG m;
  while (get_message(&m) && m.message != WM_USER + 33) {
    seen.push_back({clock::tick_count() - start, m.message});
    dispatch_message(&m);
  }
  EXPECT_THAT(seen, ElementsAre(Event{300, WM_TIMER}, Event{600, WM_TIMER}, Event{900, WM_TIMER},
                                Event{1000, WM_LBUTTONDOWN}, Event{1000, WM_LBUTTONUP},
                                Event{1050, WM_KEYDOWN}, Event{1050, WM_KEYUP}));
  EXPECT_EQ(m.message, WM_USER + 33u);
  EXPECT_EQ(clock::tick_count() - start, 1150u);
  EXPECT_EQ(headless::pending_steps(), 0u);
}

TEST_F(WindowTest, ALoopWithNothingToComeReportsADeadlockAndEnds) {
  std::string report;
  headless::set_deadlock_handler([&](const std::string& r) { report = r; });
  // No other thread posts in this test, so a short grace time only makes the verdict come sooner.
  headless::set_deadlock_grace_ms(20);
  HWND w = create_window(L"Recorder", L"Waiting", WS_POPUP, 0, 0, 10, 10, nullptr);
  post_message(w, WM_USER + 7, 0, 0);
  MSG m;
  // The filter leaves the posted message out, so nothing the loop waits for can come.
  EXPECT_FALSE(get_message(&m, nullptr, WM_USER + 8, WM_USER + 8));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(headless::kDeadlockExitCode));
  EXPECT_THAT(report, HasSubstr("Deadlock"));
  EXPECT_THAT(report, HasSubstr("\"Waiting\""));
  EXPECT_THAT(report, HasSubstr("1 posted: ("));
  // WM_USER is 0x400, so the message left in the queue, WM_USER + 7, shows as 0x407.
  EXPECT_THAT(report, HasSubstr("0x407"));

  // Timers alone keep a loop going only up to the idle limit of virtual time.
  report.clear();
  headless::set_idle_limit_ms(5000);
  set_timer(w, 3, 1000);
  int timers = 0;
  const uint32_t start = clock::tick_count();
  while (get_message(&m, nullptr, WM_TIMER, WM_TIMER)) ++timers;
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(headless::kDeadlockExitCode));
  // With a limit of 5000 and a period of 1000 about five timers fit; the bounds here and below
  // leave room for where exactly the limit cuts in.
  EXPECT_GE(timers, 4);
  EXPECT_LE(clock::tick_count() - start, 7000u);
  EXPECT_THAT(report, HasSubstr("timers alone"));
  EXPECT_THAT(report, HasSubstr("id 3 every 1000"));
}

TEST_F(WindowTest, AnotherThreadWithinTheGraceTimeIsNoDeadlock) {
  HWND w = create_window(L"Recorder", L"", WS_POPUP, 0, 0, 10, 10, nullptr);
  std::thread later([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    post_message(w, WM_USER + 1, 0, 0);
  });
  MSG m;
  // This expects rather than asserts, because returning early would destroy a thread that is still
  // joinable and end the process.
  EXPECT_TRUE(get_message(&m));
  later.join();
  EXPECT_EQ(m.message, WM_USER + 1u);
}

TEST_F(WindowTest, SoftKeysAndBackGoToTheShellHookOnly) {
  HWND w = show(L"W", RECT{0, 0, 240, 320});
  drain();
  headless::soft_key(1);
  headless::soft_key(2);
  headless::back();
  EXPECT_TRUE(headless::play_script());
  EXPECT_TRUE(drain().empty());  // nobody took them: dropped

  std::vector<std::pair<input::ShellKey, bool>> keys;
  auto previous = input::set_shell_key_hook([&](input::ShellKey k, bool down) {
    keys.push_back({k, down});
    // Only the press posts, so back yields one WM_HOTKEY although the hook sees both press and
    // release. The key code travels in the high word, where the handler below reads it.
    if (k == input::ShellKey::back && down) post_message(w, WM_HOTKEY, 0, MAKELPARAM(0, VK_TBACK));
    return true;
  });
  EXPECT_FALSE(previous);
  headless::soft_key(2);
  headless::back();
  std::vector<UINT> got;
  g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_HOTKEY) got.push_back(HIWORD(static_cast<uintptr_t>(lp)));
    return def_window_proc(h, m, wp, lp);
  };
  EXPECT_TRUE(headless::play_script());
  using K = input::ShellKey;
  EXPECT_THAT(keys, ElementsAre(std::pair{K::soft2, true}, std::pair{K::soft2, false},
                                std::pair{K::back, true}, std::pair{K::back, false}));
  EXPECT_THAT(got, ElementsAre(VK_TBACK));
  // The hook refers to the local keys vector, so it has to be removed before the test returns.
  input::set_shell_key_hook(nullptr);
}

TEST_F(WindowTest, AScriptedRotationReachesTheWindowsInTheLoop) {
  HWND w = show(L"W", RECT{0, 0, 240, 320});
  headless::call([] { set_screen_size(320, 240); }, 500);
  // Queued after the rotation, this close destroys the window and so ends the loop below, which
  // tests is_window before it waits again.
  headless::call([w] { post_message(w, WM_CLOSE, 0, 0); });
  MSG m;
  while (is_window(w) && get_message(&m)) dispatch_message(&m);
  EXPECT_THAT(seen_of({WM_SETTINGCHANGE}), ElementsAre(Seen{w, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0}));
  EXPECT_EQ(screen_size(), (device::ScreenSize{320, 240}));
}

}  // namespace
}  // namespace platform::window::testing
