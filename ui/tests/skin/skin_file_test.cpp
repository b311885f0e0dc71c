// Compiled skin reader: header rules, lookups, round trips through the writer, and damaged files.
#include "ui/skin/skin_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/skinwriter/skin_writer.h"

namespace {

using skinner::SkinFile;
using skinner::Table;
using Bytes = std::vector<std::uint8_t>;

// A failed write is reported through EXPECT, because ASSERT cannot be used in a function that
// returns a value; the bytes still go back to the caller, whose own checks then run on whatever
// was produced. The error text is narrowed unit by unit, which keeps ASCII messages readable.
Bytes compile(const skinwriter::Skin& skin) {
  skinwriter::Output out = skinwriter::write(skin);
  EXPECT_TRUE(out.ok()) << std::string(out.error.begin(), out.error.end());
  return out.bytes;
}

// Overwrites two octets in place, low octet first. Nothing is appended and nothing is
// bounds-checked, so at + 1 must already lie inside the buffer.
void put16(Bytes& b, std::uint32_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The 32-bit counterpart of put16: 0x12345678 at offset 100 becomes 78 56 34 12 in octets 100 to
// 103.
void put32(Bytes& b, std::uint32_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The top octet is widened to 32 unsigned bits before its shift, since 0x80 or more shifted by 24
// would not fit a signed int. The other three stay below 2^24 and can be promoted to int without
// harm.
std::uint32_t get32(const Bytes& b, std::uint32_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// The inner rectangle is inset by 4 on each side, so a 24 by 24 picture runs from 4,4 to 20,20.
// Sizes below 8 would put the inner end before the inner origin. Stretch is left at its default,
// and the round trip test expects that to read back as 0.
skinwriter::Picture picture(std::wstring stem, std::uint16_t w = 24, std::uint16_t h = 24) {
  skinwriter::Picture p;
  p.stem = std::move(stem);
  p.inner_origin = {4, 4};
  p.inner_end = {static_cast<std::uint16_t>(w - 4), static_cast<std::uint16_t>(h - 4)};
  p.source_end = {w, h};
  return p;
}

// A skin with every kind of record, automatic controls, shared pictures and fonts, and names that
// differ only in case or by a suffix.
skinwriter::Skin sample_skin() {
  // Tests depend on these exact names, values and sharing: the round trip test compares them
  // literally, and the damage tests patch records located by name. Changing an entry here means
  // checking the expectations in those tests too.
  skinwriter::Skin skin;
  skin.name = L"Morlenta_1.0";
  skin.devices = L"PS";
  skin.resolutions = {{240, 320}, {480, 640}};
  // FormMain is filled completely before another form is added, so nothing here relies on this
  // reference staying usable across a later call to form().
  skinwriter::Form& main = skin.form(L"FormMain");
  main.point(L"Size", 240, 268).point(L"SizeNoButtons", 240, 294).integer(L"Fullscreen", 0);
  main.picture(L"Background", picture(L"back"));
  main.auto_controls = {{L"buttonOk", L"Auto.Button"}, {L"frameTitle", L"Auto.Frame"}};
  main.control(L"labelSpeed")
      .point(L"Position", 4, 8)
      .point(L"Size", 100, -20)
      .text(L"Text", L"Speed")
      .text(L"AnchorX", L"BOTH_SIDE")
      .color(L"Normal", 1, 2, 3, 4)
      .font(L"Normal", L"12 1 0 0 Tahoma")
      .integer(L"TabOrder", -7);
  // This control and the next differ in the case of one letter, so a lookup that ignored case
  // would return the wrong one of the two.
  main.control(L"buttonOk")
      .picture(L"Normal", picture(L"button", 30, 20))
      .font(L"Normal", L"12 1 0 0 Tahoma");
  main.control(L"ButtonOk").picture(L"Normal", picture(L"back")).font(L"Normal", L"9 0 1 0 DejaVu Sans");
  // "Size" is an integer here but a point in FormMain, which lets the lookup tests tell both the
  // node and the table apart.
  skin.form(L"formmain").integer(L"Size", 1);
  skin.form(L"FormMain240").point(L"Size", 240, 268);
  skin.form(L"FormList").control(L"grid").text(L"FormTemplate", L"FormGridRow");
  skin.kind(L"Auto.Button").picture(L"Normal", picture(L"button", 30, 20)).integer(L"Gap", 3);
  skin.kind(L"ScrollBar").point(L"Size", 12, 12);
  return skin;
}

std::wstring text_of(const SkinFile& f, std::uint32_t node, std::wstring_view key) {
  std::uint32_t r = f.find_property(node, Table::string, key);
  return r ? f.text_at(f.string_record(r).value) : L"<none>";
}

// --- Header ---------------------------------------------------------------------------------------

TEST(SkinFileHeader, Cases) {
  // One change to the smallest valid file, with the verdict expected from the reader.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    bool valid;
  };
  // Writes the units without a terminator, so what ends the text is whatever the base already
  // holds behind it. With 31 units at offset 8 the octets 8 to 69 are filled and the zero at 70
  // survives; with 32 units the field is full up to 71 and no terminator is left.
  auto set_text = [](std::uint32_t field, std::wstring text) {
    return [field, text](Bytes& b) {
      for (std::size_t i = 0; i < text.size(); ++i)
        put16(b, field + 2 * static_cast<std::uint32_t>(i), text[i]);
    };
  };
  // Positions used here: the magic is four 16-bit units at 0, the name is 32 units at 8, and the
  // devices are 32 units at 476, which end exactly at 540. Both text fields need a terminator
  // inside the field and zeros from there to its end.
  const Case cases[] = {
      {"exactly the header, zero roots and counts", [](Bytes&) {}, true},
      {"539 octets", [](Bytes& b) { b.pop_back(); }, false},
      {"empty", [](Bytes& b) { b.clear(); }, false},
      {"name of 31 units and a zero", set_text(8, std::wstring(31, L'n')), true},
      {"name of 32 units", set_text(8, std::wstring(32, L'n')), false},
      {"name with a unit after its terminator", set_text(8, std::wstring(L"ab\0c", 4)), false},
      {"unit in the last place after the terminator", set_text(8 + 62, L"x"), false},
      {"devices of 32 units", set_text(476, std::wstring(32, L'P')), false},
      {"devices with junk after the terminator", set_text(476, std::wstring(L"P\0\0S", 4)), false},
      {"wrong magic", [](Bytes& b) { put16(b, 6, 0x043E); }, false},
      {"magic in big-endian order", [](Bytes& b) { put16(b, 0, 0x2104); }, false},
      {"resolutions and the unread words hold anything",
       [](Bytes& b) {
         // These two words are overwritten with arbitrary values and the file must stay valid, so
         // validation may not start to depend on them.
         put32(b, 92, 0xFFFFFFFF);
         put32(b, 100, 0x12345678);
       },
       true},
  };
  skinwriter::Skin empty;
  empty.name = L"Empty";
  Bytes base = compile(empty);
  // The literal offsets in the cases rely on this header size. If the layout changes, the test
  // stops here instead of patching the wrong fields.
  ASSERT_EQ(base.size(), 540u);
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so changes never add up.
    Bytes b = base;
    c.change(b);
    SkinFile f(b);
    EXPECT_EQ(f.is_valid(), c.valid) << c.what << ": " << std::string(f.fault().begin(), f.fault().end());
  }
  SkinFile f(base);
  ASSERT_TRUE(f.is_valid());
  // Both trees are empty, with root 0, and a lookup must answer 0, the value that means "not
  // found", instead of reading the header as a node.
  EXPECT_EQ(f.find_in_tree(f.forms_root(), L"FormMain"), 0u);
  EXPECT_EQ(f.find_in_tree(f.kinds_root(), L"Auto.Button"), 0u);
  EXPECT_TRUE(f.picture_stems().empty());
  EXPECT_TRUE(f.font_descriptions().empty());
  EXPECT_EQ(f.name(), L"Empty");
  EXPECT_EQ(f.devices(), L"");
}

TEST(SkinFileHeader, OversizedInputIsRefusedUnread) {
  // The header at the front is a good one and the rest is zero filling, so the length alone, one
  // octet over the limit, is the reason for refusal. The empty bytes() shows that the oversized
  // data is not kept.
  Bytes b = compile(skinwriter::Skin{});
  b.resize(SkinFile::max_size + 1);
  SkinFile f(std::move(b));
  EXPECT_FALSE(f.is_valid());
  EXPECT_TRUE(f.bytes().empty());
}

// --- Lookups --------------------------------------------------------------------------------------

TEST(SkinFileLookup, NamesAndKeys) {
  // Covers the two lookup steps separately: first a name in a tree of nodes, then a key in one
  // table of a node. Both answer with an offset into the file, or 0 when there is no match.
  SkinFile f(compile(sample_skin()));
  ASSERT_TRUE(f.is_valid()) << std::string(f.fault().begin(), f.fault().end());
  std::uint32_t main = f.find_in_tree(f.forms_root(), L"FormMain");
  ASSERT_NE(main, 0u);
  struct Case {
    std::uint32_t root;
    std::wstring name;
    bool found;
  };
  // Besides plain hits, these try a different case, a name one character short (FormMai), one
  // character long (FormMain2), the empty name, a name that exists in another tree, and root 0,
  // which is an empty tree.
  const Case nodes[] = {
      {f.forms_root(), L"FormMain", true},
      {f.forms_root(), L"formmain", true},
      {f.forms_root(), L"FORMMAIN", false},
      {f.forms_root(), L"FormMain2", false},
      {f.forms_root(), L"FormMai", false},
      {f.forms_root(), L"FormMain240", true},
      {f.forms_root(), L"", false},
      {f.kinds_root(), L"Auto.Button", true},
      {f.kinds_root(), L"FormMain", false},
      {f.controls_root(main), L"buttonOk", true},
      {f.controls_root(main), L"ButtonOk", true},
      {f.controls_root(main), L"buttonok", false},
      {0, L"FormMain", false},
  };
  for (const Case& c : nodes) {
    std::uint32_t n = f.find_in_tree(c.root, c.name);
    EXPECT_EQ(n != 0, c.found) << std::string(c.name.begin(), c.name.end());
    if (n) {
      // Reading the name back from the node proves that the search stopped at the right one and
      // not at a neighbour with the same beginning.
      EXPECT_EQ(f.node_name(n), c.name);
    }
  }
  // Case-different names are different nodes with their own records.
  EXPECT_NE(f.find_in_tree(f.forms_root(), L"formmain"), main);
  // The value 1 can only come from the record of "formmain", since "Size" in FormMain is a point
  // and has no integer record.
  EXPECT_EQ(
      f.integer_record(f.find_property(f.find_in_tree(f.forms_root(), L"formmain"), Table::integer, L"Size"))
          .value,
      1);

  struct Key {
    Table table;
    std::wstring key;
    bool found;
  };
  // A key must match completely and in the requested table. "SizeNo" lies between two existing
  // keys as a prefix of one and an extension of the other, and "Size" exists as a point but not as
  // an integer or string.
  const Key keys[] = {
      {Table::point, L"Size", true},
      {Table::point, L"SizeNoButtons", true},
      {Table::point, L"SizeNo", false},
      {Table::point, L"size", false},
      {Table::point, L"SizeNoButtonsX", false},
      {Table::integer, L"Size", false},
      {Table::integer, L"Fullscreen", true},
      {Table::string, L"Size", false},
      {Table::color, L"Normal", false},
      {Table::picture, L"Background", true},
  };
  for (const Key& k : keys)
    EXPECT_EQ(f.find_property(main, k.table, k.key) != 0, k.found) << std::string(k.key.begin(), k.key.end());
  // "Size" sorts before "SizeNoButtons": it is the first record of the table.
  auto [begin, end] = f.table_range(main, Table::point);
  // FormMain has two points of 6 octets, so the range spans 12. The range is half open: end is the
  // offset just behind the last record.
  EXPECT_EQ(end - begin, 2 * skinner::PointNode::Size);
  EXPECT_EQ(f.find_property(main, Table::point, L"Size"), begin);
  // An empty table answers every key as absent.
  auto [fb, fe] = f.table_range(main, Table::font);
  // Begin equal to end is how an empty table looks, and find_record must return 0 for it without
  // reading a record.
  EXPECT_EQ(fb, fe);
  EXPECT_EQ(f.find_record(fb, fe, skinner::FontNode::Size, L"Normal"), 0u);
}

TEST(SkinFileLookup, EveryNameOfALargeTreeIsFound) {
  skinwriter::Skin skin;
  std::vector<std::wstring> names;
  for (int i = 0; i < 300; ++i) {
    // 7919 shares no factor with 1000, so the 300 numbers are distinct while arriving unsorted: 0,
    // 919, 838 and so on. Insertion in sorted order would not show that the writer sorts the names
    // itself.
    names.push_back(L"Kind" + std::to_wstring(i * 7919 % 1000));
    skin.kind(names.back()).integer(L"Index", i);
  }
  SkinFile f(compile(skin));
  ASSERT_TRUE(f.is_valid());
  for (int i = 0; i < 300; ++i) {
    std::uint32_t n = f.find_in_tree(f.kinds_root(), names[i]);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(f.integer_record(f.find_property(n, Table::integer, L"Index")).value, i);
    // An added "x" gives a name that sorts next to an existing one but is absent, so the search
    // has to run off the tree and report 0.
    EXPECT_EQ(f.find_in_tree(f.kinds_root(), names[i] + L"x"), 0u);
  }
  // Balanced: no path longer than the ceiling of log2(301).
  std::function<int(std::uint32_t)> depth = [&](std::uint32_t n) {
    // Child offset 0 ends a branch, so a leaf has depth 1 and an empty tree depth 0.
    return n ? 1 + std::max(depth(f.left_child(n)), depth(f.right_child(n))) : 0;
  };
  // Nine levels are needed because eight hold at most 255 nodes, fewer than 300, while nine hold
  // up to 511.
  EXPECT_LE(depth(f.kinds_root()), 9);
}

// --- Round trip -----------------------------------------------------------------------------------

TEST(SkinFileRoundTrip, EveryFieldComesBack) {
  Bytes bytes = compile(sample_skin());
  SkinFile f(bytes);
  ASSERT_TRUE(f.is_valid());
  EXPECT_EQ(f.name(), L"Morlenta_1.0");
  EXPECT_EQ(f.devices(), L"PS");
  EXPECT_EQ(f.resolution(0).width, 240);
  EXPECT_EQ(f.resolution(1).height, 640);
  // The sample sets two resolutions; an entry that was not set reads back as zero.
  EXPECT_EQ(f.resolution(2).width, 0);
  // Stems and fonts are shared: "back" serves two records, "button" two, one font two records.
  EXPECT_EQ(f.picture_stems(), (std::vector<std::wstring>{L"button", L"back"}));
  // The position in this list is the index stored in font records, so the order matters: the
  // ButtonOk check further down expects index 1 for the second entry.
  EXPECT_EQ(f.font_descriptions(), (std::vector<std::wstring>{L"12 1 0 0 Tahoma", L"9 0 1 0 DejaVu Sans"}));

  std::uint32_t main = f.find_in_tree(f.forms_root(), L"FormMain");
  ASSERT_EQ(f.auto_control_count(main), 2u);
  EXPECT_EQ(f.auto_control(main, 1), (std::pair<std::wstring, std::wstring>{L"frameTitle", L"Auto.Frame"}));
  // Two automatic controls exist, at 0 and 1. An index equal to the count is answered with empty
  // names, not with a read behind the list.
  EXPECT_EQ(f.auto_control(main, 2).first, L"");
  auto bg = f.picture_record(f.find_property(main, Table::picture, L"Background"));
  // A picture record holds an index, not a stem, so it is resolved through the shared list.
  EXPECT_EQ(f.picture_stems()[bg.index], L"back");
  EXPECT_EQ(bg.inner_origin_x, 4);
  // 24 - 4 = 20, as computed by picture().
  EXPECT_EQ(bg.inner_end_y, 20);
  EXPECT_EQ(bg.source_end_x, 24);
  EXPECT_EQ(bg.stretch, 0);

  std::uint32_t label = f.find_in_tree(f.controls_root(main), L"labelSpeed");
  auto size = f.point_record(f.find_property(label, Table::point, L"Size"));
  EXPECT_EQ(size.x, 100);
  // Negative coordinates must survive the 16-bit storage, so the reader has to restore the sign of
  // -20.
  EXPECT_EQ(size.y, -20);
  EXPECT_EQ(f.integer_record(f.find_property(label, Table::integer, L"TabOrder")).value, -7);
  auto c = f.color_record(f.find_property(label, Table::color, L"Normal"));
  EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue, c.alpha}), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(text_of(f, label, L"Text"), L"Speed");
  EXPECT_EQ(f.font_descriptions()[f.font_record(f.find_property(label, Table::font, L"Normal")).index],
            L"12 1 0 0 Tahoma");
  std::uint32_t other = f.find_in_tree(f.controls_root(main), L"ButtonOk");
  EXPECT_EQ(f.font_record(f.find_property(other, Table::font, L"Normal")).index, 1u);
  EXPECT_EQ(text_of(f, f.find_in_tree(f.controls_root(f.find_in_tree(f.forms_root(), L"FormList")), L"grid"),
                    L"FormTemplate"),
            L"FormGridRow");
  // The prefix test works in one direction: FormMain240 begins with FormMain, but the shorter name
  // cannot begin with the longer one.
  EXPECT_TRUE(f.node_name_starts_with(f.find_in_tree(f.forms_root(), L"FormMain240"), L"FormMain"));
  EXPECT_FALSE(f.node_name_starts_with(main, L"FormMain240"));

