// Lays out lines of text in a rectangle and blends the font's glyph coverage in the text colour.
#include "platform/gdi/draw_text.h"

#include <algorithm>

namespace platform::gdi {
namespace {

// Rounded weighted mean: a of 255 returns `over` exactly and 0 returns `under`, and the 127 rounds
// to nearest. With over 200, under 100 and a 128 the sum is 38427, giving 150.
inline uint8_t blend(uint8_t over, uint8_t under, unsigned a) {
  return static_cast<uint8_t>((over * a + under * (255 - a) + 127) / 255);
}

// (x0, y0) is where the glyph's top left falls and may lie outside the clip; only the part common
// to both is visited.
void draw_glyph(Surface& s, const Rect& clip, const font::Glyph& g, int x0, int y0, Color c) {
  Rect r = intersect(Rect{x0, y0, x0 + g.width, y0 + g.height}, clip);
  if (r.empty()) return;
  const uint8_t cr = red_of(c), cg = green_of(c), cb = blue_of(c);
  for (int y = r.top; y < r.bottom; ++y) {
    // Coverage is indexed from the glyph's own corner, not the clipped one: with x0 = -2 and a
    // clip starting at 0, the first column read is 2.
    const uint8_t* cov = g.coverage.data() + static_cast<size_t>(y - y0) * g.width;
    uint8_t* px = s.row(y);
    for (int x = r.left; x < r.right; ++x) {
      unsigned a = cov[x - x0];
      if (a == 0) continue;
      uint8_t* p = px + 4 * x;  // blue, green, red, alpha; alpha is kept
      p[0] = blend(cb, p[0], a);
      p[1] = blend(cg, p[1], a);
      p[2] = blend(cr, p[2], a);
    }
  }
}

}  // namespace

// Measures with the same line splitting and line_width as drawing, so a DT_CALCRECT call predicts
// what a later drawing call covers. That call returns before any pixel or clip is touched.
int draw_text(DeviceContext& dc, std::wstring_view text, Rect& rect, uint32_t format) {
  auto font = dc.font();
  if (!font) return 0;
  const font::FontMetrics& m = font->metrics();
  const bool single = format & DT_SINGLELINE;
  std::vector<std::u32string> lines;
  if (single)
    lines.push_back(font::code_points(text));
  else
    lines = font::split_lines(text);
  const int height = static_cast<int>(lines.size()) * m.line_height;

  if (format & DT_CALCRECT) {
    int width = 0;
    for (const auto& line : lines) width = std::max(width, font::line_width(*font, line));
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return height;
  }

  const Rect clip = intersect(rect, dc.clip_box());
  int top = rect.top;
  // A line taller than the rectangle gives a top above it, and the clip cuts the overhang. Height
  // 40 with line height 16 starts 12 down.
  if (single && (format & DT_VCENTER))
    top = rect.top + (rect.height() - m.line_height) / 2;
  else if (single && (format & DT_BOTTOM))
    top = rect.bottom - m.line_height;
  Surface& s = dc.surface();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u32string& line = lines[i];
    const int y = top + static_cast<int>(i) * m.line_height;
    const int width = font::line_width(*font, line);
    int x = rect.left;
    // DT_CENTER wins when DT_RIGHT is also set. Text wider than the rectangle starts left of it
    // and is clipped.
    if (format & DT_CENTER)
      x = rect.left + (rect.width() - width) / 2;
    else if (format & DT_RIGHT)
      x = rect.right - width;
    if (clip.empty() || y >= clip.bottom || y + m.line_height <= clip.top) continue;
    // The box must be filled before the glyphs, because they blend with the pixels already there.
    if (dc.bk_mode() == OPAQUE)
      fill_rect(dc, intersect(Rect{x, y, x + width, y + m.line_height}, clip), dc.bk_color());
    const int baseline = y + m.ascent;
    int pen = x;
    for (char32_t c : line) {
      const font::Glyph& g = font->glyph(c);
      // A glyph without coverage draws nothing but still moves the pen.
      if (!g.coverage.empty()) draw_glyph(s, clip, g, pen + g.left, baseline - g.top, dc.text_color());
      pen += g.advance;
    }
    if (font->underline() && width > 0) {
      const int uy = baseline + m.underline_offset;
      fill_rect(dc, intersect(Rect{x, uy, x + width, uy + m.underline_thickness}, clip), dc.text_color());
    }
  }
  return height;
}

}  // namespace platform::gdi
