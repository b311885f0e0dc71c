// The clipboard: the memory store and the hand-over to the desktop's.
#include "platform/window/clipboard.h"

namespace platform::window {
namespace {

ClipboardStore& store() {
  static auto* s = new ClipboardStore;
  return *s;
}
std::optional<std::wstring>& memory() {
  static auto* m = new std::optional<std::wstring>;
  return *m;
}

}  // namespace

bool set_clipboard_text(std::wstring_view units) {
  if (store().put) return store().put(std::wstring(units));
  memory() = std::wstring(units);
  return true;
}

std::optional<std::wstring> clipboard_text() {
  if (store().get) return store().get();
  return memory();
}

void set_clipboard_store(ClipboardStore s) {
  store() = std::move(s);
}

}  // namespace platform::window
