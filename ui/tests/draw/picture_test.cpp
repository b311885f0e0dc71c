// Skin pictures checked by pixels on small surfaces: nine-slice geometry, masks and alpha, scale
// variants and scale-up, the lookup order of sources, the cache, and the transparency test.
#include "ui/draw/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gdi/dc.h"
#include "ui/draw/dib_surface.h"
#include "ui/tests/draw/picture_files.h"
#include "ui/tests/test_support.h"

using skinner::Canvas;
using skinner::CanvasImpl;
using skinner::DibSurface;
using skinner::Picture;
using skinner::PictureCache;
using skinner::Point;
using ui_test::Image;
namespace gdi = platform::gdi;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000;

using ui_test::Target;

class PictureTest : public ui_test::TempFolder {
 protected:
  void TearDown() override {
    EXPECT_EQ(PictureCache::size(), 0u);  // every handle of the test let go
    ui_test::TempFolder::TearDown();
  }
  // The skin file the pictures belong to; it need not exist for loose pictures.
  std::wstring skin() const { return path("skins/test.skin"); }
  void put_picture(const std::string& name, const ui_test::Octets& octets) const {
    put("skins/" + name, octets);
  }
  Picture picture(const std::wstring& stem, bool stretch = true, int scale = 1) const {
    return Picture(skin(), stem, stretch, scale);
  }
};

// Sets the same four corners on both axes.
void set_corners(Picture& p, int s0, int i0, int i1, int s1) {
  p.set_source_origin({s0, s0});
  p.set_inner_origin({i0, i0});
  p.set_inner_end({i1, i1});
  p.set_source_end({s1, s1});
}

// Every source pixel tells where it sits: red = 10 x + 5, green = 10 y + 5.
uint32_t place_colour(int x, int y) {
  return 0xFF000000u | uint32_t(10 * x + 5) << 16 | uint32_t(10 * y + 5) << 8 | 200;
}
int place_x(uint32_t rgb) {
  return (static_cast<int>(rgb >> 16 & 0xFF) - 5) / 10;
}
int place_y(uint32_t rgb) {
  return (static_cast<int>(rgb >> 8 & 0xFF) - 5) / 10;
}

}  // namespace

