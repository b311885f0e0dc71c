// The Pocket PC menu bar: the registered items as toolbar buttons (with drop-down popups), or the
// OK and Menu items as two soft keys; commands and popups mapped back to ids and listeners.
#include <algorithm>
#include <string>

#include "foundation/log.h"
#include "platform/window/window.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/form_window.h"
#include "ui/menu/menu.h"
#include "ui/menu/menu_managers.h"

namespace skinner {

namespace pw = platform::window;

namespace {

// Every live bar needs a resource number of its own on the handheld; here the numbers are only
// names, so when a pool runs dry the bar takes the mode's last number again (and logs as usual).
struct Pool {
  // Numbers not held by a bar; build takes one out and the destructor puts it back.
  std::vector<pw::UINT> free;
  // Handed out when free is empty. It is not removed from anywhere, so several bars can hold it at
  // once.
  pw::UINT spare;
};

// The pools are static, so all managers of the same mode draw from one set.
Pool& pool(bool soft_keys) {
  static Pool toolbar{{117, 118, 119, 120, 121}, 121};
  static Pool soft{{1117, 1118, 1119, 1120, 1121}, 1121};
  return soft_keys ? soft : toolbar;
}

// Drops each ampersand, doubled ones included: "&File" becomes "File".
std::wstring without_ampersands(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'&') out += c;
  return out;
}

}  // namespace

// Fills slots 0 to 99 with blanks so that a command id is also the index into the table; the first
// real entry gets 100.
MenuManagerImplPocket::MenuManagerImplPocket(bool soft_keys) : soft_keys_(soft_keys) {
  commands_.ids.assign(kFirstCommand, L"");
  commands_.listeners.assign(kFirstCommand, nullptr);
}

MenuManagerImplPocket::~MenuManagerImplPocket() {
  if (info_.hwndMB) pw::destroy_window(info_.hwndMB);
  if (info_.nToolBarId) {
    // A spare number is not returned, as that would put a number into the pool that was never
    // taken from it.
    if (from_pool_) pool(soft_keys_).free.push_back(info_.nToolBarId);
    log_stream() << (L"~MenuManagerImplPocket() returning id" + std::to_wstring(info_.nToolBarId) + L"\n");
  }
}

void MenuManagerImplPocket::build(Form& form) {
  if (built_) return;
  HWND window = form.impl().window();
  // Leaves built_ false while the window is hidden, so a later update can try again. update has
  // already cleared dirty_ by then, so that takes another mark_dirty or set_visible(true).
  if (!pw::is_window_visible(window)) return;
  built_ = true;
  Pool& p = pool(soft_keys_);
  pw::UINT number = p.spare;
  if (!p.free.empty()) {
    // Takes the highest number first: 121, then 120 in toolbar mode.
    auto highest = std::max_element(p.free.begin(), p.free.end());
    number = *highest;
    p.free.erase(highest);
    from_pool_ = true;
  }
  auto& log = log_stream();
  log << (L"MenuManagerImplPocket::build() creating " + std::to_wstring(number) + L"\n");
  info_.hwndParent = window;
  info_.nToolBarId = number;
  if (!pw::sh_create_menu_bar(&info_)) log << L"ERROR: SHCreateMenuBar failed\n";
  if (soft_keys_) {
    log << L"MenuManagerImplPocket::build() creating softbuttons\n";
    pw::menu_bar_set_button(info_.hwndMB, pw::IDM_POCKET_SOFT_LEFT, L"", pw::TBSTATE_INDETERMINATE);
    pw::menu_bar_set_button(info_.hwndMB, pw::IDM_POCKET_SOFT_RIGHT, L"", pw::TBSTATE_INDETERMINATE);
  } else {
    log << L"MenuManagerImplPocket::build() loading bitmaps\n";
    // The program has no toolbar bitmaps (125 nor 115): the buttons show text only, and a bitmap
    // that did not load has no size to count images by.
    log << L"ERROR: LoadBitmap failed\n";
    log << L"ERROR: Toolbar image failed to load\n";
  }
  if (info_.hwndMB) clear();
}

// Empties the bar and cuts the table back to its reserved slots, so ids and insert positions start
// afresh; needs an existing bar.
void MenuManagerImplPocket::clear() {
  while (pw::menu_bar_button_count(info_.hwndMB) > 0) pw::menu_bar_delete_button(info_.hwndMB, 0);
  commands_.ids.assign(kFirstCommand, L"");
  commands_.listeners.assign(kFirstCommand, nullptr);
  static_count_ = kFirstCommand;
  inserted_ = 0;
}

void MenuManagerImplPocket::update(Form& form) {
  if (!dirty_) return;
  dirty_ = false;
  build(form);
  if (!info_.hwndMB) return;
  clear();
  if (soft_keys_) {
    MenuItem ok(L"#FakeId#", L""), menu(L"#FakeId#", L"");
    build_soft_key_ok_item(form, ok);
    build_soft_key_menu_item(form, menu);
    // The order matters: OK gets id 100 and Menu 101, and fill_popup tells them apart by that.
    add_button(ok, !ok.items.empty(), false);
    add_button(menu, !menu.items.empty(), false);
  } else {
    // Each item adds exactly one table entry, so item i gets id 100 + i; fill_popup subtracts 100
    // to find the item again.
    MenuManager::ItemList items = form.menu_items();
    for (size_t i = 0; i < items.size(); ++i) {
      MenuItem entry;
      items[i]->item(entry);
      add_button(entry, items[i]->is_submenu(), i + 1 == items.size());
    }
  }
  // Marks where the bar's own ids end. With three items it is 103, and entries of an opened popup
  // are numbered from there.
  static_count_ = commands_.size();
}

