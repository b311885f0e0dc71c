// Menus of a form: the registered item interface, the soft-key building rules, popup menus, and
// the menu managers that turn the items into the device's menu bar or soft keys.
//
// In short:
// - A contribution is a MenuManager::Item registered with its form (Form::register_menu_item); the
//   form keeps them sorted by order(), stably, so equal orders keep their registration order.
// - A choice comes back as on_menu_item_click_broadcast (id) on the entry's listener; a sub-menu
//   about to open gets before_menu_popup_broadcast (entry) on its listener, which fills it.
// - track_popup_menu / show_popup_menu show a MenuItem tree and answer the chosen id ("" for none)
//   and its listener; the caller delivers it.
// - Soft keys: build_soft_key_ok_item gathers "#smartphone_ok#" items, build_soft_key_menu_item
//   the rest ("#smartphone_menu#" and "#smartphone_tab#" spread out into the Menu key).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/draw/cursor.h"
#include "ui/menu/menu_item.h"
#include "ui/menu/menu_manager.h"

namespace skinner {

class Control;
class Form;

inline constexpr wchar_t kTagSoftOk[] = L"#smartphone_ok#";
inline constexpr wchar_t kTagSoftMenu[] = L"#smartphone_menu#";
inline constexpr wchar_t kTagSoftTab[] = L"#smartphone_tab#";

// The language lookup the soft-key rules use for their default key texts.
using Translate = std::function<std::wstring(const std::wstring& key, const std::wstring& fallback)>;

// Appends what the provider contributes to root (sub-menus filled through their listener first).
void add_menu_contribution(const MenuManager::Item& provider, MenuItem& root, bool keep_submenus);
// The OK key and the Menu key from a list of items in list order.
void build_soft_key_ok_item(const MenuManager::ItemList& items, const Translate& translate, MenuItem& root);
void build_soft_key_menu_item(const MenuManager::ItemList& items, const Translate& translate, MenuItem& root);
// The same from a form's registered items and language.
void build_soft_key_ok_item(Form& form, MenuItem& root);
void build_soft_key_menu_item(Form& form, MenuItem& root);

// Inserts item into a list sorted by order(), after those of equal order.
void insert_menu_item_sorted(MenuManager::ItemList& items, MenuManager::Item* item);

// Popup menus at a point in form coordinates; alignment 0 left/top, 1 centre, 2 right/bottom.
std::wstring track_popup_menu(Form& form, const MenuItem& root, Point point, int horizontal, int vertical,
                              Control** listener = nullptr);
std::wstring show_popup_menu(Form& form, const MenuItem& root, Point point, Control** listener = nullptr);

// Marks the menu of a control's form for rebuilding.
void refresh_form_menu(Control& control);

}  // namespace skinner