TEST_F(PictureTest, NineSliceShrinksStretchesAndTiles) {
  put_picture("nine.bmp", ui_test::make_bmp(ui_test::image_of(8, 8, place_colour)));
  const struct {
    int s0, i0, i1, s1;
    int target;
    bool stretch;
    std::vector<int> map;  // the source coordinate of each target coordinate, on both axes
  } table[] = {
      {0, 3, 5, 8, 8, true, {0, 1, 2, 3, 4, 5, 6, 7}},  // its own size: each part once, 1:1
      {0, 3, 5, 8, 8, false, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 3, 5, 8, 12, true, {0, 1, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7}},
      {0, 3, 5, 8, 13, false, {0, 1, 2, 3, 4, 3, 4, 3, 4, 3, 5, 6, 7}},  // the last tile cut
      {0, 3, 5, 8, 5, true, {0, 1, 2, 6, 7}},     // borders 3 + 3 in 5: the second gives the odd pixel
      {0, 5, 6, 8, 4, false, {0, 1, 2, 3}},       // borders 5 + 2 in 4: 4 and 0
      {0, 1, 3, 8, 2, true, {6, 7}},              // borders 1 + 5 in 2: 0 and 2
      {1, 3, 5, 7, 6, true, {1, 2, 3, 4, 5, 6}},  // an area inside the bitmap
  };
  for (const auto& row : table) {
    Picture p = picture(L"nine", row.stretch);
    ASSERT_TRUE(p.get_bitmap()->is_loaded());
    set_corners(p, row.s0, row.i0, row.i1, row.s1);
    Target t(row.target + 2, row.target + 2, kBlack);
    p.draw(t.canvas, {1, 1}, {row.target, row.target});
    for (int y = 0; y < row.target + 2; ++y) {
      for (int x = 0; x < row.target + 2; ++x) {
        const uint32_t got = t.rgb(x, y);
        if (x == 0 || y == 0 || x == row.target + 1 || y == row.target + 1) {
          ASSERT_EQ(got, 0u) << "drawn outside at " << x << "," << y;
          continue;
        }
        ASSERT_EQ(place_x(got), row.map[x - 1]) << row.target << " at " << x << "," << y;
        ASSERT_EQ(place_y(got), row.map[y - 1]) << row.target << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(PictureTest, SizesAndBorders) {
  put_picture("nine.bmp", ui_test::make_bmp(ui_test::image_of(8, 6, place_colour)));
  Picture p = picture(L"nine");
  EXPECT_EQ(p.get_size(), (Point{8, 6}));
  EXPECT_EQ(p.get_border_size(), (Point{0, 0}));
  p.set_source_origin({1, 1});
  p.set_inner_origin({3, 2});
  p.set_inner_end({5, 4});
  EXPECT_EQ(p.get_size(), (Point{7, 5}));
  EXPECT_EQ(p.get_border_size(), (Point{5, 3}));
  EXPECT_EQ(p.get_bitmap()->width, 8);
  EXPECT_EQ(p.get_bitmap()->height, 6);
}

TEST_F(PictureTest, MaskedDrawingKeepsTheTargetWhereTheMaskIsBlack) {
  // Colour white wherever the mask is black.
  put_picture("button.bmp", ui_test::make_bmp(Image{2, 2, {kRed, kWhite, kGreen, kWhite}}));
  put_picture("button_1.bmp", ui_test::make_bmp(Image{2, 2, {kWhite, kBlack, kWhite, kBlack}}));
  Picture p = picture(L"button");
  ASSERT_NE(p.get_bitmap()->mask, nullptr);
  EXPECT_FALSE(p.get_bitmap()->alpha);
  Target t(2, 2, 0x400000FF);
  p.draw(t.canvas, {0, 0}, {2, 2});
  EXPECT_EQ(t.surface->at(0, 0), 0x40FF0000u);  // colour drawn, the target's alpha kept
  EXPECT_EQ(t.surface->at(1, 0), 0x400000FFu);  // the target shows through
  EXPECT_EQ(t.surface->at(0, 1), 0x4000FF00u);
  EXPECT_EQ(t.surface->at(1, 1), 0x400000FFu);

  // Rendered into a surface: alpha 255 where the mask is white, 0 where it is black.
  auto surface = DibSurface::from_picture(p, {2, 2});
  EXPECT_EQ(surface->bitmap()->at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(surface->bitmap()->at(1, 0) >> 24, 0u);
  EXPECT_EQ(surface->bitmap()->at(0, 1), 0xFF00FF00u);
}

TEST_F(PictureTest, AlphaPicturesBlendByTheirBlueChannel) {
  put_picture("glass.bmp", ui_test::make_bmp(ui_test::plain_image(4, 1, kWhite)));
  put_picture("glass_8.bmp",
              ui_test::make_bmp(Image{4, 1, {0xFF0000FF, 0xFFFF0080, 0xFFFFFF00, 0xFF000001}}));
  Picture p = picture(L"glass");
  ASSERT_TRUE(p.get_bitmap()->alpha);
  Target t(4, 1, 0x33000000);
  p.draw(t.canvas, {0, 0}, {4, 1});
  // (a x source + (256 - a) x target) / 256: 255 white over black gives 254, 0 keeps the target.
  EXPECT_EQ(t.surface->at(0, 0), 0x33FEFEFEu);
  EXPECT_EQ(t.surface->at(1, 0), 0x337F7F7Fu);
  EXPECT_EQ(t.surface->at(2, 0), 0x33000000u);
  EXPECT_EQ(t.surface->at(3, 0), 0x33000000u);  // a = 1: 255 / 256 rounds down to 0
  // Rendered, the opacity is the alpha.
  auto surface = DibSurface::from_picture(p, {4, 1});
  EXPECT_EQ(surface->bitmap()->at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(surface->bitmap()->at(1, 0), 0x80FFFFFFu);
  EXPECT_EQ(surface->bitmap()->at(2, 0) >> 24, 0u);
}

TEST_F(PictureTest, AMaskBeatsAnAlphaPictureAndAMismatchedOneIsDropped) {
  put_picture("both.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kRed)));
  put_picture("both_1.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kWhite)));
  put_picture("both_8.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kBlack)));
  EXPECT_FALSE(picture(L"both").get_bitmap()->alpha);

  // A mask of another size would be blitted past its edge: it is dropped, and the alpha picture
  // (of the right size) is tried instead.
  set_log(true);
  put_picture("odd.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kRed)));
  put_picture("odd_1.bmp", ui_test::make_bmp(ui_test::plain_image(3, 2, kWhite)));
  put_picture("odd_8.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kWhite)));
  put_picture("lone.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kRed)));
  put_picture("lone_8.bmp", ui_test::make_bmp(ui_test::plain_image(2, 1, kWhite)));
  Picture odd = picture(L"odd"), lone = picture(L"lone");
  EXPECT_TRUE(odd.get_bitmap()->alpha);
  EXPECT_EQ(lone.get_bitmap()->mask, nullptr);
  EXPECT_EQ(log_text(),
            L"PictureBitmap::load mask size differs from bitmap {odd_1}\n"
            L"PictureBitmap::load mask size differs from bitmap {lone_8}\n");
  EXPECT_FALSE(lone.is_transparent_at({1, 1}, {0, 0}, {2, 2}));
}

TEST_F(PictureTest, ScaleTwoVariantComesFirstElseTheBitmapIsScaledUp) {
  // The variant's two left columns differ: each line of a one-design-pixel edge takes its own.
  put_picture("edge_x2.bmp", ui_test::make_bmp(ui_test::image_of(6, 6, [](int x, int) {
                return x == 0 ? kRed : x == 1 ? kGreen : kBlue;
              })));
  put_picture("edge.png", ui_test::make_png(ui_test::plain_image(3, 3, kWhite)));
  Picture scaled = picture(L"edge", true, 2);
  ASSERT_TRUE(scaled.get_bitmap()->is_loaded());
  EXPECT_EQ(scaled.get_bitmap()->width, 6);  // used as it is
  EXPECT_EQ(scaled.get_bitmap()->scale, 2);
  EXPECT_EQ(picture(L"edge", true, 1).get_bitmap()->width, 3);
  // Corners scaled as the skin reader does: one design pixel of border is 2 device pixels.
  set_log(true);
  set_corners(scaled, 0, 2, 4, 6);
  Target t(10, 10, kBlack);
  scaled.draw(t.canvas, {0, 0}, {10, 10});
  for (int y = 2; y < 8; ++y) {
    EXPECT_EQ(t.rgb(0, y), kRed & 0xFFFFFF) << y;
    EXPECT_EQ(t.rgb(1, y), kGreen & 0xFFFFFF) << y;
  }
  EXPECT_EQ(t.rgb(5, 5), kBlue & 0xFFFFFF);
  // Two lines per side edge, two rows per top and bottom edge, one centre fill; no mask to read.
  std::wstring fills;
  for (int i = 0; i < 9; ++i) fills += L"ffill: mask_pix=-1\n";
  EXPECT_EQ(log_text(), fills);

  // No variant: 20 x 10 becomes a 40 x 20 bitmap and keeps its loaded size.
  set_log(false);
  set_log(true);
  put_picture("wide.bmp",
              ui_test::make_bmp(ui_test::image_of(20, 10, [](int x, int) { return x < 10 ? kRed : kBlue; })));
  Picture wide = picture(L"wide", true, 2);
  ASSERT_TRUE(wide.get_bitmap()->is_loaded());
  EXPECT_EQ(wide.get_bitmap()->width, 20);
  EXPECT_EQ(wide.get_bitmap()->height, 10);
  EXPECT_EQ(wide.get_bitmap()->color->width(), 40);
  EXPECT_EQ(wide.get_bitmap()->color->height(), 20);
  EXPECT_EQ(wide.get_bitmap()->color->at(19, 0) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(wide.get_bitmap()->color->at(20, 19) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(log_text(), L"bmp: Width=20 Height=10 bmBitsPixel=32 bmPlanes=1\n");
}

TEST_F(PictureTest, MaskedScaleUpLogsBothBitmaps) {
  put_picture("m.bmp", ui_test::make_bmp(ui_test::plain_image(2, 1, kRed)));
  put_picture("m_1.bmp", ui_test::make_bmp(Image{2, 1, {kWhite, kBlack}}));
  set_log(true);
  Picture p = picture(L"m", true, 2);
  ASSERT_NE(p.get_bitmap()->mask, nullptr);
  EXPECT_EQ(p.get_bitmap()->mask->width(), 4);
  EXPECT_EQ(log_text(),
            L"bmp: Width=2 Height=1 bmBitsPixel=32 bmPlanes=1\nbitmap_info_a: bmBitsPixel=32 bmPlanes=1\n");
}

TEST_F(PictureTest, OnePixelPartsAreSolidFillsWhereTheMaskIsOpaque) {
  // A 3 x 3 frame whose centre and edges are one pixel: a white mask everywhere but the centre.
  put_picture("frame.bmp", ui_test::make_bmp(ui_test::image_of(
                               3, 3, [](int x, int y) { return x == 1 && y == 1 ? kWhite : kRed; })));
  put_picture("frame_1.bmp", ui_test::make_bmp(ui_test::image_of(
                                 3, 3, [](int x, int y) { return x == 1 && y == 1 ? kBlack : kWhite; })));
  Picture p = picture(L"frame");
  set_corners(p, 0, 1, 2, 3);
  // Drawn again at the same size, from the parts laid out at the first draw: the same pixels and
  // the same log lines.
  for (int pass = 0; pass < 2; ++pass) {
    set_log(true);
    Target t(6, 5, kBlue);
    p.draw(t.canvas, {0, 0}, {6, 5});
    EXPECT_EQ(log_text(),
              L"ffill: mask_pix=16777215\nffill: mask_pix=16777215\nffill: mask_pix=16777215\n"
              L"ffill: mask_pix=16777215\nffill: mask_pix=0\n");
    EXPECT_EQ(t.rgb(0, 2), kRed & 0xFFFFFF);   // left edge
    EXPECT_EQ(t.rgb(3, 4), kRed & 0xFFFFFF);   // bottom edge
    EXPECT_EQ(t.rgb(2, 2), kBlue & 0xFFFFFF);  // the centre is transparent: skipped
    set_log(false);
  }
  // Rendered: the centre is written with its mask value as alpha.
  auto surface = DibSurface::from_picture(p, {6, 5});
  EXPECT_EQ(surface->bitmap()->at(2, 2), 0x00FFFFFFu);
  EXPECT_EQ(surface->bitmap()->at(0, 2), 0xFFFF0000u);
}

TEST_F(PictureTest, MaskedPicturesDrawnAgainGiveTheSamePixels) {
  // Tiled 2 x 2 centre and edges: every part a blit, the mask white, black and grey.
  put_picture("tile.bmp", ui_test::make_bmp(ui_test::image_of(4, 4, place_colour)));
  put_picture("tile_1.bmp", ui_test::make_bmp(ui_test::image_of(4, 4, [](int x, int y) {
                return (x + y) % 3 == 0 ? kWhite : (x + y) % 3 == 1 ? kBlack : 0xFF808080u;
              })));
  Picture tiled = picture(L"tile", false);
  set_corners(tiled, 0, 1, 3, 4);
  const Image mask = ui_test::image_of(4, 4, [](int x, int y) {
    return (x + y) % 3 == 0 ? kWhite : (x + y) % 3 == 1 ? kBlack : 0xFF808080u;
  });
  // The source column or row under a target one: the border, then the centre tiled.
  auto source = [](int o, int span) { return o == 0 ? 0 : o == span - 1 ? 3 : 1 + (o - 1) % 2; };
  auto under = [](int x, int y) {
    return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 40) << 8 | 0x5A;
  };
  for (int pass = 0; pass < 3; ++pass) {
    Target t(9, 6, kBlack);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x) t.surface->at(x, y) = under(x, y);
    // The third draw clipped: only what lies inside changes.
    if (pass == 2) t.canvas.push_clip({2, 1}, {4, 3});
    tiled.draw(t.canvas, {1, 0}, {7, 6});
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x) {
        uint32_t want = under(x, y) & 0xFFFFFF;
        const bool clipped = pass == 2 && (x < 2 || x >= 6 || y < 1 || y >= 4);
        if (x >= 1 && x < 8 && !clipped) {
          const int sx = source(x - 1, 7), sy = source(y, 6);
          want = (want | (mask.pixels[sy * 4 + sx] & 0xFFFFFF)) & place_colour(sx, sy) & 0xFFFFFF;
        }
        EXPECT_EQ(t.rgb(x, y), want) << pass << " " << x << "," << y;
      }
  }

  // A one-pixel centre whose mask is grey is a fill of its colour, whichever draw it is.
  put_picture("grey.bmp", ui_test::make_bmp(ui_test::plain_image(3, 3, kRed)));
  put_picture("grey_1.bmp", ui_test::make_bmp(ui_test::image_of(
                                3, 3, [](int x, int y) { return x == 1 && y == 1 ? 0xFF808080u : kWhite; })));
  Picture grey = picture(L"grey");
  set_corners(grey, 0, 1, 2, 3);
  for (int pass = 0; pass < 2; ++pass) {
    Target t(5, 5, kBlue);
    grey.draw(t.canvas, {0, 0}, {5, 5});
    EXPECT_EQ(t.rgb(2, 2), kRed & 0xFFFFFF) << pass;
  }
}

TEST_F(PictureTest, TransparencyFollowsTheMaskThroughTheNineSliceGeometry) {
  // Mask columns: black, white, black, white, black; one row.
  put_picture("shape.bmp", ui_test::make_bmp(ui_test::plain_image(5, 1, kRed)));
  put_picture("shape_1.bmp",
              ui_test::make_bmp(ui_test::image_of(5, 1, [](int x, int) { return x % 2 ? kWhite : kBlack; })));
  Picture p = picture(L"shape", false);
  p.set_inner_origin({1, 0});
  p.set_inner_end({3, 1});  // borders 1 and 2, a centre of 2
  // Drawn at (10, 0), 9 wide: source columns 0 | 1 2 1 2 1 2 | 3 4.
  const int expected_source[] = {0, 1, 2, 1, 2, 1, 2, 3, 4};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(p.is_transparent_at({10 + i, 0}, {10, 0}, {9, 1}), expected_source[i] % 2 == 0) << i;
  EXPECT_TRUE(p.is_transparent_at({9, 0}, {10, 0}, {9, 1}));   // before the target
  EXPECT_TRUE(p.is_transparent_at({19, 0}, {10, 0}, {9, 1}));  // beyond it
  EXPECT_TRUE(p.is_transparent_at({12, 1}, {10, 0}, {9, 1}));
  // Stretched, the centre maps by proportion: 6 pixels over 2 columns.
  p.set_stretch(true);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(p.is_transparent_at({10 + i, 0}, {10, 0}, {9, 1}), i >= 4) << i;
  // An empty centre maps to its start.
  p.set_inner_end({1, 1});
  p.set_stretch(false);
  EXPECT_FALSE(p.is_transparent_at({13, 0}, {10, 0}, {9, 1}));
  // Without a mask everything inside is opaque; without a bitmap everything is transparent.
  put_picture("solid.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kRed)));
  EXPECT_FALSE(picture(L"solid").is_transparent_at({1, 1}, {0, 0}, {4, 4}));
  EXPECT_TRUE(Picture().is_transparent_at({1, 1}, {0, 0}, {4, 4}));
}

TEST_F(PictureTest, LooseFilesInOrderAndIgnoringCase) {
  const Image red = ui_test::plain_image(2, 2, kRed), green = ui_test::plain_image(3, 2, kGreen);
  auto colour_of = [&](const std::wstring& stem) {
    Picture p = picture(stem);
    return p.get_bitmap()->is_loaded() ? p.get_bitmap()->color->at(0, 0) & 0xFFFFFF : 1u;
  };
  // png before bmp before gif before jpg.
  put_picture("a.png", ui_test::make_png(red));
  put_picture("a.bmp", ui_test::make_bmp(green));
  put_picture("b.bmp", ui_test::make_bmp(red));
  put_picture("b.gif", ui_test::make_gif(green));
  put_picture("c.gif", ui_test::make_gif(red));
  put_picture("c.jpg", ui_test::make_jpeg(4, 4, 0, 255, 0));
  EXPECT_EQ(colour_of(L"a"), 0xFF0000u);
  EXPECT_EQ(colour_of(L"b"), 0xFF0000u);
  EXPECT_EQ(colour_of(L"c"), 0xFF0000u);
  // A JPEG, by size and approximate colour.
  put_picture("d.jpg", ui_test::make_jpeg(17, 9, 0, 0, 250));
  Picture d = picture(L"d");
  ASSERT_TRUE(d.get_bitmap()->is_loaded());
  EXPECT_EQ(d.get_bitmap()->width, 17);
  EXPECT_EQ(d.get_bitmap()->height, 9);
  const uint32_t blue = d.get_bitmap()->color->at(8, 4);
  EXPECT_LT(blue >> 16 & 0xFF, 12u);
  EXPECT_GT(blue & 0xFF, 235u);
  // The handheld's file system ignored case, and so does the lookup.
  put_picture("Mixed.PNG", ui_test::make_png(red));
  EXPECT_EQ(colour_of(L"mIXED"), 0xFF0000u);
  // A stem may not leave the skin's folder.
  put("outside.bmp", ui_test::make_bmp(red));
  EXPECT_EQ(colour_of(L"../outside"), 1u);
}

TEST_F(PictureTest, DamagedFilesGoOnToTheNextSourceAndHostileOnesAreRefused) {
  const Image red = ui_test::plain_image(2, 2, kRed);
  ui_test::Octets cut_png = ui_test::make_png(red);
  cut_png.resize(cut_png.size() / 2);
  put_picture("a.png", cut_png);  // decodes to nothing: not a hard failure
  put_picture("a.bmp", {'B', 'M', 1, 2, 3});
  put_picture("a.gif", ui_test::make_gif(red));
  EXPECT_TRUE(picture(L"a").get_bitmap()->is_loaded());

  put_picture("huge.bmp", ui_test::make_bmp(red, 100000, 2));  // over 10000: refused before reading
  ui_test::Octets offset = ui_test::make_bmp(red);
  offset[10] = 0xF0;  // data offset past the end
  put_picture("offset.bmp", offset);
  put_picture("tall.bmp", ui_test::make_bmp(red, 2, -20000));
  for (const wchar_t* stem : {L"huge", L"offset", L"tall", L"missing"})
    EXPECT_FALSE(picture(stem).get_bitmap()->is_loaded()) << stem;

  // A PNG whose bytes cannot all be read ends the chain, though a BMP follows.
  const std::filesystem::path big = dir_ / "skins" / "big.png";
  std::ofstream(big).close();
  std::filesystem::resize_file(big, 65u << 20);  // sparse: larger than any picture is read
  put_picture("big.bmp", ui_test::make_bmp(red));
  EXPECT_FALSE(picture(L"big").get_bitmap()->is_loaded());
}

TEST_F(PictureTest, CacheSharesOneEntryPerKeyAndKeepsFailures) {
  put_picture("p.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kRed)));
  {
    Picture a = picture(L"p"), b = picture(L"p"), c = picture(L"p", true, 2);
    EXPECT_EQ(a.get_bitmap(), b.get_bitmap());
    EXPECT_NE(a.get_bitmap(), c.get_bitmap());
    EXPECT_EQ(PictureCache::size(), 2u);

    // Copies share the entry and carry their own corners.
    Picture d = a;
    d.set_inner_origin({1, 1});
    EXPECT_EQ(d.get_bitmap(), a.get_bitmap());
    EXPECT_EQ(a.inner_origin(), (Point{0, 0}));
    c = d;
    EXPECT_EQ(PictureCache::size(), 1u);
    EXPECT_EQ(c.inner_origin(), (Point{1, 1}));
    const Picture& same = c;
    c = same;
    EXPECT_EQ(c.get_bitmap(), a.get_bitmap());
    c.reset();
    EXPECT_EQ(c.get_bitmap(), nullptr);

    // A failed load is an entry like the others.
    Picture missing = picture(L"nothing"), again = picture(L"nothing");
    EXPECT_FALSE(missing.get_bitmap()->is_loaded());
    EXPECT_EQ(missing.get_bitmap(), again.get_bitmap());
    EXPECT_EQ(missing.get_size(), (Point{0, 0}));
    Target t(2, 2, kBlue);
    missing.draw(t.canvas, {0, 0}, {2, 2});
    Picture().draw(t.canvas, {0, 0}, {2, 2});
    EXPECT_EQ(t.rgb(0, 0), kBlue & 0xFFFFFF);
    EXPECT_EQ(PictureCache::size(), 2u);
  }
  EXPECT_EQ(PictureCache::size(), 0u);
}

TEST_F(PictureTest, ArchiveMembersComeBeforeLooseFilesAndAHardFailureEndsTheChain) {
  const Image red = ui_test::plain_image(2, 2, kRed), green = ui_test::plain_image(2, 2, kGreen);
  auto colour_of = [&](const std::wstring& stem) {
    Picture p = picture(stem);
    return p.get_bitmap()->is_loaded() ? p.get_bitmap()->color->at(0, 0) & 0xFFFFFF : 1u;
  };
  put_picture("test.skin", ui_test::make_zip({
                               {"test.skin", {1, 2, 3}},
                               {"pic.gif", ui_test::make_gif(red)},
                               {"Icons\\FLAG.BMP", ui_test::make_bmp(red)},
                               {"two.bmp", ui_test::make_bmp(green)},
                               {"two.gif", ui_test::make_gif(red)},
                               {"bad.gif", {'G', 'I', 'F', '8', '9', 'a', 0}},
                               {"worse.bmp", ui_test::make_bmp(red, 2, 20000)},
                               {"masked_1.bmp", ui_test::make_bmp(ui_test::plain_image(2, 2, kWhite))},
                               {"after.txt", {1, 2, 3, 4}, true},  // deflated: the walk ends here
                               {"hidden.gif", ui_test::make_gif(red)},
                           }));
  put_picture("pic.png", ui_test::make_png(green));
  put_picture("icons/flag.png", ui_test::make_png(green));
  put_picture("bad.png", ui_test::make_png(green));
  put_picture("worse.png", ui_test::make_png(green));
  put_picture("hidden.png", ui_test::make_png(green));
  put_picture("masked.png", ui_test::make_png(green));
  put_picture("masked_8.png", ui_test::make_png(green));

  EXPECT_EQ(colour_of(L"pic"), 0xFF0000u);         // the archive's gif over the loose png
  EXPECT_EQ(colour_of(L"icons/flag"), 0xFF0000u);  // member names ignore case and separators
  EXPECT_EQ(colour_of(L"two"), 0xFF0000u);         // gif before bmp inside the archive
  EXPECT_EQ(colour_of(L"bad"), 1u);                // a member that does not decode ends the chain
  EXPECT_EQ(colour_of(L"worse"), 1u);
  EXPECT_EQ(colour_of(L"hidden"), 0x00FF00u);  // after a compressed member nothing is seen
  // The archive's mask beats the loose alpha picture.
  Picture masked = picture(L"masked");
  ASSERT_NE(masked.get_bitmap()->mask, nullptr);
  EXPECT_FALSE(masked.get_bitmap()->alpha);
}
