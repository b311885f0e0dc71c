// Popup menu handles and their entries.
#include "platform/window/popup_menu.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/window/popup_internal.h"

namespace platform::window {
namespace popup {

// The store is built on first use and never deleted, so menu calls made while other static objects
// are destroyed at exit still find it.
MenuStore& store() {
  static MenuStore* s = new MenuStore;
  return *s;
}

// The caller must hold s.lock. The pointer leads into the map, where it survives changes to other
// menus but dies with its own, so use it before unlocking.
MenuData* find_locked(MenuStore& s, HMENU menu) {
  auto it = s.menus.find(menu);
  return it == s.menus.end() ? nullptr : &it->second;
}

}  // namespace popup

using popup::find_locked;
using popup::store;

namespace {

// Whether `inner` is `outer` or lies somewhere inside it.
bool contains_locked(popup::MenuStore& s, HMENU outer, HMENU inner) {
  // A menu counts as inside itself, so append_menu also refuses to attach a menu to itself.
  if (outer == inner) return true;
  popup::MenuData* m = find_locked(s, outer);
  if (!m) return false;
  for (const MenuEntry& e : m->entries)
    if (e.popup && contains_locked(s, e.popup, inner)) return true;
  return false;
}

void destroy_locked(popup::MenuStore& s, HMENU menu) {
  auto it = s.menus.find(menu);
  if (it == s.menus.end()) return;
  // The entries are moved out first because the erase destroys their vector, and the recursion
  // below still needs the sub-menu handles.
  std::vector<MenuEntry> entries = std::move(it->second.entries);
  s.menus.erase(it);
  for (const MenuEntry& e : entries)
    if (e.popup) destroy_locked(s, e.popup);
}

}  // namespace

HMENU create_popup_menu() {
  auto& s = store();
  std::lock_guard hold(s.lock);
  HMENU menu = reinterpret_cast<HMENU>(s.next_handle++);
  s.menus[menu] = popup::MenuData{};
  return menu;
}

bool destroy_menu(HMENU menu) {
  auto& s = store();
  std::lock_guard hold(s.lock);
  if (!find_locked(s, menu)) return false;
  // A sub-menu still attached somewhere is detached first, so no entry points at a dead handle.
  for (auto& [h, data] : s.menus)
    std::erase_if(data.entries, [menu](const MenuEntry& e) { return e.popup == menu; });
  destroy_locked(s, menu);
  return true;
}

bool is_menu(HMENU menu) {
  auto& s = store();
  std::lock_guard hold(s.lock);
  return find_locked(s, menu) != nullptr;
}

bool append_menu(HMENU menu, UINT flags, uintptr_t id, std::wstring_view label) {
  auto& s = store();
  std::lock_guard hold(s.lock);
  popup::MenuData* m = find_locked(s, menu);
  if (!m) return false;
  MenuEntry e;
  e.flags = flags & ~MF_BYPOSITION;
  // The separator test comes first: with MF_POPUP set as well, the entry is still a bare separator
  // and id and label are ignored.
  if (flags & MF_SEPARATOR) {
    e.flags = MF_SEPARATOR;
  } else if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(id);
    // Attaching must not close a ring, or contains_locked would recurse without end. If B is
    // already in A, appending A to B finds B inside A and answers false.
    if (!find_locked(s, sub) || contains_locked(s, sub, menu)) return false;
    e.popup = sub;
    e.label = label;
  } else {
    e.command = static_cast<UINT>(id);
    e.label = label;
  }
  m->entries.push_back(std::move(e));
  return true;
}

int get_menu_item_count(HMENU menu) {
  auto& s = store();
  std::lock_guard hold(s.lock);
  popup::MenuData* m = find_locked(s, menu);
  return m ? static_cast<int>(m->entries.size()) : -1;
}

bool delete_menu(HMENU menu, UINT position, UINT flags) {
  auto& s = store();
  std::lock_guard hold(s.lock);
  popup::MenuData* m = find_locked(s, menu);
  if (!m) return false;
  // The size stands for "not found", so one range check below serves both ways of choosing an
  // entry.
  size_t index = m->entries.size();
  if (flags & MF_BYPOSITION) {
    index = position;
  } else {
    for (size_t i = 0; i < m->entries.size(); ++i)
      if (!m->entries[i].popup && !(m->entries[i].flags & MF_SEPARATOR) &&
          m->entries[i].command == position) {
        index = i;
        break;
      }
  }
  if (index >= m->entries.size()) return false;
  // The handle is read before the erase, which destroys the entry holding it.
  HMENU sub = m->entries[index].popup;
  m->entries.erase(m->entries.begin() + static_cast<std::ptrdiff_t>(index));
  if (sub) destroy_locked(s, sub);
  return true;
}

std::optional<MenuEntry> get_menu_entry(HMENU menu, int position) {
  auto& s = store();
  std::lock_guard hold(s.lock);
  popup::MenuData* m = find_locked(s, menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->entries.size()) return std::nullopt;
  // This is a copy, so the caller may keep it after the lock is gone and the menu has changed.
  return m->entries[static_cast<size_t>(position)];
}

std::wstring strip_mnemonic(std::wstring_view label, wchar_t* mnemonic) {
  std::wstring out;
  if (mnemonic) *mnemonic = 0;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == L'&' && i + 1 < label.size()) {
      ++i;
      // Only the first mark counts: "&Save && E&xit" gives "Save & Exit" with the mnemonic 'S'.
      if (label[i] != L'&' && mnemonic && !*mnemonic) *mnemonic = label[i];
    } else if (label[i] == L'&') {
      continue;  // a lone "&" at the end marks nothing
    }
    out += label[i];
  }
  return out;
}

}  // namespace platform::window
