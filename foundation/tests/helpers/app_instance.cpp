// A program started by the process-object tests, as a first or second instance. It prints one
// line per event on its standard output.
//   app_instance check NAME TEXT     a second start: the check with the command line TEXT (UTF-8
//                                    here), then "found" or "none" (a message box shown before
//                                    prints "message CAPTION: TEXT"); holds what it holds until
//                                    stdin ends
//   app_instance serve NAME [hold] [owned] [dialog]
//                                    a running instance: the check ("checked found|none"), a main
//                                    window of its class titled "main" (and an owned window of that
//                                    class titled "owned", a dialog titled NAME, each on top), the
//                                    close bracket unless hold, then "ready". Each WM_COPYDATA
//                                    prints "copydata TITLE DWDATA CBDATA HEX". Input lines:
//                                    "release" (close bracket, "released"), "fg" ("foreground
//                                    CLASS"); the end of input ends it.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "foundation/application.h"
#include "platform/msgbox.h"
#include "platform/service_hooks.h"
#include "platform/text.h"
#include "platform/window/window.h"

namespace pw = platform::window;

namespace {

constexpr pw::UINT kRelease = pw::WM_USER + 1;
constexpr pw::UINT kForeground = pw::WM_USER + 2;

pw::HWND g_main = nullptr;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

pw::LRESULT instance_proc(pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) {
  switch (m) {
    case pw::WM_COPYDATA: {
      const auto* data = reinterpret_cast<const pw::COPYDATASTRUCT*>(lp);
      std::string hex;
      const auto* octets = static_cast<const unsigned char*>(data->lpData);
      for (uint32_t i = 0; i < data->cbData; ++i) hex += platform::text::format("%02x", octets[i]);
      say("copydata " + platform::text::utf16_to_utf8(pw::get_window_text(w)) + " " +
          std::to_string(data->dwData) + " " + std::to_string(data->cbData) + " " + hex);
      return 1;
    }
    case kRelease:
      os::Application::instance()->show_running_instance_close_bracket();
      say("released");
      return 0;
    case kForeground:
      say("foreground " + platform::text::utf16_to_utf8(pw::get_class_name(pw::get_foreground_window())));
      return 0;
    case pw::WM_DESTROY:
      if (w == g_main) pw::post_quit_message(0);
      break;
  }
  return pw::def_window_proc(w, m, wp, lp);
}

bool has(int argc, char** argv, const std::string& option) {
  for (int i = 3; i < argc; ++i)
    if (option == argv[i]) return true;
  return false;
}

int serve(const std::wstring& name, int argc, char** argv) {
  os::Application app(nullptr);
  say(std::string("checked ") + (app.show_running_instance_open_bracket(L"", name) ? "found" : "none"));
  pw::register_class({app.class_name(), 0, &instance_proc});
  g_main = pw::create_window(app.class_name(), L"main", pw::WS_POPUP, 0, 0, 0, 0, nullptr);
  if (!g_main) return 2;
  if (has(argc, argv, "owned"))
    pw::create_window(app.class_name(), L"owned", pw::WS_POPUP, 0, 0, 0, 0, g_main);
  if (has(argc, argv, "dialog")) {
    pw::register_class({L"#32770", 0, &instance_proc});
    pw::create_window(L"#32770", name, pw::WS_POPUP, 0, 0, 0, 0, nullptr);
  }
  if (!has(argc, argv, "hold")) app.show_running_instance_close_bracket();
  say("ready");
  std::thread input([] {
    std::string line;
    char c;
    while (read(0, &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line == "release") pw::post_message(g_main, kRelease, 0, 0);
      if (line == "fg") pw::post_message(g_main, kForeground, 0, 0);
      line.clear();
    }
    pw::post_message(g_main, pw::WM_CLOSE, 0, 0);
  });
  pw::MSG m;
  while (pw::get_message(&m)) pw::dispatch_message(&m);
  input.join();
  return 0;
}

int check(const std::wstring& name, const std::wstring& text) {
  platform::change_service_hooks([](platform::ServiceHooks& hooks) {
    hooks.message_box = [](const void*, std::wstring_view caption, std::wstring_view message) {
      say("message " + platform::text::utf16_to_utf8(caption) + ": " +
          platform::text::utf16_to_utf8(message));
    };
  });
  os::Application app(nullptr);
  say(app.show_running_instance_open_bracket(text, name) ? "found" : "none");
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const std::wstring name = platform::text::utf8_to_utf16(argv[2]);
  if (mode == "serve") return serve(name, argc, argv);
  if (mode == "check" && argc >= 4) return check(name, platform::text::utf8_to_utf16(argv[3]));
  return 2;
}
