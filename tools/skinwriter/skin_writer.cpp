// Compiled skin writer: lays out header, low string pool, string list, node names, record tables
// and balanced trees, all little-endian with UTF-16 texts.
#include "tools/skinwriter/skin_writer.h"

#include <algorithm>
#include <map>
#include <utility>

namespace skinwriter {

// The adders only append and return the node for chaining. Empty keys, duplicates and bad
// characters are accepted at this point and refused when the skin is written. The order of calls
// does not affect the order in the file, because tables are sorted by key then.
Node& Node::integer(std::wstring key, std::int32_t value) {
  integers.push_back({std::move(key), value});
  return *this;
}
Node& Node::point(std::wstring key, std::int16_t x, std::int16_t y) {
  points.push_back({std::move(key), {x, y}});
  return *this;
}
Node& Node::text(std::wstring key, std::wstring value) {
  strings.push_back({std::move(key), std::move(value)});
  return *this;
}
Node& Node::picture(std::wstring key, Picture value) {
  pictures.push_back({std::move(key), std::move(value)});
  return *this;
}
Node& Node::color(std::wstring key, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                  std::uint8_t alpha) {
  // The channels are kept in the order red, green, blue, alpha, which is also their order in the
  // file.
  colors.push_back({std::move(key), {red, green, blue, alpha}});
  return *this;
}
Node& Node::font(std::wstring key, std::wstring description) {
  fonts.push_back({std::move(key), std::move(description)});
  return *this;
}
// The returned reference is the element inside the form, so what the caller adds through it
// becomes part of the skin. Calling this twice with one name makes two controls, which the name
// check refuses later.
Node& Form::control(std::wstring control_name) {
  controls.emplace_back();
  controls.back().name = std::move(control_name);
  return controls.back();
}
Form& Skin::form(std::wstring form_name) {
  forms.emplace_back();
  forms.back().name = std::move(form_name);
  return forms.back();
}
// A kind is a plain node: it has property tables but neither controls nor automatic controls, and
// is written in the shorter node layout.
Node& Skin::kind(std::wstring kind_name) {
  kinds.emplace_back();
  kinds.back().name = std::move(kind_name);
  return kinds.back();
}

// Orders by unit value, and a name that is the start of another comes first: Form before FormMain,
// B before b. The casts make the comparison unsigned even where wchar_t is signed. Tables and
// trees are both laid out in this order, so whatever searches them must compare in the same way.
int compare_names(std::wstring_view a, std::wstring_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto ua = static_cast<std::uint32_t>(a[i]), ub = static_cast<std::uint32_t>(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

// Node layout: 15 words of name and table ranges; a form adds its controls root, the pair count and
// the pairs of 16-bit offsets.
constexpr std::uint32_t node_size = 60;
// The 15 words of a plain node are two child offsets, the name and six begin and end pairs, 60
// octets. A form adds two words, which makes 68, and its pairs of 4 octets each follow from there.
constexpr std::uint32_t form_node_size = 68;

// Record sizes in the order the node lists its tables.
constexpr std::uint32_t integer_size = 8, point_size = 6, string_size = 4, picture_size = 20, color_size = 6,
                        font_size = 8;

// Four units, stored as 8 octets at the start of the file, which is why the skin's name begins at
// offset 8.
const wchar_t* const magic = L"\u0421\u043A\u0438\u043D";

// Holds the state of writing one skin and is used once: the maps are not cleared and the output is
// moved away at the end. Checking comes first, then collecting shared texts and indexes, then
// writing from front to back. Records refer to texts by offset, so texts must be in place before
// tables and nodes. Children are written after their parent, whose links are filled in afterwards.
class Writer {
 public:
  Output run(const Skin& skin);

 private:
  bool check_text(std::wstring_view text, const std::wstring& where);
  bool check_name(std::wstring_view name, const std::wstring& where);
  bool check_node(const Node& node, const std::wstring& where);
  bool check_tree_names(const std::vector<const Node*>& nodes, const std::wstring& what);
  template <class T>
  bool check_keys(const std::vector<Entry<T>>& table, const wchar_t* type, const std::wstring& where);

  void collect_low(const Node& node);
  void add_low(const std::wstring& text);
  void collect_lists(const Node& node);

  void align(std::uint32_t to);
  // The current end of the output, which is the file offset of whatever is appended next.
  std::uint32_t here() const { return static_cast<std::uint32_t>(out_.size()); }
  void put16(std::uint32_t at, std::uint32_t v);
  void put32(std::uint32_t at, std::uint32_t v);
  void append_text(std::wstring_view text);
  std::uint32_t high_name(const std::wstring& name);

  // File offsets of a table, the end being one past its last record. Both are 0 for an empty
  // table.
  struct Range {
    std::uint32_t begin = 0, end = 0;
  };
  template <class T, class Fill>
  Range emit_table(const std::vector<Entry<T>>& table, std::uint32_t record_size, std::uint32_t alignment,
                   Fill fill);
  std::uint32_t emit_tree(const std::vector<const Node*>& sorted, std::size_t low, std::size_t high,
                          const std::vector<const Form*>* forms);
  std::uint32_t emit_node(const Node& node, const Form* form);

  // The file so far. An index into it is a file offset, and because growth can move the buffer,
  // the code passes offsets around and not pointers.
  std::vector<std::uint8_t> out_;
  // Set by the check that fails, just before it returns false; the first failure ends the run.
  std::wstring error_;
  // Offset of each text that records reach through 16 bits. The value is a placeholder 0 between
  // collecting and writing.
  std::map<std::wstring, std::uint16_t> low_;
  // The same texts in the order first seen. The map alone would give them back sorted, and the
  // layout follows this list.
  std::vector<std::wstring> low_order_;
  // Offsets of node names, which are stored as 32 bits and may therefore lie beyond 65,536.
  std::map<std::wstring, std::uint32_t> high_;
  // Position of each stem and font description in the vectors below. Records store this position
  // instead of an offset.
  std::map<std::wstring, std::uint32_t> picture_index_, font_index_;
  std::vector<std::wstring> stems_, font_descriptions_;
};

std::wstring quoted(std::wstring_view what, std::wstring_view name) {
  return std::wstring(what) + L" {" + std::wstring(name) + L"}";
}

// Texts are stored with a zero at the end and 16 bits per unit, so an inner zero would cut the
// text short and a larger unit would lose its upper bits. Where wchar_t has 32 bits, U+1F600 as a
// single unit is refused, while its two surrogates D83D and DE00 pass.
bool Writer::check_text(std::wstring_view text, const std::wstring& where) {
  for (wchar_t c : text) {
    if (c == 0 || static_cast<std::uint32_t>(c) > 0xFFFF) {
      error_ = where + L": a text holds a zero or a unit beyond 16 bits";
      return false;
    }
  }
  return true;
}

// The length limit is for keys, node names and the control names of automatic pairs. Text values
// go straight to the text check and may be longer.
bool Writer::check_name(std::wstring_view name, const std::wstring& where) {
  if (name.size() > max_name_units) {
    error_ = where + L": a name longer than 255 units";
    return false;
  }
  return check_text(name, where);
}

template <class T>
bool Writer::check_keys(const std::vector<Entry<T>>& table, const wchar_t* type, const std::wstring& where) {
  // Keys must be unique within one table only. A colour and a font may both be called Normal, as
  // they live in different tables. The views point into the table's own keys, so nothing is
  // copied.
  std::vector<std::wstring_view> keys;
  for (const auto& e : table) {
    if (e.key.empty()) {
      error_ = where + L": an empty " + type + L" key";
      return false;
    }
    if (!check_name(e.key, where)) return false;
    keys.push_back(e.key);
  }
  // Sorting brings equal keys together, so a look at neighbours finds any duplicate. The views
  // compare equal exactly when the names do.
  std::sort(keys.begin(), keys.end(), [](auto a, auto b) { return compare_names(a, b) < 0; });
  auto dup = std::adjacent_find(keys.begin(), keys.end());
  if (dup != keys.end()) {
    error_ = where + L": " + type + L" key {" + std::wstring(*dup) + L"} given twice";
    return false;
  }
  return true;
}

// The place grows as it is passed down, so an error in a text reads like: form {FormMain} control
// {labelSpeed} key {Text}. Text values and font descriptions may be empty, a stem may not.
bool Writer::check_node(const Node& node, const std::wstring& where) {
  if (!check_keys(node.integers, L"integer", where) || !check_keys(node.points, L"point", where) ||
      !check_keys(node.strings, L"text", where) || !check_keys(node.pictures, L"picture", where) ||
      !check_keys(node.colors, L"colour", where) || !check_keys(node.fonts, L"font", where))
    return false;
  for (const auto& e : node.strings)
    if (!check_text(e.value, where + L" key {" + e.key + L"}")) return false;
  for (const auto& e : node.fonts)
    if (!check_text(e.value, where + L" key {" + e.key + L"}")) return false;
  for (const auto& e : node.pictures) {
    std::wstring at = where + L" key {" + e.key + L"}";
    if (e.value.stem.empty()) {
      error_ = at + L": a picture without a stem";
      return false;
    }
    if (!check_text(e.value.stem, at)) return false;
  }
  return true;
}

// Expects the nodes sorted by name, since it compares only neighbours; given in another order, a
// duplicate could slip through. Uniqueness holds within one tree, so two forms may each have a
// control of the same name.
bool Writer::check_tree_names(const std::vector<const Node*>& nodes, const std::wstring& what) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i]->name.empty()) {
      error_ = what + L": a node without a name";
      return false;
    }
    if (!check_name(nodes[i]->name, what)) return false;
    if (i > 0 && nodes[i - 1]->name == nodes[i]->name) {
      error_ = what + L": " + quoted(L"name", nodes[i]->name) + L" given twice";
      return false;
    }
  }
  return true;
}

