// Popup menu handles: entries, sub-menus, deletion, stale handles, mnemonics.
#include "platform/window/popup_menu.h"

#include <gtest/gtest.h>

namespace platform::window {
namespace {

// One menu is carried through its whole life, so each block depends on the state the one before
// left: three entries are added, deleted by command and by position, one is added again, and the
// destroyed handle must then answer false or -1.
TEST(PopupMenu, EntriesCountDeleteAndDestroy) {
  HMENU menu = create_popup_menu();
  HMENU sub = create_popup_menu();
  ASSERT_TRUE(append_menu(sub, MF_STRING, 7, L"Inner"));
  ASSERT_TRUE(append_menu(menu, MF_STRING | MF_CHECKED, 100, L"&Open\tCtrl+O"));
  ASSERT_TRUE(append_menu(menu, MF_SEPARATOR, 0, L""));
  ASSERT_TRUE(append_menu(menu, MF_POPUP | MF_GRAYED, reinterpret_cast<uintptr_t>(sub), L"More"));
  // The sub-menu already hangs in the menu, so taking the menu as its entry would close a circle.
  EXPECT_FALSE(append_menu(sub, MF_POPUP, reinterpret_cast<uintptr_t>(menu), L"loop"));
  EXPECT_EQ(get_menu_item_count(menu), 3);

  auto first = get_menu_entry(menu, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->command, 100u);
  // MF_STRING is zero, so only the check mark is left in the flags.
  EXPECT_EQ(first->flags, MF_CHECKED);
  EXPECT_EQ(get_menu_entry(menu, 1)->flags, MF_SEPARATOR);
  EXPECT_EQ(get_menu_entry(menu, 2)->popup, sub);
  EXPECT_FALSE(get_menu_entry(menu, 3));

  // Emptied and refilled, as a bar button's popup is before each opening.
  EXPECT_TRUE(delete_menu(menu, 100, MF_BYCOMMAND));
  // With command 100 gone the positions have moved down: the separator is at 0 and the sub-menu at
  // 1.
  EXPECT_TRUE(delete_menu(menu, 1, MF_BYPOSITION));  // the sub-menu goes with its entry
  EXPECT_FALSE(is_menu(sub));
  EXPECT_TRUE(delete_menu(menu, 0, MF_BYPOSITION));
  EXPECT_FALSE(delete_menu(menu, 0, MF_BYPOSITION));
  EXPECT_EQ(get_menu_item_count(menu), 0);
  EXPECT_TRUE(append_menu(menu, MF_STRING, 101, L"Again"));
  EXPECT_EQ(get_menu_item_count(menu), 1);

  EXPECT_TRUE(destroy_menu(menu));
  EXPECT_FALSE(destroy_menu(menu));
  EXPECT_EQ(get_menu_item_count(menu), -1);
  EXPECT_FALSE(append_menu(menu, MF_STRING, 1, L"x"));
}

TEST(PopupMenu, StripMnemonic) {
  struct Case {
    const wchar_t* label;
    const wchar_t* shown;
    wchar_t mnemonic;
  } cases[] = {
      {L"&File", L"File", L'F'}, {L"Save &As", L"Save As", L'A'}, {L"R&&D", L"R&D", 0},
      {L"end&", L"end", 0},      {L"&a&b", L"ab", L'a'},          {L"", L"", 0},
  };
  for (const Case& c : cases) {
    // Starts at 1, so a label without a mnemonic passes only if 0 is really written.
    wchar_t m = 1;
    EXPECT_EQ(strip_mnemonic(c.label, &m), c.shown) << c.label;
    EXPECT_EQ(m, c.mnemonic) << c.label;
  }
}

}  // namespace
}  // namespace platform::window
