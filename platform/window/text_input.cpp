// The key and text pairing in front of the core's input entry points.
#include "platform/window/text_input.h"

#include <string>

#include "platform/window/backend.h"

namespace platform::window {

void KeyTextPairer::key_down(UINT virtual_key) {
  flush();
  held_ = virtual_key;
}

void KeyTextPairer::key_up(UINT virtual_key) {
  flush();
  input::key_up(virtual_key);
}

void KeyTextPairer::text(std::u16string_view units) {
  if (units.empty()) return;
  if (held_) {
    const UINT key = *held_;
    held_.reset();
    input::key_down(key, units.front());
    units.remove_prefix(1);
  }
  if (!units.empty()) input::commit_text(std::wstring(units.begin(), units.end()));
}

void KeyTextPairer::flush() {
  if (!held_) return;
  const UINT key = *held_;
  held_.reset();
  input::key_down(key);
}

}  // namespace platform::window
