// Active objects on the scheduler: completions from other threads, draining, cancelling, nested
// loops, the deferred deletions, the log lines and the fatal misuses.
#include "foundation/active.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/tests/helpers/scheduler_fixture.h"
#include "foundation/thread.h"

namespace scheduler_testing {
namespace {

using ::testing::ElementsAre;

constexpr pw::UINT kCompleted = pw::WM_USER + 5;

// An active object that records what the scheduler does with it.
class Probe : public CActive {
 public:
  explicit Probe(std::vector<int>* order = nullptr) : order_(order) {}
  ~Probe() override {
    if (on_delete) on_delete();
  }
  std::function<void()> on_run, on_cancel, on_delete;
  int runs = 0, cancels = 0;
  std::thread::id thread;

 protected:
  void RunL() override {
    ++runs;
    thread = std::this_thread::get_id();
    if (order_) order_->push_back(id());
    if (on_run) on_run();
  }
  void DoCancel() override {
    ++cancels;
    if (on_cancel) on_cancel();
  }

 private:
  std::vector<int>* order_;
};

class ActiveTest : public SchedulerEnvironment {
 protected:
  void SetUp() override {
    SchedulerEnvironment::SetUp();
    scheduler_ = std::make_unique<CActiveScheduler>();
  }
  void TearDown() override {
    scheduler_.reset();
    SchedulerEnvironment::TearDown();
  }
  // Takes the scheduler's next completion message, if one is queued, and dispatches it.
  bool dispatch_one_completion() {
    pw::MSG m;
    if (!pw::peek_message(&m, scheduler_->window(), kCompleted, kCompleted, pw::PM_REMOVE)) return false;
    pw::dispatch_message(&m);
    return true;
  }
  // Runs the queue, blocking, until done() holds.
  static void run_until(const std::function<bool()>& done) {
    pw::MessageLoopScope loop;
    pw::MSG m;
    while (!done() && pw::get_message(&m)) pw::dispatch_message(&m);
  }

  std::unique_ptr<CActiveScheduler> scheduler_;
};

TEST_F(ActiveTest, TheHiddenWindowIsNamedAsThePeersExpect) {
  pw::HWND window = scheduler_->window();
  EXPECT_EQ(pw::get_class_name(window), L"CActiveSchedulerClass");
  EXPECT_EQ(pw::get_window_text(window), L"CActiveScheduler");
  EXPECT_EQ(pw::get_style(window), pw::WS_POPUP);
  EXPECT_EQ(CActiveScheduler::instance(), scheduler_.get());
  Probe a, b;
  EXPECT_EQ(b.id(), a.id() + 1);
}

TEST_F(ActiveTest, ACompletionFromAWorkerRunsOnTheUiThread) {
  Probe p;
  p.SetActive();
  EXPECT_TRUE(p.IsActive());
  std::thread([&] { p.Notify(); }).join();
  EXPECT_EQ(p.runs, 0);  // only the message loop runs it
  EXPECT_TRUE(p.IsActive());
  pump();
  EXPECT_EQ(p.runs, 1);
  EXPECT_EQ(p.thread, std::this_thread::get_id());
  EXPECT_FALSE(p.IsActive());
}

TEST_F(ActiveTest, AWorkerAndTheUiThreadTakeTurnsThroughTheObject) {
  // The serial driver's hand-shake: the worker fills a buffer, completes and waits; RunL reads it,
  // re-arms the object and lets the worker go on.
  constexpr int kRounds = 2000;
  Probe p;
  SyncEvent go(false);
  int buffer = -1;
  std::vector<int> seen;
  p.on_run = [&] {
    seen.push_back(buffer);
    if (static_cast<int>(seen.size()) < kRounds) {
      p.SetActive();
      go.set();
    }
  };
  p.SetActive();
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (i > 0) go.wait();
      buffer = i;
      p.Notify();
    }
  });
  run_until([&] { return static_cast<int>(seen.size()) == kRounds; });
  worker.join();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kRounds));
  for (int i = 0; i < kRounds; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_FALSE(p.IsActive());
}

TEST_F(ActiveTest, OneMessageRunsEveryPendingCompletionInOrder) {
  std::vector<int> order;
  Probe a(&order), b(&order);
  a.SetActive();
  b.SetActive();
  std::thread([&] {
    b.Notify();
    a.Notify();
  }).join();
  // Two messages: the first runs both, oldest completion first; the second finds nothing to do.
  ASSERT_TRUE(dispatch_one_completion());
  EXPECT_THAT(order, ElementsAre(b.id(), a.id()));
  ASSERT_TRUE(dispatch_one_completion());
  EXPECT_EQ(order.size(), 2u);
  EXPECT_FALSE(dispatch_one_completion());
}

