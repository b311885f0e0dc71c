// Pixel tests of device contexts: the clip, the raster operations keeping the destination's alpha,
// clipping of blits to both surfaces, nearest-neighbour stretching, fills and pixel reads.
#include <gtest/gtest.h>

#include <array>

#include "platform/gdi/dc.h"

using namespace platform::gdi;

namespace {

std::shared_ptr<Surface> solid(int w, int h, uint32_t argb) {
  auto s = Surface::create(w, h);
  s->fill(argb);
  return s;
}

// A surface whose pixel (x, y) is 0xAA0000yx in hex digits, so every pixel can be traced.
std::shared_ptr<Surface> numbered(int w, int h) {
  auto s = Surface::create(w, h);
  // The label keeps x in the low four bits, so labels stay distinct only while the width is at
  // most 16; column 16 of row 0 would read the same as column 0 of row 1.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s->at(x, y) = 0xAA000000u | (y << 4) | x;
  return s;
}

}  // namespace

TEST(Surface, CreateRefusesBadSizesAndStartsZeroed) {
  EXPECT_EQ(Surface::create(0, 5), nullptr);
  EXPECT_EQ(Surface::create(5, -1), nullptr);
  EXPECT_EQ(Surface::create(max_surface_side + 1, 1), nullptr);
  auto s = Surface::create(3, 2);
  ASSERT_NE(s, nullptr);
  // The stride counts bytes: 3 pixels of 4 bytes each make 12, and consecutive rows lie exactly
  // that far apart.
  EXPECT_EQ(s->stride(), 12);
  EXPECT_EQ(s->row(1) - s->row(0), 12);
  EXPECT_EQ(s->at(2, 1), 0u);
  BitmapInfo info = s->info();
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.bits_pixel, 32);
  EXPECT_EQ(info.planes, 1);
}

TEST(DeviceContext, ClipResetAndIntersect) {
  auto dc = DeviceContext::over(Surface::create(10, 10));
  EXPECT_EQ(dc->clip_box(), (Rect{0, 0, 10, 10}));
  struct Step {
    bool reset;
    Rect with;
    Rect expect;
  } steps[] = {
      {false, {2, 3, 8, 9}, {2, 3, 8, 9}},
      {false, {5, 0, 20, 20}, {5, 3, 8, 9}},   // intersects with what was there
      {true, {-5, -5, 4, 40}, {0, 0, 4, 10}},  // reset first; cut to the surface
      {false, {6, 6, 9, 9}, {0, 0, 0, 0}},     // no overlap: nothing can be drawn
  };
  // The steps share one context, so their order matters: each row starts from the clip the
  // previous one left. The second, for example, cuts {2, 3, 8, 9} by {5, 0, 20, 20} and gets {5,
  // 3, 8, 9}.
  for (const auto& s : steps) {
    if (s.reset) dc->reset_clip();
    dc->intersect_clip(s.with);
    EXPECT_EQ(dc->clip_box(), s.expect);
  }
  // The last step left an empty clip, so even a fill of the whole surface must leave the zeroed
  // pixels alone. The reset after it shows that an empty clip is not permanent.
  fill_rect(*dc, Rect{0, 0, 10, 10}, rgb(255, 255, 255));
  EXPECT_EQ(dc->surface().at(0, 0), 0u);
  dc->reset_clip();
  EXPECT_EQ(dc->clip_box(), (Rect{0, 0, 10, 10}));
}

TEST(DeviceContext, MemoryContextSelectsSurfacesAndExternalRefuses) {
  auto mem = DeviceContext::create_compatible(nullptr);
  EXPECT_EQ(mem->surface().width(), 1);  // the stock surface
  auto a = Surface::create(4, 4);
  // Selecting returns the surface that was selected before, so a caller can hold on to the stock
  // one and put it back later.
  auto stock = mem->select_surface(a);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(&mem->surface(), a.get());
  // Null is refused without disturbing the selection: the next call still gets `a` back as the
  // previous surface.
  EXPECT_EQ(mem->select_surface(nullptr), nullptr);
  EXPECT_EQ(mem->select_surface(stock), a);

  auto screen = Surface::create(2, 2);
  // A context made over a given surface stays bound to it; a refused selection returns null and
  // the old surface remains in place.
  auto fixed = DeviceContext::over(screen);
  EXPECT_EQ(fixed->select_surface(a), nullptr);
  EXPECT_EQ(&fixed->surface(), screen.get());
  EXPECT_EQ(DeviceContext::over(nullptr), nullptr);
}

