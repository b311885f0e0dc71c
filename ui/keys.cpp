// Virtual keys to the framework's key codes.
#include "ui/keys.h"

namespace skinner {

Key key_from_virtual_key(uint32_t vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<Key>(KEY_A + static_cast<int32_t>(vk - 'A'));
  if (vk >= '0' && vk <= '9') return static_cast<Key>(KEY_0 + static_cast<int32_t>(vk - '0'));
  switch (vk) {
    case 16:
      return KEY_SHIFT;  // VK_SHIFT
    case 17:
      return KEY_CTRL;  // VK_CONTROL
    case 18:
      return KEY_ALT;  // VK_MENU
    case 37:
      return KEY_LEFT;  // VK_LEFT
    case 39:
      return KEY_RIGHT;  // VK_RIGHT
    case 38:
      return KEY_UP;  // VK_UP
    case 40:
      return KEY_DOWN;  // VK_DOWN
    case 27:
      return KEY_ESCAPE;  // VK_ESCAPE
    case 13:
      return KEY_ENTER;  // VK_RETURN
    case 32:
      return KEY_SPACE;  // VK_SPACE
    case 8:
      return KEY_BACKSPACE;  // VK_BACK
    case 46:
      return KEY_DELETE;  // VK_DELETE
    case 45:
      return KEY_INSERT;  // VK_INSERT
    case 36:
      return KEY_HOME;  // VK_HOME
    case 35:
      return KEY_END;  // VK_END
    case 34:
      return KEY_PAGE_DOWN;  // VK_NEXT
    case 33:
      return KEY_PAGE_UP;  // VK_PRIOR
    case 9:
      return KEY_TAB;  // VK_TAB
    case 93:
      return KEY_APPS;  // VK_APPS
    case 114:
      return KEY_F3;  // VK_F3
    case 115:
      return KEY_F4;  // VK_F4
    default:
      return KEY_OTHER;
  }
}

}  // namespace skinner
