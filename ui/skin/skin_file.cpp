// Compiled skin file: header checks, whole-file validation at load, in-place lookups.
#include "ui/skin/skin_file.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "foundation/file.h"
#include "foundation/path.h"
#include "foundation/zip_file.h"

namespace skinner {

// Reads a compiled skin from an archive member or a plain file, checks it once as a whole, then
// answers lookups straight from its bytes. read_skin_file gathers the bytes and hands them to the
// SkinFile constructor, where SkinValidator checks the header, the string list, the kinds tree and
// the forms tree. valid_ turns true only if that run succeeds; without it the header getters and
// searches answer 0 or empty. A lookup goes from a root to a node with find_in_tree, from the node
// to a record with find_property, and a record function then decodes the fields. The search loops
// have no guards of their own against cycles or unsorted names, because validation has refused
// such files.
static_assert(sizeof(IntegerNode) == IntegerNode::Size);
static_assert(sizeof(PointNode) == PointNode::Size);
static_assert(sizeof(StringNode) == StringNode::Size);
static_assert(sizeof(PictureNode) == PictureNode::Size);
static_assert(sizeof(ColorNode) == ColorNode::Size);
static_assert(sizeof(FontNode) == FontNode::Size);

namespace {

// Header fields.
constexpr std::uint32_t name_field = 8, forms_root_field = 72, kinds_root_field = 76, pictures_field = 80,
                        fonts_field = 84, string_list_field = 88, resolutions_field = 92, devices_field = 476;
// Each resolution entry takes 12 octets, so the 32 entries run from 92 to 92 + 32 * 12 = 476,
// exactly where the devices text begins; its 64 octets then end the header at 540.
constexpr int resolution_count = 32;
const std::uint16_t magic[4] = {0x0421, 0x043A, 0x0438, 0x043D};

// Node fields: left, right, name, then six (begin, end) pairs; a form adds the controls root, the
// pair count and the pairs.
constexpr std::uint32_t node_size = 60, form_node_size = 68;
// The six table ranges take 8 octets each from 12, so they end at 60, the size of a plain node and
// the place of a form's controls root. A form's pairs start at 68, right after its fixed part.
constexpr std::uint32_t left_field = 0, right_field = 4, node_name_field = 8, tables_field = 12,
                        controls_field = 60, pair_count_field = 64, pairs_field = 68;
constexpr std::uint32_t low_limit = 65536;  // 16-bit offsets address only this much
// Stands for "no offset" where 0 cannot, since 0 is a possible text offset and unit index.
constexpr std::uint32_t none = 0xFFFFFFFFu;

}  // namespace

// The sizes stand in the order of the Table enumerators, which index them directly; a change to
// that order must be made here too.
std::uint32_t record_size(Table table) {
  static constexpr std::uint32_t sizes[6] = {IntegerNode::Size, PointNode::Size, StringNode::Size,
                                             PictureNode::Size, ColorNode::Size, FontNode::Size};
  return sizes[static_cast<int>(table)];
}

// Finds the first zero unit, then requires zeros up to the end. The longest text that passes is 31
// units, an all-zero field passes as an empty text, and "ab", zero, "c" fails because of the unit
// after the terminator.
bool check_header_name(std::span<const std::uint8_t, 64> field) {
  int i = 0;
  while (i < 32 && (field[2 * i] | field[2 * i + 1]) != 0) ++i;
  if (i == 32) return false;
  for (; i < 32; ++i)
    if ((field[2 * i] | field[2 * i + 1]) != 0) return false;
  return true;
}

// Walks the whole file once. The work is linear in its size: every node is visited once, every
// distinct table is checked once and distinct tables may not add up to more than the file, names
// are capped in length, and low texts are checked against a precomputed end-of-text table.
class SkinValidator {
 public:
  // Takes the size at construction, so the file must already hold its bytes. The reads go through
  // u16, u32, text_at and compare_to_stored, which work before valid_ is set, unlike the public
  // getters.
  explicit SkinValidator(const SkinFile& file) : f_(file), size_(file.size()) {}
  bool run();
  std::wstring fault;

