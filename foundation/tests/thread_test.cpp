// Worker threads, critical sections and events with real threads.
#include "foundation/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Counts its runs; waits on `go` when asked to, and polls the stop flag when told to loop.
class Worker : public liba::Thread {
 public:
  explicit Worker(bool loop_until_stopped = false) : loop_(loop_until_stopped) {}
  ~Worker() override { join(); }
  SyncEvent go{false};
  SyncEvent entered{true};
  std::atomic<int> runs{0};
  std::atomic<bool> wait_for_go{false};

 protected:
  void run() override {
    entered.set();
    if (wait_for_go) go.wait();
    while (loop_ && !stop_requested()) sleep_ms(1);
    ++runs;
  }

 private:
  bool loop_;
};

}  // namespace

TEST(Thread, StartIsRefusedWhileRunningAndWorksAgainAfterTheEnd) {
  Worker w;
  w.wait_for_go = true;
  EXPECT_TRUE(w.start());
  EXPECT_FALSE(w.start());
  w.go.set();
  w.join();
  EXPECT_EQ(w.runs, 1);
  w.wait_for_go = false;
  EXPECT_TRUE(w.start());
  w.join();
  EXPECT_EQ(w.runs, 2);
  // Ended but not joined: a start once run has returned reaps it and runs again.
  ASSERT_TRUE(w.start());
  bool restarted = false;
  for (int i = 0; i < 2000 && !restarted; ++i) {
    restarted = w.runs == 3 && w.start();
    if (!restarted) sleep_ms(1);
  }
  EXPECT_TRUE(restarted);
  w.join();
  EXPECT_EQ(w.runs, 4);
}

TEST(Thread, JoinWaitsWhetherTheThreadEndsBeforeOrDuring) {
  Worker never;
  never.join();  // never started: at once

  Worker before;
  ASSERT_TRUE(before.start());
  while (before.runs == 0) sleep_ms(1);
  before.join();
  EXPECT_EQ(before.runs, 1);

  Worker during;
  during.wait_for_go = true;
  ASSERT_TRUE(during.start());
  during.entered.wait();
  std::thread releaser([&] {
    sleep_ms(20);
    during.go.set();
  });
  during.join();
  EXPECT_EQ(during.runs, 1);  // join returned only after run did
  releaser.join();
}

TEST(Thread, StopRequestEndsAPollingLoopAndIsClearedByStart) {
  Worker w(true);
  ASSERT_TRUE(w.start());
  w.entered.wait();
  EXPECT_FALSE(w.stop_requested());
  w.request_stop();
  w.join();
  EXPECT_EQ(w.runs, 1);
  EXPECT_TRUE(w.stop_requested());
  w.entered.reset();
  ASSERT_TRUE(w.start());
  w.entered.wait();
  EXPECT_FALSE(w.stop_requested());
  w.request_stop();
  w.join();
  EXPECT_EQ(w.runs, 2);
}

// A polling loop that only a stop request ends; it reaches the object only through its base, which
// outlives the derived part during destruction.
void poll_until_stopped(liba::Thread* thread, SyncEvent* entered, std::atomic<bool>* done) {
  entered->set();
  while (!thread->stop_requested()) sleep_ms(1);
  sleep_ms(10);  // still busy after the stop request: the destructor must wait for this
  done->store(true);
}

TEST(Thread, DestructorStopsAndWaitsForARunningThread) {
  struct Poller : liba::Thread {
    SyncEvent* entered;
    std::atomic<bool>* done;
    void run() override { poll_until_stopped(this, entered, done); }
  };
  SyncEvent entered(true);
  std::atomic<bool> done{false};
  {
    Poller p;
    p.entered = &entered;
    p.done = &done;
    ASSERT_TRUE(p.start());
    entered.wait();
  }
  EXPECT_TRUE(done);
}

TEST(SyncEvent, AutoResetReleasesExactlyOneWait) {
  SyncEvent e(false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      e.wait();
      ++released;
    });
  for (int expected = 1; expected <= 3; ++expected) {
    e.set();
    while (released < expected) sleep_ms(1);
    sleep_ms(10);
    EXPECT_EQ(released, expected);  // one set, one waiter
  }
  for (auto& t : waiters) t.join();
  EXPECT_FALSE(e.wait_for(0));  // the waits reset it

  e.set();
  e.set();  // not counted: one set or two, one wait
  EXPECT_TRUE(e.wait_for(0));
  EXPECT_FALSE(e.wait_for(0));
  std::thread late([&] {
    sleep_ms(10);
    e.set();
  });
  EXPECT_TRUE(e.wait_for(5000));  // a timed wait ends with the set, not the time-out
  late.join();
}

TEST(SyncEvent, ManualResetReleasesEveryoneUntilReset) {
  SyncEvent e(true);
  EXPECT_FALSE(e.wait_for(5));
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      e.wait();
      ++released;
    });
  sleep_ms(10);
  e.set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released, 3);
  EXPECT_TRUE(e.wait_for(0));
  e.reset();
  EXPECT_FALSE(e.wait_for(0));
}

TEST(CriticalSection, RecursiveAndExclusive) {
  CriticalSection cs;
  int shared = 0;
  {
    ScopedLock outer(cs);
    ScopedLock inner(cs);  // the owner may enter again
    ++shared;
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        ScopedLock lock(cs);
        ++shared;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared, 40001);
}

TEST(Interlocked, CountsFromManyThreads) {
  std::atomic<int32_t> count{0};
  EXPECT_EQ(interlocked_increment(&count), 1);
  EXPECT_EQ(interlocked_decrement(&count), 0);
  EXPECT_EQ(interlocked_decrement(&count), -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) interlocked_increment(&count);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(count, 39999);
}
