// The popup menus' store, shared by the handle functions and the tracking loop.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/window/popup_menu.h"

namespace platform::window::popup {

struct MenuData {
  std::vector<MenuEntry> entries;
};

struct MenuStore {
  std::mutex lock;
  uintptr_t next_handle = 0x20000;  // never reused
  std::map<HMENU, MenuData> menus;
};

MenuStore& store();
MenuData* find_locked(MenuStore& s, HMENU menu);

}  // namespace platform::window::popup