TEST(Blit, RasterOperationsWorkOnColourAndKeepDestinationAlpha) {
  // In each row the top octet of `expect` equals that of `dst`, whatever alpha the source has. For
  // SRCPAINT, 0x102030 | 0x010203 gives 0x112233 under the kept 0x40; for SRCAND, 0xF0F0F0 &
  // 0x0F0FFF gives 0x0000F0 under 0x7F.
  struct Case {
    uint32_t rop, dst, src, expect;
  } cases[] = {
      {SRCCOPY, 0x80112233, 0x00AABBCC, 0x80AABBCC},
      {SRCCOPY, 0x00112233, 0xFFAABBCC, 0x00AABBCC},
      {SRCPAINT, 0x40102030, 0xFF010203, 0x40112233},
      {SRCPAINT, 0x00000000, 0x00FFFFFF, 0x00FFFFFF},  // a white mask pixel makes the target white
      {SRCAND, 0x7FF0F0F0, 0x000F0FFF, 0x7F0000F0},
      {SRCAND, 0x7F123456, 0x00FFFFFF, 0x7F123456},  // white colour pixels keep the target
  };
  for (const auto& c : cases) {
    auto dc = DeviceContext::over(solid(2, 2, c.dst));
    auto src = solid(2, 2, c.src);
    ASSERT_TRUE(bit_blt(*dc, 0, 0, 2, 2, *src, 0, 0, c.rop));
    EXPECT_EQ(dc->surface().at(1, 1), c.expect) << std::hex << c.rop;
    // The same operation must also hold on the stretching path. Both surfaces are one solid
    // colour, so the sampling cannot influence the result.
    auto sdc = DeviceContext::over(solid(4, 4, c.dst));
    ASSERT_TRUE(stretch_blt(*sdc, 0, 0, 4, 4, *src, 0, 0, 2, 2, c.rop));
    EXPECT_EQ(sdc->surface().at(3, 3), c.expect) << std::hex << c.rop;
  }
  auto dc = DeviceContext::over(solid(2, 2, 0x11111111));
  // A raster operation other than the three above makes the call return false, and the target
  // keeps its pixels.
  EXPECT_FALSE(bit_blt(*dc, 0, 0, 2, 2, *solid(2, 2, 0), 0, 0, 0x00330008));
  EXPECT_EQ(dc->surface().at(0, 0), 0x11111111u);
}

TEST(Blit, ClippedToTheClipAndToBothSurfaces) {
  auto src = numbered(4, 4);
  // Whatever is cut off on one side moves the start on the other. With the target at (-2, -3), two
  // columns and one row remain, and target (1, 0) takes source (3, 3), labelled 0x33. With the
  // source starting at -1, target column 0 has nothing to copy, which leaves 3 x 4 = 12 pixels. In
  // the huge case x + w does not fit in 32 signed bits, so the edges cannot be compared through a
  // plain int sum.
  struct Case {
    const char* what;
    int x, y, w, h, sx, sy;
    Rect clip;
    int touched;      // pixels changed in the 6 x 6 target
    int px, py;       // one target pixel ...
    uint32_t expect;  // ... and what it must hold
  } cases[] = {
      {"whole", 1, 1, 4, 4, 0, 0, {0, 0, 6, 6}, 16, 2, 3, 0xAA000021},
      {"off the target's edge", 4, 4, 4, 4, 0, 0, {0, 0, 6, 6}, 4, 5, 5, 0xAA000011},
      {"negative target", -2, -3, 4, 4, 0, 0, {0, 0, 6, 6}, 2, 1, 0, 0xAA000033},
      {"source starts outside", 0, 0, 4, 4, -1, 0, {0, 0, 6, 6}, 12, 1, 0, 0xAA000000},
      {"source runs past its end", 0, 0, 6, 6, 2, 2, {0, 0, 6, 6}, 4, 1, 1, 0xAA000033},
      {"clip", 0, 0, 4, 4, 0, 0, {1, 1, 3, 2}, 2, 2, 1, 0xAA000012},
      {"empty size", 0, 0, 0, 4, 0, 0, {0, 0, 6, 6}, 0, 0, 0, 0xFF777777},
      {"huge size does not overflow", 0x7FFFFFF0, 0, 0x7FFFFFF0, 4, 0, 0, {0, 0, 6, 6}, 0, 0, 0, 0xFF777777},
  };
  for (const auto& c : cases) {
    constexpr uint32_t kBackground = 0xFF777777;
    auto dc = DeviceContext::over(solid(6, 6, kBackground));
    dc->intersect_clip(c.clip);
    // Being clipped away entirely, or having an empty size, still counts as success; the return
    // value does not say whether a pixel was drawn.
    ASSERT_TRUE(bit_blt(*dc, c.x, c.y, c.w, c.h, *src, c.sx, c.sy, SRCCOPY)) << c.what;
    int touched = 0;
    // Copied pixels end up as 0xFF0000yx and can never equal the background, so this count is
    // exact.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) touched += dc->surface().at(x, y) != kBackground;
    EXPECT_EQ(touched, c.touched) << c.what;
    // The alpha octet is the target's.
    EXPECT_EQ(dc->surface().at(c.px, c.py), (c.expect & 0xFFFFFF) | 0xFF000000) << c.what;
  }
}

