// The clipboard's blocks in memory, with the Unicode text handed to a desktop bridge when there is one.
#include "platform/window/clipboard.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform::window {
namespace {

struct Clipboard {
  std::mutex lock;
  bool open = false;
  std::map<uint32_t, ClipboardBlock> blocks;
  std::shared_ptr<ClipboardBridge> bridge;
};

Clipboard& clipboard() {
  static Clipboard c;
  return c;
}

ClipboardBlock block_of(const std::u16string& text) {
  ClipboardBlock block((text.size() + 1) * 2, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    block[i * 2] = static_cast<uint8_t>(text[i] & 0xFF);
    block[i * 2 + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return block;
}

// The units before the first zero unit; a trailing odd octet is dropped.
std::u16string text_of(const ClipboardBlock& block) {
  std::u16string text;
  for (size_t i = 0; i + 1 < block.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(block[i] | (block[i + 1] << 8));
    if (!unit) break;
    text.push_back(unit);
  }
  return text;
}

}  // namespace

bool open_clipboard() {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.open) return false;
  c.open = true;
  return true;
}

bool close_clipboard() {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  return std::exchange(c.open, false);
}

bool empty_clipboard() {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!c.open) return false;
  c.blocks.clear();
  if (c.bridge) c.bridge->put_text(u"");
  return true;
}

bool set_clipboard_data(uint32_t format, ClipboardBlock block) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!c.open || block.size() > kMaxClipboardBlock) return false;
  if (format == CF_UNICODETEXT && c.bridge) {
    c.bridge->put_text(text_of(block));
    c.blocks.erase(format);
    return true;
  }
  c.blocks[format] = std::move(block);
  return true;
}

std::optional<ClipboardBlock> get_clipboard_data(uint32_t format) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!c.open) return std::nullopt;
  if (format == CF_UNICODETEXT && c.bridge) {
    std::optional<std::u16string> text = c.bridge->get_text();
    if (!text || text->empty() || text->size() * 2 + 2 > kMaxClipboardBlock) return std::nullopt;
    return block_of(*text);
  }
  auto it = c.blocks.find(format);
  if (it == c.blocks.end()) return std::nullopt;
  return it->second;
}

bool is_clipboard_format_available(uint32_t format) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (format == CF_UNICODETEXT && c.bridge) {
    std::optional<std::u16string> text = c.bridge->get_text();
    return text && !text->empty();
  }
  return c.blocks.count(format) != 0;
}

std::shared_ptr<ClipboardBridge> set_clipboard_bridge(std::shared_ptr<ClipboardBridge> bridge) {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  return std::exchange(c.bridge, std::move(bridge));
}

void reset_clipboard() {
  Clipboard& c = clipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  c.open = false;
  c.blocks.clear();
}

}  // namespace platform::window
