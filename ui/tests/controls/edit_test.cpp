// The edit field: keys as a table of states, typed text, words on a double tap, set_text and the
// selection's bounds, the clipboard's edge cases and the menu's entries, painting checked on
// pixels, the blink on the virtual clock, and the native form kept in step with its edit window.
#include "ui/controls/edit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/font/font.h"
#include "platform/window/backend.h"
#include "platform/window/clipboard.h"
#include "platform/window/edit.h"
#include "tests/support/log.h"
#include "ui/menu/menu_item.h"
#include "ui/tests/controls/controls_fixture.h"

namespace controls_test {
namespace {

namespace font = platform::font;
using skinner::ControlEdit;
using skinner::Key;
using ::testing::ElementsAre;

// Both are opaque ARGB values. The painting test compares them without the alpha byte, as 0xF0F0F0
// for the bare field and 0x0000FF for the selection and the caret.
constexpr uint32_t kField = 0xFFF0F0F0, kBlue = 0xFF0000FF;

// Drives the field without a real screen. A test builds a form with make(), puts a ControlEdit on
// its "edt", then feeds it keys, text or pointer events and reads back the field, the form's
// record of events, the clipboard or painted pixels.
class EditTest : public ControlsTest {
 protected:
  // The base is set up first. The font engine and the clipboard are shared beyond one test, so
  // both are put into a known state here and again in TearDown.
  void SetUp() override {
    ControlsTest::SetUp();
    // Every character 8 pixels wide: the box of a glyph fills columns 0 to 6 of its advance.
    font::use_engine(font::Engine::test);
    // make() refers to these two pictures by name, so they have to be in place before a form is
    // built from the skin.
    put_picture("field", ui_test::plain_image(2, 2, kField));
    put_picture("blue", ui_test::plain_image(2, 2, kBlue));
    platform::window::reset_clipboard();
  }
  // Undoes SetUp in reverse. The modifiers go first, because releasing them pumps messages and
  // needs the base still standing. They are released here as well so that a test that stops
  // halfway leaves no Ctrl or Shift down for the next one.
  void TearDown() override {
    release_modifiers();
    platform::window::reset_clipboard();
    font::use_engine(font::Engine::freetype);
    ControlsTest::TearDown();
  }

  // The field "edt" at (10, 20), 100 x 24, its text inset by 2 pixels: character i spans
  // x = 12 + 8i to 20 + 8i on the form.
  RecordingForm& make(const std::function<void(skinwriter::Node&)>& more = {}) {
    skinwriter::Skin s = new_skin();
    skinwriter::Picture field = picture(L"field", 2, 2), blue = picture(L"blue", 2, 2);
    // The pictures are 2 x 2, so without stretching they would not cover the field of 100 x 24 or
    // a run of selected characters.
    field.stretch = blue.stretch = true;
    skinwriter::Node& n = place(test_form(s).control(L"edt"), 10, 20, 100, 24);
    n.picture(L"Normal", field).picture(L"Selection", blue).font(L"Normal", L"12 0 0 0 Tahoma");
    n.color(L"Normal", 0, 0, 0).color(L"Selection", 255, 255, 255).point(L"BorderMin", 2, 2);
    if (more) more(n);
    return make_form(s);
  }
  // A point two pixels into character i, nearer its left edge than its right, so a press there
  // puts the caret before the character. For i = 3 that is x = 38, inside the span 36 to 44.
  static Point at_char(int i) { return {12 + 8 * i + 2, 30}; }

