// Tests of activation, keyboard focus and pointer capture: which window gets which message, in
// which order, when windows are shown, hidden, disabled, tapped and destroyed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;

constexpr RECT kFull{0, 26, 240, 294};
constexpr RECT kBox{20, 100, 220, 200};

LPARAM lp(HWND h) {
  return reinterpret_cast<LPARAM>(h);
}
WPARAM wp(HWND h) {
  return reinterpret_cast<WPARAM>(h);
}

TEST_F(WindowTest, ShowingActivatesTheNewWindowAfterTheOldLosesIt) {
  HWND main = show(L"Main", kFull);
  ASSERT_EQ(get_active_window(), main);
  ASSERT_EQ(get_focus(), main);
  g_seen.clear();
  HWND dialog = show(L"Dialog", kBox, main);
  EXPECT_EQ(get_active_window(), dialog);
  EXPECT_EQ(get_focus(), dialog);
  EXPECT_THAT(seen_of({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}),
              ElementsAre(Seen{main, WM_ACTIVATE, WA_INACTIVE, lp(dialog)},
                          Seen{dialog, WM_ACTIVATE, WA_ACTIVE, lp(main)},
                          Seen{main, WM_KILLFOCUS, wp(dialog), 0}, Seen{dialog, WM_SETFOCUS, wp(main), 0}));
}

TEST_F(WindowTest, ShowCommandsThatActivateAndThoseThatDoNot) {
  struct Case {
    int command;
    bool activates;
  };
  const Case cases[] = {{SW_SHOW, true},    {SW_SHOWNORMAL, true},      {13, true},
                        {SW_SHOWNA, false}, {SW_SHOWNOACTIVATE, false}, {SW_RESTORE, true}};
  for (const auto& c : cases) {
    HWND main = show(L"Main", kFull);
    HWND other = create_window(L"Recorder", L"Other", WS_POPUP, 0, 0, 10, 10, nullptr);
    ASSERT_EQ(get_active_window(), main);
    EXPECT_FALSE(show_window(other, c.command)) << c.command;  // it was hidden
    EXPECT_TRUE(is_window_visible(other));
    EXPECT_EQ(get_active_window(), c.activates ? other : main) << c.command;
    destroy_window(other);
    destroy_window(main);
  }
}

TEST_F(WindowTest, ADialogOverADisabledOwnerGetsTheKeysAndHandsActivationBack) {
  HWND main = show(L"Main", kFull);
  enable_window(main, false);
  HWND dialog = show(L"Dialog", kBox, main);
  EXPECT_EQ(get_focus(), dialog);
  input::key(VK_DOWN);
  auto queued = drain();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].hwnd, dialog);
  EXPECT_EQ(queued[0].message, WM_KEYDOWN);

  // Closing the dialog: the owner comes to the foreground while still disabled, then the dialog
  // hides; the owner stays active.
  EXPECT_TRUE(set_foreground_window(main));
  EXPECT_EQ(get_active_window(), main);
  show_window(dialog, SW_HIDE);
  EXPECT_EQ(get_active_window(), main);
  // A disabled window takes no keys.
  input::key(VK_DOWN);
  EXPECT_TRUE(drain().empty());
  enable_window(main, true);
  input::key(VK_DOWN);
  EXPECT_EQ(drain().size(), 2u);
}

TEST_F(WindowTest, HidingOrDestroyingTheActiveWindowActivatesItsOwner) {
  HWND main = show(L"Main", kFull);
  HWND other = show(L"Other", kFull);
  HWND dialog = show(L"Dialog", kBox, main);
  ASSERT_EQ(get_active_window(), dialog);
  show_window(dialog, SW_HIDE);
  EXPECT_EQ(get_active_window(), main);  // its owner, though another window lies above it
  show_window(dialog, SW_SHOW);
  ASSERT_EQ(get_active_window(), dialog);
  destroy_window(dialog);
  EXPECT_EQ(get_active_window(), main);
  EXPECT_EQ(get_focus(), main);
  // Without an owner the topmost visible window that may be activated takes over.
  show_window(main, SW_HIDE);
  EXPECT_EQ(get_active_window(), other);
  destroy_window(other);
  EXPECT_EQ(get_active_window(), nullptr);
  EXPECT_EQ(get_focus(), nullptr);
}

