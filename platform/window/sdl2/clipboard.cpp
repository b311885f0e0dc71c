// The desktop clipboard through SDL2: the Unicode text goes out and comes in as UTF-8.
#include "platform/window/clipboard.h"

#include <SDL.h>

#include "platform/text.h"

namespace platform::window {
namespace {

class SdlClipboardBridge : public ClipboardBridge {
 public:
  void put_text(const std::u16string& text) override {
    const std::wstring units(text.begin(), text.end());
    SDL_SetClipboardText(text::utf16_to_utf8(units).c_str());
  }
  std::optional<std::u16string> get_text() override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return std::nullopt;
    const std::wstring units = text::utf8_to_utf16(utf8);
    SDL_free(utf8);
    return std::u16string(units.begin(), units.end());
  }
};

}  // namespace

std::shared_ptr<ClipboardBridge> make_sdl_clipboard_bridge() {
  return std::make_shared<SdlClipboardBridge>();
}

}  // namespace platform::window
