// Tests of the window timers, on the virtual clock unless a test says otherwise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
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

// The loop as the program runs it, on the virtual clock: what get_message hands out (ms from
// start), timers by id and anything else as id 0, until timer 1 came n times.
std::vector<Fired> run_until_timers(uint32_t start, int n) {
  std::vector<Fired> out;
  MSG m;
  for (int timers = 0; timers < n && get_message(&m);) {
    out.push_back({clock::tick_count() - start, m.message == WM_TIMER ? m.wParam : 0});
    timers += m.message == WM_TIMER && m.wParam == 1;
  }
  return out;
}

TEST_F(TimerTest, ATolerantTimerRidesOnEarlierWakesAndFiresByItsToleranceWithout) {
  struct Case {
    const char* what;
    std::function<void(HWND)> wakes;  // what else happens, besides timer 1 (every 1000, within 500)
    std::vector<Fired> fired;
  };
  const Case cases[] = {
      {"alone: due plus tolerance, re-armed from when it fired", [](HWND) {},
       {{1500, 1}, {3000, 1}, {4500, 1}}},
      {"a posted message after its due time takes it along",
       [](HWND w) { headless::call([w] { post_message(w, WM_USER, 0, 0); }, 1200); },
       {{1200, 0}, {1200, 1}, {2700, 1}, {4200, 1}}},
      {"a message before its due time does not",
       [](HWND w) { headless::call([w] { post_message(w, WM_USER, 0, 0); }, 900); },
       {{900, 0}, {1500, 1}, {3000, 1}}},
      // At 1200 it has been due longer than timer 2, so it goes first.
      {"another timer's wake", [](HWND w) { ASSERT_TRUE(set_timer(w, 2, 400)); },
       {{400, 2}, {800, 2}, {1200, 1}, {1200, 2}, {1600, 2}, {2000, 2}, {2400, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless::clear_script();
    const uint32_t start = clock::tick_count();
    HWND w = make();
    ASSERT_TRUE(set_coalescable_timer(w, 1, 1000, 500));
    c.wakes(w);
    EXPECT_EQ(run_until_timers(start, static_cast<int>(std::ranges::count_if(c.fired, [](auto& f) { return f.id == 1; }))),
              c.fired);
    destroy_window(w);
  }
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
  EXPECT_EQ(m.message, WM_USER);  // A tolerant timer alone: the loop sleeps past its due time up to its tolerance.
  ASSERT_TRUE(kill_timer(w, 1));
  ASSERT_TRUE(set_coalescable_timer(w, 2, 10, 40));
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(get_message(&m));
  waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_GE(waited, std::chrono::milliseconds(45));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace platform::window::testing