  // Offsets keep the alignment of their fields, and 16-bit offsets stay low.
  std::function<void(std::uint32_t, bool)> check = [&](std::uint32_t n, bool form) {
    if (!n) return;
    EXPECT_EQ(n % 4, 0u);
    // Integer and font records carry a 32-bit field 4 octets in, so it is aligned only if the
    // table itself begins at a multiple of 4.
    for (Table t : {Table::integer, Table::font}) EXPECT_EQ(f.table_range(n, t).first % 4, 0u);
    // Controls and kinds are visited with form set to false, so the controls root, which belongs
    // to form nodes, is read for forms alone.
    if (form) check(f.controls_root(n), false);
    check(f.left_child(n), form);
    check(f.right_child(n), form);
  };
  check(f.forms_root(), true);
  check(f.kinds_root(), false);

  // Dropping the header makes every lookup answer nothing.
  f.invalidate();
  EXPECT_FALSE(f.is_valid());
  // The root is taken from the raw bytes, an offset that did lead to FormMain before, so the empty
  // answer must come from the invalidated reader and not from a missing root.
  EXPECT_EQ(f.find_in_tree(get32(bytes, 72), L"FormMain"), 0u);
  EXPECT_EQ(f.name(), L"");
}

TEST(SkinFileRoundTrip, TextsUpToTheLowLimit) {
  // The last text behind a 16-bit offset may end exactly at 65,536.
  skinwriter::Skin skin;
  // In octets: 540 for the header, 4 for "T" with its terminator, 64,990 for the units and 2 for
  // their terminator make 65,536. The terminator therefore sits at 65,534, and one more unit would
  // push the text over the limit.
  std::wstring big(32495, L'a');  // 540 + "T" + big fill the first 65,536 octets
  skin.form(L"F").control(L"c").text(L"T", big);
  Bytes b = compile(skin);
  SkinFile f(b);
  ASSERT_TRUE(f.is_valid()) << std::string(f.fault().begin(), f.fault().end());
  std::uint32_t c = f.find_in_tree(f.controls_root(f.find_in_tree(f.forms_root(), L"F")), L"c");
  EXPECT_EQ(text_of(f, c, L"T"), big);
  // Its terminator overwritten: the text now ends past 65,536 and the file is refused.
  put16(b, 65534, L'a');
  SkinFile damaged(b);
  EXPECT_FALSE(damaged.is_valid());
  EXPECT_NE(damaged.fault().find(L"65,536"), std::wstring::npos);
}

