// SIGTERM and SIGINT put the close of every loop in force and wake the UI thread's loop.
#include "platform/window/shell_signal.h"

#include <signal.h>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

class ShellSignalTest : public WindowTest {};

// The watcher thread requests, from its own thread: waited for with a generous deadline.
bool wait_close_all() {
  for (int i = 0; i < 2500 && !close_all_in_force(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return close_all_in_force();
}

TEST_F(ShellSignalTest, TermAndIntRequestTheCloseOfEveryLoop) {
  HWND main = make(L"main");
  close_on_signal(main);
  EXPECT_EQ(close_target(), main);
  for (int sig : {SIGTERM, SIGINT}) {
    int before = close_signals_received();
    ::raise(sig);
    EXPECT_TRUE(wait_close_all()) << sig;
    EXPECT_EQ(close_signals_received(), before + 1);
    {
      // The outermost loop that saw the request ends it: a later run starts afresh.
      MessageLoopScope loop;
      EXPECT_TRUE(close_all_in_force());
    }
    EXPECT_FALSE(close_all_in_force());
  }
  close_on_signal(nullptr);
}

TEST_F(ShellSignalTest, ASignalBeforeAnyLoopEndsTheFirstLoop) {
  close_on_signal(nullptr);
  ::raise(SIGTERM);
  ASSERT_TRUE(wait_close_all());
  make(L"main");
  MessageLoopScope loop;
  EXPECT_TRUE(close_all_in_force());
}

}  // namespace
}  // namespace platform::window::testing
