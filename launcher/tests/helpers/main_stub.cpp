// A stand-in for the main program that the launcher's program tests place beside the launcher
// under the main program's file name. It prints one line per event on its standard output:
//   "arg [TEXT]" for each argument, then "fd N TARGET" for each descriptor above 2 it was given,
//   "checked found|none" after its single-instance check (which waits for the launcher's lock),
//   "ready" once its main window exists and the lock is let go, and "copydata [TEXT]" for each
//   command line handed over. The end of its standard input ends it. MAIN_STUB_DELAY_MS delays its
//   main window.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "foundation/application.h"
#include "platform/text.h"
#include "platform/window/instance.h"
#include "platform/window/window.h"

namespace pw = platform::window;

namespace {

pw::HWND g_main = nullptr;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void list_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    const int fd = atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd <= 2 || fd == own) continue;
    char target[4096] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    say("fd " + std::to_string(fd) + " " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0));
  }
  closedir(dir);
}

pw::LRESULT main_proc(pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) {
  if (m == pw::WM_COPYDATA) {
    say("copydata [" +
        platform::text::utf16_to_utf8(
            pw::text_from_copy_data(*reinterpret_cast<const pw::COPYDATASTRUCT*>(lp))) +
        "]");
    return 1;
  }
  if (m == pw::WM_DESTROY) pw::post_quit_message(0);
  return pw::def_window_proc(w, m, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  for (const std::string& argument : arguments) say("arg [" + argument + "]");
  list_descriptors();

  os::Application app(nullptr);
  const bool found =
      app.show_running_instance_open_bracket(os::command_line_from_arguments(arguments), L"Morlenta");
  say(found ? "checked found" : "checked none");
  if (found) return 0;
  // MAIN_STUB_DELAY_MS: how long it takes to make its main window (holding the lock meanwhile).
  if (const char* delay = getenv("MAIN_STUB_DELAY_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(atoi(delay)));
  pw::register_class({app.class_name(), 0, &main_proc});
  g_main = pw::create_window(app.class_name(), L"Morlenta", pw::WS_POPUP, 0, 0, 240, 320, nullptr);
  if (!g_main) return 2;
  app.show_running_instance_close_bracket();
  say("ready");
  std::thread input([] {
    char c;
    while (read(0, &c, 1) == 1) {
    }
    pw::post_message(g_main, pw::WM_CLOSE, 0, 0);
  });
  pw::MSG m;
  while (pw::get_message(&m)) pw::dispatch_message(&m);
  input.join();
  return 0;
}