// --- Damaged files --------------------------------------------------------------------------------

// Offsets of the sample's nodes and records, found through a good copy.
struct Anatomy {
  // Declared first so that it is constructed before the offsets are looked up through it. If the
  // bytes were refused, the lookups would give 0, so a user of this type must check
  // good.is_valid() before patching at these offsets.
  SkinFile good;
  // Absolute positions in the file, correct for the exact bytes passed to the constructor or an
  // unmodified copy of them.
  std::uint32_t main, list, label, kind, size_record, text_record, picture_record, font_record,
      integer_record;
  explicit Anatomy(const Bytes& b) : good(b) {
    main = good.find_in_tree(good.forms_root(), L"FormMain");
    list = good.find_in_tree(good.forms_root(), L"FormList");
    label = good.find_in_tree(good.controls_root(main), L"labelSpeed");
    kind = good.find_in_tree(good.kinds_root(), L"Auto.Button");
    size_record = good.find_property(label, Table::point, L"Size");
    text_record = good.find_property(label, Table::string, L"Text");
    picture_record = good.find_property(main, Table::picture, L"Background");
    font_record = good.find_property(label, Table::font, L"Normal");
    integer_record = good.find_property(kind, Table::integer, L"Gap");
  }
};

TEST(SkinFileDamage, EveryOffsetClassIsChecked) {
  const Bytes base = compile(sample_skin());
  const Anatomy a(base);
  ASSERT_TRUE(a.good.is_valid());
  const std::uint32_t size = static_cast<std::uint32_t>(base.size());
  const std::uint32_t root = get32(base, 72);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    // Part of the expected message. Matching it shows that the intended check refused the file; a
    // case caught by some other check fails the test even though the file was refused.
    const wchar_t* fault;
  };
  // Both helpers capture by value because the returned function runs later, in the loop, when at
  // and v are long out of scope.
  auto set32 = [](std::uint32_t at, std::uint32_t v) { return [=](Bytes& b) { put32(b, at, v); }; };
  auto set16 = [](std::uint32_t at, std::uint32_t v) { return [=](Bytes& b) { put16(b, at, v); }; };
  // Header fields patched here: 72 forms root, 76 kinds root, 80 picture count, 84 font count, 88
  // string list. Within a node: 0 left child, 4 right child, 8 name, then begin and end pairs per
  // table, integers at 12 and points at 20. Forms go on with the controls root at 60, the
  // automatic control count at 64, and from 68 the 16-bit offsets of a control's name and kind.
  const Case cases[] = {
      {"forms root past the end", set32(72, size), L"node outside"},
      {"forms root misaligned", set32(72, root + 2), L"node outside"},
      {"forms root inside the header", set32(72, 8), L"node outside"},
      {"kinds root near the end", set32(76, size - 40), L"node outside"},
      {"string list past the end", set32(88, size + 2), L"string list"},
      {"string list at an odd offset", set32(88, get32(base, 88) + 1), L"string list"},
      {"picture count beyond the list", set32(80, 0x7FFFFFFF), L"string list"},
      {"font count beyond the list", set32(84, 0xFFFFFFFF), L"string list"},
      {"left child loops to the node", set32(a.main, a.main), L"reached twice"},
      {"right child past the end", set32(a.main + 4, 0xFFFFFFF0), L"node outside"},
      {"child shared with another tree", set32(a.main, a.kind), L"reached twice"},
      {"controls root is the form itself", set32(a.main + 60, a.main), L"reached twice"},
      {"controls root misaligned", set32(a.main + 60, a.label + 1), L"node outside"},
      {"node name past the end", set32(a.label + 8, size), L"node name"},
      {"node name at an odd offset", set32(a.label + 8, get32(base, a.label + 8) + 1), L"node name"},
      {"node name out of tree order", set32(a.main + 8, get32(base, a.list + 8)), L"out of order"},
      {"table begin after its end", set32(a.label + 20, get32(base, a.label + 24) + 6), L"record table"},
      {"table end past the file", set32(a.label + 24, size + 6), L"record table"},
      {"table length not a multiple of the record", set32(a.label + 24, get32(base, a.label + 24) - 2),
       L"record table"},
      {"integer table misaligned",
       [&](Bytes& b) {
         // Begin and end move together, so the length remains a multiple of the record size and
         // the alignment is what the check has to catch.
         put32(b, a.kind + 12, get32(base, a.kind + 12) + 2);
         put32(b, a.kind + 16, get32(base, a.kind + 16) + 2);
       },
       L"record table"},
      {"table inside the header",
       [&](Bytes& b) {
         // A range from 0 to 6 is exactly one point record long and aligned, which leaves its
         // place inside the header as the fault.
         put32(b, a.label + 20, 0);
         put32(b, a.label + 24, 6);
       },
       L"record table"},
      {"record name at an odd offset", set16(a.size_record, 541), L"property name"},
      {"record name past the end", set16(a.size_record, 0xFFFE), L"property name"},
      {"records out of order",
       [&](Bytes& b) {
         std::uint32_t begin = get32(base, a.label + 20);  // Position, Size
         // Swaps the two 6-octet records whole, names together with values, so each record is
         // still sound and just their order is wrong.
         for (std::uint32_t i = 0; i < 6; ++i) std::swap(b[begin + i], b[begin + 6 + i]);
       },
       L"not sorted"},
      {"duplicate record names",
       [&](Bytes& b) {
         std::uint32_t begin = get32(base, a.label + 20);
         // The second record, 6 octets on, gets the name offset of the first. Equal neighbours
         // break the order as well, because the names must strictly ascend.
         put16(b, begin + 6, b[begin] | (b[begin + 1] << 8));
       },
       L"not sorted"},
      {"text value past the end", set16(a.text_record + 2, 0xFFF0), L"text value"},
      {"picture index beyond the stems", [&](Bytes& b) { b[a.picture_record + 18] = 2; }, L"picture index"},
      {"font index beyond the descriptions", set32(a.font_record + 4, 2), L"font index"},
      {"automatic control count too large", set32(a.main + 64, 0x40000000), L"automatic controls"},
      {"automatic control name past the end", set16(a.main + 68, 0xFFFE), L"automatic control name"},
      {"automatic control kind at an odd offset", set16(a.main + 70, 543), L"automatic control kind"},
      {"truncated inside the last node", [](Bytes& b) { b.resize(b.size() - 4); }, L"node outside"},
  };
  for (const Case& c : cases) {
    Bytes b = base;
    c.change(b);
    SkinFile f(b);
    EXPECT_FALSE(f.is_valid()) << c.what;
    EXPECT_FALSE(f.fault().empty()) << c.what;
    EXPECT_NE(f.fault().find(c.fault), std::wstring::npos) << c.what;
    // A refused file has to act like an empty one: lookups answer 0 instead of working on the part
    // that passed.
    EXPECT_EQ(f.find_in_tree(f.forms_root(), L"FormMain"), 0u) << c.what;
  }
}

