// The clipboard: the memory store and the hand-over to the desktop's; the blocks by format.
#include "platform/window/clipboard.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/service_hooks.h"
#include "platform/text.h"

namespace platform::window {
namespace {

// Keeps the clipboard in two stores: the Unicode text, here or behind the service hooks, and a map
// of blocks for the other formats. The block calls turn CF_UNICODETEXT into the plain text calls,
// so both interfaces see the same text. Changing or reading blocks needs open_clipboard first; the
// text calls and the availability check do not.
std::optional<std::wstring>& memory() {
  static auto* m = new std::optional<std::wstring>;
  return *m;
}

struct Blocks {
  bool open = false;
  std::map<uint32_t, ClipboardBlock> other;  // every format but the Unicode text
};
Blocks& blocks() {
  static auto* b = new Blocks;
  return *b;
}

}  // namespace

bool set_clipboard_text(std::wstring_view units) {
  if (const auto put = service_hooks().clipboard_put) return put(std::wstring(units));
  memory() = std::wstring(units);
  return true;
}

std::optional<std::wstring> clipboard_text() {
  if (const auto get = service_hooks().clipboard_get) return get();
  return memory();
}

bool open_clipboard() {
  // Answers from the old state: a second open gets false and leaves the clipboard open for the
  // first.
  return !std::exchange(blocks().open, true);
}

bool close_clipboard() {
  return std::exchange(blocks().open, false);
}

bool empty_clipboard() {
  if (!blocks().open) return false;
  blocks().other.clear();
  // The hook can only put text, so empty text stands for none; the readers below treat it that
  // way.
  if (const auto put = service_hooks().clipboard_put)
    put(L"");
  else
    memory().reset();
  return true;
}

bool set_clipboard_data(uint32_t format, ClipboardBlock block) {
  if (!blocks().open || block.size() > kMaxClipboardBlock) return false;
  if (format != CF_UNICODETEXT) {
    blocks().other[format] = std::move(block);
    return true;
  }
  std::wstring units =
      text::utf16le_to_wide(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
  // Without a zero unit find gives npos, which min turns into the size, so nothing is erased.
  units.erase(std::min(units.find(L'\0'), units.size()));
  return set_clipboard_text(units);
}

std::optional<ClipboardBlock> get_clipboard_data(uint32_t format) {
  if (!blocks().open) return std::nullopt;
  if (format != CF_UNICODETEXT) {
    auto it = blocks().other.find(format);
    if (it == blocks().other.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::wstring> units = clipboard_text();
  // The 2 counts the terminating zero added below, so at most 8,388,607 units fit.
  if (!units || units->empty() || units->size() * 2 + 2 > kMaxClipboardBlock) return std::nullopt;
  std::string octets = text::wide_to_utf16le(*units);
  octets.append(2, '\0');
  return ClipboardBlock(octets.begin(), octets.end());
}

bool is_clipboard_format_available(uint32_t format) {
  if (format != CF_UNICODETEXT) return blocks().other.count(format) != 0;
  std::optional<std::wstring> units = clipboard_text();
  return units && !units->empty();
}

// Text held behind the hooks is left as it is.
void reset_clipboard() {
  blocks() = Blocks{};
  memory().reset();
}

}  // namespace platform::window