TEST(Blit, OverlappingCopyWithinOneSurface) {
  auto s = numbered(4, 1);
  auto dc = DeviceContext::over(s);
  // Source columns 0 to 2 go to columns 1 to 3 of the same row. A plain left-to-right copy would
  // read pixels it had just overwritten and spread label 0 over the whole row, so the copy has to
  // behave as if the source were read first.
  bit_blt(*dc, 1, 0, 3, 1, *s, 0, 0, SRCCOPY);
  EXPECT_EQ(s->at(1, 0), 0xAA000000u);
  EXPECT_EQ(s->at(2, 0), 0xAA000001u);
  EXPECT_EQ(s->at(3, 0), 0xAA000002u);
}

TEST(Blit, StretchTakesTheSourcePixelUnderEachTargetCentre) {
  auto src = numbered(4, 2);
  {
    // Doubling: every source pixel becomes a 2 x 2 block.
    auto dc = DeviceContext::over(Surface::create(8, 4));
    ASSERT_TRUE(stretch_blt(*dc, 0, 0, 8, 4, *src, 0, 0, 4, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(dc->surface().at(x, y) & 0xFF, static_cast<uint32_t>((y / 2) << 4 | x / 2));
  }
  {
    // Halving picks columns 1 and 3.
    auto dc = DeviceContext::over(Surface::create(2, 1));
    // Each target pixel spans two source columns, so the centres 0.5 and 1.5 fall at 1.0 and 3.0
    // in the source.
    stretch_blt(*dc, 0, 0, 2, 1, *src, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(dc->surface().at(0, 0) & 0xFF, 0x01u);
    EXPECT_EQ(dc->surface().at(1, 0) & 0xFF, 0x03u);
  }
  {
    // A clip does not shift the sampling: the clipped part shows what the whole would have.
    auto dc = DeviceContext::over(Surface::create(8, 4));
    dc->intersect_clip(Rect{5, 1, 8, 4});
    stretch_blt(*dc, 0, 0, 8, 4, *src, 0, 0, 4, 2, SRCCOPY);
    EXPECT_EQ(dc->surface().at(4, 1), 0u);
    // Target column 5 has its centre at 5.5 / 2 = 2.75, hence source column 2, counted from the
    // unclipped left edge. Sampling that restarted at the clip would give column 0 here.
    EXPECT_EQ(dc->surface().at(5, 1) & 0xFF, 0x02u);
    EXPECT_EQ(dc->surface().at(7, 3) & 0xFF, 0x13u);
  }
  // Each array is target width and height, then source width and height. A zero or negative one
  // among them is not an error: the call must return true.
  for (auto [w, h, sw, sh] :
       {std::array{0, 4, 4, 2}, std::array{8, -1, 4, 2}, std::array{8, 4, 0, 2}, std::array{8, 4, 4, -2}}) {
    auto dc = DeviceContext::over(Surface::create(8, 4));
    ASSERT_TRUE(stretch_blt(*dc, 0, 0, w, h, *src, 0, 0, sw, sh, SRCCOPY));
    EXPECT_EQ(dc->surface().at(0, 0), 0u);
  }
}

namespace {

// The blend as pictures with an alpha mask were drawn before it worked in place: the area copied
// out and made opaque, blended byte by byte, then copied back with the clip.
void copy_blend_and_copy_back(DeviceContext& dc, int x, int y, const Surface& over) {
  // The copy starts zeroed, so the parts of the area that lie off the target stay zero, and the
  // copy back drops them again.
  auto under = Surface::create(over.width(), over.height());
  auto copy = DeviceContext::over(under);
  bit_blt(*copy, 0, 0, over.width(), over.height(), dc.surface(), x, y, SRCCOPY);
  for (int j = 0; j < over.height(); ++j)
    for (int i = 0; i < over.width(); ++i) {
      // SRCCOPY left the copy's own alpha at zero, so it is set to opaque here. The weights a and
      // 256 - a add up to 256, and the division rounds down: alpha 0 returns the target exactly,
      // while alpha 255 is not quite a plain copy, as white over black gives 255 * 255 / 256 =
      // 254. An in-place blend must reproduce this rounding to match.
      const uint32_t s = over.at(i, j), t = under->at(i, j) | 0xFF000000u, a = s >> 24;
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8)
        out |= ((a * (s >> shift & 0xFF) + (256 - a) * (t >> shift & 0xFF)) / 256) << shift;
      under->at(i, j) = out;
    }
  // Only here does the caller's clip apply. SRCCOPY keeps the target's alpha, so the blended alpha
  // octet never reaches it.
  bit_blt(dc, x, y, over.width(), over.height(), *under, 0, 0, SRCCOPY);
}

}  // namespace

TEST(Blend, InPlaceGivesThePixelsOfACopyBlendedAndCopiedBack) {
  // Every alpha and colour level meets a varied target; the target's own alpha varies too.
  auto over = Surface::create(16, 16);
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) {
      // `a` runs through 0 to 255 once. The XOR, the subtraction and the multiplication by an odd
      // number modulo 256 each map those values one to one, so every colour channel also takes
      // each level once.
      const uint32_t a = static_cast<uint32_t>(j * 16 + i);
      over->at(i, j) = a << 24 | (a ^ 0x5A) << 16 | (255 - a) << 8 | (a * 7 & 0xFF);
    }
  auto opaque = solid(16, 16, 0xFF102030), clear = solid(16, 16, 0x00F0E0D0), half = solid(16, 16, 0x80FF8001);
  struct Case {
    const char* what;
    const Surface* source;
    int x, y;
    Rect clip;
  } cases[] = {
      {"every alpha", over.get(), 2, 1, {0, 0, 20, 20}},
      {"opaque", opaque.get(), 0, 0, {0, 0, 20, 20}},
      {"transparent", clear.get(), 0, 0, {0, 0, 20, 20}},
      {"half alpha", half.get(), 0, 0, {0, 0, 20, 20}},
      {"clipped", over.get(), 3, 2, {5, 4, 11, 19}},
      {"past the target's edges", over.get(), -5, 9, {0, 0, 20, 20}},
  };
  for (const auto& c : cases) {
    auto before = Surface::create(20, 20), after = Surface::create(20, 20);
    // Both targets get the same pixels, so a later difference can only come from the blend. The
    // product exceeds 32 bits and wraps, which is well defined for unsigned values.
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 20; ++i)
        before->at(i, j) = after->at(i, j) = static_cast<uint32_t>(i * 37 + j * 101) * 0x01030507u;
    auto old_dc = DeviceContext::over(before), new_dc = DeviceContext::over(after);
    old_dc->intersect_clip(c.clip);
    new_dc->intersect_clip(c.clip);
    copy_blend_and_copy_back(*old_dc, c.x, c.y, *c.source);
    alpha_blend(*new_dc, c.x, c.y, 16, 16, *c.source, 0, 0);
    // Whole pixels are compared over the whole target, so this also catches a changed alpha or a
    // write outside the clip. ASSERT ends the test at the first mismatch instead of reporting up
    // to 400.
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 20; ++i) ASSERT_EQ(after->at(i, j), before->at(i, j)) << c.what << " " << i << "," << j;
  }
}