// A name may sit at offset 0 (the text there is the magic, "\u0421\u043A\u0438\u043D"), and a node named
// there bounds its subtrees like any other: a right child below that name could be walked to but
// never found by the lookups.
TEST(SkinFileDamage, ANameAtOffsetZeroStillBoundsItsSubtrees) {
  skinwriter::Skin skin;
  skin.name = L"";
  skinwriter::Form& form = skin.form(L"F");
  for (const wchar_t* name : {L"a", L"b", L"c"}) form.control(name);
  Bytes b = compile(skin);
  SkinFile good(b);
  ASSERT_TRUE(good.is_valid());
  // There is one form, so the forms root is "F" itself and its controls can be reached without a
  // search.
  const std::uint32_t root = good.controls_root(good.forms_root());
  // Three names balance into "b" with "a" on the left and "c" on the right. The patch below relies
  // on that shape, so it is checked first.
  ASSERT_EQ(good.node_name(root), L"b");
  ASSERT_EQ(good.node_name(good.right_child(root)), L"c");
  // The root's name becomes the text at offset 0, which starts with U+0421 and so sorts after "c".
  // The left child "a" is still in order, while "c" on the right is now smaller than its parent.
  put32(b, root + 8, 0);
  SkinFile f(b);
  EXPECT_FALSE(f.is_valid());
  EXPECT_NE(f.fault().find(L"out of order at {c}"), std::wstring::npos)
      << std::string(f.fault().begin(), f.fault().end());
}

