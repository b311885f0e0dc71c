// The FreeType engine on the installed DejaVu faces: a missing face falls back, text renders
// inside its box, and bold, italic and underline change what is drawn.
#include <gtest/gtest.h>

#include "platform/gdi/draw_text.h"

using namespace platform;
using namespace platform::gdi;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

std::shared_ptr<const font::Font> face(const wchar_t* name, int weight = 400, bool italic = false,
                                       bool underline = false) {
  return font::create_font(font::FontDesc{name, -16, weight, italic, underline});
}

// Draws black text on white and returns the surface.
std::shared_ptr<Surface> render(std::shared_ptr<const font::Font> f, const wchar_t* text,
                                Rect rect = {0, 0, 80, 24}) {
  auto s = Surface::create(80, 24);
  s->fill(kWhite);
  auto dc = DeviceContext::over(s);
  dc->select_font(std::move(f));
  dc->set_bk_mode(TRANSPARENT);
  draw_text(*dc, text, rect, DT_SINGLELINE | DT_NOPREFIX);
  return s;
}

int dark_pixels(const Surface& s, Rect in) {
  int n = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) n += in.contains(x, y) && s.at(x, y) != kWhite;
  return n;
}

}  // namespace

TEST(FreeType, MissingFaceFallsBackToDejaVuSans) {
  auto tahoma = face(L"Tahoma");
  ASSERT_NE(tahoma, nullptr);
  EXPECT_EQ(tahoma->family(), "DejaVu Sans");
  EXPECT_EQ(face(L"No Such Face At All")->family(), "DejaVu Sans");
  EXPECT_EQ(face(L"DejaVu Sans Mono")->family(), "DejaVu Sans Mono");
  EXPECT_EQ(face(L"dejavu sans mono")->family(), "DejaVu Sans Mono");  // family names ignore case
}

TEST(FreeType, DejaVuSansMeasuresAndRendersInsideItsBox) {
  auto f = face(L"DejaVu Sans");
  ASSERT_NE(f, nullptr);
  const auto& m = f->metrics();
  EXPECT_GE(m.line_height, 17);  // a 16-pixel em plus room above and below
  EXPECT_LE(m.line_height, 21);
  EXPECT_EQ(m.line_height, m.ascent + m.descent);
  auto e = font::measure_text(*f, L"Hello");
  EXPECT_GT(e.width, 25);
  EXPECT_LT(e.width, 60);
  EXPECT_EQ(e.height, m.line_height);
  EXPECT_EQ(font::measure_text(*f, L"Hello\nHello").height, 2 * m.line_height);
  EXPECT_EQ(font::measure_text(*f, L"Hel\x01lo").width, e.width);  // control characters are invisible

  auto s = render(f, L"Hello");
  EXPECT_GT(dark_pixels(*s, Rect{0, 0, e.width + 1, e.height}), 40);
  EXPECT_EQ(dark_pixels(*s, Rect{e.width + 1, 0, 80, 24}), 0);
  // Anti-aliased: some edge pixels are between the text colour and the background.
  bool grey = false;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) grey |= (s->at(x, y) & 0xFF) > 0 && (s->at(x, y) & 0xFF) < 255;
  EXPECT_TRUE(grey);
  // Clipped to its rectangle.
  auto cut = render(f, L"Hello", Rect{0, 0, 10, 24});
  EXPECT_EQ(dark_pixels(*cut, Rect{10, 0, 80, 24}), 0);
  EXPECT_GT(dark_pixels(*cut, Rect{0, 0, 10, 24}), 0);
}

TEST(FreeType, BoldItalicAndUnderlineChangeTheDrawing) {
  auto regular = render(face(L"DejaVu Sans"), L"Ill");
  auto bold = face(L"DejaVu Sans", 700);
  EXPECT_GT(font::measure_text(*bold, L"Illlll").width,
            font::measure_text(*face(L"DejaVu Sans"), L"Illlll").width);
  EXPECT_GT(dark_pixels(*render(bold, L"Ill"), Rect{0, 0, 80, 24}),
            dark_pixels(*regular, Rect{0, 0, 80, 24}));

  // Italic (synthesised where no oblique face is installed) leans: the top of an "l" moves right.
  auto leftmost_dark = [](const Surface& s, int y) {
    for (int x = 0; x < s.width(); ++x)
      if ((s.at(x, y) & 0xFF) < 128) return x;
    return -1;
  };
  auto upright = render(face(L"DejaVu Sans"), L"l");
  auto italic = render(face(L"DejaVu Sans", 400, true), L"l");
  int top = face(L"DejaVu Sans")->metrics().ascent - 10, bottom = face(L"DejaVu Sans")->metrics().ascent - 1;
  EXPECT_EQ(leftmost_dark(*upright, top), leftmost_dark(*upright, bottom));
  EXPECT_GT(leftmost_dark(*italic, top), leftmost_dark(*italic, bottom));

  auto f = face(L"DejaVu Sans", 400, false, true);
  auto underlined = render(f, L"o o");
  const int baseline = f->metrics().ascent;
  int line_row = -1;
  for (int y = baseline; y < f->metrics().line_height && line_row < 0; ++y) {
    bool across = true;
    for (int x = 0; x < font::measure_text(*f, L"o o").width; ++x) across &= underlined->at(x, y) != kWhite;
    if (across) line_row = y;
  }
  EXPECT_GE(line_row, baseline);
}
