// The signal-to-close bridge: the handler only writes one octet to a pipe (all it may safely do); a
// watcher thread turns each octet into a request that every modal loop end, the main form's last.
#include "platform/window/shell_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/window/window.h"

namespace platform::window {
namespace {

int g_pipe[2] = {-1, -1};
std::mutex g_lock;  // guards the two below; taken by the watcher and the registration, never the handler
HWND g_window = nullptr;
std::atomic<int> g_received{0};

extern "C" void on_close_signal(int) {
  int saved = errno;
  char one = 1;
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &one, 1);
  errno = saved;
}

void watch() {
  for (;;) {
    char buf[16];
    ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    g_received += static_cast<int>(n);
    // Whatever screen is open: a dialog over the main form must not keep the program alive.
    request_close_all();
  }
}

void install() {
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) return;
  // A full pipe must never block the handler; one octet already pending is enough to close.
  ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
  std::thread(watch).detach();
  struct sigaction action {};
  action.sa_handler = on_close_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void close_on_signal(HWND main_window) {
  static std::once_flag once;
  std::call_once(once, install);
  std::lock_guard hold(g_lock);
  g_window = main_window;
}

HWND close_target() {
  std::lock_guard hold(g_lock);
  return g_window;
}

int close_signals_received() {
  return g_received.load();
}

}  // namespace platform::window
