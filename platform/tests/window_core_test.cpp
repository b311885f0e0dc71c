// Tests of the window core: classes and windows, the queue, sent messages, the wait and the quit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;

std::vector<UINT> messages_of(const std::vector<Seen>& seen) {
  std::vector<UINT> out;
  for (auto& s : seen) out.push_back(s.message);
  return out;
}

LRESULT other_proc(HWND, UINT, WPARAM, LPARAM) {
  return 99;
}

TEST_F(WindowTest, ASecondRegistrationFailsAndTheFirstStays) {
  EXPECT_FALSE(register_class({L"Recorder", 0, &other_proc}));
  EXPECT_FALSE(register_class({L"", 0, &other_proc}));
  HWND w = make();
  g_handler = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; };
  EXPECT_EQ(send_message(w, WM_USER, 0, 0), 7);
  EXPECT_FALSE(unregister_class(L"Recorder"));  // a window of it still lives
  EXPECT_EQ(create_window(L"Unknown", L"", 0, 0, 0, 0, 0, nullptr), nullptr);
}

TEST_F(WindowTest, CreationHandsTheParameterAndARefusalDestroys) {
  int token = 0;
  void* param = nullptr;
  g_handler = [&](HWND, UINT m, WPARAM, LPARAM lp) -> LRESULT {
    if (m != WM_CREATE) return 0;
    param = reinterpret_cast<const CREATESTRUCT*>(lp)->lpCreateParams;
    return param == &token ? 0 : -1;
  };
  ASSERT_NE(create_window(L"Recorder", L"Title", WS_POPUP, 1, 2, 3, 4, nullptr, &token), nullptr);
  EXPECT_EQ(param, &token);
  EXPECT_TRUE(g_seen.empty());  // the recorder leaves WM_CREATE out
  EXPECT_EQ(create_window(L"Recorder", L"Refused", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr), nullptr);
  EXPECT_THAT(messages_of(g_seen), ElementsAre(WM_DESTROY));
  EXPECT_EQ(find_window(L"Recorder", L"Refused"), nullptr);
}

TEST_F(WindowTest, AttributesOwnerAndLookup) {
  HWND main = make(L"Main");
  HWND dialog = make(L"Dialog", main);
  HWND child = make(L"Child", dialog, WS_CHILD);
  HWND hidden = make(L"Hidden", HWND_MESSAGE);
  ASSERT_TRUE(main && dialog && child && hidden);
  EXPECT_EQ(get_owner(dialog), main);
  EXPECT_EQ(get_parent(dialog), main);  // an owned window answers its owner, as on the handheld
  EXPECT_EQ(get_parent(child), dialog);
  EXPECT_EQ(get_owner(child), nullptr);
  EXPECT_EQ(get_parent(main), nullptr);
  EXPECT_TRUE(is_message_only(hidden));
  EXPECT_EQ(get_class_name(child), L"Recorder");
  EXPECT_EQ(get_style(child), WS_CHILD);

  // A popup given a child as its owner is owned by the child's top-level window.
  HWND popup = make(L"Popup", child);
  EXPECT_EQ(get_owner(popup), dialog);

  // Top-level windows only, newest on top; children and message-only windows are never listed.
  std::vector<HWND> listed;
  enum_windows([&](HWND h) { return listed.push_back(h), true; });
  EXPECT_THAT(listed, ElementsAre(popup, dialog, main));
  EXPECT_EQ(find_window(L"Recorder", L""), popup);
  EXPECT_EQ(find_window(L"", L"Main"), main);
  EXPECT_EQ(find_window(L"Recorder", L"Hidden"), nullptr);
  EXPECT_EQ(find_window(L"Recorder", L"Child"), nullptr);

  EXPECT_TRUE(set_window_text(main, L"Renamed"));
  EXPECT_EQ(get_window_text(main), L"Renamed");
  EXPECT_TRUE(set_foreground_window(main));
  EXPECT_EQ(get_foreground_window(), main);
  EXPECT_EQ(find_window(L"Recorder", L""), main);
  EXPECT_FALSE(set_foreground_window(hidden));
}