 private:
  // Returns false so that a check can record its reason and stop in one statement. Callers return
  // at once on false, so the text that remains is that of the first failure.
  bool fail(std::wstring why) {
    fault = std::move(why);
    return false;
  }
  bool low_text(std::uint32_t offset, bool is_name, const wchar_t* what);
  bool high_name(std::uint32_t offset);
  bool string_list();
  bool tree(std::uint32_t root, bool forms, const wchar_t* what);
  bool node(std::uint32_t at, bool form, std::uint32_t lower, std::uint32_t upper);
  bool table(std::uint32_t at, int t);

  const SkinFile& f_;
  std::uint32_t size_;
  std::uint32_t pictures_ = 0, fonts_ = 0;
  // For each unit of the low region: index of the first zero unit at or after it, or none.
  std::vector<std::uint32_t> next_zero_;
  std::vector<bool> visited_;  // node offsets / 4
  // The table type is part of the key because the same range read as another type has other record
  // fields to check.
  std::set<std::tuple<std::uint32_t, std::uint32_t, int>> tables_seen_;
  std::uint64_t table_octets_ = 0;
};

// Checks a text addressed by a 16-bit offset without scanning it. With offset 100 the text starts
// at unit 50; if next_zero_[50] is 60, it is 10 units long. The cap of 255 units applies to names
// only, not to values such as a stored text or a control kind.
bool SkinValidator::low_text(std::uint32_t offset, bool is_name, const wchar_t* what) {
  if (offset % 2 || offset >= next_zero_.size() * 2) return fail(std::wstring(what) + L" outside the file");
  std::uint32_t end = next_zero_[offset / 2];
  if (end == none) return fail(std::wstring(what) + L" not terminated below 65,536");
  if (is_name && end - offset / 2 > SkinFile::max_name_units) return fail(std::wstring(what) + L" too long");
  return true;
}

// Node names have 32-bit offsets and may lie anywhere, so the end-of-text table does not cover
// them and the name is scanned. The scan looks at no more than 256 units: a name of 255 units with
// its terminator passes, one of 256 does not.
bool SkinValidator::high_name(std::uint32_t offset) {
  if (offset % 2 || offset >= size_) return fail(L"node name outside the file");
  // The 64-bit position keeps the additions from wrapping.
  for (std::uint64_t at = offset, n = 0; at + 1 < size_ && n <= SkinFile::max_name_units; at += 2, ++n)
    if (f_.u16(static_cast<std::uint32_t>(at)) == 0) return true;
  return fail(L"node name not terminated or too long");
}

// Proves that the list holds one terminated text for each picture and then each font, which
// picture_stems and font_descriptions rely on when they walk it by count. With neither pictures
// nor fonts the list offset is not looked at.
bool SkinValidator::string_list() {
  // Summed in 64 bits, since two large 32-bit counts could wrap to a small number.
  std::uint64_t count = std::uint64_t{pictures_} + fonts_;
  if (count == 0) return true;
  std::uint64_t at = f_.u32(string_list_field);
  if (at < SkinFile::header_size || at % 2) return fail(L"string list outside the file");
  for (std::uint64_t i = 0; i < count; ++i) {
    while (at + 1 < size_ && f_.u16(static_cast<std::uint32_t>(at)) != 0) at += 2;
    if (at + 1 >= size_) return fail(L"string list runs past the end of the file");
    // Steps over the terminator. Each round moves at least one unit or fails, so even a huge count
    // ends at the end of the file.
    at += 2;
  }
  return true;
}

// Checks one table of a node whose own bounds have already been checked. An empty range passes
// whatever its offsets are, and lookups treat it as holding nothing.
bool SkinValidator::table(std::uint32_t at, int t) {
  std::uint32_t begin = f_.u32(at + tables_field + 8 * t), end = f_.u32(at + tables_field + 8 * t + 4);
  std::uint32_t record = record_size(static_cast<Table>(t));
  if (begin == end) return true;
  // Integer and font records hold a 32-bit field and must start on a multiple of 4; the other
  // types hold nothing wider than 16 bits.
  std::uint32_t alignment =
      (t == static_cast<int>(Table::integer) || t == static_cast<int>(Table::font)) ? 4 : 2;
  if (begin > end || end > size_ || begin < SkinFile::header_size || begin % alignment ||
      (end - begin) % record)
    return fail(L"record table outside the file or misshapen");
  // Nodes may share a table: a range already seen with the same type is accepted without a second
  // pass, and its size is not counted again.
  if (!tables_seen_.emplace(begin, end, t).second) return true;
  table_octets_ += end - begin;
  if (table_octets_ > size_) return fail(L"record tables overlap");
  for (std::uint32_t r = begin; r < end; r += record) {
    if (!low_text(f_.u16(r), true, L"property name")) return false;
    // The order must be strictly ascending, so a duplicate name is refused as well; find_record's
    // binary search needs this order. The previous name was checked in the round before, so
    // text_at finds its terminator.
    if (r > begin && f_.compare_to_stored(f_.text_at(f_.u16(r - record)), f_.u16(r)) >= 0)
      return fail(L"record table not sorted");
    switch (static_cast<Table>(t)) {
      case Table::string:
        if (!low_text(f_.u16(r + 2), false, L"text value")) return false;
        break;
      case Table::picture:
        // The index is a single octet at 18, the place picture_record reads it from. Checking it
        // here lets a decoded index address the picture list directly.
        if (f_.data_[r + 18] >= pictures_) return fail(L"picture index beyond the picture list");
        break;
      case Table::font:
        if (f_.u32(r + 4) >= fonts_) return fail(L"font index beyond the font list");
        break;
      default:
        break;
    }
  }
  return true;
}

// Checks one node with its tables, and for a form also its pairs and its controls tree. The name
// must sort strictly between lower and upper, where none leaves that side open.
bool SkinValidator::node(std::uint32_t at, bool form, std::uint32_t lower, std::uint32_t upper) {
  std::uint64_t length = form ? form_node_size : node_size;
  // The bounds come before any field is read and before visited_ is indexed. A node offset below
  // the header size is refused, so 0 stays free to mean no node.
  if (at < SkinFile::header_size || at % 4 || at + length > size_) return fail(L"node outside the file");
  // The marks are shared by the kinds, forms and controls trees, so a node belongs to one place in
  // one tree. This refuses cycles too, which would keep find_in_tree going forever.
  if (visited_[at / 4]) return fail(L"node reached twice");
  visited_[at / 4] = true;
  std::uint32_t name = f_.u32(at + node_name_field);
  // Must come before text_at, which has no length limit of its own.
  if (!high_name(name)) return false;
  std::wstring text = f_.text_at(name);
  if ((lower != none && f_.compare_to_stored(text, lower) <= 0) ||
      (upper != none && f_.compare_to_stored(text, upper) >= 0))
    return fail(L"tree out of order at {" + text + L"}");
  for (int t = 0; t < 6; ++t)
    if (!table(at, t)) return false;
  if (!form) return true;
  std::uint64_t pairs = f_.u32(at + pair_count_field);
  // Computed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
  if (at + length + 4 * pairs > size_) return fail(L"automatic controls run past the end of the file");
  for (std::uint32_t i = 0; i < pairs; ++i) {
    if (!low_text(f_.u16(at + pairs_field + 4 * i), true, L"automatic control name") ||
        !low_text(f_.u16(at + pairs_field + 4 * i + 2), false, L"automatic control kind"))
      return false;
  }
  // The controls are checked as plain nodes, which return before this point, so the recursion
  // between tree and node goes one level deep and no further.
  return tree(f_.u32(at + controls_field), false, L"controls");
}

// Iterative, so that a deep damaged tree cannot exhaust the stack; each node carries the names
// its subtree must lie between.
bool SkinValidator::tree(std::uint32_t root, bool forms, const wchar_t* what) {
  struct Pending {
    std::uint32_t at;
    int depth;
    // Name offsets, none when open: 0 is an offset a name may have (the text at the file's start).
    std::uint32_t lower, upper;
  };
  std::vector<Pending> stack;
  // A root of 0 is an empty tree and passes.
  if (root) stack.push_back({root, 1, none, none});
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    if (p.depth > SkinFile::max_depth) return fail(std::wstring(what) + L" tree too deep");
    if (!node(p.at, forms, p.lower, p.upper)) return false;
    // The node's name becomes the upper limit for its left subtree and the lower limit for its
    // right one. Below a root "M", the right child of a left child "F" must therefore sort between
    // "F" and "M"; comparing each child with its parent alone would miss a name beyond "M".
    std::uint32_t name = f_.u32(p.at + node_name_field);
    if (std::uint32_t right = f_.u32(p.at + right_field))
      stack.push_back({right, p.depth + 1, name, p.upper});
    // Pushed last, so the left subtree is checked before the right one.
    if (std::uint32_t left = f_.u32(p.at + left_field)) stack.push_back({left, p.depth + 1, p.lower, name});
  }
  return true;
}

