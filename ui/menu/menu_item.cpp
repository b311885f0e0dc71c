// Menu entries: the checked index and the listener inheritance.
#include "ui/menu/menu_item.h"

#include "foundation/report.h"

namespace skinner {

// Entries form a tree by value, with indexes checked before access and listeners handed down
// recursively.
MenuItem& VBCollection::operator[](int pos) {
  if (pos < 0 || pos >= size()) report(L"VBCollection::operator[]", L"pos is invalid");
  return items_[static_cast<size_t>(pos)];
}

const MenuItem& VBCollection::operator[](int pos) const {
  if (pos < 0 || pos >= size()) report(L"VBCollection::operator[]", L"pos is invalid");
  return items_[static_cast<size_t>(pos)];
}

void VBCollection::add(const MenuItem& item) {
  items_.push_back(item);
}

void VBCollection::add_separator() {
  // The separator is a flag on the preceding entry, not an entry itself, so size() and indexes
  // stay unchanged.
  if (!items_.empty()) items_.back().separator_after = true;
}

void MenuItem::inherit_listener(Control* from) {
  // Only gaps are filled; a listener set earlier stays.
  if (!listener) listener = from;
  for (MenuItem& sub : items) sub.inherit_listener(from);
}

}  // namespace skinner