TEST(SkinFileDamage, DeepTreesAreRefused) {
  // A chain of names sorted right-leaning is a valid search tree; past the depth limit it is refused.
  for (int count : {SkinFile::max_depth, SkinFile::max_depth + 1}) {
    skinwriter::Skin skin;
    std::vector<std::wstring> names;
    // Starting at 10000 keeps the numbers at five digits, so text order equals number order and
    // names[i] sorts directly before names[i + 1].
    for (int i = 0; i < count; ++i) names.push_back(L"K" + std::to_wstring(10000 + i));
    for (const auto& n : names) skin.kind(n);
    Bytes b = compile(skin);
    SkinFile good(b);
    std::vector<std::uint32_t> nodes;
    // The offsets come from the balanced file the writer made; the nodes stay where they are and
    // just their child links are rewritten.
    for (const auto& n : names) nodes.push_back(good.find_in_tree(good.kinds_root(), n));
    for (int i = 0; i < count; ++i) {
      // Each node loses its left child and gets the next larger name as its right child; the last
      // gets 0. The result has one node per level, so its depth equals count.
      put32(b, nodes[i], 0);
      put32(b, nodes[i] + 4, i + 1 < count ? nodes[i + 1] : 0);
    }
    put32(b, 76, nodes[0]);
    SkinFile chain(b);
    EXPECT_EQ(chain.is_valid(), count == SkinFile::max_depth) << count;
    if (chain.is_valid()) {
      // At the limit itself the file is not only accepted: a lookup must also get to the bottom of
      // the chain.
      EXPECT_EQ(chain.find_in_tree(chain.kinds_root(), names.back()), nodes.back());
    }
  }
}