TEST_F(WindowTest, DestroyingGoesToOwnedWindowsAndChildrenFirst) {
  HWND main = make(L"Main");
  HWND dialog = make(L"Dialog", main);
  HWND child = make(L"Child", main, WS_CHILD);
  ASSERT_TRUE(set_timer(main, 1, 100));
  ASSERT_TRUE(post_message(main, WM_USER, 0, 0));
  std::vector<std::pair<HWND, bool>> destroyed;  // window, was it still valid in WM_DESTROY
  g_handler = [&](HWND w, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_DESTROY) destroyed.push_back({w, is_window(w)});
    return 0;
  };
  EXPECT_TRUE(destroy_window(main));
  ASSERT_EQ(destroyed.size(), 3u);
  EXPECT_EQ(destroyed[2].first, main);
  EXPECT_TRUE(destroyed[2].second);
  EXPECT_FALSE(is_window(main) || is_window(dialog) || is_window(child));
  EXPECT_FALSE(destroy_window(main));
  // Its queued messages and timers went with it; its stale handle is refused.
  EXPECT_FALSE(advance_clock_to_next_timer());
  EXPECT_TRUE(drain().empty());
  EXPECT_FALSE(post_message(main, WM_USER, 0, 0));
  EXPECT_EQ(send_message(main, WM_USER, 0, 0), 0);
  EXPECT_EQ(get_window_text(main), L"");
}

TEST_F(WindowTest, SubclassingSwapsTheProcedure) {
  HWND w = make();
  WNDPROC previous = set_window_proc(w, &other_proc);
  EXPECT_EQ(previous, &recording_proc);
  EXPECT_EQ(send_message(w, WM_USER, 0, 0), 99);
  EXPECT_EQ(set_window_proc(w, previous), &other_proc);
  int data = 0;
  EXPECT_TRUE(set_user_data(w, &data));
  EXPECT_EQ(get_user_data(w), &data);
}

TEST_F(WindowTest, DefaultProcedureClosesByDestroying) {
  HWND w = make();
  EXPECT_EQ(def_window_proc(w, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_TRUE(post_message(w, WM_CLOSE, 0, 0));
  drain();
  EXPECT_FALSE(is_window(w));
  EXPECT_THAT(messages_of(g_seen), ElementsAre(WM_CLOSE, WM_DESTROY));
}

TEST_F(WindowTest, APostFromAnotherThreadWakesABlockedGet) {
  HWND w = make();
  std::thread poster([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    post_message(w, WM_USER + 5, 1, 2);
  });
  MSG m;
  ASSERT_TRUE(get_message(&m));
  poster.join();
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.message, WM_USER + 5);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, 2);
}

