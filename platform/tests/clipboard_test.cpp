// The clipboard's memory store and its replacement by a desktop's.
#include "platform/window/clipboard.h"

#include <gtest/gtest.h>

namespace platform::window {
namespace {

TEST(Clipboard, HoldsUnicodeTextAndHandsOverToAStore) {
  EXPECT_TRUE(set_clipboard_text(L"caf\u00e9 \xD83D\xDE00"));
  EXPECT_EQ(clipboard_text(), std::wstring(L"caf\u00e9 \xD83D\xDE00"));
  std::wstring desktop;
  set_clipboard_store({[&](const std::wstring& t) {
                         desktop = t;
                         return true;
                       },
                       [&]() -> std::optional<std::wstring> { return desktop; }});
  EXPECT_TRUE(set_clipboard_text(L"there"));
  EXPECT_EQ(desktop, L"there");
  EXPECT_EQ(clipboard_text(), std::wstring(L"there"));
  set_clipboard_store({});
  EXPECT_EQ(clipboard_text(), std::wstring(L"caf\u00e9 \xD83D\xDE00")) << "the memory store again";
}

}  // namespace
}  // namespace platform::window
