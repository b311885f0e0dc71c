// Skin compiler: source -> skin -> dump round trips, each check firing on a broken source, the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/zip_file.h"
#include "platform/native_path.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tools/skinc/skin_source.h"
#include "ui/skin/skin_file.h"

namespace {

// The sample is out of order on purpose for the dump checks: labelSpeed stands before buttonOk and
// Normal before Disabled. One colour has no alpha and one has it, and the stem and the font
// description each occur twice, so shared lists must come out with one entry. The corners end at
// 30,20, the size of the bitmap that the Program test writes as button.bmp; change one and the
// other must follow.
const char* const sample = R"(<?xml version="1.0" encoding="utf-8"?>
<skin name="Morlenta_1.0" devices="PS">
  <resolution width="240" height="320"/>
  <resolution width="480" height="640"/>
  <kind name="Auto.Button" class="button">
    <picture key="Normal" stem="button" corners="0 0 4 4 26 16 30 20" stretch="1"/>
    <font key="Normal" value="12 1 0 0 DejaVu Sans"/>
  </kind>
  <form name="FormMain">
    <point key="Size" x="240" y="268"/>
    <int key="Fullscreen" value="0"/>
    <auto name="buttonOk" kind="Auto.Button"/>
    <control name="labelSpeed" class="frame">
      <text key="Text" value="Vitesse é"/>
      <text key="AnchorX" value="BOTH_SIDE"/>
      <text key="Cursor" value="HAND"/>
      <point key="Position" x="-4" y="8"/>
      <color key="Normal" value="#102030"/>
      <color key="Disabled" value="#10203040"/>
      <font key="Normal" value="12 1 0 0 DejaVu Sans"/>
    </control>
    <control name="buttonOk">
      <text key="Action" value="BUTTON_OK"/>
      <picture key="Normal" stem="button" corners="0 0 4 4 26 16 30 20"/>
    </control>
  </form>
  <form name="FormMain480" variant-of="FormMain">
    <point key="Size" x="480" y="536"/>
  </form>
</skin>
)";

// Reads compiled bytes back through the reader before dumping them. The check is an EXPECT because
// ASSERT macros return without a value and cannot stand in a function that returns a string, so an
// invalid skin is recorded as a failure and still goes on to the dump.
std::string dump_of(const std::vector<std::uint8_t>& bytes) {
  skinner::SkinFile f(bytes);
  EXPECT_TRUE(f.is_valid());
  return skinc::dump(f);
}

std::string messages(const skinc::Compiled& c) {
  std::string all;
  for (const auto& d : c.diagnostics) all += skinc::format("s.xml", d) + "\n";
  return all;
}