// The insertion succeeds only for a new text, so a text used many times, as key or as value, is
// stored once and its first use decides its place.
void Writer::add_low(const std::wstring& text) {
  if (low_.emplace(text, 0).second) low_order_.push_back(text);
}

// Must cover whatever emit_table and emit_node look up in the map, because a text missing there
// would make at() throw. A new property type with a key or a text behind a 16-bit offset needs its
// line here. Stems and font descriptions are left out, as records refer to them by index.
void Writer::collect_low(const Node& node) {
  for (const auto& e : node.integers) add_low(e.key);
  for (const auto& e : node.points) add_low(e.key);
  for (const auto& e : node.strings) add_low(e.key), add_low(e.value);
  for (const auto& e : node.pictures) add_low(e.key);
  for (const auto& e : node.colors) add_low(e.key);
  for (const auto& e : node.fonts) add_low(e.key);
}

// The index offered is the list's size before the append. The first stem gets 0, using it again
// keeps 0, and the next new one gets 1.
void Writer::collect_lists(const Node& node) {
  for (const auto& e : node.pictures)
    if (picture_index_.emplace(e.value.stem, static_cast<std::uint32_t>(stems_.size())).second)
      stems_.push_back(e.value.stem);
  for (const auto& e : node.fonts)
    if (font_index_.emplace(e.value, static_cast<std::uint32_t>(font_descriptions_.size())).second)
      font_descriptions_.push_back(e.value);
}

