// The clipboard's memory store and its replacement by a desktop's; the blocks by format, one opener
// at a time, and the size limit.
#include "platform/window/clipboard.h"

#include <gtest/gtest.h>

#include "platform/service_hooks.h"

namespace platform::window {
namespace {

using namespace std::literals;

// Stands in for the desktop backend's clipboard; empty functions give the memory one back.
void desktop_clipboard(std::function<bool(const std::wstring&)> put,
                       std::function<std::optional<std::wstring>()> get) {
  change_service_hooks([&](ServiceHooks& hooks) {
    hooks.clipboard_put = std::move(put);
    hooks.clipboard_get = std::move(get);
  });
}

TEST(Clipboard, HoldsUnicodeTextAndHandsOverToAStore) {
  EXPECT_TRUE(set_clipboard_text(L"caf\u00e9 \xD83D\xDE00"));
  EXPECT_EQ(clipboard_text(), std::wstring(L"caf\u00e9 \xD83D\xDE00"));
  std::wstring desktop;
  desktop_clipboard(
      [&](const std::wstring& t) {
        desktop = t;
        return true;
      },
      [&]() -> std::optional<std::wstring> { return desktop; });
  EXPECT_TRUE(set_clipboard_text(L"there"));
  EXPECT_EQ(desktop, L"there");
  EXPECT_EQ(clipboard_text(), std::wstring(L"there"));
  desktop_clipboard({}, {});
  EXPECT_EQ(clipboard_text(), std::wstring(L"caf\u00e9 \xD83D\xDE00")) << "the memory store again";
  reset_clipboard();
}

ClipboardBlock units(std::u16string_view text) {
  ClipboardBlock b;
  for (char16_t u : text) b.insert(b.end(), {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)});
  b.insert(b.end(), {0, 0});
  return b;
}

TEST(Clipboard, BlocksAreReachedOnlyWhileOpen) {
  reset_clipboard();
  EXPECT_FALSE(set_clipboard_data(CF_UNICODETEXT, units(u"x")));
  EXPECT_FALSE(get_clipboard_data(CF_UNICODETEXT));
  ASSERT_TRUE(open_clipboard());
  EXPECT_FALSE(open_clipboard());  // one opener at a time
  EXPECT_TRUE(empty_clipboard());
  EXPECT_TRUE(set_clipboard_data(CF_UNICODETEXT, units(u"abc\0tail"sv)));
  EXPECT_TRUE(set_clipboard_data(CF_TEXT, {'a', 0}));
  EXPECT_FALSE(set_clipboard_data(CF_DIB, ClipboardBlock(kMaxClipboardBlock + 1)));
  EXPECT_TRUE(close_clipboard());
  EXPECT_FALSE(close_clipboard());
  EXPECT_EQ(clipboard_text(), std::wstring(L"abc"));  // the block's text up to its terminator
  EXPECT_TRUE(is_clipboard_format_available(CF_UNICODETEXT));
  EXPECT_FALSE(is_clipboard_format_available(CF_DIB));

  ASSERT_TRUE(open_clipboard());
  EXPECT_EQ(get_clipboard_data(CF_UNICODETEXT), units(u"abc"));
  EXPECT_EQ(get_clipboard_data(CF_TEXT), (ClipboardBlock{'a', 0}));
  EXPECT_TRUE(empty_clipboard());
  EXPECT_FALSE(get_clipboard_data(CF_TEXT));
  EXPECT_FALSE(get_clipboard_data(CF_UNICODETEXT));
  close_clipboard();

  // The desktop's text is the Unicode block.
  desktop_clipboard([](const std::wstring&) { return true; },
                    []() -> std::optional<std::wstring> { return L"from the desktop"; });
  ASSERT_TRUE(open_clipboard());
  EXPECT_EQ(get_clipboard_data(CF_UNICODETEXT), units(u"from the desktop"));
  close_clipboard();
  desktop_clipboard({}, {});
  reset_clipboard();
}

}  // namespace
}  // namespace platform::window
