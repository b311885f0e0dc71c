// The system edit window: text and selection messages, keys and characters, tap, drag and double
// tap, read-only mode, the clipboard, EN_CHANGE to the parent, the caret's blink, scrolling and
// its pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/font/font.h"
#include "platform/tests/window_test_fixture.h"
#include "platform/window/clipboard.h"
#include "platform/window/edit.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;

class EditWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Every character 8 pixels wide (the default font is 16 pixels high).
    font::use_engine(font::Engine::test);
    reset_clipboard();
    ASSERT_TRUE(register_edit_class());
    ASSERT_TRUE(register_edit_class());  // once is enough; again changes nothing
    parent_ = show(L"Form", RECT{0, 0, 240, 320});
    edit_ = create_window(kEditClassName, L"abc def", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10,
                          20, 100, 24, parent_);
    ASSERT_NE(edit_, nullptr);
  }
  void TearDown() override {
    reset_clipboard();
    font::use_engine(font::Engine::freetype);
    WindowTest::TearDown();
  }
  EditState state() const {
    EditState s;
    EXPECT_TRUE(get_edit_state(edit_, &s));
    return s;
  }
  std::wstring text() const {
    wchar_t buffer[64] = {};
    const LRESULT n = send_message(edit_, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(n, send_message(edit_, WM_GETTEXTLENGTH, 0, 0));
    return std::wstring(buffer, static_cast<size_t>(n));
  }
  std::pair<uint32_t, uint32_t> selection() const {
    uint32_t start = 99, end = 99;
    send_message(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  // Dispatches what is queued, with characters made of key presses.
  static void pump() {
    MSG m;
    while (peek_message(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT) {
      translate_message(&m);
      dispatch_message(&m);
    }
  }
  int changes() const {
    int n = 0;
    for (const Seen& s : g_seen)
      n += s.window == parent_ && s.message == WM_COMMAND && HIWORD(s.wparam) == EN_CHANGE &&
           s.lparam == reinterpret_cast<LPARAM>(edit_);
    g_seen.clear();
    return n;
  }
  // A point of the text: character i spans client x = 2 + 8i to 10 + 8i; the window is at (10, 20).
  static int screen_x(int i) { return 10 + 2 + 8 * i + 2; }

  HWND parent_ = nullptr, edit_ = nullptr;
};

TEST_F(EditWindowTest, TextAndSelectionMessages) {
  EXPECT_EQ(text(), L"abc def");  // the title is the first text
  wchar_t small[4];
  EXPECT_EQ(send_message(edit_, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
  EXPECT_EQ(std::wstring(small), L"abc");
  g_seen.clear();
  EXPECT_EQ(send_message(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"hello")), 1);
  EXPECT_EQ(text(), L"hello");
  EXPECT_EQ(changes(), 1);
  send_message(edit_, EM_SETSEL, 1, 3);
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{1, 3}));
  send_message(edit_, EM_SETSEL, 2, -1);  // -1: to the end
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{2, 5}));
  send_message(edit_, EM_SETSEL, 0, 99);
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{0, 5}));
  send_message(edit_, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // no selection, the caret stays
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{5, 5}));
  send_message(edit_, EM_LIMITTEXT, 7, 0);
  send_message(edit_, WM_CHAR, 'x', 0);
  send_message(edit_, WM_CHAR, 'y', 0);
  send_message(edit_, WM_CHAR, 'z', 0);
  EXPECT_EQ(text(), L"helloxy");
}

TEST_F(EditWindowTest, KeysEditAndMoveTheCaret) {
  set_focus(edit_);
  send_message(edit_, EM_SETSEL, 7, 7);
  g_seen.clear();
  input::key('X', u'X');
  input::key(VK_BACK);
  input::key(VK_BACK);
  input::key(VK_HOME);
  input::key(VK_DELETE);
  pump();
  EXPECT_EQ(text(), L"bc de");
  EXPECT_EQ(changes(), 4);
  // Modifiers count as they are held when a key is handled: each step is handled at once.
  for (auto step : std::initializer_list<std::function<void()>>{
           [] { input::key(VK_END); }, [] { input::key_down(VK_SHIFT); }, [] { input::key(VK_LEFT); },
           [] { input::key(VK_LEFT); }, [] { input::key_up(VK_SHIFT); }}) {
    step();
    pump();
  }
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{3, 5}));
  // Ctrl+X cuts, Ctrl+V pastes back at the start, Ctrl+A selects all; Ctrl+C leaves the text alone.
  input::key_down(VK_CONTROL);
  pump();
  for (UINT vk : {UINT{'X'}, VK_HOME, UINT{'V'}, UINT{'A'}, UINT{'C'}}) {
    input::key(vk);
    pump();
  }
  input::key_up(VK_CONTROL);
  pump();
  EXPECT_EQ(text(), L"debc ");  // no "x", "v", "a" or "c" typed with Ctrl
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{0, 5}));
  // Committed text is typed too.
  send_message(edit_, EM_SETSEL, 5, 5);
  input::commit_text(L"Grüße");
  pump();
  EXPECT_EQ(text(), L"debc Grüße");
}