TEST_F(WindowTest, ATapOnAnInactiveWindowActivatesItBeforeThePress) {
  HWND back = show(L"Back", RECT{0, 0, 240, 160});
  HWND front = show(L"Front", RECT{0, 160, 240, 320});
  // On top of the others, disabled and shown without activation.
  HWND disabled = create_window(L"Recorder", L"Disabled", WS_POPUP | WS_DISABLED, 0, 300, 50, 20, nullptr);
  show_window(disabled, SW_SHOWNA);
  ASSERT_EQ(window_from_point(POINT{10, 310}), disabled);
  g_seen.clear();
  input::pointer_down(10, 10);
  EXPECT_EQ(get_active_window(), back);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.front(), (Seen{front, WM_ACTIVATE, WA_INACTIVE, lp(back)}));
  EXPECT_THAT(seen_of({WM_ACTIVATE}),
              ::testing::Contains(Seen{back, WM_ACTIVATE, WA_CLICKACTIVE, lp(front)}));
  input::pointer_up(10, 10);
  auto queued = drain();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(queued[0].hwnd, back);
  // A disabled window takes no pointer input and is not activated.
  input::pointer_down(10, 310);
  input::pointer_up(10, 310);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(get_active_window(), back);
}

TEST_F(WindowTest, FocusMovesWithTheOtherWindowInEachMessage) {
  HWND main = show(L"Main", kFull);
  HWND edit = create_window(L"Recorder", L"Edit", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, main);
  HWND other = show(L"Other", kFull);
  ASSERT_EQ(get_active_window(), other);
  g_seen.clear();
  // Focusing a child of an inactive window activates that window first.
  EXPECT_EQ(set_focus(edit), other);
  EXPECT_EQ(get_active_window(), main);
  EXPECT_EQ(get_focus(), edit);
  auto focus = seen_of({WM_SETFOCUS, WM_KILLFOCUS});
  ASSERT_FALSE(focus.empty());
  EXPECT_EQ(focus.back(), (Seen{edit, WM_SETFOCUS, wp(main), 0}));
  g_seen.clear();
  EXPECT_EQ(set_focus(main), edit);
  EXPECT_THAT(seen_of({WM_SETFOCUS, WM_KILLFOCUS}),
              ElementsAre(Seen{edit, WM_KILLFOCUS, wp(main), 0}, Seen{main, WM_SETFOCUS, wp(edit), 0}));
  // Keys follow the focus; hiding the focused child leaves no focus behind.
  set_focus(edit);
  input::key('A');
  auto queued = drain();
  ASSERT_FALSE(queued.empty());
  EXPECT_EQ(queued[0].hwnd, edit);
  show_window(edit, SW_HIDE);
  EXPECT_EQ(get_focus(), nullptr);
  EXPECT_EQ(set_focus(reinterpret_cast<HWND>(0x1)), nullptr);
}

TEST_F(WindowTest, TheCaptureChangesWithASynchronousMessage) {
  HWND a = show(L"A", RECT{0, 0, 100, 100});
  HWND b = show(L"B", RECT{100, 0, 200, 100});
  set_foreground_window(a);
  g_seen.clear();
  EXPECT_EQ(set_capture(a), nullptr);
  EXPECT_EQ(set_capture(b), a);  // another window takes it: the first is told at once
  EXPECT_THAT(seen_of({WM_CAPTURECHANGED}), ElementsAre(Seen{a, WM_CAPTURECHANGED, 0, lp(b)}));
  // While captured, the stylus reaches b wherever it is, in b's signed client coordinates.
  input::pointer_down(10, 10);
  input::pointer_move(250, 120);
  input::pointer_up(250, 120);
  auto queued = drain();
  ASSERT_EQ(queued.size(), 3u);
  for (auto& m : queued) EXPECT_EQ(m.hwnd, b);
  EXPECT_EQ(GET_X_LPARAM(queued[0].lParam), -90);
  EXPECT_EQ(GET_Y_LPARAM(queued[0].lParam), 10);
  EXPECT_EQ(GET_X_LPARAM(queued[1].lParam), 150);
  EXPECT_EQ(get_active_window(), a);  // a captured stroke activates nothing
  g_seen.clear();
  EXPECT_TRUE(release_capture());
  EXPECT_EQ(get_capture(), nullptr);
  EXPECT_THAT(seen_of({WM_CAPTURECHANGED}), ElementsAre(Seen{b, WM_CAPTURECHANGED, 0, 0}));

  // A change of the active window, hiding and destroying end it too.
  set_capture(a);
  g_seen.clear();
  set_foreground_window(b);
  EXPECT_EQ(get_capture(), nullptr);
  EXPECT_THAT(seen_of({WM_CAPTURECHANGED}), ElementsAre(Seen{a, WM_CAPTURECHANGED, 0, 0}));
  set_capture(b);
  show_window(b, SW_HIDE);
  EXPECT_EQ(get_capture(), nullptr);
  set_capture(a);
  destroy_window(a);
  EXPECT_EQ(get_capture(), nullptr);
}

}  // namespace
}  // namespace platform::window::testing
