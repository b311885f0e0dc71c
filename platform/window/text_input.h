// Pairs a desktop's key presses with the text they typed. A desktop reports a press and its text
// as two events (the key first); the window system wants one press that carries its character, so
// that translate_message makes the right WM_CHAR. A backend feeds every key and text event through
// one pairer and flushes it before it sleeps.
#pragma once

#include <optional>
#include <string_view>

#include "platform/window/messages.h"

namespace platform::window {

class KeyTextPairer {
 public:
  // A key went down: held back until the next event says whether it typed text (a key still held
  // goes out first, with its plain character).
  void key_down(UINT virtual_key);
  // A key went up: a held press goes out first.
  void key_up(UINT virtual_key);
  // Typed text. With a press held back, the press carries the first unit and any further units
  // (the rest of a surrogate pair, say) follow as committed text; without one, the whole text is
  // committed text of an input method. Empty text is ignored.
  void text(std::u16string_view units);
  // A held press goes out with its plain character.
  void flush();

  bool holding() const { return held_.has_value(); }

 private:
  std::optional<UINT> held_;
};

}  // namespace platform::window