TEST_F(EditWindowTest, ReadOnlyRefusesEditsButSelectsAndCopies) {
  EXPECT_EQ(send_message(edit_, EM_SETREADONLY, 1, 0), 1);
  EXPECT_TRUE(state().readonly);
  set_focus(edit_);
  g_seen.clear();
  send_message(edit_, EM_SETSEL, 0, 3);
  send_message(edit_, WM_CHAR, 'q', 0);
  send_message(edit_, WM_CUT, 0, 0);
  send_message(edit_, WM_CLEAR, 0, 0);
  input::key(VK_BACK);
  pump();
  EXPECT_EQ(text(), L"abc def");
  EXPECT_EQ(changes(), 0);
  send_message(edit_, WM_COPY, 0, 0);
  send_message(edit_, EM_SETREADONLY, 0, 0);
  send_message(edit_, EM_SETSEL, 7, 7);
  send_message(edit_, WM_PASTE, 0, 0);
  EXPECT_EQ(text(), L"abc defabc");
  EXPECT_TRUE(create_window(kEditClassName, L"", WS_CHILD | ES_READONLY, 0, 0, 10, 10, parent_) != nullptr);
}

TEST_F(EditWindowTest, TapsDragsAndDoubleTapsSelect) {
  input::pointer_down(screen_x(1), 30);
  input::pointer_up(screen_x(1), 30);
  pump();
  EXPECT_EQ(get_focus(), edit_);  // a tap gives the focus
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{1, 1}));
  clock::advance(1000);  // not a double tap
  input::pointer_down(screen_x(1), 30);
  pump();  // the press takes the capture
  input::pointer_move(screen_x(5), 30);
  input::pointer_move(300, 30);  // beyond the window: the capture keeps it
  input::pointer_up(300, 30);
  pump();
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{1, 7}));
  EXPECT_EQ(state().caret, 7);
  clock::advance(1000);
  input::pointer_down(screen_x(5), 30);
  input::pointer_up(screen_x(5), 30);
  input::pointer_down(screen_x(5), 30);  // the second tap of a double tap
  input::pointer_up(screen_x(5), 30);
  pump();
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{4, 7}));
}

TEST_F(EditWindowTest, CaretBlinksOnlyWithTheFocus) {
  EXPECT_FALSE(state().caret_shown);
  set_focus(edit_);
  pump();
  std::string seen;
  for (int i = 0; i < 4; ++i) {
    seen += state().caret_shown ? '#' : '.';
    ASSERT_TRUE(advance_clock_to_next_timer());
    pump();
  }
  EXPECT_EQ(seen, "#.#.");
  input::key(VK_LEFT);  // a move shows it at once
  pump();
  EXPECT_TRUE(state().caret_shown);
  set_focus(parent_);
  EXPECT_FALSE(state().caret_shown);
  EXPECT_FALSE(advance_clock_to_next_timer());  // no timer left running
}

TEST_F(EditWindowTest, PaintsBorderSelectionAndCaretAndScrollsToTheCaret) {
  set_focus(edit_);
  send_message(edit_, EM_SETSEL, 0, 2);
  update_window(edit_);
  auto pixels = get_window_surface(edit_);
  ASSERT_TRUE(pixels);
  auto rgb = [&](int x, int y) { return pixels->at(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(0, 10), 0x606060u);   // the border
  EXPECT_EQ(rgb(80, 10), 0xFFFFFFu);  // the field
  EXPECT_EQ(rgb(9, 3), 0x0054A6u);    // the selection bar between two glyphs
  EXPECT_EQ(rgb(3, 10), 0xFFFFFFu);   // a selected glyph in white
  EXPECT_EQ(rgb(20, 10), 0x000000u);  // the "c" after it in black
  EXPECT_EQ(rgb(18, 3), 0x000000u);   // the caret at the selection's end

  send_message(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::wstring(20, L'x').c_str()));
  send_message(edit_, EM_SETSEL, 20, 20);
  // 160 pixels of text, 96 to show them: the caret stays on the last column.
  EXPECT_EQ(state().scroll, 160 - 95);
  send_message(edit_, EM_SETSEL, 0, 0);
  EXPECT_EQ(state().scroll, 0);
}

}  // namespace
}  // namespace platform::window::testing
