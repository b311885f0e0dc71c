// skinner::MenuItem and VBCollection: one menu entry and its ordered sub-entries, copied by value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skinner {

class Control;
class MenuItem;

// An ordered sequence of menu entries; an index outside it is a broken invariant (fatal).
class VBCollection {
 public:
  int size() const;
  bool empty() const;
  MenuItem& operator[](int pos);
  const MenuItem& operator[](int pos) const;
  // Appends a copy.
  void add(const MenuItem& item);
  // Marks the last entry as followed by a separator; nothing on an empty collection.
  void add_separator();
  void clear();

  std::vector<MenuItem>::iterator begin();
  std::vector<MenuItem>::iterator end();
  std::vector<MenuItem>::const_iterator begin() const;
  std::vector<MenuItem>::const_iterator end() const;

 private:
  std::vector<MenuItem> items_;
};

class MenuItem {
 public:
  MenuItem() = default;
  MenuItem(std::wstring id, std::wstring text) : id(std::move(id)), text(std::move(text)) {}

  // Gives every entry of this tree that has no listener the one given (this entry included).
  void inherit_listener(Control* from);

  VBCollection items;  // sub-entries; empty for a plain entry
  std::wstring id;     // what on_menu_item_click_broadcast carries
  Control* listener = nullptr;
  std::wstring text;
  std::wstring shortcut;  // shown after a tab when not empty
  bool enabled = true;
  bool separator_after = false;
  bool checked = false;
  int32_t image = -1;  // index into the toolbar bitmap; -1 = none
};

// Defined here, where MenuItem is complete.
inline int VBCollection::size() const {
  return static_cast<int>(items_.size());
}
inline bool VBCollection::empty() const {
  return items_.empty();
}
inline void VBCollection::clear() {
  items_.clear();
}
inline std::vector<MenuItem>::iterator VBCollection::begin() {
  return items_.begin();
}
inline std::vector<MenuItem>::iterator VBCollection::end() {
  return items_.end();
}
inline std::vector<MenuItem>::const_iterator VBCollection::begin() const {
  return items_.begin();
}
inline std::vector<MenuItem>::const_iterator VBCollection::end() const {
  return items_.end();
}

}  // namespace skinner
