// The clipboard with Unicode text: in memory headless, the desktop's own with the SDL2 backend;
// and the handheld's block interface over it (formats, one opener at a time), which keeps the
// other formats in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::window {

// UTF-16 units in and out. UI thread.
bool set_clipboard_text(std::wstring_view units);
std::optional<std::wstring> clipboard_text();

// The text really goes where ServiceHooks::clipboard_put and clipboard_get say (the desktop
// backend installs the desktop's clipboard); without them it stays in memory.

// ---- Blocks by format -----------------------------------------------------------------------

// Formats with the handheld's numbers.
inline constexpr uint32_t CF_TEXT = 1;
inline constexpr uint32_t CF_DIB = 8;
inline constexpr uint32_t CF_RIFF = 11;
// UTF-16LE units with a terminating zero; it is the clipboard text above.
inline constexpr uint32_t CF_UNICODETEXT = 13;

using ClipboardBlock = std::vector<uint8_t>;
// The most one block may hold; a larger one is refused (16 MiB).
inline constexpr size_t kMaxClipboardBlock = size_t{16} << 20;

// One opener at a time: false when it is open already.
bool open_clipboard();
bool close_clipboard();
// Drops every format; false unless opened.
bool empty_clipboard();
// Hands a block over (it replaces that format's); false unless opened, or when the block is too
// large. A Unicode block becomes the clipboard text up to its first zero unit.
bool set_clipboard_data(uint32_t format, ClipboardBlock block);
// A copy of the format's block; none unless opened or when the clipboard has none of it.
std::optional<ClipboardBlock> get_clipboard_data(uint32_t format);
bool is_clipboard_format_available(uint32_t format);
// Forgets the open state, the blocks and the memory text (for tests).
void reset_clipboard();

}  // namespace platform::window
