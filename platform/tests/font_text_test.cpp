// Text measurement and drawing on the deterministic test engine, where every size is exact.
#include <gtest/gtest.h>

#include "platform/gdi/draw_text.h"

using namespace platform;
using namespace platform::gdi;

namespace {

constexpr uint32_t kBlack = 0xFF000000;

class TestEngine : public ::testing::Test {
 protected:
  void SetUp() override { font::use_engine(font::Engine::test); }
  void TearDown() override { font::use_engine(font::Engine::freetype); }

  // Test font of 8 pixels: line height 8, ascent 6, advance 4, boxes 3 wide.
  static std::shared_ptr<const font::Font> font8(int weight = 400, bool underline = false) {
    return font::create_font(font::FontDesc{L"Tahoma", -8, weight, false, underline});
  }

  // A black surface with a context that draws white text in `f`.
  std::unique_ptr<DeviceContext> canvas(int w, int h, std::shared_ptr<const font::Font> f = font8()) {
    auto s = Surface::create(w, h);
    s->fill(kBlack);
    auto dc = DeviceContext::over(s);
    dc->select_font(std::move(f));
    dc->set_text_color(rgb(255, 255, 255));
    dc->set_bk_mode(TRANSPARENT);
    return dc;
  }

  // The box around every pixel that is not black.
  static Rect painted(const Surface& s) {
    Rect r{s.width(), s.height(), 0, 0};
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (s.at(x, y) != kBlack)
          r = Rect{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                   std::max(r.bottom, y + 1)};
    return r.empty() ? Rect{} : r;
  }
};

}  // namespace

TEST_F(TestEngine, MeasuresLinesLikeTheHandheld) {
  auto f = font8();
  struct Case {
    std::wstring text;
    int width, height;
  } cases[] = {
      {L"", 0, 8},  // an empty text is one line high
      {L"ab", 8, 8},
      {L"a b", 12, 8},                // a space takes room
      {L"a\tb\x7F\x85", 8, 8},        // control characters take none
      {L"ab\r\nabcd\nx\ry", 16, 32},  // CR LF, LF and CR each end a line
      {L"ab\n", 8, 16},
      {L"&a", 8, 8},                                                 // no prefix processing
      {std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}, 8, 8},  // a surrogate pair is one character
      {std::wstring{wchar_t(0xDC00), L'a'}, 8, 8},                   // a lone surrogate is one too
  };
  for (const auto& c : cases) {
    auto e = font::measure_text(*f, c.text);
    EXPECT_EQ(e.width, c.width) << font::code_points(c.text).size();
    EXPECT_EQ(e.height, c.height) << font::code_points(c.text).size();
  }
  EXPECT_EQ(font::measure_text(*font8(700), L"ab").width, 10);  // bold adds a column per character

  Rect r{0, 0, 1, 1};
  auto dc = canvas(4, 4);
  EXPECT_EQ(draw_text(*dc, L"abc\nd", r, DT_CALCRECT | DT_NOPREFIX | DT_VCENTER), 16);
  EXPECT_EQ(r, (Rect{0, 0, 12, 16}));
  EXPECT_EQ(painted(dc->surface()), Rect{});  // measuring draws nothing
}

TEST_F(TestEngine, CreateChecksHeightAndCutsTheFace) {
  std::wstring face(40, L'x');
  auto f = font::create_font(font::FontDesc{face, -16, 400, false, false});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->desc().face, std::wstring(31, L'x'));
  EXPECT_EQ(f->desc().pixel_height, 16);
  EXPECT_EQ(f->metrics().line_height, 16);
  std::wstring split(30, L'x');
  split += {wchar_t(0xD83D), wchar_t(0xDE00)};
  EXPECT_EQ(font::create_font(font::FontDesc{split, 16})->desc().face, std::wstring(30, L'x'));
  EXPECT_EQ(font::create_font(font::FontDesc{L"a", 0})->metrics().line_height, 16);
  EXPECT_EQ(font::create_font(font::FontDesc{L"a", font::max_pixel_height + 1}), nullptr);
  EXPECT_EQ(font::create_font(font::FontDesc{L"a", -font::max_pixel_height - 1}), nullptr);
}

