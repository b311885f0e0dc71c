// The clipboard: blocks of octets by format, reached between one open and its close, as the
// handheld's was. Headless it is kept in memory; a backend with a desktop may bridge the Unicode
// text to the desktop's clipboard.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::window {

// Formats with the handheld's numbers.
inline constexpr uint32_t CF_TEXT = 1;
inline constexpr uint32_t CF_DIB = 8;
inline constexpr uint32_t CF_RIFF = 11;
inline constexpr uint32_t CF_UNICODETEXT = 13;  // UTF-16 units, terminating zero included

using ClipboardBlock = std::vector<uint8_t>;
// The most one block may hold; a larger one is refused (16 MiB).
inline constexpr size_t kMaxClipboardBlock = size_t{16} << 20;

// One opener at a time: false when it is open already. UI thread.
bool open_clipboard();
bool close_clipboard();
// Drops every format; false unless opened.
bool empty_clipboard();
// Hands a block over (it replaces that format's); false unless opened, or when the block is too
// large.
bool set_clipboard_data(uint32_t format, ClipboardBlock block);
// A copy of the format's block; none unless opened or when the clipboard has none of it.
std::optional<ClipboardBlock> get_clipboard_data(uint32_t format);
bool is_clipboard_format_available(uint32_t format);

// The desktop's side of CF_UNICODETEXT: text without the terminating zero, as UTF-16 units.
class ClipboardBridge {
 public:
  virtual ~ClipboardBridge() = default;
  virtual void put_text(const std::u16string& text) = 0;
  // None when the desktop holds no text.
  virtual std::optional<std::u16string> get_text() = 0;
};
// Answers the bridge it replaces; none: the text stays in memory.
std::shared_ptr<ClipboardBridge> set_clipboard_bridge(std::shared_ptr<ClipboardBridge> bridge);
// Forgets every block and any open state (for tests).
void reset_clipboard();

// The SDL2 backend's bridge (sdl2/clipboard.cpp); SDL's video subsystem must be up while it is used.
std::shared_ptr<ClipboardBridge> make_sdl_clipboard_bridge();

}  // namespace platform::window
