// The clipboard with Unicode text: in memory headless, the desktop's own with the SDL2 backend.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::window {

// UTF-16 units in and out. UI thread.
bool set_clipboard_text(std::wstring_view units);
std::optional<std::wstring> clipboard_text();

// Where the text really goes (the desktop backend installs the desktop's clipboard); empty
// functions restore the memory one.
struct ClipboardStore {
  std::function<bool(const std::wstring&)> put;
  std::function<std::optional<std::wstring>()> get;
};
void set_clipboard_store(ClipboardStore store);

}  // namespace platform::window