TEST_F(TestEngine, SingleLineAlignment) {
  struct Case {
    uint32_t flags;
    Rect rect;
    Rect painted;
  } cases[] = {
      {DT_LEFT | DT_TOP, {0, 0, 40, 20}, {0, 0, 7, 8}},
      {DT_CENTER, {0, 0, 40, 20}, {16, 0, 23, 8}},
      {DT_RIGHT, {0, 0, 40, 20}, {32, 0, 39, 8}},
      {DT_VCENTER, {0, 0, 40, 20}, {0, 6, 7, 14}},
      {DT_BOTTOM, {0, 0, 40, 20}, {0, 12, 7, 20}},
      {DT_CENTER | DT_VCENTER, {4, 2, 36, 18}, {16, 6, 23, 14}},
      {DT_RIGHT | DT_BOTTOM, {4, 2, 36, 18}, {28, 10, 35, 18}},
  };
  for (const auto& c : cases) {
    auto dc = canvas(40, 20);
    Rect r = c.rect;
    EXPECT_EQ(draw_text(*dc, L"ab", r, c.flags | DT_SINGLELINE | DT_NOPREFIX), 8);
    EXPECT_EQ(painted(dc->surface()), c.painted) << c.flags;
  }
}

TEST_F(TestEngine, ClippedToItsRectangleAndTheContextClip) {
  auto dc = canvas(40, 10);
  Rect r{0, 0, 6, 10};
  draw_text(*dc, L"abcd", r, DT_SINGLELINE);
  EXPECT_EQ(painted(dc->surface()), (Rect{0, 0, 6, 8}));

  auto dc2 = canvas(40, 10);
  dc2->intersect_clip(Rect{5, 0, 40, 3});
  Rect whole{0, 0, 40, 10};
  draw_text(*dc2, L"abcd", whole, DT_SINGLELINE);
  EXPECT_EQ(painted(dc2->surface()), (Rect{5, 0, 15, 3}));
}

TEST_F(TestEngine, BackgroundModesUnderlineAndAlpha) {
  auto dc = canvas(12, 8);
  dc->surface().fill(0x40000000);  // black with alpha 0x40
  dc->set_text_color(rgb(255, 0, 0));
  dc->set_bk_color(rgb(0, 0, 255));
  Rect r{0, 0, 12, 8};
  draw_text(*dc, L"ab", r, DT_SINGLELINE);
  EXPECT_EQ(dc->surface().at(0, 0), 0x40FF0000u);  // glyph in the text colour, alpha kept
  EXPECT_EQ(dc->surface().at(3, 0), 0x40000000u);  // the gap between boxes: background left alone
  dc->set_bk_mode(OPAQUE);
  draw_text(*dc, L"ab", r, DT_SINGLELINE);
  EXPECT_EQ(dc->surface().at(3, 0), 0x400000FFu);  // now filled with the background colour
  EXPECT_EQ(dc->surface().at(9, 0), 0x40000000u);  // but only behind the text

  auto ul = canvas(12, 8, font8(400, true));
  Rect r2{0, 0, 12, 8};
  draw_text(*ul, L"a b", r2, DT_SINGLELINE);
  for (int x = 0; x < 12; ++x)
    EXPECT_NE(ul->surface().at(x, 7), kBlack) << x;  // underline runs under the space
  EXPECT_EQ(ul->surface().at(4, 6), kBlack);
}

TEST_F(TestEngine, LineBreaksAndControlsInSingleAndMultiLineDrawing) {
  auto dc = canvas(20, 20);
  Rect r{0, 0, 20, 20};
  draw_text(*dc, L"a\nb", r, DT_SINGLELINE);
  EXPECT_EQ(painted(dc->surface()), (Rect{0, 0, 7, 8}));  // the break is invisible, no second line

  auto multi = canvas(20, 20);
  Rect r2{0, 0, 20, 20};
  EXPECT_EQ(draw_text(*multi, L"a\r\nbb", r2, DT_RIGHT), 16);
  EXPECT_EQ(painted(multi->surface()), (Rect{12, 0, 19, 16}));
  EXPECT_NE(multi->surface().at(16, 0), kBlack);  // "a" right-aligned on the first line
  EXPECT_EQ(multi->surface().at(12, 0), kBlack);
  EXPECT_NE(multi->surface().at(12, 8), kBlack);  // "bb" on the second
}

TEST_F(TestEngine, NoFontDrawsWithTheStockFont) {
  auto s = Surface::create(20, 20);
  auto dc = DeviceContext::over(s);
  ASSERT_NE(dc->font(), nullptr);
  EXPECT_EQ(dc->font(), font::default_font());
  EXPECT_EQ(dc->font()->metrics().line_height, 16);
}
