// A second process for the instance tests. Its standard output carries one line per event.
//   window_peer lock NAME          waits for the instance lock, prints "locked", holds it until stdin ends
//   window_peer serve NAME         runs a window of class "SkinnerClass_"NAME, prints "ready", then
//                                  "copydata DWDATA CBDATA HEX" for each record; ends when stdin ends
//   window_peer handover NAME TEXT looks for a running instance as a second start does: sends TEXT
//                                  (UTF-8 here, UTF-16 on the way) and prints "sent RESULT", or
//                                  raises a window titled NAME and prints "raised", or prints "none"
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/text.h"
#include "platform/window/instance.h"
#include "platform/window/window.h"

namespace pw = platform::window;

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void wait_for_stdin_end() {
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
}

pw::LRESULT serve_proc(pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) {
  if (m == pw::WM_COPYDATA) {
    const auto* data = reinterpret_cast<const pw::COPYDATASTRUCT*>(lp);
    std::string hex;
    const auto* octets = static_cast<const unsigned char*>(data->lpData);
    for (uint32_t i = 0; i < data->cbData; ++i) hex += platform::text::format("%02x", octets[i]);
    say(platform::text::format("copydata %lu %u %s", static_cast<unsigned long>(data->dwData), data->cbData,
                               hex.c_str()));
    return 1234;
  }
  if (m == pw::WM_DESTROY) pw::post_quit_message(0);
  return pw::def_window_proc(w, m, wp, lp);
}

int serve(const std::wstring& name) {
  pw::init_ui_thread();
  pw::register_class({std::wstring(pw::kInstanceClassPrefix) + name, 0, &serve_proc});
  pw::HWND w = pw::create_window(std::wstring(pw::kInstanceClassPrefix) + name, name + L" main", pw::WS_POPUP,
                                 0, 0, 0, 0, nullptr);
  if (!w) return 2;
  say("ready");
  std::thread closer([w] {
    wait_for_stdin_end();
    pw::post_message(w, pw::WM_CLOSE, 0, 0);
  });
  pw::MSG m;
  while (pw::get_message(&m)) pw::dispatch_message(&m);
  closer.join();
  pw::shutdown();
  return 0;
}

// The walk a second start makes over the running instance's windows, topmost first.
int handover(const std::wstring& name, const std::wstring& text) {
  for (const auto& w : pw::list_peer_windows()) {
    if (w.has_parent) continue;
    if (w.class_name == std::wstring(pw::kInstanceClassPrefix) + name) {
      auto octets = pw::copy_data_from_text(text);
      pw::COPYDATASTRUCT data{0, static_cast<uint32_t>(octets.size()), octets.data()};
      pw::LRESULT result = 0;
      if (!pw::send_copy_data(w, data, &result)) return say("failed"), 1;
      say("sent " + std::to_string(result));
      return 0;
    }
    if (w.class_name == L"#32770" && w.title == name) {
      if (!pw::raise_peer_window(w)) return say("failed"), 1;
      say("raised");
      return 0;
    }
  }
  say("none");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string mode = argv[1];
  std::wstring name = platform::text::utf8_to_utf16(argv[2]);
  if (mode == "lock") {
    pw::InstanceLock lock;
    if (!lock.acquire(name)) return say("failed"), 1;
    say("locked");
    wait_for_stdin_end();
    return 0;
  }
  if (mode == "serve") return serve(name);
  if (mode == "handover" && argc >= 4) return handover(name, platform::text::utf8_to_utf16(argv[3]));
  return 2;
}
