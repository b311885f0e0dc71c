// Tests of input as the backends deliver it: the stylus with child windows and double taps, keys
// with their state and characters, committed text, and the tap-and-hold recogniser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(WindowTest, TheStylusReachesTheTopmostVisibleEnabledChild) {
  HWND form = show(L"Form", RECT{0, 0, 240, 320});
  auto child = [&](const wchar_t* name, RECT r, uint32_t extra = 0) {
    return create_window(L"Recorder", name, WS_CHILD | WS_VISIBLE | extra, r.left, r.top, r.width(),
                         r.height(), form);
  };
  HWND lower = child(L"Lower", RECT{10, 10, 110, 110});
  HWND upper = child(L"Upper", RECT{50, 50, 150, 150});  // newer: on top
  HWND disabled = child(L"Disabled", RECT{100, 100, 200, 200}, WS_DISABLED);
  HWND hidden = child(L"Hidden", RECT{0, 200, 240, 320});
  show_window(hidden, SW_HIDE);
  HWND inner = create_window(L"Recorder", L"Inner", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, lower);
  struct Case {
    POINT at;
    HWND want;
  };
  const Case cases[] = {
      {{60, 60}, upper},    // both contain it: the one on top
      {{12, 12}, lower},    //
      {{16, 16}, inner},    // a child's child
      {{170, 170}, form},   // a disabled child gives the tap to its parent
      {{120, 120}, upper},  // under the disabled one, the enabled one
      {{10, 250}, form},    // a hidden child takes nothing
      {{109, 50}, upper},   // right edge of lower is outside it
  };
  for (const auto& c : cases) EXPECT_EQ(window_from_point(c.at), c.want) << c.at.x << "," << c.at.y;

  // Bringing a child to the top of its siblings changes the answer; a move keeps the order.
  bring_window_to_top(lower);
  EXPECT_EQ(window_from_point(POINT{60, 60}), lower);
  HWND active = get_active_window();
  move_window(upper, 40, 40, 100, 100, true);
  EXPECT_EQ(window_from_point(POINT{60, 60}), lower);
  EXPECT_EQ(get_active_window(), active);
  EXPECT_TRUE(is_window_enabled(form) && !is_window_enabled(disabled));
}

TEST_F(WindowTest, MovesOnlyWhileTheStylusIsDownAndDoubleTapsOnlyForTheirClass) {
  ASSERT_TRUE(register_class({L"Taps", CS_DBLCLKS, &recording_proc}));
  HWND plain = show(L"Plain", RECT{0, 0, 120, 320});
  HWND taps = create_window(L"Taps", L"Taps", WS_POPUP | WS_VISIBLE, 120, 0, 120, 320, nullptr);
  auto tap = [](int x, int y) {
    input::pointer_down(x, y);
    input::pointer_up(x, y);
  };
  set_foreground_window(plain);
  input::pointer_move(10, 10);  // hovering: nothing
  tap(10, 10);
  clock::advance(100);
  tap(11, 11);
  EXPECT_THAT(kinds(drain()), ElementsAre(WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP));

  set_foreground_window(taps);
  tap(130, 10);
  clock::advance(100);
  tap(131, 11);  // within the time and distance
  clock::advance(100);
  tap(131, 11);  // a third tap starts a new pair
  clock::advance(600);
  tap(131, 11);  // too late
  clock::advance(100);
  tap(160, 60);  // too far
  auto got = drain();
  EXPECT_THAT(kinds(got),
              ElementsAre(WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN,
                          WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP));
  EXPECT_EQ(got[2].wParam, MK_LBUTTON);
  EXPECT_EQ(got[3].wParam, 0u);
  EXPECT_EQ(GET_X_LPARAM(got[2].lParam), 11);  // client coordinates

  input::pointer_down(130, 10);
  input::pointer_move(140, 20);
  input::pointer_up(140, 20);
  input::pointer_move(150, 30);
  EXPECT_THAT(kinds(drain()), ElementsAre(WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP));
}