TEST(Fill, SolidFillKeepsAlphaAndPixelReads) {
  auto s = solid(4, 3, 0x33000000);
  auto dc = DeviceContext::over(s);
  dc->intersect_clip(Rect{0, 0, 3, 3});
  // Cut by the clip, the rectangle becomes {1, 1, 3, 2}, which is two pixels. Red lands in bits 16
  // to 23 of the surface's pixel.
  fill_rect(*dc, Rect{1, 1, 10, 2}, rgb(0x12, 0x34, 0x56));
  EXPECT_EQ(s->at(1, 1), 0x33123456u);
  EXPECT_EQ(s->at(2, 1), 0x33123456u);
  EXPECT_EQ(s->at(3, 1), 0x33000000u);  // outside the clip
  EXPECT_EQ(s->at(1, 0), 0x33000000u);
  EXPECT_EQ(get_pixel(*dc, 1, 1), rgb(0x12, 0x34, 0x56));
  // Column 3 exists on the surface but lies outside the clip, and that alone makes it unreadable,
  // just like a coordinate off the surface.
  EXPECT_EQ(get_pixel(*dc, 3, 1), CLR_INVALID);
  EXPECT_EQ(get_pixel(*dc, -1, 0), CLR_INVALID);
}

TEST(Bitmap, RowsConvertToBgra) {
  // 1 bit, bottom-up, two colours: rows 1010 (bottom) and 0110 (top), padded to 4 bytes each.
  {
    // A positive height means the first stored row is the bottom one, so 0xA0 fills y = 1 and 0x60
    // fills y = 0. The highest bit is the leftmost pixel, and table colours come out opaque.
    BitmapHeader h{4, 2, 1};
    const uint32_t colours[] = {0x000000, 0xFF8000};
    const uint8_t bits[] = {0xA0, 0, 0, 0, 0x60, 0, 0, 0};
    auto s = surface_from_bitmap(h, colours, bits);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->at(0, 0), 0xFF000000u);
    EXPECT_EQ(s->at(1, 0), 0xFFFF8000u);
    EXPECT_EQ(s->at(0, 1), 0xFFFF8000u);
    EXPECT_EQ(s->at(1, 1), 0xFF000000u);
  }
  // 4 and 8 bits top-down; an index past the table is black.
  {
    // The negative height marks top-down rows. The high half of each octet comes first, so 0x10,
    // 0x70 hold the indices 1, 0, 7, and 7 is past the two-entry table.
    BitmapHeader h{3, -1, 4};
    const uint32_t colours[] = {0x111111, 0x222222};
    const uint8_t bits[] = {0x10, 0x70, 0, 0};
    auto s = surface_from_bitmap(h, colours, bits);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->at(0, 0), 0xFF222222u);
    EXPECT_EQ(s->at(1, 0), 0xFF111111u);
    EXPECT_EQ(s->at(2, 0), 0xFF000000u);
  }
  // Pixel octets are stored lowest first: 0x1F, 0x7C is the word 0x7C1F, whose full five-bit red
  // and blue widen to 0xFF. Likewise 01 02 03 is blue, green, red and reads as 0x030201. Only the
  // row with an alpha mask takes its alpha from the data; the others become opaque.
  struct Case {
    BitmapHeader h;
    std::vector<uint8_t> bits;
    uint32_t expect;  // the first pixel
  } cases[] = {
      {{1, 1, 8}, {1, 0, 0, 0}, 0xFF0000FF},
      {{1, 1, 16}, {0x1F, 0x7C, 0, 0}, 0xFFFF00FF},  // 5-5-5: red and blue full
      {{1, 1, 16, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0, 0}, 0xFF00FF00},
      {{1, -1, 24}, {0x01, 0x02, 0x03, 0}, 0xFF030201},
      {{1, 1, 32}, {0x01, 0x02, 0x03, 0x00}, 0xFF030201},  // the fourth byte is no alpha
      {{1, 1, 32, BI_BITFIELDS, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x01, 0x02, 0x03, 0x40}, 0x40030201},
  };
  const uint32_t blue_table[] = {0, 0x0000FF};
  for (const auto& c : cases) {
    auto s = surface_from_bitmap(c.h, blue_table, c.bits);
    ASSERT_NE(s, nullptr) << c.h.bit_count;
    EXPECT_EQ(s->at(0, 0), c.expect) << c.h.bit_count;
  }
}

TEST(Bitmap, RefusesBadHeadersAndShortRows) {
  const std::vector<uint8_t> bits(64, 0);
  BitmapHeader bad[] = {
      {0, 1, 24},
      {1, 0, 24},
      {1, 1, 7},
      {1, 1, 24, 1 /* run-length */},
      {1, 1, 24, BI_BITFIELDS},
      {max_surface_side + 1, 1, 1},
      {2, 5, 32} /* needs 40 bytes */,
  };
  // Only 32 of the 64 octets are handed over, so the 2 x 5 bitmap at 32 bits falls short by 8. The
  // buffer behind the span is longer, so the refusal has to come from the span's own length.
  for (const auto& h : bad) EXPECT_EQ(surface_from_bitmap(h, {}, std::span(bits).first(32)), nullptr);
}
