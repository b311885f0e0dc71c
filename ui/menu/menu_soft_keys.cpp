// The soft-key building rules: which registered items go on the OK key and the Menu key, and how
// sub-menus are spread out into them.
#include <algorithm>

#include "ui/control.h"
#include "ui/form.h"
#include "ui/menu/menu.h"
#include "ui/skin/properties.h"

namespace skinner {
namespace {

bool is_soft_key_tag(const std::wstring& tag) {
  return tag == kTagSoftOk || tag == kTagSoftMenu || tag == kTagSoftTab;
}

// No entries: the root stays; one: the root becomes it; more: the root gets the key's default text.
void settle_root(MenuItem& root, const Translate& translate, const wchar_t* key, const wchar_t* fallback) {
  if (root.items.size() == 1) {
    MenuItem only = root.items[0];
    root = only;
  } else if (root.items.size() > 1 && root.text.empty()) {
    root.text = translate ? translate(key, fallback) : std::wstring(fallback);
  }
}

}  // namespace

void add_menu_contribution(const MenuManager::Item& provider, MenuItem& root, bool keep_submenus) {
  MenuItem entry;
  provider.item(entry);
  if (!provider.is_submenu()) {
    root.items.add(entry);
    return;
  }
  if (entry.listener) entry.listener->before_menu_popup_broadcast(entry);
  if (keep_submenus) {
    root.items.add(entry);
  } else {
    for (const MenuItem& sub : entry.items) root.items.add(sub);
    if (root.text.empty()) root.text = entry.text;
  }
  // The root itself is a key, not an entry: it keeps its own listener.
  for (MenuItem& sub : root.items) sub.inherit_listener(entry.listener);
}

void build_soft_key_ok_item(const MenuManager::ItemList& items, const Translate& translate, MenuItem& root) {
  for (MenuManager::Item* item : items)
    if (item->tag() == kTagSoftOk) add_menu_contribution(*item, root, false);
  settle_root(root, translate, L"menuSoftButtonOk", L"Action");
}

void build_soft_key_menu_item(const MenuManager::ItemList& items, const Translate& translate,
                              MenuItem& root) {
  for (MenuManager::Item* item : items)
    if (!is_soft_key_tag(item->tag())) add_menu_contribution(*item, root, true);
  for (MenuManager::Item* item : items)
    if (item->tag() == kTagSoftMenu) add_menu_contribution(*item, root, false);
  for (MenuManager::Item* item : items) {
    if (item->tag() != kTagSoftTab) continue;
    root.items.add_separator();
    add_menu_contribution(*item, root, false);
    root.items.add_separator();
  }
  settle_root(root, translate, L"menuSoftButtonMenu", L"Menu");
}

namespace {
Translate form_translate(Form& form) {
  return [&form](const std::wstring& key, const std::wstring& fallback) {
    return form.get_properties().translate(key, fallback);
  };
}
}  // namespace

void build_soft_key_ok_item(Form& form, MenuItem& root) {
  MenuManager::ItemList items = form.menu_items();  // a screen filling a sub-menu may change the list
  build_soft_key_ok_item(items, form_translate(form), root);
}

void build_soft_key_menu_item(Form& form, MenuItem& root) {
  MenuManager::ItemList items = form.menu_items();
  build_soft_key_menu_item(items, form_translate(form), root);
}

void insert_menu_item_sorted(MenuManager::ItemList& items, MenuManager::Item* item) {
  int32_t order = item->order();
  auto at = std::upper_bound(items.begin(), items.end(), order,
                             [](int32_t o, const MenuManager::Item* other) { return o < other->order(); });
  items.insert(at, item);
}

}  // namespace skinner