  // on_key_down() receives just the key, so Ctrl and Shift have to reach the field as keyboard
  // state of the window layer. The pump lets the queued key events take effect before the test
  // goes on.
  void hold_modifiers(bool ctrl, bool shift) {
    if (ctrl) platform::window::input::key_down(platform::window::VK_CONTROL);
    if (shift) platform::window::input::key_down(platform::window::VK_SHIFT);
    pump();
  }
  // Releases both keys whichever were held, so callers need not remember what they passed to
  // hold_modifiers().
  void release_modifiers() {
    platform::window::input::key_up(platform::window::VK_CONTROL);
    platform::window::input::key_up(platform::window::VK_SHIFT);
    pump();
  }
  // Counts the text change events of "edt" and empties the form's record on the way, so a second
  // call counts just what came after the first.
  static int text_changes(RecordingForm& form) {
    int n = 0;
    for (const std::string& e : form.take()) n += e == "on_text_change_broadcast edt";
    return n;
  }
  // Takes raw octets rather than a string, so a test can also store a block that is not valid
  // text. A failed ASSERT leaves this helper, not the calling test.
  static void put_clipboard(const std::vector<uint8_t>& block) {
    ASSERT_TRUE(platform::window::open_clipboard());
    platform::window::empty_clipboard();
    platform::window::set_clipboard_data(platform::window::CF_UNICODETEXT, block);
    platform::window::close_clipboard();
  }
  // Lays the text out as CF_UNICODETEXT wants it: 16-bit units, low octet first, closed by a zero
  // unit. "k" becomes 6B 00, and the block ends in 00 00.
  static std::vector<uint8_t> units(std::wstring_view text) {
    std::vector<uint8_t> b;
    for (wchar_t c : text) b.insert(b.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
    b.insert(b.end(), {0, 0});
    return b;
  }
  // The reverse of units(). Zero units are skipped, so the terminator does not show up in the
  // result, and a missing block gives an empty string.
  static std::wstring clipboard_text() {
    platform::window::open_clipboard();
    auto block = platform::window::get_clipboard_data(platform::window::CF_UNICODETEXT);
    platform::window::close_clipboard();
    std::wstring out;
    // Written as i + 1 < size() so that an odd last octet is ignored and an empty block does not
    // wrap the unsigned size around.
    for (size_t i = 0; block && i + 1 < block->size(); i += 2)
      if (wchar_t c = static_cast<wchar_t>((*block)[i] | ((*block)[i + 1] << 8))) out.push_back(c);
    return out;
  }
};

TEST_F(EditTest, KeysChangeTextAndSelection) {
  // The letter keys follow one another from KEY_A, so C is two further on and X twenty-three.
  const Key C = static_cast<Key>(skinner::KEY_A + 2), X = static_cast<Key>(skinner::KEY_A + 23);
  // The anchor is the end of the selection that stays put and the caret the end that moves. Equal
  // values mean nothing is selected, and the anchor may lie after the caret.
  struct Case {
    int32_t anchor, caret;
    Key key;
    bool ctrl, shift;
    const wchar_t* text;  // after
    int32_t new_anchor, new_caret;
    int changes;
  };
  // Offsets count characters of "abc def", with the space at 3. Ctrl+Right from 0 skips the word
  // and its space and lands on 4; Ctrl+Left from 7 also lands on 4, the start of "def". Backspace
  // over 1,3 and over 3,1 removes the same "bc". The last three rows must keep their order: they
  // leave "abc", "def" and "abc" on the clipboard, so the check after the loop proves that Ctrl+C
  // replaced what Ctrl+X had put there.
  const Case cases[] = {
      {3, 3, skinner::KEY_LEFT, false, false, L"abc def", 2, 2, 0},
      {0, 0, skinner::KEY_LEFT, false, false, L"abc def", 0, 0, 0},
      {3, 3, skinner::KEY_LEFT, false, true, L"abc def", 3, 2, 0},
      {7, 7, skinner::KEY_LEFT, true, false, L"abc def", 4, 4, 0},
      {4, 4, skinner::KEY_LEFT, true, false, L"abc def", 0, 0, 0},
      {1, 1, skinner::KEY_LEFT, true, false, L"abc def", 0, 0, 0},
      {7, 7, skinner::KEY_RIGHT, false, false, L"abc def", 7, 7, 0},
      {0, 0, skinner::KEY_RIGHT, true, false, L"abc def", 4, 4, 0},
      {0, 0, skinner::KEY_RIGHT, true, true, L"abc def", 0, 4, 0},
      {6, 6, skinner::KEY_RIGHT, true, false, L"abc def", 7, 7, 0},
      {7, 7, skinner::KEY_HOME, false, true, L"abc def", 7, 0, 0},
      {7, 0, skinner::KEY_HOME, false, false, L"abc def", 0, 0, 0},
      {2, 5, skinner::KEY_END, false, false, L"abc def", 7, 7, 0},
      {1, 3, skinner::KEY_BACKSPACE, false, false, L"a def", 1, 1, 1},
      {3, 1, skinner::KEY_BACKSPACE, false, false, L"a def", 1, 1, 1},
      {4, 4, skinner::KEY_BACKSPACE, false, false, L"abcdef", 3, 3, 1},
      {0, 0, skinner::KEY_BACKSPACE, false, false, L"abc def", 0, 0, 0},
      {3, 3, skinner::KEY_DELETE, false, false, L"abcdef", 3, 3, 1},
      {7, 7, skinner::KEY_DELETE, false, false, L"abc def", 7, 7, 0},
      {0, 3, skinner::KEY_DELETE, false, true, L" def", 0, 0, 1},  // cut
      {4, 7, X, true, false, L"abc ", 4, 4, 1},
      {0, 3, C, true, false, L"abc def", 0, 3, 0},
  };
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.anchor << "," << c.caret);
    // The text goes in before the selection, because set_text() adjusts the selection to the new
    // text. One field serves the whole table, so each case has to start from both.
    edit.set_text(L"abc def");
    edit.set_selection(c.anchor, c.caret);
    // Drops the events recorded during the preparation, so that text_changes() below counts those
    // of the key alone.
    form.take();
    hold_modifiers(c.ctrl, c.shift);
    // The key counts as handled even where it changes nothing, such as Left at 0 or Delete at 7.
    EXPECT_TRUE(edit.on_key_down(c.key));
    release_modifiers();
    EXPECT_EQ(edit.get_text(), c.text);
    EXPECT_EQ(edit.anchor(), c.new_anchor);
    EXPECT_EQ(edit.caret(), c.new_caret);
    EXPECT_EQ(text_changes(form), c.changes);
  }
  EXPECT_EQ(clipboard_text(), L"abc");  // the last copy
  // Keys the field leaves to the grid, the form and the focus navigation.
  for (Key k : {skinner::KEY_ENTER, skinner::KEY_ESCAPE, skinner::KEY_UP, skinner::KEY_DOWN, skinner::KEY_TAB,
                skinner::KEY_INSERT})
    EXPECT_FALSE(edit.on_key_down(k)) << k;
}

TEST_F(EditTest, TypedTextReplacesTheSelectionAndEmptyTextIsIgnored) {
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  edit.set_text(L"abc def");
  // Selects "def". The typed "x" takes its place at 4, which leaves the caret at 5.
  edit.set_selection(4, 7);
  EXPECT_TRUE(edit.on_text(L"x"));
  EXPECT_EQ(edit.get_text(), L"abc x");
  EXPECT_EQ(edit.caret(), 5);
  EXPECT_FALSE(edit.on_text(L""));  // never clears the field
  EXPECT_EQ(edit.get_text(), L"abc x");
  edit.set_readonly(true);
  EXPECT_FALSE(edit.on_text(L"y"));
  // Read-only refuses typed text but still consumes Backspace: the key is reported as handled and
  // the text stays.
  EXPECT_TRUE(edit.on_key_down(skinner::KEY_BACKSPACE));
  EXPECT_EQ(edit.get_text(), L"abc x");
}

TEST_F(EditTest, TypedTextNeverReachesTheLog) {
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  // Logging is switched on before the text is typed, or the search below would find nothing
  // whatever the field did.
  test_support::set_log(true);
  EXPECT_TRUE(edit.on_text(L"s3cret"));
  EXPECT_EQ(edit.get_text(), L"s3cret");
  // Shows first that the call was logged at all. The line feed right after the name means that
  // nothing, not even a length, follows it.
  EXPECT_TRUE(test_support::log_has(L"on_text\n"));
  EXPECT_EQ(test_support::log_text().find(L"s3cret"), std::wstring::npos);
  // The checks above are EXPECTs, so a failed one still gets here and logging does not stay on for
  // later tests.
  test_support::set_log(false);
}

TEST_F(EditTest, DoubleTapSelectsAWordAndTheSpaceAfterIt) {
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  edit.set_text(L"abc def");
  struct Case {
    int on_char;
    int32_t anchor, caret;
  };
  // A tap on the space at 3 belongs to the word before it and selects "abc " as 0 to 4. "def" has
  // no space after it, so its selection ends at 7, the end of the text. The last case returns to
  // the first word while the second is still selected.
  for (const Case& c : {Case{1, 0, 4}, Case{3, 0, 4}, Case{5, 4, 7}, Case{0, 0, 4}}) {
    // The second argument marks the tap as a double one; the drag below passes false.
    form.on_pointer_down(at_char(c.on_char), true);
    form.on_pointer_up(at_char(c.on_char), true);
    EXPECT_EQ(edit.anchor(), c.anchor) << c.on_char;
    EXPECT_EQ(edit.caret(), c.caret) << c.on_char;
  }
  // A drag selects from the press to the release; beyond the text's end is its end.
  form.on_pointer_down(at_char(1), false);
  // The text ends at x = 68 and the field at 110, so 200 is outside both. The field still has to
  // receive the move and the release, since the press began on it.
  form.on_pointer_move({200, 30});
  form.on_pointer_up({200, 30}, false);
  EXPECT_EQ(edit.anchor(), 1);
  EXPECT_EQ(edit.caret(), 7);
  // The click is reported at the place of the release, even though that lies outside the field.
  EXPECT_THAT(form.take(), ::testing::Contains("on_click_broadcast edt at 200,30"));
}

TEST_F(EditTest, SetTextKeepsTheSelectionInsideTheText) {
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  struct Case {
    int32_t anchor, caret;
    const wchar_t* text;
    int32_t new_anchor, new_caret;
  };
  // Each end is treated on its own: one that stood at the end of the old text moves to the end of
  // the new one, another keeps its offset unless the new text is shorter. In the last row the
  // caret goes from 6 to 8 while the anchor stays at 1.
  const Case cases[] = {
      {6, 6, L"abc", 3, 3},       // the old end follows to the new end
      {2, 4, L"abc", 2, 3},       // a middle caret stays, clamped
      {5, 5, L"ab", 2, 2},        // both past the new end, though neither stood at the old one
      {1, 6, L"abcdefgh", 1, 8},  // a longer text: the end follows
  };
  for (const Case& c : cases) {
    edit.set_text(L"abcdef");
    edit.set_selection(c.anchor, c.caret);
    edit.set_text(c.text);
    EXPECT_EQ(edit.anchor(), c.new_anchor) << narrow(c.text);
    EXPECT_EQ(edit.caret(), c.new_caret) << narrow(c.text);
  }
  // The field still holds "abcdefgh" from the last case, so offsets out of range are clamped to 0
  // and 8.
  edit.set_selection(-5, 99);
  EXPECT_EQ(edit.anchor(), 0);
  EXPECT_EQ(edit.caret(), 8);
}

TEST_F(EditTest, ClipboardEdgeCases) {
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  edit.set_text(L"abc def");
  // Known content, so that a copy or cut of an empty selection would show by overwriting it.
  put_clipboard(units(L"kept"));
  edit.set_selection(2, 2);
  edit.copy_selection();  // nothing selected: the clipboard keeps what it had
  edit.do_menu_command(L"menuCut");
  EXPECT_EQ(clipboard_text(), L"kept");
  EXPECT_EQ(edit.get_text(), L"abc def");

  // Pasting takes the text up to the first line break: "one" replaces "abc", "two" is dropped, and
  // the caret ends up after the inserted text.
  put_clipboard(units(L"one\r\ntwo"));
  edit.set_selection(0, 3);
  edit.paste();
  EXPECT_EQ(edit.get_text(), L"one def");
  EXPECT_EQ(edit.caret(), 3);

  struct Bad {
    const char* what;
    std::vector<uint8_t> block;
  };
  // Neither block yields any text: a single octet is not a whole unit, and a leading line feed
  // leaves an empty first line.
  const Bad bad[] = {{"one octet", {'x'}}, {"a new line first", units(L"\nabc")}};
  for (const Bad& b : bad) {
    put_clipboard(b.block);
    // "one" is selected on purpose. A paste that removed the selection before finding nothing to
    // insert would leave " def".
    edit.set_selection(0, 3);
    edit.paste();
    EXPECT_EQ(edit.get_text(), L"one def") << b.what;
  }
  // Now there is no data at all. The selection 0 to 3 from the loop still stands, so a lost
  // selection would show here too.
  platform::window::reset_clipboard();
  edit.paste();
  EXPECT_EQ(edit.get_text(), L"one def");
}

TEST_F(EditTest, MenuEntriesFollowTheSelectionAndTheReadOnlyState) {
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  // One digit per entry in menu order, 1 for enabled: Cut comes first, Paste third and Select All
  // fifth. The menu is asked for anew on each call, so the digits reflect the field's present
  // state.
  auto states = [&] {
    std::string out;
    skinner::MenuItem menu = edit.context_menu();
    for (const skinner::MenuItem& item : menu.items) out += item.enabled ? '1' : '0';
    return out;
  };
  EXPECT_EQ(states(), "00100");  // empty: only Paste
  edit.set_text(L"abc");
  edit.set_selection(0, 1);
  // Just "a" of "abc" is selected, so Select All still has something to do. Once the whole text is
  // selected, the last digit turns to 0.
  EXPECT_EQ(states(), "11111");
  edit.do_menu_command(L"menuSelectAll");
  EXPECT_EQ(edit.selection_end() - edit.selection_start(), 3);
  EXPECT_EQ(states(), "11110");
  edit.set_readonly(true);
  // The whole text is still selected here, so Select All is off for that reason, while the entries
  // that would change the text are off because the field is read-only.
  EXPECT_EQ(states(), "01000");
  skinner::MenuItem menu = edit.context_menu();
  EXPECT_EQ(menu.items[0].id, L"menuCut");
  EXPECT_EQ(menu.items[4].text, L"Select All");
  EXPECT_TRUE(menu.items[3].separator_after);
}

TEST_F(EditTest, TheContextKeyOpensTheMenuAndItsChoiceActs) {
  namespace headless = platform::window::headless;
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  edit.set_text(L"abc def");
  edit.set_selection(0, 3);
  edit.set_focus();
  bool handled = false;
  // The call runs inside the loop of do_modal(). The two keys are queued before KEY_APPS because
  // on_key_down() returns once the menu is done, so nothing after it could still make the choice.
  headless::call([&] {
    headless::key(platform::window::VK_DOWN);  // the first entry: Cut
    headless::key(platform::window::VK_RETURN);
    handled = edit.on_key_down(skinner::KEY_APPS);
    // Ends do_modal(), which would otherwise keep the test waiting.
    form.close();
  });
  form.do_modal();
  EXPECT_TRUE(handled);
  EXPECT_EQ(edit.get_text(), L" def");
  EXPECT_EQ(clipboard_text(), L"abc");
}

TEST_F(EditTest, PaintsTextSelectionAndCaret) {
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  edit.set_text(L"abc");
  edit.set_selection(3, 3);
  edit.set_focus();
  ASSERT_TRUE(edit.has_focus());
  // Paints on a fresh black target each time, so no pixel of an earlier state can be mistaken for
  // the present one.
  auto paint = [&] {
    auto target = std::make_unique<ui_test::Target>(240, 260, 0xFF000000);
    edit.paint(target->canvas, {0, 0}, {240, 260});
    return target;
  };
  auto t = paint();
  EXPECT_EQ(t->rgb(12, 30), 0x000000u);  // "a" in black
  EXPECT_EQ(t->rgb(19, 30), 0xF0F0F0u);  // the last column of its advance is empty
  // Three characters of 8 pixels put the caret at 12 + 24 = 36. It is one pixel wide, so 37 shows
  // the field again.
  EXPECT_EQ(t->rgb(36, 30), 0x0000FFu);  // the caret after "abc"
  EXPECT_EQ(t->rgb(37, 30), 0xF0F0F0u);

  // Unfocused: no caret, but the selection still shows, its text in the selection colour.
  form.set_focused(nullptr);
  // Characters 0 and 1 cover x = 12 to 28. Column 12 is ink in the selection's text colour, column
  // 19 the gap after "a" where the blue shows through, and 29 already belongs to "c".
  edit.set_selection(0, 2);
  t = paint();
  EXPECT_EQ(t->rgb(36, 30), 0xF0F0F0u);
  EXPECT_EQ(t->rgb(12, 30), 0xFFFFFFu);
  EXPECT_EQ(t->rgb(19, 30), 0x0000FFu);
  EXPECT_EQ(t->rgb(29, 30), 0x000000u);  // "c" after the caret, in black

  // A text wider than the field scrolls to keep the caret one pixel inside the right edge.
  edit.set_focus();
  edit.set_text(std::wstring(20, L'x'));
  edit.set_selection(20, 20);
  t = paint();
  // Twenty characters put the caret at 160. The inner width is 100 - 4 = 96, whose last column is
  // 95, and 95 - 160 = -65. On the form that column is 12 + 95 = 107.
  EXPECT_EQ(edit.scroll(), -65);
  EXPECT_EQ(t->rgb(107, 30), 0x0000FFu);
  edit.on_key_down(skinner::KEY_HOME);
  t = paint();
  EXPECT_EQ(edit.scroll(), 0);
  EXPECT_EQ(t->rgb(12, 22), 0x0000FFu);  // the caret at the start, above the glyph's box
}

TEST_F(EditTest, CaretBlinksWhileFocusedAndEveryKeyShowsItAtOnce) {
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  edit.set_text(L"abc");
  uint32_t start = now();
  run_until(start, 1000);
  EXPECT_EQ(edit.blink_counter(), 0);  // without the focus the counter stands
  edit.set_focus();
  start = now();
  std::string seen;
  // Twelve samples, 50 apart. The caret shows at 50 to 200, is hidden at 250 to 450 and shows
  // again from 500.
  for (uint32_t t = 50; t <= 600; t += 50) {
    run_until(start, t);
    seen += edit.caret_visible() ? '#' : '.';
  }
  EXPECT_EQ(seen, "####.....###");
  run_until(start, 800);
  // The key below proves something only if the caret is hidden at this moment, hence an ASSERT.
  ASSERT_FALSE(edit.caret_visible());
  edit.on_key_down(skinner::KEY_LEFT);
  EXPECT_TRUE(edit.caret_visible());
  form.set_focused(nullptr);
  EXPECT_EQ(edit.blink_counter(), 0);
  EXPECT_FALSE(edit.caret_visible());
}

TEST_F(EditTest, NativeFieldFollowsItsEditWindow) {
  // The device has to be chosen before the field is built, because the field gets its native or
  // skinned implementation on construction.
  use_device("smartphone");
  test_support::set_log(true);
  RecordingForm& form = make();
  ControlEdit edit(form, L"edt");
  ASSERT_NE(edit.impl(), nullptr);
  EXPECT_FALSE(edit.impl()->skinned);
  auto* native = dynamic_cast<skinner::ControlEditNativeImpl*>(edit.impl());
  ASSERT_NE(native, nullptr);
  const platform::window::HWND window = native->edit_window();
  EXPECT_EQ(platform::window::get_parent(window), window_of(form));
  EXPECT_EQ(platform::window::get_class_name(window), L"edit");

  edit.set_text(L"abc");
  platform::window::EditState state;
  // An ASSERT, as the state read here is what the following checks look at.
  ASSERT_TRUE(platform::window::get_edit_state(window, &state));
  EXPECT_EQ(state.text, L"abc");
  edit.set_selection(1, 2);
  platform::window::get_edit_state(window, &state);
  EXPECT_EQ(state.anchor, 1);
  EXPECT_EQ(state.caret, 2);
  // Forgets the events so far, so that the typed character alone accounts for the one expected
  // below.
  form.take();

  // Typing into the edit window reaches the field through EN_CHANGE.
  platform::window::send_message(window, platform::window::WM_CHAR, 'Z', 0);
  // "b" was selected in the window, so the typed "Z" replaced it. The field has taken over the
  // window's text without a call to set_text().
  EXPECT_EQ(edit.get_text(), L"aZc");
  EXPECT_THAT(form.take(), ElementsAre("on_text_change_broadcast edt"));
  // The log tells the change, never the typed text.
  EXPECT_TRUE(test_support::log_has(L"ControlEditNativeImpl::on_en_change length=3\n"));
  EXPECT_EQ(test_support::log_text().find(L"aZc"), std::wstring::npos);
  // The field does not edit text itself here.
  EXPECT_FALSE(edit.on_text(L"q"));
  // Keys are left to the edit window, which does the editing; the field reports them as not
  // handled.
  EXPECT_FALSE(edit.on_key_down(skinner::KEY_LEFT));
  // Shown and moved with the field.
  edit.set_rect({5, 6}, {70, 28});
  // The window's rectangle comes in screen coordinates, so its corner is converted to the form's
  // client area before it is compared with the field's position.
  platform::window::RECT r;
  platform::window::get_window_rect(window, &r);
  platform::window::POINT origin{r.left, r.top};
  platform::window::screen_to_client(window_of(form), &origin);
  EXPECT_EQ(origin, (platform::window::POINT{5, 6}));
  EXPECT_EQ(r.width(), 70);
  // The field's focus gives the edit window the keyboard, and takes the whole text.
  edit.set_focus();
  EXPECT_EQ(platform::window::get_focus(), window);
  platform::window::get_edit_state(window, &state);
  EXPECT_EQ(state.anchor, 0);
  EXPECT_EQ(state.caret, 3);
  EXPECT_NE(test_support::log_text().find(L"ControlEditNativeImpl::WM_SETFOCUS from us\n"),
            std::string::npos);
  // Without a focused control the keyboard goes back to the form's own window, not to nowhere.
  form.set_focused(nullptr);
  EXPECT_EQ(platform::window::get_focus(), window_of(form));
  EXPECT_NE(test_support::log_text().find(L"ControlEditNativeImpl::WM_KILLFOCUS to us\n"), std::string::npos);
  edit.set_visible(false);
  EXPECT_FALSE(platform::window::is_window_visible(window));
}

}  // namespace
}  // namespace controls_test
