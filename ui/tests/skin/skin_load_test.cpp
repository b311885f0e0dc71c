// Loading a skin: the bytes from a plain file or a stored zip member, the log lines of the reader,
// its pictures and fonts, and the skins that load as invalid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/skinwriter/skin_writer.h"
#include "ui/skin/properties.h"
#include "ui/skin/properties_impl.h"
#include "ui/skin/skin_file.h"
#include "ui/tests/draw/picture_files.h"
#include "ui/tests/test_support.h"

namespace {

using ui_test::Octets;

// A refusal by the writer fails the test with the writer's own message, yet the octets are
// returned all the same, so the caller runs on and its later failures may be mere consequences of
// this one.
Octets compile(const skinwriter::Skin& skin) {
  skinwriter::Output out = skinwriter::write(skin);
  EXPECT_TRUE(out.ok()) << platform::text::utf16_to_utf8(out.error);
  return out.bytes;
}

// The inner part ends where the source does, so w and h bound both; the origins keep the writer's
// defaults.
skinwriter::Picture picture(std::wstring stem, std::uint16_t w, std::uint16_t h) {
  skinwriter::Picture p;
  p.stem = std::move(stem);
  p.source_end = {w, h};
  p.inner_end = p.source_end;
  return p;
}

// A skin named name with one form that uses the given pictures and fonts.
skinwriter::Skin skin_with(std::wstring name, const std::vector<std::wstring>& stems,
                           const std::vector<std::wstring>& fonts = {}) {
  skinwriter::Skin skin;
  skin.name = std::move(name);
  skin.resolutions = {{240, 320}};
  skinwriter::Form& form = skin.form(L"FormMain");
  form.point(L"Size", 240, 268);
  skinwriter::Node& control = form.control(L"labelTitle");
  // The index in the key keeps the keys apart when a stem is repeated: red, blue, red gives P0, P1
  // and P2, with P0 and P2 naming the same picture.
  for (std::size_t i = 0; i < stems.size(); ++i)
    control.picture(L"P" + std::to_wstring(i), picture(stems[i], 8, 8));
  for (std::size_t i = 0; i < fonts.size(); ++i) control.font(L"F" + std::to_wstring(i), fonts[i]);
  return skin;
}

// What the reader reports gathers in lines_, which grows from read to read; a test that checks the
// lines of one read has to clear it first.
class SkinLoad : public ui_test::TempFolder {
 protected:
  // Takes a name within the temporary folder. A file that is no valid skin shows as an empty name,
  // which is how the cases below tell a refusal.
  std::wstring read_name(const std::string& file) {
    return skinner::read_skin_file(path(file), [&](std::wstring_view l) { lines_ += l; }).name();
  }
  std::wstring lines_;
};

// Which octets are the skin: the first ".skin" member among the leading stored members, else the
// whole file.
TEST_F(SkinLoad, PlainFileOrStoredMember) {
  // The two skins differ in nothing but their name, so the name read back tells which member was
  // taken.
  Octets a = compile(skin_with(L"A", {})), b = compile(skin_with(L"B", {}));
  struct Case {
    const char* what;
    Octets file;
    const wchar_t* name;  // of the skin read; empty: invalid
  } cases[] = {
      {"plain file", a, L"A"},
      {"sole member", ui_test::make_zip({{"a.skin", a}}), L"A"},
      {"second member in capitals",
       ui_test::make_zip({{"readme.txt", {'h', 'i'}}, {"skins/B.SKIN", b}, {"a.skin", a}}), L"B"},
      {"the first of two skins", ui_test::make_zip({{"b.skin", b}, {"a.skin", a}}), L"B"},
      {"a skin behind a compressed member is not seen",
       ui_test::make_zip({{"x.bmp", {1, 2, 3}, true}, {"a.skin", a}}), L""},
      {"compressed skin member", ui_test::make_zip({{"a.skin", a, true}}), L""},
      {"no skin member: the archive read as a plain file", ui_test::make_zip({{"a.txt", a}}), L""},
      {"a name with skin but no dot", ui_test::make_zip({{"askin", a}}), L""},
      {"empty file", {}, L""},
  };
  for (const Case& c : cases) {
    // Each case is written under the same file name, and lines_ is cleared before the read so that
    // a line from one case is not blamed on the next.
    put("skin.skin", c.file);
    lines_.clear();
    EXPECT_EQ(read_name("skin.skin"), c.name) << c.what;
    EXPECT_EQ(lines_, L"") << c.what;
  }
  EXPECT_EQ(read_name("missing.skin"), L"");
  EXPECT_EQ(lines_, L"") << "a file that cannot be opened reads as no bytes, without a line";
}

TEST_F(SkinLoad, OversizedSkinIsRefusedWithALine) {
  Octets big(skinner::SkinFile::max_size + 1, 0);
  put("big.skin", big);
  EXPECT_EQ(read_name("big.skin"), L"");
  // An empty name is what other invalid files give as well, so this exact line is what shows that
  // the size was the reason.
  EXPECT_EQ(lines_, L"Error: skin [" + path("big.skin") + L"] is larger than a skin may be\n");
}

TEST_F(SkinLoad, PicturesThenFonts) {
  // The log has to be on before the skin is constructed, because the lines searched for at the end
  // are written during loading.
  set_log(true);
  put("red.bmp", ui_test::make_bmp(ui_test::plain_image(8, 8, 0xFFFF0000)));
  put("blue.bmp", ui_test::make_bmp(ui_test::plain_image(8, 8, 0xFF0000FF)));
  put("s.skin", compile(skin_with(L"S", {L"red", L"blue", L"red"}, {L"10 1 0 0 DejaVu Sans", L"9 1"})));
  skinner::PropertiesImpl impl(path("s.skin"), {240, 320}, {240, 268});
  ASSERT_TRUE(impl.is_valid());
  // Three picture properties name two different stems, and a stem used twice is loaded once.
  ASSERT_EQ(impl.pictures().size(), 2u);
  EXPECT_EQ(impl.pictures()[1].get_bitmap()->width, 8);
  ASSERT_EQ(impl.fonts().size(), 2u);
  // The expected handle is built by hand and compared by rep, which works because equal
  // descriptions lead to the same rep. "10 1 0 0 DejaVu Sans" reads as size 10, bold, two zeros
  // that agree with the defaults here, and the face.
  skinner::FontSpec bold(1);
  bold.size = 10;
  bold.bold = true;
  bold.face = L"DejaVu Sans";
  EXPECT_EQ(impl.fonts()[0].rep(), skinner::FontHandle(bold).rep());
  skinner::FontSpec cut(1);  // a description that stops early keeps the defaults after it
  cut.size = 9;
  cut.bold = true;
  EXPECT_EQ(impl.fonts()[1].rep(), skinner::FontHandle(cut).rep());

  std::wstring log = log_text();
  // The block is searched as one string, so its lines must follow each other in this order with
  // nothing between them. For each record the two numbers must agree, as the 20 and 20 of
  // PictureNode do.
  EXPECT_NE(log.find(L"sizeof(IntegerNode)=8\nIntegerNode::Size=8\nsizeof(PointNode)=6\nPointNode::Size=6\n"
                     L"sizeof(ColorNode)=6\nColorNode::Size=6\nsizeof(StringNode)=4\nStringNode::Size=4\n"
                     L"sizeof(PictureNode)=20\nPictureNode::Size=20\n"),
            std::wstring::npos)
      << platform::text::utf16_to_utf8(log);
}

TEST_F(SkinLoad, FirstMissingPictureMakesTheSkinInvalid) {
  set_log(true);
  put("red.bmp", ui_test::make_bmp(ui_test::plain_image(8, 8, 0xFFFF0000)));
  // Only red has a file. Loading meets gone before lost, so the log names gone, lost is not tried,
  // and the font is not made although its description is fine.
  put("s.skin", compile(skin_with(L"S", {L"red", L"gone", L"lost"}, {L"10 1 0 0 DejaVu Sans"})));
  skinner::PropertiesImpl impl(path("s.skin"), {240, 320}, {240, 268});
  EXPECT_FALSE(impl.is_valid());
  EXPECT_TRUE(impl.fonts().empty()) << "loading ends at the first failure";
  std::wstring log = log_text();
  EXPECT_NE(log.find(L"PropertiesImpl::PropertiesImpl picture failed to load {gone}\n"), std::wstring::npos);
  EXPECT_EQ(log.find(L"{lost}"), std::wstring::npos);

  // The same skin through Properties: load reports the failure, and check_version then refuses
  // even the right name and screen.
  skinner::Properties properties;
  EXPECT_FALSE(properties.load(path("s.skin"), {240, 320}, {240, 268}));
  EXPECT_FALSE(properties.check_version(L"S", {240, 320}));
}

// Pictures come from the members of a packed skin as well.
TEST_F(SkinLoad, PackedSkinWithItsPictures) {
  // This test puts no separate red.bmp into the folder, so the picture has to come out of the
  // archive.
  Octets skin = compile(skin_with(L"S", {L"red"}));
  put("packed.skin",
      ui_test::make_zip(
          {{"s.skin", skin}, {"red.bmp", ui_test::make_bmp(ui_test::plain_image(8, 8, 0xFFFF0000))}}));
  skinner::PropertiesImpl impl(path("packed.skin"), {240, 320}, {240, 268});
  EXPECT_TRUE(impl.is_valid());
  EXPECT_EQ(impl.pictures().size(), 1u);
}

// A work area given as 0 x 0 is the device's.
TEST_F(SkinLoad, WorkAreaFromTheDevice) {
  put("s.skin", compile(skin_with(L"S", {})));
  skinner::PropertiesImpl impl(path("s.skin"), {240, 320}, {0, 0});
  // The height is 320 less twice 26, which is 268: the same work area that the other tests pass by
  // hand.
  EXPECT_EQ(impl.work_area(), (skinner::Point{240, 320 - 2 * 26}));
}

}  // namespace
