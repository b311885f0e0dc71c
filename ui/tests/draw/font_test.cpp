// Font descriptions, the shared font cache, text measuring and single-line drawing with and
// without an ellipsis: exact on the test engine, plus a few checks on DejaVu Sans.
#include "ui/draw/font.h"

#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "ui/tests/test_support.h"

using skinner::Canvas;
using skinner::CanvasImpl;
using skinner::Color;
using skinner::FontCache;
using skinner::FontHandle;
using skinner::FontSpec;
using skinner::Point;
namespace gdi = platform::gdi;
namespace font = platform::font;

namespace {

// On the test engine a 12-point font is 16 pixels high and every visible character advances 8
// pixels with a box of 7 columns.
class FontTest : public ui_test::TempFolder {
 protected:
  void SetUp() override {
    ui_test::TempFolder::SetUp();
    font::use_engine(font::Engine::test);
  }
  void TearDown() override {
    EXPECT_EQ(FontCache::size(), 0u);  // every handle of the test let go
    font::use_engine(font::Engine::freetype);
    ui_test::TempFolder::TearDown();
  }
};

using ui_test::Target;

const Color kWhite{255, 255, 255, 255};

}  // namespace

TEST(FontSpec, ParsesFourNumbersThenTheFace) {
  const struct {
    const wchar_t* text;
    bool ok;
    int size;
    bool bold, italic, underline;
    const wchar_t* face;
  } table[] = {
      {L"12 1 0 0 Tahoma", true, 12, true, false, false, L"Tahoma"},
      {L"9 0 1 1 Courier New", true, 9, false, true, true, L"Courier New"},
      {L"  +14\t-1  2 0    DejaVu Sans Mono", true, 14, true, true, false, L"DejaVu Sans Mono"},
      {L"12 1", false, 12, true, false, false, L"Tahoma"},  // fails after the bold flag
      {L"8 x 0 0 Arial", false, 8, false, false, false, L"Tahoma"},
      {L"", false, 12, false, false, false, L"Tahoma"},
      {L"- 1 0 0 Arial", false, 12, false, false, false, L"Tahoma"},
      {L"10 0 0 0", true, 10, false, false, false, L""},
      {L"99999999999 0 0 0 Big", true, INT32_MAX, false, false, false, L"Big"},
  };
  for (const auto& row : table) {
    FontSpec spec(2);
    EXPECT_EQ(spec.parse(row.text), row.ok) << row.text;
    EXPECT_EQ(spec.size, row.size) << row.text;
    EXPECT_EQ(spec.bold, row.bold) << row.text;
    EXPECT_EQ(spec.italic, row.italic) << row.text;
    EXPECT_EQ(spec.underline, row.underline) << row.text;
    EXPECT_EQ(spec.face, row.face) << row.text;
    EXPECT_EQ(spec.scale, 2);
  }
}

TEST(FontSpec, PixelHeightAndOrder) {
  auto height = [](int size, int scale) {
    FontSpec s(scale);
    s.size = size;
    return skinner::font_height(s);
  };
  EXPECT_EQ(height(12, 1), -16);
  EXPECT_EQ(height(10, 1), -13);
  EXPECT_EQ(height(12, 2), -32);
  EXPECT_EQ(height(-10, 1), 13);  // truncated toward zero
  EXPECT_EQ(height(INT32_MAX, INT32_MAX), INT32_MIN);
  FontSpec a(1), b(2);
  a.size = 40;
  EXPECT_LT(a, b);  // scale before size
  b.scale = 1;
  b.face = L"Arial";
  EXPECT_LT(b, FontSpec(1));  // same numbers: the face decides
}