// The comparison is between two dumps, not between the source and a dump, since the dump sorts and
// spells out alpha. Compiling a dump and dumping it again must give the same text, so nothing the
// dump prints may get lost or change on the way through the compiler.
TEST(Skinc, RoundTripThroughDump) {
  skinc::Compiled first = skinc::compile(sample);
  ASSERT_TRUE(first.ok()) << messages(first);
  EXPECT_TRUE(first.diagnostics.empty()) << messages(first);
  std::string text = dump_of(first.bytes);
  skinc::Compiled second = skinc::compile(text);
  ASSERT_TRUE(second.ok()) << messages(second) << text;
  EXPECT_EQ(dump_of(second.bytes), text);

  // What the dump shows: sorted trees and keys, every colour with its alpha, shared stems.
  for (const char* expected : {
           R"(<skin name="Morlenta_1.0" devices="PS">)",
           R"(<resolution width="480" height="640" />)",
           R"(<picture key="Normal" stem="button" corners="0 0 4 4 26 16 30 20" stretch="1" />)",
           R"(<color key="Disabled" value="#10203040" />)",
           R"(<color key="Normal" value="#102030FF" />)",
           R"(<text key="Text" value="Vitesse é" />)",
           R"(<point key="Position" x="-4" y="8" />)",
           R"(<auto name="buttonOk" kind="Auto.Button" />)",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // Both pairs stand the other way round in the sample, so these hold only if names and keys were
  // sorted on the way.
  EXPECT_LT(text.find(R"(<control name="buttonOk">)"), text.find(R"(<control name="labelSpeed">)"));
  EXPECT_LT(text.find(R"(<color key="Disabled")"), text.find(R"(<color key="Normal")"));
  // The kind and the control buttonOk use the same stem, and the kind and labelSpeed the same font
  // description; each pair must share one list entry.
  skinner::SkinFile f(first.bytes);
  EXPECT_EQ(f.picture_stems().size(), 1u);
  EXPECT_EQ(f.font_descriptions().size(), 1u);
}

// A source with one form; the case puts its lines inside.
std::string with_form(const std::string& body, const std::string& more = "") {
  return "<skin name=\"S\">\n<form name=\"FormMain\">\n" + body + "\n</form>\n" + more + "</skin>\n";
}

TEST(Skinc, EachCheckFires) {
  struct Case {
    std::string source;
    const char* message;
    int line;
  };
  const Case cases[] = {
      {"<skin name=\"S\"><form>", "XML:", 1},
      {"<skins name=\"S\"/>", "must be <skin>", 1},
      {with_form("<control name=\"c\"><text key=\"AnchorX\" value=\"center\"/></control>"), "is none of", 3},
      {with_form("<control name=\"c\"><text key=\"HAlignment\" value=\"MIDDLE\"/></control>"),
       "LEFT, CENTER, RIGHT", 3},
      {with_form("<control name=\"c\"><text key=\"VAlignment\" value=\"CENTER\"/></control>"), "TOP, VCENTER",
       3},
      {with_form("<control name=\"c\"><text key=\"Action\" value=\"OK\"/></control>"), "BUTTON_OK", 3},
      {with_form("<control name=\"c\"><text key=\"Cursor\" value=\"arrow\"/></control>"), "letter case", 3},
      {with_form("<control name=\"c\"><int key=\"Visible\" value=\"0\"/></control>"),
       "\"Visible\" is not supported", 3},
      {with_form("<control name=\"c\"><int key=\"Enabled\" value=\"1\"/></control>"), "\"Enabled\"", 3},
      {with_form("<control name=\"c\"><int key=\"Gestures\" value=\"1\"/></control>"), "\"Gestures\"", 3},
      {with_form("<control name=\"c\"><int key=\"WantFocus\" value=\"1\"/></control>"), "\"WantFocus\"", 3},
      {"<skin name=\"S\"><kind name=\"K\"><int key=\"WantFocus\" value=\"1\"/></kind></skin>",
       "\"WantFocus\"", 1},
      {with_form("<control name=\"s\" class=\"scrollbar\">\n<int key=\"Page\" value=\"3\"/></control>"),
       "\"Page\" is not supported on a scrollbar", 4},
      {"<skin name=\"S\"><kind name=\"Bar\" class=\"scrollbar\"><int key=\"Min\" value=\"0\"/></kind></skin>",
       "\"Min\"", 1},
      {with_form("<control name=\"e\" class=\"edit\"><text key=\"InputMode\" value=\"x\"/></control>"),
       "\"InputMode\"", 3},
      {with_form("<control name=\"e\" class=\"edit\"><int key=\"Readonly\" value=\"1\"/></control>"),
       "\"Readonly\"", 3},
      {with_form("<control name=\"e\" class=\"edit\"><text key=\"PasswordChar\" value=\"*\"/></control>"),
       "\"PasswordChar\"", 3},
      {with_form("<control name=\"e\" class=\"editor\"/>"), "unknown class", 3},
      {with_form("<point key=\"Size\" x=\"240\" y=\"70000\"/>"), "outside -32768 .. 32767", 3},
      {with_form("<int key=\"Size\" value=\"240\"/>"), "\"Size\" is read as point", 3},
      {with_form("<int key=\"N\" value=\"12abc\"/>"), "a decimal integer", 3},
      {with_form("<picture key=\"P\" stem=\"p\" corners=\"0 0 4 4 2 2 8 8\"/>"), "must not decrease along x",
       3},
      {with_form("<picture key=\"P\" stem=\"p\" corners=\"0 0 4 4\"/>"), "8 decimal integers", 3},
      {with_form("<picture key=\"P\" stem=\"p\" corners=\"0 0 0 0 1 1 1 1\" strech=\"1\"/>"),
       "no attribute \"strech\"", 3},
      {with_form("<color key=\"C\" value=\"red\"/>"), "#RRGGBB", 3},
      {with_form("<font key=\"F\" value=\"12 bold Tahoma\"/>"), "size bold italic underline face", 3},
      {with_form("<font key=\"F\" value=\"12 1 0 0\"/>"), "size bold italic underline face", 3},
      {with_form("<int key=\"K\" value=\"1\"/>\n<int key=\"K\" value=\"2\"/>"), "given twice", 4},
      {with_form("<control name=\"c\"/>\n<control name=\"c\"/>"), "control \"c\" given twice", 4},
      {with_form("<auto name=\"buttonOk\" kind=\"Auto.Button\"/>"), "has no <control>", 3},
      {with_form("<control name=\"b\" class=\"edit\"/><auto name=\"b\" kind=\"Auto.Button\"/>"),
       "built as a button", 3},
      {with_form("<wiggle/>"), "unknown element <wiggle>", 3},
      {with_form("hello"), "unexpected text", 3},
      {with_form("", "<form name=\"FormMainMenu\"/>\n"), "prefix of form \"FormMainMenu\"", 5},
      {with_form("", "<form name=\"FormList\" variant-of=\"FormMain\"/>\n"), "is not the start", 5},
      {with_form("<control name=\"c\"><text key=\"T\" value=\"" + std::string(32600, 'a') + "\"/></control>"),
       "65,536", 0},
      {"<skin name=\"" + std::string(32, 'n') + "\"/>", "longer than 31", 0},
  };
  // A case passes when some error, not a warning, has both the fragment and the exact line.
  // Further diagnostics from the same source do no harm, so a source may break more than one rule.
  for (const Case& c : cases) {
    skinc::Compiled out = skinc::compile(c.source);
    EXPECT_FALSE(out.ok()) << c.message;
    bool found = false;
    for (const auto& d : out.diagnostics)
      found |= !d.warning && d.line == c.line && d.message.find(c.message) != std::string::npos;
    // The failure text lists what was reported instead, which shows whether the wording or the
    // line moved.
    EXPECT_TRUE(found) << "expected line " << c.line << ": " << c.message << "\n" << messages(out);
  }
}

// FormMain240 is itself a prefix of FormMain2400, which would be refused for unrelated forms as it
// is for FormMain and FormMainMenu above. Here both name FormMain as their base, so it must pass.
TEST(Skinc, VariantsAndWarningsPass) {
  // Variants of one base may share its prefix; an unknown automatic kind only warns.
  std::string source = with_form("<auto name=\"x\" kind=\"Auto.Slider\"/><control name=\"x\"/>",
                                 "<form name=\"FormMain240\" variant-of=\"FormMain\"/>\n"
                                 "<form name=\"FormMain2400\" variant-of=\"FormMain\"/>\n");
  skinc::Compiled out = skinc::compile(source);
  EXPECT_TRUE(out.ok()) << messages(out);
  // Has to be an ASSERT, because the lines after it index the first diagnostic. The count also
  // shows that the shared prefix did not cause even a warning.
  ASSERT_EQ(out.diagnostics.size(), 1u) << messages(out);
  EXPECT_TRUE(out.diagnostics[0].warning);
  EXPECT_NE(skinc::format("s.xml", out.diagnostics[0]).find("s.xml:3: warning: automatic control kind"),
            std::string::npos);
}

struct Outcome {
  int status;
  std::string output;
};
Outcome run(const std::string& command) {
  // The status starts at -1, so if the call left it alone it would not compare equal to 0, the
  // value the tests take as success.
  Outcome r{-1, ""};
  r.output = test_support::run_command(command, r.status);
  return r;
}

// A 24-bit BMP of the given size, every pixel grey.
std::string bmp(int width, int height) {
  // BMP rows are padded to a multiple of 4 octets. A width of 30 needs 90 octets and gets 92, a
  // width of 59 needs 177 and gets 180. For 30x20 that makes 92 * 20 = 1,840 octets of pixels.
  int stride = (width * 3 + 3) / 4 * 4, data = stride * height;
  // The 54 octets in front are the 14 of the file header and the 40 of the info header. The fill
  // covers them too, so the header fields below must all be written, zeros included; a field left
  // out would read as 0x80 octets.
  std::string b(54 + static_cast<std::size_t>(data), '\x80');
  // Writes the low n octets of v with the lowest first, as BMP wants. The file size 1,894 of a
  // 30x20 picture is 0x766 and becomes 66 07 00 00.
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(6, 0, 4);
  // Pixel data starts right behind the two headers, at 54, which has to agree with the size given
  // to the string above.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  // A positive height means rows run from the bottom up. With one grey everywhere the order makes
  // no difference to the picture.
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(30, 0, 4);
  put(34, static_cast<std::uint32_t>(data), 4);
  put(38, 2835, 4);
  put(42, 2835, 4);
  put(46, 0, 4);
  put(50, 0, 4);
  return b;
}

using test_support::TempFolder;
using test_support::write_file;

// Each case lays out a folder of pictures and compiles one picture property against it. The
// corners are measured against real bitmaps here, which the earlier tests do not do because they
// give no picture folder.
TEST(Skinc, PictureChecks) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string picture;  // the stem and corners of one picture property
    bool pack;
    const char* message;  // nullptr: compiles
  };
  // The literal holds no zero octet, so the string keeps all 8 octets of the signature.
  const std::string png = "\x89PNG\r\n\x1a\n";  // a signature without a picture
  // The failing sizes miss by one pixel to pin the limits down. Corners ending at 30,20 fit a
  // 30x20 bitmap and 31,20 do not. For the _x2 picture the corners are doubled, so 30,20 becomes
  // 60,40 and a width of 59 is one short. A mask must match in both directions: 30x21 and 29x20
  // are refused. Button.BMP must be found for the stem button, whatever the letter case.
  const Case cases[] = {
      {{{"button.bmp", bmp(30, 20)}}, "stem=\"button\" corners=\"0 0 4 4 26 16 30 20\"", false, nullptr},
      {{{"Button.BMP", bmp(30, 20)}}, "stem=\"button\" corners=\"0 0 4 4 26 16 30 20\"", true, nullptr},
      {{}, "stem=\"button\" corners=\"0 0 1 1 2 2 3 3\"", false, "resolves to no file"},
      {{{"b.bmp", bmp(8, 8)}}, "stem=\"../b\" corners=\"0 0 1 1 2 2 3 3\"", false, "inside the skin's folder"},
      {{{"button.bmp", bmp(30, 20)}}, "stem=\"button\" corners=\"0 0 4 4 26 16 31 20\"", false,
       "reach 31,20, outside the 30x20 bitmap \"button.bmp\""},
      {{{"button.bmp", bmp(30, 20)}, {"button_x2.bmp", bmp(59, 40)}},
       "stem=\"button\" corners=\"0 0 4 4 26 16 30 20\"", false, "reach 60,40, outside the 59x40"},
      {{{"button.bmp", bmp(30, 20)}, {"button_1.bmp", bmp(30, 21)}},
       "stem=\"button\" corners=\"0 0 4 4 26 16 30 20\"", false, "mask \"button_1.bmp\" is 30x21"},
      {{{"button.bmp", bmp(30, 20)}, {"button_8.bmp", bmp(29, 20)}},
       "stem=\"button\" corners=\"0 0 4 4 26 16 30 20\"", false, "mask \"button_8.bmp\" is 29x20"},
      {{{"button.png", png}}, "stem=\"button\" corners=\"0 0 1 1 2 2 3 3\"", false, "cannot be decoded"},
      {{{"button.png", png}}, "stem=\"button\" corners=\"0 0 1 1 2 2 3 3\"", true, "GIF and BMP pictures only"},
      // Packed, the archive's order: a BMP beside a PNG is what the program reads.
      {{{"button.png", png}, {"button.bmp", bmp(30, 20)}}, "stem=\"button\" corners=\"0 0 4 4 26 16 30 20\"",
       true, nullptr},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that a picture from an earlier case cannot satisfy a stem
    // that is meant to be missing.
    TempFolder folder("morlenta-skinc-");
    ASSERT_TRUE(folder.ok());
    for (const auto& [name, bytes] : c.files) write_file(folder / name, bytes);
    skinc::Options options;
    options.picture_folder = folder.dir();
    options.pack = c.pack;
    skinc::Compiled out = skinc::compile(with_form("<picture key=\"P\" " + c.picture + "/>"), options);
    // The cases that compile all use the 30x20 bitmap. In the one with a PNG beside it, the width
    // of 30 shows that the BMP was read, because the PNG holds nothing but its signature.
    if (!c.message) {
      EXPECT_TRUE(out.ok()) << c.picture << "\n" << messages(out);
      ASSERT_EQ(out.picture_files.size(), 1u);
      EXPECT_EQ(out.picture_files[0].width, 30);
      continue;
    }
    EXPECT_FALSE(out.ok()) << c.message;
    bool found = false;
    for (const auto& d : out.diagnostics) found |= d.line == 3 && d.message.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << "expected: " << c.message << "\n" << messages(out);
  }
}

