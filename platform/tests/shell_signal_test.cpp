// SIGTERM and SIGINT reach the registered main window as WM_CLOSE through its queue.
#include "platform/window/shell_signal.h"

#include <signal.h>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

class ShellSignalTest : public WindowTest {};

// The watcher thread posts; the message is waited for on the UI thread like any other.
MSG wait_close(HWND window) {
  MSG m;
  EXPECT_TRUE(wait_for_message(&m, window, WM_CLOSE, 5000));
  return m;
}

TEST_F(ShellSignalTest, TermAndIntPostClose) {
  HWND main = make(L"main");
  close_on_signal(main);
  int before = close_signals_received();
  ::raise(SIGTERM);
  EXPECT_EQ(wait_close(main).message, WM_CLOSE);
  ::raise(SIGINT);
  EXPECT_EQ(wait_close(main).message, WM_CLOSE);
  EXPECT_EQ(close_signals_received(), before + 2);
  close_on_signal(nullptr);
}

TEST_F(ShellSignalTest, SignalBeforeRegistrationIsKept) {
  close_on_signal(nullptr);
  int before = close_signals_received();
  ::raise(SIGTERM);
  for (int i = 0; i < 500 && close_signals_received() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  HWND main = make(L"main");
  close_on_signal(main);
  EXPECT_EQ(wait_close(main).message, WM_CLOSE);
  close_on_signal(nullptr);
}

}  // namespace
}  // namespace platform::window::testing