// Shapes that are in bounds but would make validation or lookups cost more than the file's size.
TEST(SkinFileDamage, OverlongNamesAndOverlappingTables) {
  skinwriter::Skin skin;
  // 300 units are acceptable as a text value, so the unmodified file is valid. The first case
  // below points a node name at this same text.
  skinwriter::Node& big = skin.kind(L"Big").text(L"Long", std::wstring(300, L'x'));
  // Three-digit suffixes from 100 to 199 keep the keys in the order they are added. At 8 octets
  // per record the table takes 800 octets.
  for (int i = 0; i < 100; ++i) big.integer(L"I" + std::to_wstring(100 + i), i);
  for (int i = 0; i < 20; ++i) skin.kind(L"K" + std::to_wstring(10 + i));
  const Bytes base = compile(skin);
  SkinFile good(base);
  ASSERT_TRUE(good.is_valid());
  std::uint32_t big_node = good.find_in_tree(good.kinds_root(), L"Big");
  auto [begin, end] = good.table_range(big_node, Table::integer);

  Bytes b = base;  // a node name of 300 units
  // The text lies in bounds and is terminated, so its length is what disqualifies it as a name.
  put32(b, big_node + 8, good.string_record(good.find_property(big_node, Table::string, L"Long")).value);
  SkinFile long_name(b);
  EXPECT_FALSE(long_name.is_valid());
  EXPECT_NE(long_name.fault().find(L"too long"), std::wstring::npos);

  b = base;  // twenty nodes on distinct suffixes of one table: each sorted, together larger than the file
  for (int i = 0; i < 20; ++i) {
    std::uint32_t n = good.find_in_tree(good.kinds_root(), L"K" + std::to_wstring(10 + i));
    // Node i begins i records into the table and keeps 100 - i of them. The twenty ranges differ,
    // so a check that remembers ranges already seen does not help, and together they cover 1,810
    // records or 14,480 octets.
    put32(b, n + 12, begin + 8 * static_cast<std::uint32_t>(i));
    put32(b, n + 16, end);
  }
  SkinFile overlapping(b);
  EXPECT_FALSE(overlapping.is_valid());
  EXPECT_NE(overlapping.fault().find(L"overlap"), std::wstring::npos);

  b = base;  // the same table shared by several nodes is checked once and accepted
  for (int i = 0; i < 20; ++i) {
    std::uint32_t n = good.find_in_tree(good.kinds_root(), L"K" + std::to_wstring(10 + i));
    put32(b, n + 12, begin);
    put32(b, n + 16, end);
  }
  SkinFile shared(b);
  EXPECT_TRUE(shared.is_valid());
  // K29 had no integers of its own; it finds I150 through the table it now shares with Big.
  EXPECT_NE(shared.find_property(shared.find_in_tree(shared.kinds_root(), L"K29"), Table::integer, L"I150"),
            0u);
}

