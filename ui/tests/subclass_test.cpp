// Window subclassing: dispatch from the last subscriber to the first, the earliest handler's
// answer, restoring the previous procedure, and WM_DESTROY ending every subscription.
#include "ui/subclass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window.h"

namespace {

namespace pw = platform::window;
using pw::HWND;
using pw::LPARAM;
using pw::LRESULT;
using pw::UINT;
using pw::WPARAM;

// Subscribers and original_proc append to this one list, so its order is the order in which they
// were called.
std::vector<std::string> g_calls;

// Records and answers WM_COMMAND alone. No subscriber here returns 99, so that result proves the
// message got past all of them.
LRESULT original_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == pw::WM_COMMAND) g_calls.push_back("original");
  return message == pw::WM_COMMAND ? 99 : pw::def_window_proc(window, message, wparam, lparam);
}

class Subscriber : public skinner::ControlSubclass {
 public:
  Subscriber(std::string name, bool handles, LRESULT answer)
      : name_(std::move(name)), handles_(handles), answer_(answer) {}
  // pass_on is left untouched unless handles_ is set, and only for WM_COMMAND; other messages
  // return 0 and stay unhandled.
  LRESULT on_message(UINT message, WPARAM, LPARAM, bool& pass_on) override {
    if (message == pw::WM_DESTROY) g_calls.push_back(name_ + " destroy");
    if (message != pw::WM_COMMAND) return 0;
    g_calls.push_back(name_);
    // Runs in the middle of dispatch, after the name is recorded, so a test can change the
    // subscriptions while window_proc is still at work.
    if (during) during();
    if (handles_) pass_on = false;
    return answer_;
  }
  std::function<void()> during;

 private:
  std::string name_;
  bool handles_;
  LRESULT answer_;
};

class SubclassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pw::init_ui_thread());
    pw::register_class({L"SubclassTest", 0, &original_proc});
    window_ = pw::create_window(L"SubclassTest", L"", 0, 0, 0, 10, 10, nullptr);
    ASSERT_NE(window_, nullptr);
    // The list outlives each test, and leftovers would break the exact comparisons.
    g_calls.clear();
  }
  void TearDown() override { pw::shutdown(); }
  HWND window_ = nullptr;
};

TEST_F(SubclassTest, LastSubscriberFirstAndTheEarliestAnswerCounts) {
  Subscriber first("first", true, 1), second("second", true, 2), third("third", false, 3);
  first.subclass(window_);
  second.subclass(window_);
  third.subclass(window_);
  EXPECT_EQ(pw::get_window_proc(window_), &skinner::ControlSubclass::window_proc);
  // third returns 3 without handling, second handles with 2, and first is still called and handles
  // with 1, which replaces the 2. Clearing pass_on therefore keeps the message from original_proc,
  // not from the remaining subscribers.
  EXPECT_EQ(pw::send_message(window_, pw::WM_COMMAND, 0, 0), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"third", "second", "first"}));

  // Nobody handles it: the previous procedure answers.
  g_calls.clear();
  first.unsubclass();
  second.unsubclass();
  // third still returns 3, but as it leaves pass_on set, its answer is dropped for the 99 of
  // original_proc.
  EXPECT_EQ(pw::send_message(window_, pw::WM_COMMAND, 0, 0), 99);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"third", "original"}));

  // The last one gone puts the previous procedure back; a new subscription installs ours again.
  third.unsubclass();
  EXPECT_EQ(pw::get_window_proc(window_), &original_proc);
  first.subclass(window_);
  EXPECT_EQ(pw::get_window_proc(window_), &skinner::ControlSubclass::window_proc);
}

TEST_F(SubclassTest, ASubscriberRemovedDuringDispatchIsSkipped) {
  auto first = std::make_unique<Subscriber>("first", false, 0);
  Subscriber second("second", false, 0);
  first->subclass(window_);
  second.subclass(window_);
  // second runs before first, so this destroys a subscriber whose turn is still to come. Its name
  // must be missing from the list, while original_proc is still reached.
  second.during = [&] { first.reset(); };
  pw::send_message(window_, pw::WM_COMMAND, 0, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"second", "original"}));
}

TEST_F(SubclassTest, DestroyEndsEverySubscription) {
  Subscriber first("first", false, 0), second("second", false, 0);
  first.subclass(window_);
  second.subclass(window_);
  // Nobody calls unsubclass here: WM_DESTROY reaches both subscribers, last one first, and
  // afterwards each has a null window.
  pw::destroy_window(window_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"second destroy", "first destroy"}));
  EXPECT_EQ(first.subclassed_window(), nullptr);
  EXPECT_EQ(second.subclassed_window(), nullptr);
  // Their own destruction afterwards does nothing more; a message to nobody answers 0.
  EXPECT_EQ(skinner::ControlSubclass::window_proc(window_, pw::WM_COMMAND, 0, 0), 0);
}

TEST_F(SubclassTest, AWindowWithoutProcedureGetsTheDefaultBack) {
  pw::register_class({L"Bare", 0, nullptr});
  HWND bare = pw::create_window(L"Bare", L"", 0, 0, 0, 10, 10, nullptr);
  Subscriber s("s", false, 0);
  s.subclass(bare);
  EXPECT_EQ(pw::send_message(bare, pw::WM_ERASEBKGND, 0, 0), 1) << "the default procedure still answers";
  s.unsubclass();
  // The class was registered with a null procedure, yet unsubscribing must not leave the window
  // with null.
  EXPECT_NE(pw::get_window_proc(bare), nullptr);
}

}  // namespace
