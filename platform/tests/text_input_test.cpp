// The pairing of a desktop's key presses with the text they typed, and the control characters of
// Ctrl with a letter.
#include "platform/window/text_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;

// The key downs (as "vk:character") and committed texts now queued, in order.
std::vector<std::string> typed() {
  std::vector<std::string> out;
  MSG m;
  while (peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_KEYDOWN) {
      MSG ch{};
      translate_message(&m);
      const bool made = peek_message(&ch, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE);
      out.push_back(std::to_string(m.wParam) + ":" + std::to_string(made ? ch.wParam : 0));
    } else if (m.message == WM_IME_COMPOSITION) {
      out.push_back("text");
    }
    dispatch_message(&m);
  }
  return out;
}

TEST_F(WindowTest, APressCarriesTheTextItTyped) {
  ASSERT_NE(show(L"W", RECT{0, 0, 240, 320}), nullptr);
  KeyTextPairer pairer;
  pairer.key_down('A');
  EXPECT_TRUE(pairer.holding());
  pairer.text(u"\u00e4");  // a desktop layout's own character for the key
  pairer.key_up('A');
  pairer.key_down(VK_LEFT);  // no text follows: the plain press
  pairer.key_down('B');
  pairer.key_up('B');
  pairer.text(u"ok");  // no press held: an input method's commit
  pairer.key_down('X');
  pairer.text(u"\U0001F600");  // the press carries the first unit, the rest is committed
  pairer.text(u"");
  pairer.flush();
  EXPECT_FALSE(pairer.holding());
  EXPECT_THAT(typed(), ElementsAre("65:228", "37:0", "66:98", "text", "88:55357", "text"));

  // Ctrl with a letter types its control character, which no text field takes as a letter.
  input::key_down(VK_CONTROL);
  pairer.key_down('C');
  pairer.key_up('C');
  input::key_up(VK_CONTROL);
  EXPECT_THAT(typed(), ElementsAre("17:0", "67:3"));
}

}  // namespace
}  // namespace platform::window::testing