// Every truncation is refused, and no single damaged octet makes the reader read outside the file
// (run under AddressSanitizer) or accept a file whose lookups then misbehave.
TEST(SkinFileDamage, EveryOctetAndEveryLength) {
  const Bytes base = compile(sample_skin());
  for (std::size_t n = 0; n < base.size(); ++n)
    EXPECT_FALSE(SkinFile(Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(n))).is_valid())
        << n;

  const std::wstring names[] = {L"FormMain", L"formmain", L"FormMain240", L"FormList",  L"labelSpeed",
                                L"buttonOk", L"ButtonOk", L"Auto.Button", L"ScrollBar", L"grid"};
  const std::wstring keys[] = {L"Size", L"SizeNoButtons", L"Normal", L"Text", L"Background", L"Gap"};
  int still_valid = 0;
  for (std::size_t at = 0; at < base.size(); ++at) {
    for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      // Writing the value already there would leave the file undamaged, and it would then count as
      // a damaged file that stayed valid.
      if (base[at] == v) continue;
      Bytes b = base;
      b[at] = v;
      SkinFile f(b);
      if (!f.is_valid()) continue;
      ++still_valid;
      // The results are dropped on purpose here and in most calls below: what counts is that the
      // reads happen, so that a memory checker can watch them.
      f.picture_stems();
      f.font_descriptions();
      // Repeats what a user of an accepted file might do: visit the nodes, look up keys and follow
      // the offsets and indices found. It also relies on validation having refused loops, since
      // otherwise the recursion would not end.
      std::function<void(std::uint32_t, bool)> walk = [&](std::uint32_t node, bool form) {
        if (!node) return;
        f.node_name(node);
        for (const auto& k : keys)
          for (int t = 0; t < 6; ++t) {
            // The number is cast to a table: 2 is read as strings, 3 as pictures and 5 as fonts,
            // so these literals must follow the order of the Table enumerators.
            std::uint32_t r = f.find_property(node, static_cast<Table>(t), k);
            if (!r) continue;
            if (t == 2) f.text_at(f.string_record(r).value);
            if (t == 3) {
              // Callers use the index directly on the list of stems, so in an accepted file it
              // must be below the count.
              EXPECT_LT(f.picture_record(r).index, f.picture_count());
            }
            if (t == 5) {
              EXPECT_LT(f.font_record(r).index, f.font_count());
            }
          }
        if (form) {
          for (std::uint32_t i = 0; i < f.auto_control_count(node); ++i) f.auto_control(node, i);
          walk(f.controls_root(node), false);
          for (const auto& n : names) f.find_in_tree(f.controls_root(node), n);
        }
        walk(f.left_child(node), form);
        walk(f.right_child(node), form);
      };
      walk(f.forms_root(), true);
      walk(f.kinds_root(), false);
      // The comma runs both lookups for each name, one in the forms tree and one in the kinds
      // tree.
      for (const auto& n : names) f.find_in_tree(f.forms_root(), n), f.find_in_tree(f.kinds_root(), n);
    }
  }
  // Octets of values, unused words and padding may change without harm.
  EXPECT_GT(still_valid, 0);
}

