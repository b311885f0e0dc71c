// The framework's own key codes, which every key notification carries instead of a virtual key.
#pragma once

#include <cstdint>

namespace skinner {

enum Key : int32_t {
  KEY_OTHER = 0,
  KEY_SHIFT = 1,
  KEY_CTRL = 2,
  KEY_ALT = 3,
  KEY_LEFT = 4,
  KEY_RIGHT = 5,
  KEY_UP = 6,
  KEY_DOWN = 7,
  KEY_ESCAPE = 8,
  KEY_ENTER = 9,
  KEY_SPACE = 10,
  KEY_BACKSPACE = 11,
  KEY_DELETE = 12,
  KEY_INSERT = 13,
  KEY_HOME = 14,
  KEY_END = 15,
  KEY_PAGE_DOWN = 16,
  KEY_PAGE_UP = 17,
  KEY_TAB = 18,
  KEY_APPS = 19,
  KEY_A = 20,  // to KEY_A + 25 for Z
  KEY_0 = 46,  // to KEY_0 + 9 for 9
  KEY_F3 = 56,
  KEY_F4 = 57,
};

// The key of a virtual-key number; KEY_OTHER for any key without a code.
Key key_from_virtual_key(uint32_t virtual_key);
// The key that presses buttons and opens grid items: Enter.
inline Key action_key() {
  return KEY_ENTER;
}

// Modifier numbers of the "held now" tests.
inline constexpr int MODIFIER_SHIFT = 1, MODIFIER_CTRL = 2, MODIFIER_ALT = 3;

}  // namespace skinner
