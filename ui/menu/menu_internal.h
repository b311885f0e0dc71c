// What the popups and the menu managers share: filling a system popup menu from entries while
// growing the command tables that map its command ids back to ids and listeners.
#pragma once

#include <string>
#include <vector>

#include "platform/window/popup_menu.h"
#include "ui/menu/menu_item.h"

namespace skinner {

struct CommandTable {
  std::vector<std::wstring> ids;
  std::vector<Control*> listeners;
  size_t size() const { return ids.size(); }
  void add(const MenuItem& item) {
    ids.push_back(item.id);
    listeners.push_back(item.listener);
  }
  void cut(size_t n) {
    if (ids.size() > n) ids.resize(n), listeners.resize(n);
  }
};

// Appends entries to menu: a command entry takes the table's size as its command id; an entry
// with sub-items becomes a sub-menu; a separator follows an entry that asks for one unless it is
// the last of its level.
void fill_menu(platform::window::HMENU menu, const VBCollection& entries, CommandTable& table);
void append_menu_item(platform::window::HMENU menu, const MenuItem& entry, bool last, CommandTable& table);

}  // namespace skinner