// --- Log texts ------------------------------------------------------------------------------------

TEST(SkinFileLog, NodeSizeAndFailureLines) {
  std::vector<std::wstring> lines;
  // Each line arrives as a view, so it is copied into a string of its own before being kept.
  skinner::write_node_size_lines([&](std::wstring_view l) { lines.emplace_back(l); });
  // The sizeof of a record and its Size constant must agree, because Size is the step from one
  // record to the next in a table. The comparison also fixes the order of the lines and the
  // newline ending each of them.
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"sizeof(IntegerNode)=8\n", L"IntegerNode::Size=8\n",
                                              L"sizeof(PointNode)=6\n", L"PointNode::Size=6\n",
                                              L"sizeof(ColorNode)=6\n", L"ColorNode::Size=6\n",
                                              L"sizeof(StringNode)=4\n", L"StringNode::Size=4\n",
                                              L"sizeof(PictureNode)=20\n", L"PictureNode::Size=20\n"}));
  // The path is put into the message as given; %app_path% is not expanded.
  EXPECT_EQ(skinner::load_failed_line(L"%app_path%\\skins\\default\\default.skin"),
            L"Error: skin [%app_path%\\skins\\default\\default.skin] failed to load\n");
  EXPECT_EQ(skinner::archive_load_failed_line(L"a.zip"),
            L"Error: skin [a.zip] failed to load from archive\n");
}

}  // namespace