TEST(Skinc, Program) {
  namespace fs = std::filesystem;
  // One folder serves the whole test and the steps build on each other: the bitmap must be there
  // before the first compile, good.skin before it is dumped, and the text of that dump is compared
  // again with the packed skin further down.
  TempFolder folder("morlenta-skinc-");
  ASSERT_TRUE(folder.ok());
  const fs::path& dir = folder.dir();
  write_file(dir / "button.bmp", bmp(30, 20));
  // The program is taken from the build folder given by a macro, so it must have been built before
  // this test runs.
  std::string skinc = std::string(MORLENTA_BINARY_DIR) + "/tools/skinc/skinc";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the program opens it. A named stream would need an explicit close here.
  std::ofstream(dir / "good.xml") << sample;
  // Hand differs from the HAND of the sample only in letter case, which is enough to be refused.
  std::ofstream(dir / "bad.xml") << with_form(
      "<control name=\"c\"><text key=\"Cursor\" value=\"Hand\"/></control>");

  Outcome good = run(skinc + " " + (dir / "good.xml").string() + " -o " + (dir / "good.skin").string());
  EXPECT_EQ(good.status, 0) << good.output;
  Outcome dumped = run(skinc + " --dump " + (dir / "good.skin").string());
  EXPECT_EQ(dumped.status, 0);
  EXPECT_NE(dumped.output.find("<form name=\"FormMain480\" variant-of=\"FormMain\">"), std::string::npos)
      << dumped.output;

  Outcome bad = run(skinc + " " + (dir / "bad.xml").string() + " -o " + (dir / "bad.skin").string());
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.output.find("bad.xml:3: error: \"Cursor\" value \"Hand\""), std::string::npos) << bad.output;
  // A failed compile must not leave an output file behind, or a later build step could pick it up
  // as good.
  EXPECT_FALSE(fs::exists(dir / "bad.skin"));

  // A source file is not a compiled skin, so dumping it has to end in an error status with a
  // message instead of printing something.
  Outcome not_skin = run(skinc + " --dump " + (dir / "good.xml").string());
  EXPECT_NE(not_skin.status, 0);
  EXPECT_NE(not_skin.output.find("not a valid skin"), std::string::npos) << not_skin.output;

  // Packed: the skin first, then its picture, all stored; the reader and the dump take it whole.
  Outcome packed = run(skinc + " " + (dir / "good.xml").string() + " -o " + (dir / "packed.skin").string() +
                       " --pack");
  ASSERT_EQ(packed.status, 0) << packed.output;
  // The packed file goes to the same reader as a bare skin would. The callback takes the reader's
  // messages and drops them, since validity is checked on the next line.
  skinner::SkinFile f = skinner::read_skin_file(platform::internal_path((dir / "packed.skin").string()),
                                                [](std::wstring_view) {});
  EXPECT_TRUE(f.is_valid());
  liba::ZipFile zip(platform::internal_path((dir / "packed.skin").string()));
  std::vector<std::wstring> names;
  // The loop ends when no entry is left. The order of the names matters in the comparison that
  // follows: the skin comes first, and button.bmp is there once although two properties of the
  // sample use it.
  for (std::wstring name; zip.next_entry(name);) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"packed.skin", L"button.bmp"}));
  Outcome dumped_packed = run(skinc + " --dump " + (dir / "packed.skin").string());
  EXPECT_EQ(dumped_packed.status, 0);
  // Packing must not alter the skin itself, so both dumps have to be equal to the letter.
  EXPECT_EQ(dumped_packed.output, dumped.output);

  // No picture folder is given on the command line and gone.bmp does not exist beside the source,
  // so the program must report the stem by itself, with the source's name and line in front.
  std::ofstream(dir / "nopicture.xml") << with_form("<picture key=\"P\" stem=\"gone\" corners=\"0 0 1 1 2 2 3 3\"/>");
  Outcome missing = run(skinc + " " + (dir / "nopicture.xml").string() + " -o " + (dir / "n.skin").string());
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find("nopicture.xml:3: error: picture stem \"gone\" resolves to no file"),
            std::string::npos)
      << missing.output;
}