// Runs the checks in the order their data is needed: the size before the fixed header offsets,
// then next_zero_, visited_ and the two counts, which the tree checks use.
bool SkinValidator::run() {
  // Header, in the order the format gives.
  if (size_ < SkinFile::header_size) return fail(L"shorter than the header");
  if (!check_header_name(std::span<const std::uint8_t, 64>(f_.data_.data() + name_field, 64)) ||
      !check_header_name(std::span<const std::uint8_t, 64>(f_.data_.data() + devices_field, 64)))
    return fail(L"skin name or devices not terminated and zero-padded");
  for (int i = 0; i < 4; ++i)
    if (f_.u16(2 * i) != magic[i]) return fail(L"not a skin file");

  // Whole 16-bit units only, so an odd last octet is left out.
  std::uint32_t low_units = std::min(size_, low_limit) / 2;
  next_zero_.assign(low_units, none);
  // Filled from the back, so each unit takes over the nearest zero found so far. For the units 5,
  // 0, 7, 0, 9 the entries become 1, 1, 3, 3, none, and a text starting at the last unit counts as
  // not terminated.
  for (std::uint32_t i = low_units, next = none; i-- > 0;) {
    if (f_.u16(2 * i) == 0) next = i;
    next_zero_[i] = next;
  }
  visited_.assign(size_ / 4 + 1, false);
  pictures_ = f_.u32(pictures_field);
  fonts_ = f_.u32(fonts_field);
  return string_list() && tree(f_.u32(kinds_root_field), false, L"kinds") &&
         tree(f_.u32(forms_root_field), true, L"forms");
}

