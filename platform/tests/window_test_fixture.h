// A fixture for the window core's tests: the UI thread, a recording window class, the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/window/backend.h"
#include "platform/window/headless/headless.h"
#include "platform/window/window.h"

namespace platform::window::testing {

struct Seen {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  std::thread::id thread = {};
  bool operator==(const Seen& o) const {
    return window == o.window && message == o.message && wparam == o.wparam && lparam == o.lparam;
  }
};

// What the recording procedure saw, and what it should do; reset for each test.
inline std::vector<Seen> g_seen;
inline std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_handler;

// The message kinds of what was seen or taken, in order.
template <typename Record>
std::vector<UINT> kinds(const std::vector<Record>& records) {
  std::vector<UINT> out;
  for (auto& r : records) out.push_back(r.message);
  return out;
}

inline LRESULT recording_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_CREATE) g_seen.push_back(Seen{w, m, wp, lp, std::this_thread::get_id()});
  if (g_handler) return g_handler(w, m, wp, lp);
  return def_window_proc(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock::use_virtual_clock(true, 1000);
    g_seen.clear();
    g_handler = nullptr;
    ASSERT_TRUE(init_ui_thread());
    ASSERT_TRUE(register_class({L"Recorder", 0, &recording_proc}));
    // A loop that would hang fails the test with the queue's state and ends.
    headless::set_deadlock_handler([](const std::string& report) { ADD_FAILURE() << report; });
  }
  void TearDown() override {
    shutdown();
    g_handler = nullptr;
    clock::use_virtual_clock(false);
  }
  static HWND make(std::wstring_view title = L"", HWND parent = nullptr, uint32_t style = WS_POPUP) {
    return create_window(L"Recorder", title, style, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, parent);
  }
  // A visible top-level window at a place of the screen.
  static HWND show(std::wstring_view title, RECT r, HWND owner = nullptr, uint32_t style = WS_POPUP) {
    return create_window(L"Recorder", title, style | WS_VISIBLE, r.left, r.top, r.width(), r.height(), owner);
  }
  // What the recorder saw of these messages only, in order.
  static std::vector<Seen> seen_of(std::initializer_list<UINT> kinds) {
    std::vector<Seen> out;
    for (auto& s : g_seen)
      if (std::find(kinds.begin(), kinds.end(), s.message) != kinds.end()) out.push_back(s);
    return out;
  }
  // Takes every message now queued (timers included) without waiting, dispatching each; answers
  // them but the paints.
  static std::vector<MSG> drain() {
    std::vector<MSG> out;
    MSG m;
    while (peek_message(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT) {
      if (m.message != WM_PAINT) out.push_back(m);
      dispatch_message(&m);
    }
    return out;
  }
};

}  // namespace platform::window::testing
