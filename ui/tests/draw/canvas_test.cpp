// The canvas clip stack, the off-screen canvas and the 32-bit surface, checked by pixels.
#include "ui/draw/canvas.h"

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <gtest/gtest.h>

#include "ui/draw/dib_surface.h"
#include "ui/tests/test_support.h"

using skinner::Canvas;
using skinner::CanvasImpl;
using skinner::Color;
using skinner::DibSurface;
using skinner::Point;
using skinner::Rect;
namespace gdi = platform::gdi;

namespace {

const Color kRed{255, 0, 0, 255};
// Black with an alpha of 0x11, so that a drawing call that touches the alpha byte shows up in the
// pixel comparisons.
constexpr uint32_t kBack = 0x11000000;
using ui_test::Target;

}  // namespace

// Rectangles are given as origin and size, but the clip is kept as left, top, right and bottom,
// with right and bottom outside. So {10, 10} with size {100, 100} reaches 110 and is cut to 50.
TEST(Canvas, ClipStackIntersectsAndPopsBack) {
  const struct {
    Point origin, size;
    Rect expected;
  } table[] = {
      {{10, 10}, {100, 100}, {10, 10, 50, 50}},  // cut to the canvas
      {{5, 6}, {10, 10}, {5, 6, 15, 16}},        // inside
      {{60, 70}, {5, 5}, {60, 70, 60, 70}},      // wholly outside: empty at its left and top
      {{-20, 20}, {10, 5}, {0, 20, 0, 20}},      // left of it: empty at the larger left
      {{0, 0}, {0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& row : table) {
    Target t(50, 50, kBack);
    t.canvas.push_clip(row.origin, row.size);
    EXPECT_EQ(t.canvas.impl().clip(), row.expected);
    // The device context must follow the canvas clip. The expected box is cut to the surface
    // first, since an empty clip such as {60, 70, 60, 70} may lie beyond it.
    EXPECT_EQ(t.dc->clip_box(), gdi::intersect(row.expected, t.surface->bounds()));
    t.canvas.pop_clip();
    EXPECT_EQ(t.canvas.impl().clip(), (Rect{0, 0, 50, 50}));
  }

  // Nested pushes narrow the clip, and an empty one keeps everything out until its pop.
  Target t(50, 50, kBack);
  t.canvas.push_clip({10, 10}, {30, 30});
  // The first push gives {10, 10, 40, 40} and this one asks for {30, 0, 80, 20}, so {30, 10, 40,
  // 20} is left.
  t.canvas.push_clip({30, 0}, {50, 20});
  EXPECT_EQ(t.canvas.impl().clip(), (Rect{30, 10, 40, 20}));
  // This corner does not meet the current clip, so the fill below must leave every pixel as it
  // was.
  t.canvas.push_clip({0, 0}, {5, 5});
  t.canvas.fill_rect({0, 0}, {50, 50}, kRed);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(t.surface->at(x, y), 0x11000000u) << x << "," << y;
  // One pop brings back the clip of the second push, not the whole canvas; the pixels checked
  // below lie on both sides of its edges.
  t.canvas.pop_clip();
  t.canvas.fill_rect({0, 0}, {50, 50}, kRed);
  EXPECT_EQ(t.surface->at(30, 10), 0x11FF0000u);  // colour drawn, alpha kept
  EXPECT_EQ(t.surface->at(39, 19), 0x11FF0000u);
  EXPECT_EQ(t.surface->at(40, 19), 0x11000000u);
  EXPECT_EQ(t.surface->at(29, 10), 0x11000000u);
}

TEST(Canvas, ClipScopePopsOnEveryWayOut) {
  // The canvas covers only {2, 2, 12, 12} of the 20x20 surface, and that is the clip to return to
  // after each paint.
  Target t(20, 20, kBack, {2, 2}, {10, 10});
  auto paint = [&](bool early) {
    t.canvas.push_clip({4, 4}, {2, 2});
    // The scope only pops, so the push has to come before it. Its destructor runs on the early
    // return as well as at the end of the lambda.
    skinner::ClipScope scope(t.canvas);
    if (early) return;
    t.canvas.fill_rect({0, 0}, {20, 20}, kRed);
  };
  paint(true);
  EXPECT_EQ(t.canvas.impl().clip(), (Rect{2, 2, 12, 12}));
  paint(false);
  EXPECT_EQ(t.canvas.impl().clip(), (Rect{2, 2, 12, 12}));
  EXPECT_EQ(ui_test::rgb_at(*t.surface, 4, 4), 0xFF0000u);
  EXPECT_EQ(ui_test::rgb_at(*t.surface, 6, 4), 0u);
  // The canvas's own area clips too.
  t.canvas.fill_rect({0, 0}, {20, 20}, Color{0, 0, 255, 0});
  EXPECT_EQ(ui_test::rgb_at(*t.surface, 1, 1), 0u);
  // The blue has an alpha of 0 and is still drawn in full, so fill_rect does not blend by the
  // colour's alpha.
  EXPECT_EQ(ui_test::rgb_at(*t.surface, 11, 11), 0x0000FFu);
  EXPECT_EQ(ui_test::rgb_at(*t.surface, 12, 11), 0u);
}

// The canvas's own area does not count as a push, so a pop on a new canvas already finds the stack
// empty. The exit happens in a child process, which must end with code 1 and this message.
TEST(CanvasDeathTest, PopWithoutPushEndsTheProgram) {
  Target t(4, 4, kBack);
  EXPECT_EXIT(t.canvas.pop_clip(), ::testing::ExitedWithCode(1), "CanvasImpl::pop_clip: Clip stack is empty");
}

TEST(DibSurface, FillStoresBlueGreenRedAlpha) {
  DibSurface s({3, 2});
  ASSERT_TRUE(s.has_pixels());
  s.fill(Color{255, 0, 0, 128});
  const uint8_t* bytes = s.bitmap()->bytes();
  for (int i = 0; i < 3 * 2; ++i) {
    EXPECT_EQ(bytes[4 * i + 0], 0);
    EXPECT_EQ(bytes[4 * i + 1], 0);
    EXPECT_EQ(bytes[4 * i + 2], 255);
    EXPECT_EQ(bytes[4 * i + 3], 128);
  }
  // Rows follow one another at width x 4 bytes, as AGG expects them.
  EXPECT_EQ(s.rows().row_ptr(1), s.bitmap()->bytes() + 12);
  EXPECT_EQ(s.rows().width(), 3u);
  EXPECT_EQ(s.rows().height(), 2u);
}

TEST(DibSurface, BlitKeepsTheCanvasAlpha) {
  Target t(6, 6, kBack);
  DibSurface copy({3, 2});
  ASSERT_TRUE(copy.has_pixels());
  copy.fill(skinner::Color{0xAB, 0xCD, 0xEF, 0});
  // This pixel is half transparent until make_opaque. It must then arrive on the canvas as plain
  // 123456, not mixed with the background.
  copy.bitmap()->at(1, 0) = 0x7F123456;
  copy.make_opaque();
  // Back at another place, clipped to the canvas; the canvas keeps its alpha bytes.
  t.canvas.push_clip({0, 0}, {5, 6});
  // The copy covers columns 3 to 5 and the clip ends before 5, so the last column is dropped. The
  // copy's pixel (1, 0) lands at (4, 0).
  copy.blit(t.canvas, {3, 0});
  t.canvas.pop_clip();
  EXPECT_EQ(t.surface->at(3, 0), 0x11ABCDEFu);
  EXPECT_EQ(t.surface->at(4, 0), 0x11123456u);
  EXPECT_EQ(t.surface->at(5, 0), 0x11000000u);  // outside the clip
}

TEST(DibSurface, CanvasOnTheSurfaceAndAggThroughItsRows) {
  DibSurface s({8, 8});
  {
    Canvas canvas(s.create_canvas());
    EXPECT_EQ(canvas.impl().clip(), (Rect{0, 0, 8, 8}));
    canvas.fill_rect({6, 6}, {4, 4}, Color{0, 255, 0, 0});
  }
  EXPECT_EQ(s.bitmap()->at(7, 7), 0x0000FF00u);
  EXPECT_EQ(s.bitmap()->at(5, 7), 0u);
  // The inner block above has to end first, because the canvas holds the bitmap while it lives.
  EXPECT_EQ(s.bitmap().use_count(), 1);  // the canvas let go of the bitmap

  // AGG draws straight into the bitmap's memory through these rows, so its result can be read back
  // with at().
  agg::pixfmt_bgra32 pixels(s.rows());
  agg::renderer_base<agg::pixfmt_bgra32> base(pixels);
  agg::rasterizer_scanline_aa<> polygon;
  agg::scanline_p8 scanline;
  // The corners lie on whole pixels, so columns and rows 0 to 3 are fully covered and column 4 is
  // untouched, with no blended edge to allow for.
  polygon.move_to_d(0, 0);
  polygon.line_to_d(4, 0);
  polygon.line_to_d(4, 4);
  polygon.line_to_d(0, 4);
  agg::render_scanlines_aa_solid(polygon, scanline, base, agg::rgba8(255, 0, 0, 255));
  EXPECT_EQ(s.bitmap()->at(1, 1), 0xFFFF0000u);
  EXPECT_EQ(s.bitmap()->at(3, 3), 0xFFFF0000u);
  EXPECT_EQ(s.bitmap()->at(4, 1), 0u);
}

TEST(DibSurface, ASurfaceThatCannotBeMadeIsLeftAlone) {
  // A zero side, a negative side and one pixel above the largest side. Each call below must then
  // do nothing instead of reaching for missing pixels.
  for (Point size : {Point{0, 5}, Point{-1, 1}, Point{gdi::max_surface_side + 1, 1}}) {
    DibSurface s(size);
    EXPECT_FALSE(s.has_pixels());
    s.fill(kRed);
    s.make_opaque();
    Target t(4, 4, kBack);
    s.blit(t.canvas, {0, 0});
    EXPECT_EQ(t.surface->at(0, 0), 0x11000000u);
    // Its canvas draws nowhere.
    Canvas canvas(s.create_canvas());
    EXPECT_TRUE(canvas.impl().clip().empty());
    canvas.fill_rect({0, 0}, {4, 4}, kRed);
    // Push and pop must still balance on such a canvas, or the pop would end the program.
    canvas.push_clip({0, 0}, {2, 2});
    canvas.pop_clip();
  }
}
