// One-shot timers in seconds on the scheduler's one window timer, on the virtual clock.
#include "foundation/timer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "foundation/tests/helpers/scheduler_fixture.h"

namespace scheduler_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives timers through a real scheduler and compares which ones fired and at what millisecond.
// The fixture owns the scheduler and the named timers and is itself their listener, so each event
// lands in one list as a name and an elapsed time. Tests start timers, then step the virtual clock
// with next_timer or run, or handle what is already due with pump. A hook called at the end of
// each event lets a test restart or delete the timer from inside it.
struct Fired {
  std::string name;
  uint32_t at;  // ms since the test began
  bool operator==(const Fired&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints entries such
// as {a @500}.
void PrintTo(const Fired& f, std::ostream* os) {
  *os << "{" << f.name << " @" << f.at << "}";
}

class TimerTest : public SchedulerEnvironment, public liba::Timer::Listener {
 protected:
  void SetUp() override {
    SchedulerEnvironment::SetUp();
    scheduler_ = std::make_unique<CActiveScheduler>();
  }
  void TearDown() override {
    // The timers go before the scheduler that serves them, and the environment goes last, the
    // reverse of SetUp.
    timers_.clear();
    scheduler_.reset();
    SchedulerEnvironment::TearDown();
  }

  // Creates the timer on first use and returns the same one afterwards. Erasing a timer leaves its
  // names_ entry, which is overwritten if a new timer gets the same address.
  liba::Timer& timer(const std::string& name) {
    auto& t = timers_[name];
    if (!t) {
      t = std::make_unique<liba::Timer>(this);
      names_[t.get()] = name;
    }
    return *t;
  }

  void on_timer_event(liba::Timer* t) override {
    fired_.push_back({names_[t], elapsed()});
    // Sampled before the hook runs, because the hook may restart or delete the timer; t is not
    // used after it.
    active_in_event_ = t->is_active();
    if (then_) then_(t);
  }

  // Runs the clock timer by timer until nothing is armed or limit steps were taken.
  std::vector<Fired> run(int limit = 20) {
    // The limit stops timers that restart themselves. fired_ is not cleared here, so a test clears
    // it before a second round.
    for (int i = 0; i < limit && next_timer(); ++i) {
    }
    return fired_;
  }

  std::unique_ptr<CActiveScheduler> scheduler_;
  std::map<std::string, std::unique_ptr<liba::Timer>> timers_;
  std::map<liba::Timer*, std::string> names_;
  std::vector<Fired> fired_;
  std::function<void(liba::Timer*)> then_;
  // Starts as true, so a false afterwards can only come from an event.
  bool active_in_event_ = true;
};

TEST_F(TimerTest, FiresOnceAndIsRestartedFromItsOwnEventForAPeriod) {
  timer("a").start(0.5);
  EXPECT_TRUE(timer("a").is_active());
  pump();
  EXPECT_THAT(fired_, IsEmpty());
  EXPECT_THAT(run(), ElementsAre(Fired{"a", 500}));
  EXPECT_FALSE(active_in_event_);
  EXPECT_FALSE(timer("a").is_active());

  fired_.clear();
  // Each event arms the next, so the clock never runs dry and run needs its limit of 3. The last
  // event has armed the timer again, hence the stop below.
  then_ = [](liba::Timer* t) { t->start(0.5); };
  timer("a").start(0.5);
  EXPECT_THAT(run(3), ElementsAre(Fired{"a", 1000}, Fired{"a", 1500}, Fired{"a", 2000}));
  then_ = nullptr;
  timer("a").stop();
}

TEST_F(TimerTest, OneWindowTimerServesEveryTimerAtTheNearestDueTime) {
  timer("a").start(0.3);
  timer("b").start(0.1);
  timer("c").start(0.2);
  // Due together with c at 200 ms, so three clock steps serve four timers.
  timer("d").start(0.2);
  // Armed for 100 ms, then for what the next one still waits; equal due times go in start order.
  ASSERT_TRUE(next_timer());
  EXPECT_EQ(elapsed(), 100u);
  ASSERT_TRUE(next_timer());
  EXPECT_EQ(elapsed(), 200u);
  ASSERT_TRUE(next_timer());
  EXPECT_EQ(elapsed(), 300u);
  EXPECT_FALSE(next_timer());
  EXPECT_THAT(fired_, ElementsAre(Fired{"b", 100}, Fired{"c", 200}, Fired{"d", 200}, Fired{"a", 300}));
}

TEST_F(TimerTest, RestartingReplacesTheDueTime) {
  timer("a").start(1.0);
  // Restarting at 400 ms moves the due time to 400 + 1000 = 1400; an event at 1000 would mean the
  // first start had survived.
  platform::clock::advance(400);
  pump();
  timer("a").start(1.0);
  EXPECT_THAT(run(), ElementsAre(Fired{"a", 1400}));
  // Restarted to an earlier time, the later one is gone too.
  fired_.clear();
  timer("a").start(5.0);
  timer("a").start(0.1);
  EXPECT_THAT(run(), ElementsAre(Fired{"a", 1500}));
}

TEST_F(TimerTest, AStoppedTimerNeverCallsItsListener) {
  timer("a").start(0.5);
  timer("b").start(2.0);
  timer("a").stop();
  EXPECT_FALSE(timer("a").is_active());
  EXPECT_THAT(run(), ElementsAre(Fired{"b", 2000}));

  // Expired, with its completion still queued: stopping it now still drops the event.
  fired_.clear();
  timer("a").start(0.5);
  ASSERT_TRUE(pw::advance_clock_to_next_timer());
  pw::MSG m;
  // Takes and dispatches only the window timer message, without pumping. The timer has then
  // expired but its event has not run, so it still counts as active.
  ASSERT_TRUE(pw::peek_message(&m, scheduler_->window(), pw::WM_TIMER, pw::WM_TIMER, pw::PM_REMOVE));
  pw::dispatch_message(&m);
  EXPECT_TRUE(timer("a").is_active());
  timer("a").stop();
  pump();
  EXPECT_THAT(fired_, IsEmpty());
  timer("a").stop();  // idle: nothing happens

  // Destroyed while running: no call either.
  timer("c").start(0.1);
  timers_.erase("c");
  EXPECT_THAT(run(), IsEmpty());
}

TEST_F(TimerTest, LongPeriodsStillFire) {
  // 10,000 s and more must not pass for "no timer armed".
  timer("long").start(20'000);
  // 20,000 s are 20,000,000 ms. The next two start from there, giving 20,000,100 and 30,000,000.
  EXPECT_THAT(run(), ElementsAre(Fired{"long", 20'000'000}));
  fired_.clear();
  timer("ten").start(10'000);
  timer("short").start(0.1);
  EXPECT_THAT(run(), ElementsAre(Fired{"short", 20'000'100}, Fired{"ten", 30'000'000}));
  // Beyond what the tick can tell apart, the period is clamped, never wrapped round to "now".
  fired_.clear();
  // The clamped period added to 30,000,000 ms still fits an unsigned 32-bit count, so the expected
  // time does not wrap.
  timer("huge").start(1e12);
  pump();
  EXPECT_THAT(fired_, IsEmpty());
  EXPECT_THAT(run(), ElementsAre(Fired{"huge", 30'000'000 + liba::TimerImpl::kMaxMilliseconds}));
}

TEST_F(TimerTest, SecondsBecomeMillisecondsTruncatedAndClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Fractions of a millisecond are cut off: 0.0019 s is 1.9 ms and gives 1. Negative values and
  // NaN become 0, and values too large stop at 0x7FFFFFFF, which 2147483.647 s reaches exactly.
  const struct {
    double seconds;
    uint32_t ms;
  } cases[] = {
      {0.5, 500},
      {0.0019, 1},
      {0.0009, 0},
      {3.0, 3000},
      {-1.0, 0},
      {nan, 0},
      {-inf, 0},
      {inf, 0x7FFFFFFF},
      {1e12, 0x7FFFFFFF},
      {2147483.647, 2147483647},
      {20'000, 20'000'000},
  };
  for (const auto& c : cases) EXPECT_EQ(liba::TimerImpl::milliseconds(c.seconds), c.ms) << c.seconds;
}

TEST_F(TimerTest, PeriodsOfNothingFireAtTheNextProcessing) {
  // All three periods come to 0 ms, yet the listener is called from pump, in start order, with the
  // clock still at 0.
  timer("zero").start(0);
  timer("negative").start(-3);
  timer("nan").start(std::nan(""));
  EXPECT_THAT(fired_, IsEmpty());  // never inside start
  pump();
  EXPECT_THAT(fired_, ElementsAre(Fired{"zero", 0}, Fired{"negative", 0}, Fired{"nan", 0}));
}

TEST_F(TimerTest, TheTickCountsWrapIsHarmless) {
  // This is 256 ms before the 32-bit count wraps, so a 500 ms timer falls due at tick 244. The
  // unsigned difference below still gives 500.
  platform::clock::set_tick(0xFFFFFF00u);
  const uint32_t start = platform::clock::tick_count();
  timer("a").start(0.5);
  ASSERT_TRUE(next_timer());
  ASSERT_EQ(fired_.size(), 1u);
  EXPECT_EQ(platform::clock::tick_count() - start, 500u);
}

TEST_F(TimerTest, AListenerMayDeleteItsTimerInItsEvent) {
  // Destroys the timer while its own event is running; b, due at the same moment, must still get
  // its call.
  then_ = [this](liba::Timer* t) { timers_.erase(names_[t]); };
  timer("a").start(0.1);
  timer("b").start(0.1);
  EXPECT_THAT(run(), ElementsAre(Fired{"a", 100}, Fired{"b", 100}));
  EXPECT_TRUE(timers_.empty());
}

TEST_F(TimerTest, OnTheRealClockTheLoopWakesForTheTimer) {
  platform::clock::use_virtual_clock(false);
  const uint32_t begun = platform::clock::tick_count();
  timer("a").start(0.03);
  pw::MessageLoopScope loop;
  pw::MSG m;
  while (fired_.empty() && pw::get_message(&m)) pw::dispatch_message(&m);
  // Only the lower bound is checked, since a real wait may last longer than asked.
  EXPECT_GE(platform::clock::tick_count() - begun, 30u);
}

}  // namespace
}  // namespace scheduler_testing