TEST_F(WindowTest, PeekFiltersByWindowAndRange) {
  HWND a = make(L"A");
  HWND b = make(L"B");
  HWND child = make(L"Child", a, WS_CHILD);
  post_message(nullptr, WM_USER + 1, 0, 0);  // a thread message
  post_message(b, WM_USER + 2, 0, 0);
  post_message(child, WM_USER + 3, 0, 0);
  post_message(a, WM_USER + 4, 0, 0);

  struct Case {
    HWND window;
    UINT first, last;
    HWND want_window;
    UINT want;
  };
  const Case cases[] = {
      {nullptr, 0, 0, nullptr, WM_USER + 1},  // no filter: the oldest
      {a, 0, 0, child, WM_USER + 3},          // a window admits its children, not thread messages
      {b, 0, 0, b, WM_USER + 2},              //
      {nullptr, WM_USER + 4, WM_USER + 9, a, WM_USER + 4},  // a range
      {child, WM_USER + 4, WM_USER + 4, nullptr, 0},        // nothing matches both
  };
  for (const auto& c : cases) {
    MSG m;
    bool found = peek_message(&m, c.window, c.first, c.last, PM_NOREMOVE);
    EXPECT_EQ(found, c.want != 0) << c.want;
    if (found) {
      EXPECT_EQ(m.hwnd, c.want_window);
      EXPECT_EQ(m.message, c.want);
    }
  }
  // Removal takes out just the one found; the others stay in their order.
  MSG m;
  ASSERT_TRUE(peek_message(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 3u);
  std::vector<UINT> rest;
  for (auto& left : drain()) rest.push_back(left.message);
  EXPECT_THAT(rest, ElementsAre(WM_USER + 1, WM_USER + 2, WM_USER + 4));
  EXPECT_FALSE(peek_message(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, SendOnTheUiThreadCallsAtOnce) {
  HWND w = make();
  post_message(w, WM_USER + 1, 0, 0);
  g_handler = [](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
    return m == WM_USER + 2 ? LRESULT(wp * 2) : 0;
  };
  EXPECT_EQ(send_message(w, WM_USER + 2, 21, 0), 42);
  EXPECT_THAT(messages_of(g_seen), ElementsAre(WM_USER + 2));  // ahead of the posted one
  LRESULT r = 0;
  EXPECT_TRUE(send_message_timeout(w, WM_USER + 2, 5, 0, 0, &r));
  EXPECT_EQ(r, 10);
}

TEST_F(WindowTest, SendFromAWorkerRunsOnTheUiThreadBeforePostedMessages) {
  HWND w = make();
  g_handler = [](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
    return m == WM_USER + 2 ? LRESULT(wp + 1) : 0;
  };
  post_message(w, WM_USER + 1, 0, 0);
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> sending{false};
  std::thread worker([&] {
    sending = true;
    answer = send_message(w, WM_USER + 2, 41, 0);
    post_message(w, WM_USER + 3, 0, 0);
  });
  while (!sending) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it queue its call
  // The worker's send runs inside a get; the get then answers the posted messages in order.
  MSG m;
  std::vector<UINT> got;
  while (got.size() < 2 && get_message(&m)) {
    got.push_back(m.message);
    dispatch_message(&m);
  }
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_THAT(got, ElementsAre(WM_USER + 1, WM_USER + 3));
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.front().message, WM_USER + 2u);
  EXPECT_EQ(g_seen.front().thread, std::this_thread::get_id());
}

TEST_F(WindowTest, AWaitingSenderIsReleasedWhenTheWindowGoesOrTimeRunsOut) {
  HWND w = make();
  LRESULT r = 5;
  std::atomic<bool> timed_out_answer{true};
  std::thread late([&] { timed_out_answer = send_message_timeout(w, WM_USER, 0, 0, 20, &r); });
  late.join();  // the UI thread never looked at the queue
  EXPECT_FALSE(timed_out_answer);
  EXPECT_EQ(r, 0);

  std::atomic<int> state{0};
  std::thread sender([&] {
    state = 1;
    state = send_message(w, WM_USER, 0, 0) == 0 ? 2 : 3;
  });
  while (state == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it queue its call
  destroy_window(w);
  sender.join();
  EXPECT_EQ(state, 2);
  EXPECT_TRUE(messages_of(g_seen) == std::vector<UINT>{WM_DESTROY});
}

TEST_F(WindowTest, WaitingForOneMessageLeavesTheRestQueued) {
  HWND scheduler = make(L"Scheduler", HWND_MESSAGE);
  HWND other = make(L"Other");
  post_message(other, WM_USER + 5, 0, 0);      // same kind, other window
  post_message(scheduler, WM_USER + 1, 0, 0);  // same window, other kind
  post_quit_message(3);                        // the quit does not end the wait
  std::thread worker([scheduler] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    post_message(scheduler, WM_USER + 5, 7, 0);
  });
  MSG m;
  ASSERT_TRUE(wait_for_message(&m, scheduler, WM_USER + 5));
  worker.join();
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_TRUE(g_seen.empty());  // nothing was dispatched meanwhile
  ASSERT_TRUE(get_message(&m));
  EXPECT_EQ(m.hwnd, other);
  ASSERT_TRUE(get_message(&m));
  EXPECT_EQ(m.hwnd, scheduler);
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_FALSE(get_message(&m));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // A wait gives up with a time limit, and at once for a window that is gone.
  EXPECT_FALSE(wait_for_message(&m, scheduler, WM_USER + 5, 10));
  destroy_window(scheduler);
  EXPECT_FALSE(wait_for_message(&m, scheduler, WM_USER + 5));
}

TEST_F(WindowTest, AWaitStillRunsSentMessages) {
  HWND w = make(L"", HWND_MESSAGE);
  g_handler = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; };
  std::thread worker([w] {
    send_message(w, WM_USER + 1, 0, 0);  // answered from inside the wait below
    post_message(w, WM_USER + 5, 0, 0);
  });
  MSG m;
  EXPECT_TRUE(wait_for_message(&m, w, WM_USER + 5, 5000));
  worker.join();
  EXPECT_THAT(messages_of(g_seen), ElementsAre(WM_USER + 1));
}

// A loop as a modal form runs it: until WM_USER+33 or the quit; records which loops saw the quit.
void modal_loop(int depth, std::vector<int>& saw_quit, const std::function<void(int)>& inside) {
  MessageLoopScope scope;
  MSG m;
  while (get_message(&m)) {
    if (m.message == WM_USER + 33) return;
    if (m.message == WM_USER + 40) inside(depth);
    dispatch_message(&m);
  }
  saw_quit.push_back(depth);
}

TEST_F(WindowTest, TheQuitReachesEveryNestedLoopAndThenEnds) {
  HWND w = make();
  std::vector<int> saw_quit;
  std::function<void(int)> inside = [&](int depth) {
    if (depth < 3) {
      post_message(w, WM_USER + 40, 0, 0);  // opens the next loop
    } else {
      post_message(w, WM_USER + 1, 0, 0);  // still taken before the quit
      post_quit_message(4);
    }
    modal_loop(depth + 1, saw_quit, inside);
    // Back in the loop below: a pump that peeks sees the quit and leaves it in force.
    MSG m;
    EXPECT_TRUE(peek_message(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_TRUE(quit_in_force());
  };
  post_message(w, WM_USER + 40, 0, 0);
  modal_loop(1, saw_quit, inside);
  EXPECT_THAT(saw_quit, ElementsAre(4, 3, 2, 1));
  EXPECT_THAT(messages_of(g_seen), ::testing::Contains(WM_USER + 1));
  EXPECT_FALSE(quit_in_force());
  // A loop that ends on its own leaves a later quit for the next one.
  post_message(w, WM_USER + 33, 0, 0);
  post_quit_message(0);
  saw_quit.clear();
  modal_loop(1, saw_quit, inside);
  EXPECT_TRUE(saw_quit.empty());
  EXPECT_TRUE(quit_in_force());
  modal_loop(1, saw_quit, inside);
  EXPECT_THAT(saw_quit, ElementsAre(1));
  EXPECT_FALSE(quit_in_force());
}

TEST_F(WindowTest, WithoutALoopScopeTheQuitIsTakenOnce) {
  post_quit_message(9);
  MSG m;
  EXPECT_TRUE(peek_message(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(quit_in_force());
  // Filters on a window or a range hold the quit back from neither a peek nor a get.
  HWND w = make();
  EXPECT_TRUE(peek_message(&m, w, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  m = MSG{};
  EXPECT_TRUE(peek_message(&m, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_TRUE(quit_in_force());
  EXPECT_TRUE(peek_message(&m, w, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_FALSE(quit_in_force());
  post_quit_message(8);
  EXPECT_FALSE(get_message(&m, w, WM_USER, WM_USER));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 8u);
  EXPECT_FALSE(quit_in_force());
}

TEST_F(WindowTest, OtherThreadsMayNotRunTheQueue) {
  HWND w = make();
  post_message(w, WM_USER, 0, 0);
  std::thread other([w] {
    MSG m;
    EXPECT_FALSE(get_message(&m));
    EXPECT_FALSE(peek_message(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(create_window(L"Recorder", L"", 0, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_FALSE(destroy_window(w));
    EXPECT_FALSE(init_ui_thread());
  });
  other.join();
  EXPECT_EQ(drain().size(), 1u);
}

}  // namespace
}  // namespace platform::window::testing