TEST_F(WindowTest, KeysCarryTheirStateAndTranslateToCharactersAtTheHead) {
  HWND w = show(L"W", RECT{0, 0, 240, 320});
  post_message(w, WM_USER, 0, 0);
  input::key_down('A');
  EXPECT_LT(get_key_state('A'), 0);  // held now
  EXPECT_EQ(get_key_state('B'), 0);
  MSG m;
  ASSERT_TRUE(peek_message(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, 'A');
  EXPECT_TRUE(translate_message(&m));
  ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_CHAR);  // ahead of the older posted message
  EXPECT_EQ(m.wParam, u'a');
  input::key_up('A');
  EXPECT_GE(get_key_state('A'), 0);

  struct Case {
    UINT vk;
    char16_t given;
    bool shift;
    char16_t want;  // 0: no WM_CHAR
  };
  const Case cases[] = {
      {'A', 0, true, u'A'}, {'7', 0, false, u'7'}, {VK_RETURN, 0, false, 13}, {VK_BACK, 0, false, 8},
      {VK_UP, 0, false, 0}, {VK_F3, 0, false, 0},  {'E', u'é', false, u'é'},  {VK_SPACE, 0, false, u' '},
  };
  drain();
  for (const auto& c : cases) {
    if (c.shift) input::key_down(VK_SHIFT);
    input::key_down(c.vk, c.given);
    if (c.shift) input::key_up(VK_SHIFT);
    MSG key{};
    while (peek_message(&key, nullptr, 0, 0, PM_REMOVE) &&
           (key.message != WM_KEYDOWN || key.wParam != c.vk)) {
    }
    ASSERT_EQ(key.message, WM_KEYDOWN) << c.vk;
    EXPECT_EQ(translate_message(&key), c.want != 0) << c.vk;
    MSG ch{};
    const bool made = peek_message(&ch, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE);
    EXPECT_EQ(made ? ch.wParam : 0, c.want) << c.vk;
    input::key_up(c.vk);
    drain();
  }

  // With Alt held keys come as system keys; a repeat has bit 30 set.
  input::key_down(VK_MENU);
  input::key_down('X');
  input::key_down('X');
  input::key_up('X');
  input::key_up(VK_MENU);
  auto got = drain();
  EXPECT_THAT(kinds(got), ElementsAre(WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP));
  EXPECT_EQ(got[1].lParam & (1 << 30), 0);
  EXPECT_NE(got[2].lParam & (1 << 30), 0);
}

TEST_F(WindowTest, CommittedTextArrivesOncePerCommitWithItsOwnText) {
  ASSERT_NE(show(L"W", RECT{0, 0, 240, 320}), nullptr);
  std::vector<std::wstring> read;
  g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_IME_COMPOSITION && (lp & GCS_RESULTSTR)) {
      HIMC context = imm_get_context(h);
      const int32_t octets = imm_get_composition_string(context, GCS_RESULTSTR, nullptr, 0);
      std::vector<char16_t> units(static_cast<size_t>(octets) / 2);
      EXPECT_EQ(
          imm_get_composition_string(context, GCS_RESULTSTR, units.data(), static_cast<uint32_t>(octets)),
          octets);
      imm_release_context(h, context);
      read.emplace_back(units.begin(), units.end());
    }
    return def_window_proc(h, m, wp, lp);
  };
  input::commit_text(L"Grüße");
  input::commit_text(L"ok");
  MSG m;
  int compositions = 0;
  while (peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_IME_COMPOSITION) {
      ++compositions;
      EXPECT_FALSE(translate_message(&m));
      EXPECT_EQ(dispatch_message(&m), 0);  // the default answers 0
    } else {
      dispatch_message(&m);
    }
  }
  EXPECT_EQ(compositions, 2);
  EXPECT_THAT(read, ElementsAre(L"Grüße", L"ok"));
  EXPECT_TRUE(seen_of({WM_CHAR}).empty());
  EXPECT_EQ(imm_get_composition_string(nullptr, GCS_RESULTSTR, nullptr, 0), IMM_ERROR_GENERAL);
}

// The recogniser as a form runs it: inside its WM_LBUTTONDOWN.
struct Gestures {
  std::vector<UINT> answers;
  std::vector<UINT> after;  // pointer messages dispatched after each press
};

TEST_F(WindowTest, TheHoldRecogniserAnswersInsideThePress) {
  HWND w = show(L"W", RECT{0, 0, 240, 320});
  Gestures g;
  g_handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_LBUTTONDOWN) {
      SHRGINFO info;
      info.hwndClient = h;
      info.ptDown = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      g.answers.push_back(recognize_gesture(info));
    } else if (m == WM_MOUSEMOVE || m == WM_LBUTTONUP) {
      g.after.push_back(m);
    }
    return def_window_proc(h, m, wp, lp);
  };
  struct Case {
    const char* name;
    std::function<void()> script;
    UINT answer;
    std::vector<UINT> after;
  };
  const Case cases[] = {
      {"hold", [] { headless::hold(100, 100, 600); }, GN_CONTEXTMENU, {}},
      {"hold with a small wobble",
       [] {
         headless::press(100, 100);
         headless::move_to(102, 99, 100);
         headless::release(102, 99, 500);
       },
       GN_CONTEXTMENU,
       {}},
      {"tap", [] { headless::tap(100, 100); }, 0, {WM_LBUTTONUP}},
      {"short press", [] { headless::hold(100, 100, 300); }, 0, {WM_LBUTTONUP}},
      {"drag away",
       [] {
         headless::drag(POINT{100, 100}, POINT{160, 100}, 3, 50);
       },
       0,
       {WM_MOUSEMOVE, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONUP}},
  };
  for (const auto& c : cases) {
    g = {};
    const uint32_t start = clock::tick_count();
    c.script();
    EXPECT_TRUE(headless::play_script());
    EXPECT_THAT(g.answers, ElementsAre(c.answer)) << c.name;
    EXPECT_EQ(g.after, c.after) << c.name;
    if (c.answer == GN_CONTEXTMENU) {
      EXPECT_GE(clock::tick_count() - start, kHoldTimeMs) << c.name;
    }
  }
  // Without the stylus down there is nothing to recognise.
  SHRGINFO info;
  info.hwndClient = w;
  EXPECT_EQ(recognize_gesture(info), 0u);
}

}  // namespace
}  // namespace platform::window::testing