void Writer::align(std::uint32_t to) {
  while (out_.size() % to) out_.push_back(0);
}

// Overwrites octets that must already exist; it does not grow the output. Bits above the lowest 16
// are dropped, so callers have to make sure of the range where that matters.
void Writer::put16(std::uint32_t at, std::uint32_t v) {
  out_[at] = static_cast<std::uint8_t>(v);
  out_[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Writer::put32(std::uint32_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Grows the output by one unit more than the text, filled with zeros, and the last unit stays as
// the terminator. OK takes 6 octets: 4F 00 4B 00 00 00.
void Writer::append_text(std::wstring_view text) {
  std::uint32_t at = here();
  out_.resize(out_.size() + 2 * (text.size() + 1), 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    put16(at + static_cast<std::uint32_t>(2 * i), static_cast<std::uint32_t>(text[i]));
}

// The first call for a name writes it and later calls return the same offset, so controls named
// alike in several forms share one text. Writes happen at the current end, so it is called for all
// names before the trees begin; nodes then only look the offsets up.
std::uint32_t Writer::high_name(const std::wstring& name) {
  auto it = high_.find(name);
  if (it != high_.end()) return it->second;
  std::uint32_t at = here();
  append_text(name);
  high_.emplace(name, at);
  return at;
}

template <class T, class Fill>
Writer::Range Writer::emit_table(const std::vector<Entry<T>>& table, std::uint32_t record_size,
                                 std::uint32_t alignment, Fill fill) {
  if (table.empty()) return {};
  // Sorts pointers, because the caller's skin is const and keeps its own order.
  std::vector<const Entry<T>*> sorted;
  for (const auto& e : table) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(),
            [](const Entry<T>* a, const Entry<T>* b) { return compare_names(a->key, b->key) < 0; });
  align(alignment);
  // Taken after the padding, so the range starts on the first record. With three integers it spans
  // 24 octets, and dividing by the record size gives the count back.
  Range range{here(), 0};
  for (const Entry<T>* e : sorted) {
    std::uint32_t at = here();
    // A record starts as zeros, with the key's offset in its first two octets. The fill function
    // gets the record's offset and writes the rest. Integer and font records put their value at 4,
    // so octets 2 and 3 stay zero as padding.
    out_.resize(out_.size() + record_size, 0);
    put16(at, low_.at(e->key));
    fill(at, e->value);
  }
  range.end = here();
  return range;
}

std::uint32_t Writer::emit_node(const Node& node, const Form* form) {
  // A braced list is evaluated from left to right, so the tables lie in the file in this order,
  // and the position in the array is also the slot in the node. Moving an entry would change the
  // file format.
  Range tables[6] = {
      emit_table(node.integers, integer_size, 4,
                 [&](std::uint32_t at, std::int32_t v) { put32(at + 4, static_cast<std::uint32_t>(v)); }),
      emit_table(node.points, point_size, 2,
                 [&](std::uint32_t at, Point p) {
                   // Negative coordinates are stored in two's complement: -4 becomes FF FC,
                   // written as FC FF.
                   put16(at + 2, static_cast<std::uint16_t>(p.x));
                   put16(at + 4, static_cast<std::uint16_t>(p.y));
                 }),
      emit_table(node.strings, string_size, 2,
                 [&](std::uint32_t at, const std::wstring& v) { put16(at + 2, low_.at(v)); }),
      emit_table(node.pictures, picture_size, 2,
                 [&](std::uint32_t at, const Picture& p) {
                   const Corner corners[4] = {p.source_origin, p.inner_origin, p.inner_end, p.source_end};
                   // The x values go to 2, 6, 10 and 14 and the y values to 4, 8, 12 and 16, so
                   // the corners end at 18, where the last two octets of the 20 follow.
                   for (int i = 0; i < 4; ++i) {
                     put16(at + 2 + 4 * i, corners[i].x);
                     put16(at + 4 + 4 * i, corners[i].y);
                   }
                   // The index has a single octet, which is why the number of stems is limited to
                   // 256 before any writing starts.
                   out_[at + 18] = static_cast<std::uint8_t>(picture_index_.at(p.stem));
                   out_[at + 19] = p.stretch ? 1 : 0;
                 }),
      emit_table(node.colors, color_size, 2,
                 [&](std::uint32_t at, Color c) {
                   out_[at + 2] = c.red;
                   out_[at + 3] = c.green;
                   out_[at + 4] = c.blue;
                   out_[at + 5] = c.alpha;
                 }),
      emit_table(node.fonts, font_size, 4,
                 [&](std::uint32_t at, const std::wstring& v) { put32(at + 4, font_index_.at(v)); }),
  };
  std::uint32_t controls_root = 0;
  // Controls are written before the form itself, since the form's record needs the offset of their
  // root. Passing no forms makes them plain nodes, so the nesting ends here.
  if (form) {
    std::vector<const Node*> controls;
    for (const auto& c : form->controls) controls.push_back(&c);
    std::sort(controls.begin(), controls.end(),
              [](const Node* a, const Node* b) { return compare_names(a->name, b->name) < 0; });
    controls_root = emit_tree(controls, 0, controls.size(), nullptr);
  }
  align(4);
  std::uint32_t at = here();
  std::uint32_t pairs = form ? static_cast<std::uint32_t>(form->auto_controls.size()) : 0;
  // Reserves the whole node at once, a form with two pairs taking 68 + 8 = 76 octets. The first
  // two words are left at zero for the child offsets, which emit_tree fills in.
  out_.resize(out_.size() + (form ? form_node_size + 4 * pairs : node_size), 0);
  put32(at + 8, high_.at(node.name));
  for (int t = 0; t < 6; ++t) {
    // Slot 0 takes 12 and 16, slot 5 takes 52 and 56, which ends the plain node at 60.
    put32(at + 12 + 8 * t, tables[t].begin);
    put32(at + 16 + 8 * t, tables[t].end);
  }
  if (form) {
    put32(at + 60, controls_root);
    put32(at + 64, pairs);
    for (std::uint32_t i = 0; i < pairs; ++i) {
      // Pairs keep the order in which they were added, unlike tables and trees. The control is at
      // 68 and the kind at 70 for the first pair, 72 and 74 for the second.
      put16(at + 68 + 4 * i, low_.at(form->auto_controls[i].control));
      put16(at + 70 + 4 * i, low_.at(form->auto_controls[i].kind));
    }
  }
  return at;
}

// A balanced tree over names already sorted: the middle is the root, each half a subtree.
std::uint32_t Writer::emit_tree(const std::vector<const Node*>& sorted, std::size_t low, std::size_t high,
                                const std::vector<const Form*>* forms) {
  // The range excludes its upper end. An empty one gives 0, the mark for no child or no tree,
  // which no node can have as its offset because the header comes first.
  if (low == high) return 0;
  // With two names the second becomes the root and the first its left child; with three the middle
  // one has a child on either side. The depth grows with the logarithm of the count.
  std::size_t middle = low + (high - low) / 2;
  // The two vectors run in parallel: the form at an index is the same object as the node there.
  std::uint32_t at = emit_node(*sorted[middle], forms ? (*forms)[middle] : nullptr);
  std::uint32_t left = emit_tree(sorted, low, middle, forms);
  std::uint32_t right = emit_tree(sorted, middle + 1, high, forms);
  // The children's offsets are known only now, so the links are written back into the node. This
  // goes by offset, as the buffer may have moved while the subtrees were appended.
  put32(at, left);
  put32(at + 4, right);
  return at;
}

Output Writer::run(const Skin& skin) {
  Output result;
  // Hands back the message with the bytes still empty, because they are moved into the result only
  // at the very end.
  auto fail = [&]() {
    result.error = error_;
    return result;
  };
  // Header texts and the resolution list.
  for (auto [text, what] :
       {std::pair{&skin.name, L"the skin name"}, std::pair{&skin.devices, L"the devices"}}) {
    // 31 units and a terminator fill 64 octets. The name starts at 8 and so ends at 72, where the
    // offset of the forms tree is kept.
    if (text->size() > max_header_text) {
      error_ = std::wstring(what) + L" is longer than 31 units";
      return fail();
    }
    if (!check_text(*text, what)) return fail();
  }
  // Entries of 12 octets start at 92, so 32 of them end at 476, just where the devices text
  // begins. One more would run into it.
  if (skin.resolutions.size() > max_resolutions) {
    error_ = L"more than 32 design resolutions";
    return fail();
  }

  // Names of every tree, every table's keys, then the shared lists.
  auto sorted_nodes = [](const auto& nodes) {
    // The pointers lead into the skin given to the run, so it must not change while they are in
    // use.
    std::vector<const Node*> sorted;
    for (const auto& n : nodes) sorted.push_back(&n);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Node* a, const Node* b) { return compare_names(a->name, b->name) < 0; });
    return sorted;
  };
  // The two trees are checked apart from each other, so a kind and a form may share a name. These
  // sorted lists are used again when the trees are written.
  std::vector<const Node*> kinds = sorted_nodes(skin.kinds);
  std::vector<const Node*> forms = sorted_nodes(skin.forms);
  if (!check_tree_names(kinds, L"kinds") || !check_tree_names(forms, L"forms")) return fail();
  for (const Node& k : skin.kinds)
    if (!check_node(k, quoted(L"kind", k.name))) return fail();
  for (const Form& f : skin.forms) {
    std::wstring where = quoted(L"form", f.name);
    if (!check_node(f, where) || !check_tree_names(sorted_nodes(f.controls), where + L" controls"))
      return fail();
    for (const Node& c : f.controls)
      if (!check_node(c, where + L" " + quoted(L"control", c.name))) return fail();
    for (const AutoControl& a : f.auto_controls)
      if (!check_name(a.control, where + L" automatic controls") ||
          !check_text(a.kind, where + L" automatic controls"))
        return fail();
  }

  // Runs only after all checks have passed, and before any octet is written. The order in which
  // nodes are visited decides the indexes of stems and fonts and the places of the shared texts.
  for (const Node& k : skin.kinds) collect_low(k), collect_lists(k);
  for (const Form& f : skin.forms) {
    collect_low(f), collect_lists(f);
    for (const AutoControl& a : f.auto_controls) add_low(a.control), add_low(a.kind);
    for (const Node& c : f.controls) collect_low(c), collect_lists(c);
  }
  if (stems_.size() > max_pictures) {
    error_ = L"more than 256 picture stems (" + std::to_wstring(stems_.size()) + L")";
    return fail();
  }

  // Header.
  out_.assign(header_size, 0);
  // The header was filled with zeros just before, so the texts written into it need no terminator
  // of their own and unused fields read as 0.
  for (int i = 0; i < 4; ++i) put16(2 * i, static_cast<std::uint32_t>(magic[i]));
  for (std::size_t i = 0; i < skin.name.size(); ++i)
    put16(8 + static_cast<std::uint32_t>(2 * i), static_cast<std::uint32_t>(skin.name[i]));
  for (std::size_t i = 0; i < skin.devices.size(); ++i)
    put16(476 + static_cast<std::uint32_t>(2 * i), static_cast<std::uint32_t>(skin.devices[i]));
  put32(80, static_cast<std::uint32_t>(stems_.size()));
  put32(84, static_cast<std::uint32_t>(font_descriptions_.size()));
  // Width and height take the first 8 octets of each entry and the last 4 stay zero. The first
  // entry uses 92 and 96, the second 104 and 108.
  for (std::size_t i = 0; i < skin.resolutions.size(); ++i) {
    put32(92 + static_cast<std::uint32_t>(12 * i), static_cast<std::uint32_t>(skin.resolutions[i].width));
    put32(96 + static_cast<std::uint32_t>(12 * i), static_cast<std::uint32_t>(skin.resolutions[i].height));
  }

  // Texts behind 16-bit offsets first, so that they end below 65,536.
  std::uint64_t low_end = header_size;
  // The end is added up in 64 bits before any text is appended, so the offsets cast to 16 bits
  // below cannot wrap. Each text counts its terminator: OK adds 6.
  for (const auto& t : low_order_) low_end += 2 * (t.size() + 1);
  if (low_end > low_limit) {
    error_ = L"the keys, text values and automatic controls take " + std::to_wstring(low_end - header_size) +
             L" octets; they must end below offset 65,536 (at most " +
             std::to_wstring(low_limit - header_size) + L")";
    return fail();
  }
  for (const auto& t : low_order_) {
    // The offset has to be taken before the text is appended. It replaces the placeholder, and
    // from here on the map can be used for records.
    low_[t] = static_cast<std::uint16_t>(here());
    append_text(t);
  }

  // The string list: stems, then font descriptions, back to back.
  if (!stems_.empty() || !font_descriptions_.empty()) {
    // The list's texts have no offsets of their own: an entry is reached by counting terminators
    // from here, with the stems first and the fonts behind them. If both lists are empty, the
    // field stays 0.
    put32(88, here());
    for (const auto& s : stems_) append_text(s);
    for (const auto& s : font_descriptions_) append_text(s);
  }
  // All node names are placed before the first tree, because emit_node looks them up and does not
  // add any.
  for (const Node* k : kinds) high_name(k->name);
  for (const Form& f : skin.forms) {
    high_name(f.name);
    for (const Node& c : f.controls) high_name(c.name);
  }

  // The tree is written first and its root offset then goes into the header, 0 if there are no
  // kinds.
  put32(76, emit_tree(kinds, 0, kinds.size(), nullptr));
  std::vector<const Form*> form_of;
  // The cast down is valid because each of these nodes was taken from the skin's forms. The new
  // vector follows the sorted order, as emit_tree needs it.
  for (const Node* n : forms) form_of.push_back(static_cast<const Form*>(n));
  put32(72, emit_tree(forms, 0, forms.size(), &form_of));
  result.bytes = std::move(out_);
  return result;
}

}  // namespace

Output write(const Skin& skin) {
  // A new writer for every call, so no text or index carries over from one skin to the next.
  return Writer().run(skin);
}

}  // namespace skinwriter