TEST_F(FontTest, EqualSpecsShareOneFontAndScaleIsPartOfTheKey) {
  FontSpec spec(1);
  spec.parse(L"12 1 0 0 Tahoma");
  FontSpec other_scale(2);
  other_scale.parse(L"12 1 0 0 Tahoma");
  {
    FontHandle a(spec), b(spec), c(other_scale);
    ASSERT_NE(a.rep(), nullptr);
    EXPECT_EQ(a.rep(), b.rep());
    EXPECT_NE(a.rep(), c.rep());
    EXPECT_EQ(FontCache::size(), 2u);
    EXPECT_EQ(a.get_hfont()->desc().pixel_height, 16);
    EXPECT_EQ(c.get_hfont()->desc().pixel_height, 32);
    EXPECT_EQ(a.get_hfont()->desc().weight, 700);

    // Copies share; assignment releases the old entry; assigning to itself changes nothing.
    FontHandle d = c;
    const skinner::FontRep* c_rep = c.rep();
    c = a;
    EXPECT_EQ(c.rep(), a.rep());
    EXPECT_EQ(FontCache::size(), 2u);
    const FontHandle& same = d;
    d = same;
    EXPECT_EQ(d.rep(), c_rep);
    d.reset();
    EXPECT_EQ(FontCache::size(), 1u);
    EXPECT_EQ(d.get_hfont(), nullptr);
    FontHandle empty;
    EXPECT_EQ(empty.rep(), nullptr);
  }
  EXPECT_EQ(FontCache::size(), 0u);
}

TEST_F(FontTest, FaceIsCutTo31Characters) {
  FontSpec spec;
  spec.face = std::wstring(40, L'F');
  FontHandle h(spec);
  EXPECT_EQ(h.get_hfont()->desc().face, std::wstring(31, L'F'));
}

TEST_F(FontTest, CreationIsLoggedAndAFailedFontUsesTheDefaultFace) {
  set_log(true);
  FontSpec huge;
  huge.size = 1000;  // 1333 pixels: more than any font is made for
  FontHandle h(huge), normal{FontSpec()};
  EXPECT_EQ(h.get_hfont(), nullptr);
  ASSERT_NE(h.rep(), nullptr);
  EXPECT_EQ(log_text(),
            L"dpiy=96 log_font.lfHeight=-1333}\nERROR: FontRep::FontRep() Failed to create font\n"
            L"dpiy=96 log_font.lfHeight=-16}\n");
  // The layer's default face: 16 pixels on the test engine.
  EXPECT_EQ(h.get_text_extent(L"ab"), (Point{16, 16}));
  Target t(20, 16, 0xFF000000);
  h.draw_text(t.canvas, kWhite, L"ab", {0, 0}, {20, 16}, 0, 0);
  EXPECT_EQ(t.row(8), "#######.#######.....");
  // A handle without a font draws nothing and measures nothing.
  FontHandle none;
  EXPECT_EQ(none.get_text_extent(L"ab"), (Point{0, 0}));
  Target u(20, 16, 0xFF000000);
  none.draw_text(u.canvas, kWhite, L"ab", {0, 0}, {20, 16}, 0, 0);
  none.draw_text_ellipsis(u.canvas, kWhite, L"abcdef", {0, 0}, {20, 16}, 0, 0);
  EXPECT_EQ(u.row(8), "....................");
}

TEST_F(FontTest, MeasuresLinesOnTheTestEngine) {
  FontHandle h{FontSpec()};
  EXPECT_EQ(h.get_text_extent(L""), (Point{0, 16}));
  EXPECT_EQ(h.get_text_extent(L"abc"), (Point{24, 16}));
  EXPECT_EQ(h.get_text_extent(L"a&b"), (Point{24, 16}));  // no prefix processing
  EXPECT_EQ(h.get_text_extent(L"ab\r\ncde\rf"), (Point{24, 48}));
}

TEST_F(FontTest, DrawsOneLineAlignedAndRestoresTheContext) {
  FontHandle h{FontSpec()};
  const struct {
    int horizontal, vertical;
    int ink_row, blank_row;
    const char* ink;
  } table[] = {
      {0, 0, 0, 16, "#######.#######...................."},
      {1, 1, 10, 9, ".........#######.#######..........."},
      {2, 2, 20, 19, "...................#######.#######."},
      {7, -1, 15, 16, "#######.#######...................."},  // unknown alignments: left, top
  };
  for (const auto& row : table) {
    Target t(35, 36, 0xFF000000);
    auto stock = t.dc->select_font(font::create_font(font::FontDesc{L"Other", 30}));
    t.dc->set_text_color(gdi::rgb(1, 2, 3));
    t.dc->set_bk_mode(gdi::OPAQUE);
    auto selected = t.dc->font();
    h.draw_text(t.canvas, Color{255, 0, 0, 0}, L"a\nb", {0, 0}, {35, 36}, row.horizontal, row.vertical);
    EXPECT_EQ(t.row(row.ink_row), row.ink) << row.horizontal;
    EXPECT_EQ(t.row(row.blank_row), std::string(35, '.')) << row.horizontal;
    const int first_ink = static_cast<int>(std::string(row.ink).find('#'));
    EXPECT_EQ(ui_test::rgb_at(*t.surface, first_ink, row.ink_row), 0xFF0000u);
    // Transparent background, and the context as it was.
    EXPECT_EQ(t.dc->text_color(), gdi::rgb(1, 2, 3));
    EXPECT_EQ(t.dc->bk_mode(), gdi::OPAQUE);
    EXPECT_EQ(t.dc->font(), selected);
  }
}