// Takes over the bytes and validates them. The size is tested first, which also keeps it within
// the 32 bits that size() returns; an oversized input is dropped and valid_ keeps its default of
// false.
SkinFile::SkinFile(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {
  if (data_.size() > max_size) {
    data_.clear();
    fault_ = L"larger than a skin may be";
    return;
  }
  SkinValidator validator(*this);
  valid_ = validator.run();
  // Replaces the initial "no skin loaded" text; after a successful run the validator's text is
  // empty.
  fault_ = std::move(validator.fault);
}

// Keeps the bytes. Clearing valid_ is enough to make the header getters and searches answer 0 or
// empty.
void SkinFile::invalidate() {
  valid_ = false;
  fault_ = L"dropped";
}

// Joins two octets, low one first. A read past the end gives 0, which also ends any text that runs
// up to the end of the file; the 64-bit sum keeps an offset near the 32-bit limit from wrapping
// back into range.
std::uint32_t SkinFile::u16(std::uint32_t at) const {
  if (std::uint64_t{at} + 2 > data_.size()) return 0;
  return data_[at] | (data_[at + 1] << 8);
}

std::uint32_t SkinFile::u32(std::uint32_t at) const {
  if (std::uint64_t{at} + 4 > data_.size()) return 0;
  // The top octet is widened to unsigned before the shift, since an int shifted by 24 could run
  // into the sign bit.
  return data_[at] | (data_[at + 1] << 8) | (data_[at + 2] << 16) | (std::uint32_t{data_[at + 3]} << 24);
}

// Compares unit by unit by number, so case matters. A name that is the start of the other sorts
// first: "ab" against a stored "abc" gives -1, and "abc" against "ab" gives 1. Validation and both
// searches use this one order and must keep doing so.
int SkinFile::compare_to_stored(std::wstring_view wanted, std::uint32_t offset) const {
  for (std::size_t i = 0;; ++i, offset += 2) {
    std::uint32_t stored = u16(offset);  // 0 past the end as well
    if (i == wanted.size()) return stored == 0 ? 0 : -1;
    if (stored == 0) return 1;
    auto w = static_cast<std::uint32_t>(wanted[i]);
    if (w != stored) return w < stored ? -1 : 1;
  }
}

std::wstring SkinFile::text_at(std::uint32_t offset) const {
  std::wstring text;
  for (std::uint32_t u; (u = u16(offset)) != 0; offset += 2) text.push_back(static_cast<wchar_t>(u));
  return text;
}

namespace {
// Reads the octets without a bounds check, so it may be called only for a valid skin, whose header
// is known to be complete.
std::wstring header_text(const std::vector<std::uint8_t>& data, std::uint32_t field) {
  std::wstring text;
  for (std::uint32_t i = 0; i < 32; ++i) {
    std::uint32_t u = data[field + 2 * i] | (data[field + 2 * i + 1] << 8);
    if (u == 0) break;
    text.push_back(static_cast<wchar_t>(u));
  }
  return text;
}
}  // namespace

std::wstring SkinFile::name() const {
  return valid_ ? header_text(data_, name_field) : std::wstring();
}
std::wstring SkinFile::devices() const {
  return valid_ ? header_text(data_, devices_field) : std::wstring();
}

// Entry 31 starts at 92 + 12 * 31 = 464. Only the first 8 of an entry's 12 octets are read; an
// index out of range or an invalid skin gives 0 x 0.
DesignResolution SkinFile::resolution(int index) const {
  if (!valid_ || index < 0 || index >= resolution_count) return {};
  std::uint32_t at = resolutions_field + 12 * static_cast<std::uint32_t>(index);
  return {static_cast<std::int32_t>(u32(at)), static_cast<std::int32_t>(u32(at + 4))};
}

std::uint32_t SkinFile::forms_root() const {
  return valid_ ? u32(forms_root_field) : 0;
}
std::uint32_t SkinFile::kinds_root() const {
  return valid_ ? u32(kinds_root_field) : 0;
}
std::uint32_t SkinFile::picture_count() const {
  return valid_ ? u32(pictures_field) : 0;
}
std::uint32_t SkinFile::font_count() const {
  return valid_ ? u32(fonts_field) : 0;
}

// The texts lie one after another with no index, so each position comes from the length before it:
// a stem of 3 units takes 2 * (3 + 1) = 8 octets.
std::vector<std::wstring> SkinFile::picture_stems() const {
  std::vector<std::wstring> stems;
  std::uint32_t at = u32(string_list_field);
  for (std::uint32_t i = 0; i < picture_count(); ++i) {
    stems.push_back(text_at(at));
    at += 2 * static_cast<std::uint32_t>(stems.back().size() + 1);
  }
  return stems;
}

// The font texts follow the picture stems in the same list, so the stems are stepped over first.
std::vector<std::wstring> SkinFile::font_descriptions() const {
  std::vector<std::wstring> fonts;
  std::uint32_t at = u32(string_list_field);
  for (std::uint32_t i = 0; i < picture_count(); ++i)
    at += 2 * static_cast<std::uint32_t>(text_at(at).size() + 1);
  for (std::uint32_t i = 0; i < font_count(); ++i) {
    fonts.push_back(text_at(at));
    at += 2 * static_cast<std::uint32_t>(fonts.back().size() + 1);
  }
  return fonts;
}

// Descends left when the wanted name sorts before the node's and right when after, until a child
// offset of 0 ends the search.
std::uint32_t SkinFile::find_in_tree(std::uint32_t root, std::wstring_view name) const {
  if (!valid_) return 0;
  for (std::uint32_t at = root; at != 0;) {
    int order = compare_to_stored(name, u32(at + node_name_field));
    if (order == 0) return at;
    at = u32(at + (order < 0 ? left_field : right_field));
  }
  return 0;
}

// Binary search over the half-open index range from low to high. With 5 records of 8 octets at
// 600, the first probe is record 2 at 616; if the name sorts after it, low becomes 3 and the next
// probe is record 4 at 632.
std::uint32_t SkinFile::find_record(std::uint32_t begin, std::uint32_t end, std::uint32_t record_size,
                                    std::wstring_view name) const {
  if (!valid_ || end <= begin || record_size == 0) return 0;
  std::uint32_t low = 0, high = (end - begin) / record_size;
  while (low != high) {
    std::uint32_t middle = low + (high - low) / 2;
    std::uint32_t record = begin + middle * record_size;
    int order = compare_to_stored(name, u16(record));
    if (order == 0) return record;
    if (order > 0)
      low = middle + 1;
    else
      high = middle;
  }
  return 0;
}

// Node 0 or an invalid skin gives the range 0 to 0, which find_record answers with 0, so callers
// can pass on a failed node search untested.
std::uint32_t SkinFile::find_property(std::uint32_t node, Table table, std::wstring_view key) const {
  auto [begin, end] = table_range(node, table);
  return find_record(begin, end, record_size(table), key);
}

std::wstring SkinFile::node_name(std::uint32_t node) const {
  return valid_ && node ? text_at(u32(node + node_name_field)) : std::wstring();
}

// Compares in place without copying the name. An empty prefix matches any node of a valid skin; a
// stored name shorter than the prefix fails at its terminator.
bool SkinFile::node_name_starts_with(std::uint32_t node, std::wstring_view prefix) const {
  if (!valid_ || !node) return false;
  std::uint32_t at = u32(node + node_name_field);
  for (std::size_t i = 0; i < prefix.size(); ++i, at += 2) {
    std::uint32_t stored = u16(at);
    if (stored == 0 || stored != static_cast<std::uint32_t>(prefix[i])) return false;
  }
  return true;
}

std::uint32_t SkinFile::left_child(std::uint32_t node) const {
  return valid_ && node ? u32(node + left_field) : 0;
}
std::uint32_t SkinFile::right_child(std::uint32_t node) const {
  return valid_ && node ? u32(node + right_field) : 0;
}

// Uses the enumerator as the position of the range: Table::string is 2, so its pair of offsets is
// at node + 12 + 16.
std::pair<std::uint32_t, std::uint32_t> SkinFile::table_range(std::uint32_t node, Table table) const {
  if (!valid_ || !node) return {0, 0};
  std::uint32_t at = node + tables_field + 8 * static_cast<std::uint32_t>(table);
  return {u32(at), u32(at + 4)};
}

std::uint32_t SkinFile::controls_root(std::uint32_t form) const {
  return valid_ && form ? u32(form + controls_field) : 0;
}

std::uint32_t SkinFile::auto_control_count(std::uint32_t form) const {
  return valid_ && form ? u32(form + pair_count_field) : 0;
}

std::pair<std::wstring, std::wstring> SkinFile::auto_control(std::uint32_t form, std::uint32_t index) const {
  // Covers an invalid skin and form 0 as well, since the count is then 0.
  if (index >= auto_control_count(form)) return {};
  std::uint32_t at = form + pairs_field + 4 * index;
  return {text_at(u16(at)), text_at(u16(at + 2))};
}

// The record functions test neither valid_ nor r. A search result of 0 must be handled before
// calling them, because 0 would decode the start of the file as a record.
IntegerNode SkinFile::integer_record(std::uint32_t r) const {
  return {static_cast<std::uint16_t>(u16(r)), static_cast<std::uint16_t>(u16(r + 2)),
          static_cast<std::int32_t>(u32(r + 4))};
}

// The casts to 16-bit signed restore negative coordinates: a stored 0xFFFF becomes -1.
PointNode SkinFile::point_record(std::uint32_t r) const {
  return {static_cast<std::uint16_t>(u16(r)), static_cast<std::int16_t>(u16(r + 2)),
          static_cast<std::int16_t>(u16(r + 4))};
}

StringNode SkinFile::string_record(std::uint32_t r) const {
  return {static_cast<std::uint16_t>(u16(r)), static_cast<std::uint16_t>(u16(r + 2))};
}

PictureNode SkinFile::picture_record(std::uint32_t r) const {
  PictureNode p{};
  p.name = static_cast<std::uint16_t>(u16(r));
  // Listed in stored order, so corner i is read from r + 2 + 2 * i; the last one is at r + 16,
  // just before the index octet at 18.
  std::uint16_t* corners[8] = {&p.source_origin_x, &p.source_origin_y, &p.inner_origin_x, &p.inner_origin_y,
                               &p.inner_end_x,     &p.inner_end_y,     &p.source_end_x,   &p.source_end_y};
  for (std::uint32_t i = 0; i < 8; ++i) *corners[i] = static_cast<std::uint16_t>(u16(r + 2 + 2 * i));
  // The single octets are read from data_ directly, without the range check of u16, so the whole
  // record must fit; otherwise both stay 0.
  if (std::uint64_t{r} + PictureNode::Size <= data_.size()) {
    p.index = data_[r + 18];
    p.stretch = data_[r + 19];
  }
  return p;
}

ColorNode SkinFile::color_record(std::uint32_t r) const {
  ColorNode c{static_cast<std::uint16_t>(u16(r)), 0, 0, 0, 0};
  if (std::uint64_t{r} + ColorNode::Size <= data_.size()) {
    c.red = data_[r + 2];
    c.green = data_[r + 3];
    c.blue = data_[r + 4];
    c.alpha = data_[r + 5];
  }
  return c;
}

FontNode SkinFile::font_record(std::uint32_t r) const {
  return {static_cast<std::uint16_t>(u16(r)), static_cast<std::uint16_t>(u16(r + 2)), u32(r + 4)};
}

void write_node_size_lines(const LineSink& sink) {
  struct Line {
    const wchar_t* label;
    std::size_t value;
  };
  const Line lines[] = {
      {L"sizeof(IntegerNode)=", sizeof(IntegerNode)}, {L"IntegerNode::Size=", IntegerNode::Size},
      {L"sizeof(PointNode)=", sizeof(PointNode)},     {L"PointNode::Size=", PointNode::Size},
      {L"sizeof(ColorNode)=", sizeof(ColorNode)},     {L"ColorNode::Size=", ColorNode::Size},
      {L"sizeof(StringNode)=", sizeof(StringNode)},   {L"StringNode::Size=", StringNode::Size},
      {L"sizeof(PictureNode)=", sizeof(PictureNode)}, {L"PictureNode::Size=", PictureNode::Size},
  };
  // The assertions at the top hold the two numbers of each pair equal, for example 8 and 8 for
  // IntegerNode.
  for (const Line& line : lines) sink(std::wstring(line.label) + std::to_wstring(line.value) + L"\n");
}

std::wstring load_failed_line(std::wstring_view path) {
  return L"Error: skin [" + std::wstring(path) + L"] failed to load\n";
}

std::wstring archive_load_failed_line(std::wstring_view path) {
  return L"Error: skin [" + std::wstring(path) + L"] failed to load from archive\n";
}

std::wstring too_large_line(std::wstring_view path) {
  return L"Error: skin [" + std::wstring(path) + L"] is larger than a skin may be\n";
}

namespace {

// Reads the whole stream from where it stands: size first, capped, then one read.
enum class Read { ok, short_read, too_large };
// Fills bytes, which the caller passes in empty. A size of zero or less counts as ok and leaves
// them empty, so the skin is later refused as shorter than the header, with no log line. A failed
// read with a negative result is treated as 0 octets and reported as short.
Read read_all(liba::ResourceReader& reader, std::vector<std::uint8_t>& bytes) {
  int size = reader.size();
  if (size <= 0) return Read::ok;
  if (static_cast<std::size_t>(size) > SkinFile::max_size) return Read::too_large;
  bytes.resize(static_cast<std::size_t>(size));
  int got = reader.read(bytes.data(), size);
  bytes.resize(static_cast<std::size_t>(std::max(got, 0)));
  return got == size ? Read::ok : Read::short_read;
}

}  // namespace

SkinFile read_skin_file(const std::wstring& path, const LineSink& log) {
  std::vector<std::uint8_t> bytes;
  {
    // The inner block destroys the archive before the same path is opened as a plain file.
    liba::ZipFile archive(path);
    std::wstring member;
    while (archive.next_entry(member)) {
      if (!os::path_equal(os::path_extension(member), L"skin")) continue;
      // The first member with the extension decides: each outcome returns, so a member that is
      // short, too large or invalid leads neither to a later member nor to the whole file.
      switch (read_all(archive, bytes)) {
        case Read::ok:
          return SkinFile(std::move(bytes));
        case Read::short_read:
          log(archive_load_failed_line(path));
          return SkinFile();
        case Read::too_large:
          log(too_large_line(path));
          return SkinFile();
      }
    }
  }
  // Reached only when no member matched, so bytes is still empty here.
  os::File file(path, os::File::mode_read);
  switch (read_all(file, bytes)) {
    case Read::ok:
      return SkinFile(std::move(bytes));
    case Read::short_read:
      log(load_failed_line(path));
      break;
    case Read::too_large:
      log(too_large_line(path));
      break;
  }
  return SkinFile();
}

}  // namespace skinner
