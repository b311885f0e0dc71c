// Popup menus of a form: a MenuItem tree shown as a system popup and the chosen entry's id.
#include "platform/window/window.h"
#include "ui/form.h"
#include "ui/form_window.h"
#include "ui/menu/menu.h"
#include "ui/menu/menu_internal.h"

namespace skinner {

namespace pw = platform::window;

// Turns a MenuItem tree into a system popup, shows it and hands back the chosen leaf's id. A
// leaf's command number is its index in the shared CommandTable, so the number must be read before
// the add. With entry 0 reserved, the tree A, S{B, C}, D numbers A 1, B 2, C 3 and D 4; S itself
// gets none. The recursion through fill_menu passes the same table down, which keeps the numbers
// unique across levels.
void append_menu_item(pw::HMENU menu, const MenuItem& entry, bool last, CommandTable& table) {
  pw::UINT flags = pw::MF_STRING;
  if (entry.checked) flags |= pw::MF_CHECKED;
  if (!entry.enabled) flags |= pw::MF_GRAYED;
  std::wstring label = entry.text;
  if (!entry.shortcut.empty()) label += L"\t" + entry.shortcut;
  if (entry.items.empty()) {
    pw::append_menu(menu, flags, table.size(), label);
    table.add(entry);
  } else {
    pw::HMENU sub = pw::create_popup_menu();
    fill_menu(sub, entry.items, table);
    // An attached sub-menu is destroyed along with its parent; one that could not be attached has
    // no owner and must be destroyed here.
    if (!pw::append_menu(menu, flags | pw::MF_POPUP, reinterpret_cast<uintptr_t>(sub), label))
      pw::destroy_menu(sub);
  }
  if (entry.separator_after && !last) pw::append_menu(menu, pw::MF_SEPARATOR, 0, L"");
}

void fill_menu(pw::HMENU menu, const VBCollection& entries, CommandTable& table) {
  for (int i = 0; i < entries.size(); ++i) append_menu_item(menu, entries[i], i + 1 == entries.size(), table);
}

std::wstring track_popup_menu(Form& form, const MenuItem& root, Point point, int horizontal, int vertical,
                              Control** listener) {
  CommandTable table;
  table.add(MenuItem());  // entry 0: no choice
  pw::HMENU menu = pw::create_popup_menu();
  fill_menu(menu, root.items, table);
  HWND window = form.impl().window();
  pw::POINT p{point.x, point.y};
  // The system call below wants screen coordinates, while the caller's point is relative to the
  // window.
  pw::client_to_screen(window, &p);
  static constexpr pw::UINT kHorizontal[] = {pw::TPM_LEFTALIGN, pw::TPM_CENTERALIGN, pw::TPM_RIGHTALIGN};
  static constexpr pw::UINT kVertical[] = {pw::TPM_TOPALIGN, pw::TPM_VCENTERALIGN, pw::TPM_BOTTOMALIGN};
  // With TPM_RETURNCMD the choice comes back as the return value, 0 if the popup is dismissed.
  // Alignments outside 0 to 2 fall back to left and top.
  pw::UINT flags = pw::TPM_RETURNCMD | kHorizontal[horizontal >= 0 && horizontal <= 2 ? horizontal : 0] |
                   kVertical[vertical >= 0 && vertical <= 2 ? vertical : 0];
  pw::UINT chosen = pw::track_popup_menu(menu, flags, p.x, p.y, window);
  pw::destroy_menu(menu);
  if (chosen >= table.size()) chosen = 0;
  if (listener) *listener = table.listeners[chosen];
  return table.ids[chosen];
}

std::wstring show_popup_menu(Form& form, const MenuItem& root, Point point, Control** listener) {
  return track_popup_menu(form, root, point, 0, 0, listener);
}

}  // namespace skinner
