// The characters of key presses: Ctrl with a letter types its control character, so that a text
// field sees Ctrl+C as a key and not as a "c".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/tests/window_test_fixture.h"

namespace platform::window::testing {
namespace {

using ::testing::ElementsAre;

// The key downs (as "vk:character") now queued, in order.
std::vector<std::string> typed() {
  std::vector<std::string> out;
  MSG m;
  while (peek_message(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_KEYDOWN) {
      MSG ch{};
      translate_message(&m);
      const bool made = peek_message(&ch, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE);
      out.push_back(std::to_string(m.wParam) + ":" + std::to_string(made ? ch.wParam : 0));
    }
    dispatch_message(&m);
  }
  return out;
}

TEST_F(WindowTest, CtrlWithALetterTypesItsControlCharacter) {
  ASSERT_NE(show(L"W", RECT{0, 0, 240, 320}), nullptr);
  input::key('C');
  input::key_down(VK_CONTROL);
  input::key('C');
  input::key('Z');
  input::key('7');
  input::key('A', u'\u00e5');  // what the input gave wins
  input::key_up(VK_CONTROL);
  EXPECT_THAT(typed(), ElementsAre("67:99", "17:0", "67:3", "90:26", "55:55", "65:229"));
}

}  // namespace
}  // namespace platform::window::testing