// The build compiles the sample source into the run folder, with its pictures beside it.
TEST(Skinc, BuildProducesTheSampleSkin) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(MORLENTA_BINARY_DIR) / "run" / "skins" / "sample";
  std::ifstream in(dir / "sample.skin", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. If the file is missing, the stream yields nothing and the vector stays empty.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  skinner::SkinFile f(bytes);
  // Must stop the test when it fails, because what follows walks the lists and trees of the skin.
  // The fault text is narrowed unit by unit, which suits plain ASCII.
  ASSERT_TRUE(f.is_valid()) << std::string(f.fault().begin(), f.fault().end());
  EXPECT_EQ(f.name(), L"Sample_1.0");
  // Zero means not found. It cannot be the offset of a node, since the header lies there.
  EXPECT_NE(f.find_in_tree(f.forms_root(), L"FormSample"), 0u);
  // Stems are narrowed unit by unit as well, so this works for names in plain ASCII.
  for (const std::wstring& stem : f.picture_stems())
    EXPECT_TRUE(fs::exists(dir / (std::string(stem.begin(), stem.end()) + ".bmp"))) << "picture beside the skin";
  // Compares the whole list, so a second font description in the sample source would fail here
  // too.
  EXPECT_EQ(f.font_descriptions(), (std::vector<std::wstring>{L"10 1 0 0 DejaVu Sans"}));
}

}  // namespace