void MenuManagerImplPocket::add_button(const MenuItem& entry, bool popup, bool last) {
  auto& log = log_stream();
  log << (L"wince_bug_resource_id=" + std::to_wstring(entry.image) + L" text=" + entry.text + L" id=" +
          entry.id + L"\n");
  pw::TBBUTTON button;
  button.iBitmap = pw::I_IMAGENONE;
  if (entry.image >= 0 && first_image_ >= 0) {
    if (entry.image < image_count_) {
      button.iBitmap = first_image_ + entry.image;
      log << (L"Using bitmap with wince_bug_resource_id=" + std::to_wstring(entry.image) + L"\n");
    } else {
      log << (L"ERROR: invalid toolbar image requested. wince_bug_resource_id=" +
              std::to_wstring(entry.image) + L"\n");
    }
  }
  button.fsState = entry.enabled ? pw::TBSTATE_ENABLED : 0;
  button.label = without_ampersands(entry.text);
  // The id is the table size before the entry is added, which is the index the entry then gets.
  button.idCommand = static_cast<pw::UINT>(commands_.size());
  commands_.add(entry);
  if (popup) {
    button.popup = pw::create_popup_menu();
    button.fsStyle = pw::TBSTYLE_DROPDOWN | pw::TBSTYLE_NO_DROPDOWN_ARROW;
  }
  if (!button.label.empty()) button.fsStyle |= pw::TBSTYLE_AUTOSIZE;
  pw::menu_bar_insert_button(info_.hwndMB, inserted_++, button);
  // A separator takes a position on the bar but no command id, so inserted_ can run ahead of the
  // number of entries.
  if (entry.separator_after && !last) {
    pw::TBBUTTON separator;
    separator.fsStyle = pw::TBSTYLE_SEP;
    separator.fsState = 0;
    pw::menu_bar_insert_button(info_.hwndMB, inserted_++, separator);
  }
}

void MenuManagerImplPocket::on_command(Form&, uintptr_t wparam, intptr_t) {
  size_t id = pw::LOWORD(wparam);
  // Turns away the blank reserved slots and ids past the table's end, such as those cut since a
  // popup was filled.
  if (id < kFirstCommand || id >= commands_.size()) return;
  if (Control* listener = commands_.listeners[id]) listener->on_menu_item_click_broadcast(commands_.ids[id]);
}

void MenuManagerImplPocket::fill_popup(Form& form, uintptr_t menu_handle, intptr_t lparam) {
  // The low word of lparam is taken as the command id of the button whose popup opens; ids from
  // static_count_ up belong to popup entries and are ignored.
  size_t id = pw::LOWORD(static_cast<uintptr_t>(lparam));
  if (id < kFirstCommand || id >= static_count_) return;
  // Drops the entries of the popup filled before, so the table does not grow with each opening and
  // numbering restarts at static_count_.
  commands_.cut(static_count_);
  pw::HMENU menu = reinterpret_cast<pw::HMENU>(menu_handle);
  while (pw::get_menu_item_count(menu) > 0) pw::delete_menu(menu, 0, pw::MF_BYPOSITION);
  MenuItem root(L"#FakeId#", L"");
  if (soft_keys_) {
    if (id == kFirstCommand)
      build_soft_key_ok_item(form, root);
    else
      build_soft_key_menu_item(form, root);
  } else {
    MenuManager::ItemList items = form.menu_items();
    // The form's list is read afresh and may have become shorter since the bar was last updated.
    if (id - kFirstCommand >= items.size()) return;
    items[id - kFirstCommand]->item(root);
    for (MenuManager::Item* item : items) {
      MenuItem other;
      item->item(other);
      // Matches by id, so the opened item is found again along with others of the same id; each
      // listener may add sub-entries to the same root.
      if (other.id != root.id || !other.listener) continue;
      other.listener->before_menu_popup_broadcast(root);
      // Runs after the listener has filled root. Entries without a listener get this one, as
      // on_command drops choices that have none.
      for (MenuItem& sub : root.items) sub.inherit_listener(other.listener);
    }
  }
  fill_menu(menu, root.items, commands_);
}

void MenuManagerImplPocket::on_hotkey(Form&, uintptr_t, intptr_t) {}

void MenuManagerImplPocket::set_visible(Form&, bool visible) {
  auto& log = log_stream();
  std::wstring flag = visible ? L"true" : L"false";
  log << (L"@@@4_1 " + flag + L"\n");
  if (visible) {
    // build does nothing while the window is hidden, so showing has to request a fresh update,
    // even when no bar exists yet.
    dirty_ = true;
    log << L"@@@4_2\n";
  }
  if (info_.hwndMB) {
    log << L"@@@4_3\n";
    log << (L"MenuManagerImplPocket::set_visible=" + flag + L"\n");
    pw::menu_bar_set_visible(info_.hwndMB, visible);
  }
}

}  // namespace skinner