TEST_F(FontTest, EllipsisKeepsTheLongestPrefixThatFits) {
  FontHandle h{FontSpec()};
  const struct {
    const wchar_t* text;
    int width;
    const wchar_t* shown;
  } table[] = {
      {L"abcdef", 30, L"ab\u2026"},
      {L"abcd", 32, L"abcd"},  // exactly as wide: whole
      {L"abcd", 31, L"ab\u2026"},
      {L"abc", 5, L"\u2026"},  // narrower than the ellipsis: the ellipsis alone
      {L"abc", 0, L"\u2026"},
      {L"", 0, L""},
      {L"ab\xD83D\xDE00"
       L"cd",
       35, L"ab\xD83D\xDE00\u2026"},
      {L"ab\xD83D\xDE00"
       L"cd",
       33, L"ab\xD83D\xDE00\u2026"},
      {L"ab\xD83D\xDE00"
       L"cd",
       32, L"ab\u2026"},
  };
  for (const auto& row : table) EXPECT_EQ(h.ellipsis_text(row.text, row.width), row.shown) << row.width;

  // Drawn: a text exactly as wide as the rectangle keeps its blank; a wider one is cut.
  Target whole(30, 16, 0xFF000000);
  h.draw_text_ellipsis(whole.canvas, kWhite, L"a b", {0, 0}, {24, 16}, 0, 0);
  EXPECT_EQ(whole.row(3), "#######.........#######.......");
  Target cut(40, 16, 0xFF000000);
  h.draw_text_ellipsis(cut.canvas, kWhite, L"abcdef", {0, 0}, {30, 16}, 0, 0);
  EXPECT_EQ(cut.row(3), "#######.#######.#######.................");
}

TEST(FontDejaVu, TahomaFallsBackAndDrawsInsideItsRectangle) {
  font::use_engine(font::Engine::freetype);
  FontHandle h{FontSpec()};
  ASSERT_NE(h.get_hfont(), nullptr);
  EXPECT_EQ(h.get_hfont()->family(), "DejaVu Sans");
  const Point extent = h.get_text_extent(L"Hello");
  EXPECT_GT(extent.x, 20);
  EXPECT_LT(extent.x, 60);
  EXPECT_EQ(extent.y, h.get_hfont()->metrics().line_height);

  Target t(80, 30, 0xFF000000);
  h.draw_text(t.canvas, kWhite, L"Hello, world", {10, 5}, {40, 20}, 1, 1);
  int inside = 0, outside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      if (ui_test::rgb_at(*t.surface, x, y)) ++(x >= 10 && x < 50 && y >= 5 && y < 25 ? inside : outside);
  EXPECT_GT(inside, 30);
  EXPECT_EQ(outside, 0);

  // Real glyphs of different widths: whatever the width, the cut never splits a surrogate pair.
  const std::wstring text = L"\xD83D\xDE00x\xD834\xDD1E\uFFFDy\xD83D\xDE00";
  const int full = h.get_text_extent(text).x;
  for (int width = 0; width <= full; ++width) {
    std::wstring shown = h.ellipsis_text(text, width);
    ASSERT_GE(shown.size(), 1u);
    if (width < full) {
      ASSERT_EQ(shown.back(), L'\u2026');
    }
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
      if (shown[i] >= 0xD800 && shown[i] <= 0xDBFF) {
        ASSERT_TRUE(shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF) << width;
      }
    }
  }
}
