// The clipboard: one opener at a time, blocks by format, the size limit, and the bridge to a
// desktop clipboard (SDL2's own, on its dummy video driver).
#include "platform/window/clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace platform::window {
namespace {

using namespace std::literals;

class ClipboardTest : public ::testing::Test {
 protected:
  void TearDown() override {
    set_clipboard_bridge(nullptr);
    reset_clipboard();
  }
  static ClipboardBlock units(std::u16string_view text, bool terminator = true) {
    ClipboardBlock b;
    for (char16_t u : text) b.insert(b.end(), {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)});
    if (terminator) b.insert(b.end(), {0, 0});
    return b;
  }
};

TEST_F(ClipboardTest, BlocksAreReachedOnlyWhileOpen) {
  EXPECT_FALSE(set_clipboard_data(CF_UNICODETEXT, units(u"x")));
  EXPECT_FALSE(get_clipboard_data(CF_UNICODETEXT));
  ASSERT_TRUE(open_clipboard());
  EXPECT_FALSE(open_clipboard());  // one opener at a time
  EXPECT_TRUE(empty_clipboard());
  EXPECT_TRUE(set_clipboard_data(CF_UNICODETEXT, units(u"abc")));
  EXPECT_TRUE(set_clipboard_data(CF_TEXT, {'a', 0}));
  EXPECT_FALSE(set_clipboard_data(CF_DIB, ClipboardBlock(kMaxClipboardBlock + 1)));
  EXPECT_TRUE(close_clipboard());
  EXPECT_FALSE(close_clipboard());
  EXPECT_TRUE(is_clipboard_format_available(CF_UNICODETEXT));
  EXPECT_FALSE(is_clipboard_format_available(CF_DIB));

  ASSERT_TRUE(open_clipboard());
  EXPECT_EQ(get_clipboard_data(CF_UNICODETEXT), units(u"abc"));
  EXPECT_EQ(get_clipboard_data(CF_TEXT), (ClipboardBlock{'a', 0}));
  EXPECT_TRUE(empty_clipboard());
  EXPECT_FALSE(get_clipboard_data(CF_TEXT));
  close_clipboard();
}

class FakeDesktop : public ClipboardBridge {
 public:
  void put_text(const std::u16string& t) override { text = t; }
  std::optional<std::u16string> get_text() override { return text; }
  std::optional<std::u16string> text;
};

TEST_F(ClipboardTest, UnicodeTextGoesThroughTheBridge) {
  auto desktop = std::make_shared<FakeDesktop>();
  set_clipboard_bridge(desktop);
  ASSERT_TRUE(open_clipboard());
  EXPECT_TRUE(set_clipboard_data(CF_UNICODETEXT, units(u"h\u00e9\0tail"sv)));
  EXPECT_EQ(desktop->text, u"h\u00e9");  // up to the terminator
  desktop->text = u"from the desktop";
  EXPECT_EQ(get_clipboard_data(CF_UNICODETEXT), units(u"from the desktop"));
  desktop->text.reset();
  EXPECT_FALSE(get_clipboard_data(CF_UNICODETEXT));
  close_clipboard();
}

TEST_F(ClipboardTest, SdlBridgeRoundTrip) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  set_clipboard_bridge(make_sdl_clipboard_bridge());
  ASSERT_TRUE(open_clipboard());
  EXPECT_TRUE(set_clipboard_data(CF_UNICODETEXT, units(u"Gr\u00fc\u00dfe \U0001F600")));
  char* utf8 = SDL_GetClipboardText();
  EXPECT_STREQ(utf8,
               "Gr\xC3\xBC\xC3\x9F"
               "e \xF0\x9F\x98\x80");
  SDL_free(utf8);
  SDL_SetClipboardText(
      "zur\xC3\xBC"
      "ck");
  EXPECT_EQ(get_clipboard_data(CF_UNICODETEXT), units(u"zur\u00fcck"));
  close_clipboard();
  set_clipboard_bridge(nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace platform::window
