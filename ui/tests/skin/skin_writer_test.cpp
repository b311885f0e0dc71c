// Skin writer: the limits of the format are refused with a message that says where, and what fits
// up to each limit reads back.
#include "tools/skinwriter/skin_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/skin/skin_file.h"

namespace {

using skinwriter::Skin;

// The corners keep their defaults, since the writer tests that use this look at the stem alone.
skinwriter::Picture stem(std::wstring s) {
  skinwriter::Picture p;
  p.stem = std::move(s);
  return p;
}

TEST(SkinWriter, LimitsAndMistakes) {
  struct Case {
    const char* what;
    // Receives a skin that already has FormMain with an integer "Size". So forms[0] exists, and
    // adding the form or that integer key once more makes a duplicate.
    std::function<void(Skin&)> change;
    // Part of the expected message is enough, so the wording around it may change.
    const wchar_t* error;  // nullptr: written and read back as valid
  };
  // Most limits come in pairs, the largest value that passes and the first that does not, such as
  // a name of 31 and of 32 units. That pins the boundary itself, where a single case would only
  // show that some limit exists.
  const Case cases[] = {
      {"name of 31 units", [](Skin& s) { s.name = std::wstring(31, L'n'); }, nullptr},
      {"name of 32 units", [](Skin& s) { s.name = std::wstring(32, L'n'); }, L"skin name"},
      {"devices of 32 units", [](Skin& s) { s.devices = std::wstring(32, L'P'); }, L"devices"},
      {"33 resolutions",
       [](Skin& s) {
         s.resolutions.resize(33, {240, 320});
       },
       L"32 design"},
      {"32 resolutions",
       [](Skin& s) {
         // The 32 entries are equal, so a repeated resolution is no mistake; it is the count that
         // is limited.
         s.resolutions.resize(32, {240, 320});
       },
       nullptr},
      {"form given twice", [](Skin& s) { s.form(L"FormMain"); }, L"{FormMain} given twice"},
      {"kind given twice", [](Skin& s) { s.kind(L"K"), s.kind(L"K"); }, L"given twice"},
      {"control given twice in a form", [](Skin& s) { s.forms[0].control(L"c"), s.forms[0].control(L"c"); },
       L"form {FormMain} controls"},
      {"one control name in two forms",
       [](Skin& s) { s.forms[0].control(L"c"), s.form(L"F2").control(L"c"); }, nullptr},
      {"key twice in one table", [](Skin& s) { s.forms[0].integer(L"Size", 1); },
       L"form {FormMain}: integer key {Size} given twice"},
      {"one key in two tables", [](Skin& s) { s.forms[0].point(L"Size", 1, 2); }, nullptr},
      {"empty key", [](Skin& s) { s.kind(L"K").text(L"", L"v"); }, L"empty text key"},
      {"nameless node", [](Skin& s) { s.forms[0].control(L""); }, L"without a name"},
      {"key of 255 units", [](Skin& s) { s.forms[0].integer(std::wstring(255, L'k'), 1); }, nullptr},
      {"key of 256 units", [](Skin& s) { s.forms[0].integer(std::wstring(256, L'k'), 1); },
       L"longer than 255"},
      {"zero unit inside a text", [](Skin& s) { s.kind(L"K").text(L"T", std::wstring(L"a\0b", 3)); },
       L"zero"},
      {"unit beyond 16 bits", [](Skin& s) { s.kind(std::wstring(1, static_cast<wchar_t>(0x10000))); },
       L"16 bits"},
      {"picture without a stem", [](Skin& s) { s.kind(L"K").picture(L"P", stem(L"")); }, L"without a stem"},
      {"256 stems",
       [](Skin& s) {
         // Each stem sits in a kind of its own, so that the key P can be used again and again
         // without becoming a duplicate.
         for (int i = 0; i < 256; ++i)
           s.kind(L"K" + std::to_wstring(i)).picture(L"P", stem(std::to_wstring(i)));
       },
       nullptr},
      {"257 stems",
       [](Skin& s) {
         // One round more: stems 0 to 256 are 257 different ones.
         for (int i = 0; i < 257; ++i)
           s.kind(L"K" + std::to_wstring(i)).picture(L"P", stem(std::to_wstring(i)));
       },
       L"256 picture stems"},
      {"low texts past 65,536", [](Skin& s) { s.kind(L"K").text(L"T", std::wstring(32496, L'a')); },
       L"65,536"},
      {"one long text used twice is stored once",
       [](Skin& s) {
         // At two octets a unit, 20,000 units take 40,000 octets. Two copies would need 80,000 and
         // go past 65,536, so passing shows that the text is shared. The single text of 32,496
         // units in the case before takes 64,992, which leaves 544 for the rest, and that is too
         // little.
         s.kind(L"K1").text(L"T", std::wstring(20000, L'a'));
         s.kind(L"K2").text(L"T", std::wstring(20000, L'a'));
       },
       nullptr},
      {"automatic control name too long",
       [](Skin& s) {
         // The limit of 255 units for keys holds for these names too, so 256 is the first length
         // refused.
         s.forms[0].auto_controls.push_back({std::wstring(256, L'c'), L"Auto.Button"});
       },
       L"automatic controls"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so the changes do not add up.
    Skin skin;
    skin.form(L"FormMain").integer(L"Size", 0);
    c.change(skin);
    skinwriter::Output out = skinwriter::write(skin);
    if (c.error) {
      EXPECT_FALSE(out.ok()) << c.what;
      EXPECT_NE(out.error.find(c.error), std::wstring::npos)
          << c.what << ": " << std::string(out.error.begin(), out.error.end());
      // A refused skin yields no octets at all rather than a partial file that someone might save.
      EXPECT_TRUE(out.bytes.empty()) << c.what;
    } else {
      // An assertion, since reading back makes sense only if something was written.
      ASSERT_TRUE(out.ok()) << c.what << ": " << std::string(out.error.begin(), out.error.end());
      skinner::SkinFile f(out.bytes);
      EXPECT_TRUE(f.is_valid()) << c.what << ": " << std::string(f.fault().begin(), f.fault().end());
    }
  }
}

TEST(SkinWriter, LastOfTwoHundredFiftySixStemsIsAddressable) {
  Skin skin;
  // Counting from 1000 gives each name four digits, so K1000 to K1255 sort by name as they do by
  // number. With K0 to K255, K10 would come before K2 and the last kind by name would not hold the
  // last stem.
  for (int i = 0; i < 256; ++i)
    skin.kind(L"K" + std::to_wstring(1000 + i)).picture(L"P", stem(std::to_wstring(i)));
  skinner::SkinFile f(skinwriter::write(skin).bytes);
  ASSERT_TRUE(f.is_valid());
  std::uint32_t last = f.find_in_tree(f.kinds_root(), L"K1255");
  auto p = f.picture_record(f.find_property(last, skinner::Table::picture, L"P"));
  // The highest index that 256 stems can have; it must come back as 255 and not as a negative
  // number before it is used to look up the stem.
  EXPECT_EQ(p.index, 255);
  EXPECT_EQ(f.picture_stems()[p.index], L"255");
}

TEST(SkinWriter, OrderIsUnsignedUnitOrder) {
  // A name sorts before a longer one that begins with it. Otherwise the first differing unit
  // decides by its number, so Z (0x5A) comes before a (0x61). In the pair 0x7FFF and 0xFFFF a
  // signed 16-bit comparison would read the latter as -1 and turn the order round.
  EXPECT_LT(skinwriter::compare_names(L"Size", L"SizeNoButtons"), 0);
  EXPECT_LT(skinwriter::compare_names(L"Z", L"a"), 0);
  EXPECT_LT(skinwriter::compare_names(L"z", L"\u00e9"), 0);
  EXPECT_LT(skinwriter::compare_names(L"\u7fff", L"\uffff"), 0);
  EXPECT_EQ(skinwriter::compare_names(L"", L""), 0);
  // Units above 0x7FFF sort after plain letters in the file as well.
  Skin skin;
  // The higher name is added first, so the order of the calls is not the sorted one. If the writer
  // sorted differently from the way the reader searches, one of the two lookups below would miss
  // and return 0.
  skin.kind(L"\uffffKind");
  skin.kind(L"Kind");
  skinner::SkinFile f(skinwriter::write(skin).bytes);
  ASSERT_TRUE(f.is_valid());
  EXPECT_NE(f.find_in_tree(f.kinds_root(), L"\uffffKind"), 0u);
  EXPECT_NE(f.find_in_tree(f.kinds_root(), L"Kind"), 0u);
}

}  // namespace