TEST_F(ActiveTest, ARunLMayReactivateAndCompleteAgainWithinOneMessage) {
  std::vector<int> order;
  Probe a(&order), b(&order);
  a.on_run = [&] {
    if (a.runs < 3) {
      a.SetActive();
      a.Notify();
    }
    if (a.runs == 1) {
      b.SetActive();
      b.Notify();
    }
  };
  a.SetActive();
  a.Notify();
  ASSERT_TRUE(dispatch_one_completion());
  EXPECT_THAT(order, ElementsAre(a.id(), a.id(), b.id(), a.id()));
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  pump();
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(ActiveTest, ARunLMayRunANestedLoopThatRunsOtherCompletions) {
  std::vector<int> order;
  Probe a(&order), b(&order), c(&order);
  bool a_returned = false;
  a.on_run = [&] {
    b.SetActive();
    std::thread([&] { b.Notify(); }).join();
    run_until([&] { return b.runs == 1; });  // a modal loop inside the handler
    EXPECT_EQ(c.runs, 1);
    a_returned = true;
  };
  a.SetActive();
  c.SetActive();
  a.Notify();
  c.Notify();
  pump();
  EXPECT_TRUE(a_returned);
  EXPECT_THAT(order, ElementsAre(a.id(), c.id(), b.id()));
}

TEST_F(ActiveTest, TwoCompletionsOfOneRequestRunItOnce) {
  Probe p;
  p.on_run = [&] {
    if (p.runs == 1) p.SetActive();  // a new request; the stale second completion must not end it
  };
  p.SetActive();
  p.Notify();
  p.Notify();
  EXPECT_FALSE(p.NotifyIfActive());  // already completed
  pump();
  EXPECT_EQ(p.runs, 1);
  EXPECT_TRUE(p.IsActive());
  p.on_cancel = [&] { p.Notify(); };
  p.Cancel();
}

TEST_F(ActiveTest, CancellingAPendingObjectDropsItsCompletion) {
  Probe p, other;
  p.SetActive();
  other.SetActive();
  p.Notify();
  other.Notify();
  p.Cancel();
  EXPECT_EQ(p.cancels, 1);
  EXPECT_FALSE(p.IsActive());
  pump();
  EXPECT_EQ(p.runs, 0);
  EXPECT_EQ(other.runs, 1);
  p.Cancel();  // idle: nothing happens
  EXPECT_EQ(p.cancels, 1);
}

TEST_F(ActiveTest, CancellingARunningObjectWaitsForItsCompletionAndLeavesOtherMessagesQueued) {
  Probe p, other;
  SyncEvent release(false);
  std::thread worker([&] {
    release.wait();  // the outstanding request, which DoCancel ends
    p.Notify();
  });
  p.on_cancel = [&] { release.set(); };
  p.SetActive();
  other.SetActive();
  other.Notify();  // its message is taken by the wait and must be given back
  ASSERT_TRUE(pw::post_message(nullptr, pw::WM_USER + 100, 7, 0));
  p.Cancel();
  worker.join();
  EXPECT_FALSE(p.IsActive());
  EXPECT_EQ(other.runs, 0);  // the wait runs nothing
  pw::MSG m;
  ASSERT_TRUE(pw::peek_message(&m, nullptr, pw::WM_USER + 100, pw::WM_USER + 100, pw::PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
  pump();
  EXPECT_EQ(p.runs, 0);
  EXPECT_EQ(other.runs, 1);
}

TEST_F(ActiveTest, AWorkersLastCompletionNeverRacesACancel) {
  // A worker that completes whenever the object is active, as a reading thread does on its way
  // out, against a UI thread that activates and cancels over and over: no completion may be queued
  // twice, reach an idle object, or run RunL.
  Probe p;
  std::atomic<bool> stop{false};
  std::atomic<int> queued{0};
  std::thread worker([&] {
    while (!stop.load())
      if (p.NotifyIfActive()) queued.fetch_add(1);
  });
  for (int i = 0; i < 500; ++i) {
    p.SetActive();
    p.Cancel();
    ASSERT_FALSE(p.IsActive());
    if (i % 50 == 0) pump();
  }
  stop = true;
  worker.join();
  pump();
  EXPECT_EQ(p.runs, 0);
  EXPECT_FALSE(p.NotifyIfActive());
  EXPECT_GT(queued.load(), 0);
}

TEST_F(ActiveTest, DeferredDeletionsWaitUntilTheRunningRunLReturns) {
  std::vector<std::string> events;
  auto* self = new Probe;
  self->on_delete = [&] { events.push_back("deleted"); };
  self->on_run = [&] {
    events.push_back("run");
    scheduler_->delete_later(std::unique_ptr<Probe>(self));
    events.push_back("returning");
  };
  self->SetActive();
  self->Notify();
  pump();
  EXPECT_THAT(events, ElementsAre("run", "returning", "deleted"));

  // Queued inside a handler that runs a modal loop: not in that loop, only after the handler.
  events.clear();
  Probe outer, inner;
  auto* handed_over = new Probe;
  handed_over->on_delete = [&] { events.push_back("deleted"); };
  outer.on_run = [&] {
    scheduler_->delete_later(std::unique_ptr<Probe>(handed_over));
    inner.SetActive();
    inner.Notify();
    run_until([&] { return inner.runs == 1; });
    pump();
    events.push_back("outer returns");
  };
  inner.on_run = [&] { events.push_back("inner ran"); };
  outer.SetActive();
  outer.Notify();
  pump();
  EXPECT_THAT(events, ElementsAre("inner ran", "outer returns", "deleted"));

  // Queued outside any handler: at the next processing.
  events.clear();
  scheduler_->delete_later([&] { events.push_back("later"); });
  EXPECT_TRUE(events.empty());
  pump();
  EXPECT_THAT(events, ElementsAre("later"));

  // Still queued when the scheduler ends: run by its destructor, before its check.
  auto* last = new Probe;
  last->SetActive();
  last->on_cancel = [&] { last->Notify(); };
  last->on_delete = [&] {
    last->Cancel();
    events.push_back("last");
  };
  scheduler_->delete_later(std::unique_ptr<Probe>(last));
  scheduler_.reset();
  EXPECT_THAT(events, ElementsAre("later", "last"));
}

TEST_F(ActiveTest, LogLinesOfBothBuilds) {
  set_log(true);
  Probe p;
  const std::wstring id = std::to_wstring(p.id());
  p.SetActive();
  p.Notify();
  pump();
  EXPECT_EQ(log_text(), L"CActive::SetActive() " + id + L"\n");
  scheduler_->set_completion_log(true);  // the launcher's build
  p.SetActive();
  p.Notify();
  pump();
  EXPECT_EQ(log_text(), L"CActive::SetActive() " + id + L"\nCActive::SetActive() " + id +
                            L"\nIn CActive::Notify() " + id + L"\nCActive::RunL() " + id + L"\n");
}

TEST_F(ActiveTest, IdsStartAtOne) {
  // In a fresh process of its own, where no active object was made before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Probe first;
        std::_Exit(first.id() == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

using ActiveDeathTest = ActiveTest;

struct Misuse {
  const char* name;
  std::function<void(CActiveScheduler*&)> act;
  const char* report;  // "<where>: <message>" as the message box shows it
};

TEST_F(ActiveDeathTest, MisusesEndTheProgramWithTheirReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Misuse cases[] = {
      {"activate twice",
       [](CActiveScheduler*&) {
         Probe p;
         p.SetActive();
         p.SetActive();
       },
       "CActiveScheduler::set_active\\(\\): Object [0-9]+ is already active"},
      {"complete an idle object",
       [](CActiveScheduler*&) {
         Probe p;
         p.Notify();
       },
       "CActiveScheduler::notify\\(\\): Active object [0-9]+ is not active"},
      {"complete again after RunL without a new request",
       [](CActiveScheduler*&) {
         Probe p;
         p.SetActive();
         p.Notify();
         pump();
         p.Notify();
       },
       "CActiveScheduler::notify\\(\\): Active object [0-9]+ is not active"},
      {"destroy an active object",
       [](CActiveScheduler*&) {
         Probe p;
         p.SetActive();
       },
       "CActive::~CActive\\(\\): Active object [0-9]+ is already active"},
      {"end the scheduler with active objects",
       [](CActiveScheduler*& scheduler) {
         (new Probe)->SetActive();
         (new Probe)->SetActive();
         delete scheduler;
       },
       "^: Some active objects still live while scheduler is terminating active_counter=2"},
  };
  for (const Misuse& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          CActiveScheduler* raw = scheduler_.release();
          c.act(raw);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), c.report);
  }
}

}  // namespace
}  // namespace scheduler_testing
