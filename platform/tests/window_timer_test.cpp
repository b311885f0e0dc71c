// Tests of the window timers, on the virtual clock unless a test says otherwise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;

struct Fired {
  uint32_t tick;
  uintptr_t id;
  bool operator==(const Fired&) const = default;
};

void PrintTo(const Fired& f, std::ostream* os) {
  *os << "{" << f.tick << ", " << f.id << "}";
}

class TimerTest : public WindowTest {
 protected:
  // Moves the clock timer by timer and takes each WM_TIMER, n times.
  std::vector<Fired> fire(int n) {
    std::vector<Fired> out;
    for (int i = 0; i < n; ++i) {
      if (!advance_clock_to_next_timer()) break;
      MSG m;
      while (peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(m.message, WM_TIMER);
        out.push_back({clock::tick_count() - 1000, m.wParam});
        if (static_cast<int>(out.size()) == n) return out;
      }
    }
    return out;
  }
};

TEST_F(TimerTest, DifferentAndEqualDueTimes) {
  HWND w = make();
  ASSERT_TRUE(set_timer(w, 1, 300));
  ASSERT_TRUE(set_timer(w, 2, 100));
  // At 300 both are due: the one set first goes first.
  EXPECT_THAT(fire(6), ElementsAre(Fired{100, 2}, Fired{200, 2}, Fired{300, 1}, Fired{300, 2}, Fired{400, 2},
                                   Fired{500, 2}));
}

TEST_F(TimerTest, SettingAgainReArmsAndKillStops) {
  HWND w = make();
  ASSERT_TRUE(set_timer(w, 1, 100));
  clock::advance(60);
  ASSERT_TRUE(set_timer(w, 1, 100));  // due 100 ms from now, not at 100
  EXPECT_THAT(fire(2), ElementsAre(Fired{160, 1}, Fired{260, 1}));
  ASSERT_TRUE(set_timer(w, 1, 40));  // a new period
  EXPECT_THAT(fire(1), ElementsAre(Fired{300, 1}));
  EXPECT_TRUE(kill_timer(w, 1));
  EXPECT_FALSE(kill_timer(w, 1));
  EXPECT_FALSE(advance_clock_to_next_timer());
  clock::advance(10'000);
  MSG m;
  EXPECT_FALSE(peek_message(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, APeriodOfZeroRunsAtTheMinimum) {
  HWND w = make();
  ASSERT_TRUE(set_timer(w, 7, 0));
  MSG m;
  EXPECT_FALSE(peek_message(&m, nullptr, 0, 0, PM_REMOVE));  // not due at once, not spinning
  EXPECT_THAT(fire(2), ElementsAre(Fired{10, 7}, Fired{20, 7}));
}

TEST_F(TimerTest, ALateTimerFiresOnceAndIsReArmedFromWhenItWasTaken) {
  HWND w = make();
  ASSERT_TRUE(set_timer(w, 1, 100));
  clock::advance(1000);  // ten periods late
  EXPECT_EQ(drain().size(), 1u);
  clock::advance(99);
  EXPECT_TRUE(drain().empty());
  clock::advance(1);
  EXPECT_EQ(drain().size(), 1u);
}

TEST_F(TimerTest, TimersComeAfterPostedMessagesAndHonourFilters) {
  HWND a = make(L"A");
  HWND b = make(L"B");
  ASSERT_TRUE(set_timer(a, 1, 50));
  ASSERT_TRUE(set_timer(b, 2, 50));
  clock::advance(50);
  post_message(a, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_FALSE(peek_message(&m, nullptr, WM_USER + 1, WM_USER + 9, PM_REMOVE));  // range excludes both
  ASSERT_TRUE(peek_message(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.hwnd, b);
  // Peeking without removal does not re-arm: the timer of a is still due after it.
  ASSERT_TRUE(peek_message(&m, a, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  ASSERT_TRUE(get_message(&m, a, WM_TIMER, WM_TIMER));
  EXPECT_EQ(m.wParam, 1u);
  dispatch_message(&m);
  EXPECT_EQ(g_seen.back(), (Seen{a, WM_TIMER, 1, 0, {}}));
  EXPECT_FALSE(set_timer(reinterpret_cast<HWND>(uintptr_t{12345}), 1, 10));
}

TEST_F(TimerTest, AWaitingGetWakesWhenAnotherThreadMovesTheClock) {
  HWND w = make();
  ASSERT_TRUE(set_timer(w, 3, 1000));
  std::thread mover([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock::advance(1000);
  });
  MSG m;
  ASSERT_TRUE(get_message(&m));
  mover.join();
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(TimerTest, OnTheRealClockGetSleepsUntilTheTimerIsDue) {
  clock::use_virtual_clock(false);
  HWND w = make();
  ASSERT_TRUE(set_timer(w, 1, 30));
  auto start = std::chrono::steady_clock::now();
  MSG m;
  ASSERT_TRUE(get_message(&m));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_GE(waited, std::chrono::milliseconds(25));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
  // A waited-for message other than the timer still comes first when it arrives.
  std::thread poster([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    post_message(w, WM_USER, 0, 0);
  });
  ASSERT_TRUE(set_timer(w, 1, 10'000));
  ASSERT_TRUE(get_message(&m));
  poster.join();
  EXPECT_EQ(m.message, WM_USER);
}

}  // namespace
}  // namespace platform::window::testing
