// Picture decoders on pictures made here (BMP by hand, PNG, GIF and JPEG through their libraries),
// and hostile files (huge sizes, bad offsets, cut data) refused cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/image/decode.h"
#include "platform/tests/image_files.h"

using namespace platform;
using image::Bytes;

namespace {

using namespace image_files;

// A 2 x 2 24-bit bottom-up picture: bottom row blue, green; top row red, white.
BmpSpec bmp24() {
  BmpSpec s;
  // A row takes 2 x 3 = 6 octets and is padded to 8, a multiple of four. Octets run blue, green,
  // red, so FF 00 00 is a blue pixel.
  s.pixels = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, /* bottom */ 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0 /* top */};
  return s;
}

// The expectation here does not stop the test: on failure it reports the decoder's error text and
// still returns null, so callers assert on the result before reading pixels.
image::SurfacePtr decode_ok(image::SurfacePtr (*decoder)(Bytes, std::string*), const Octets& file) {
  std::string error;
  auto s = decoder(file, &error);
  EXPECT_NE(s, nullptr) << error;
  return s;
}

}  // namespace

TEST(Bmp, DecodesEveryDepthAndHeaderForm) {
  struct Case {
    const char* what;
    BmpSpec spec;
    int width, height;
    std::vector<uint32_t> expect;  // pixels top row first
  };
  std::vector<Case> cases;
  cases.push_back({"24 bits bottom-up", bmp24(), 2, 2, {0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00}});
  {
    BmpSpec s;
    // A height of -1 means one row stored top-down. The three one-octet indexes 1, 0, 7 are padded
    // to four octets; 7 has no palette entry and is expected as opaque black.
    s.width = 3, s.height = -1, s.bits = 8, s.colours_used = 2;
    s.palette = {0x102030, 0x405060};
    s.pixels = {1, 0, 7, 0};  // index 7 lies past the two colours used
    cases.push_back({"8 bits top-down, colours used", s, 3, 1, {0xFF405060, 0xFF102030, 0xFF000000}});
  }
  {
    BmpSpec s;
    s.width = 3, s.height = 1, s.bits = 1, s.palette = {0x000000, 0xFFFFFF};
    // 0xA0 is 1010 0000 in binary and the leftmost pixel is the highest bit, so the indexes are 1,
    // 0, 1: white, black, white.
    s.pixels = {0xA0, 0, 0, 0};
    cases.push_back({"1 bit", s, 3, 1, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}});
  }
  {
    BmpSpec s;
    s.width = 2, s.height = 1, s.bits = 4, s.colours_used = 3, s.palette = {0x000001, 0x000002, 0x000003};
    // The high half of the octet is the left pixel: 0x21 gives index 2 (0x000003), then index 1
    // (0x000002).
    s.pixels = {0x21, 0, 0, 0};
    cases.push_back({"4 bits", s, 2, 1, {0xFF000003, 0xFF000002}});
  }
  {
    BmpSpec s;
    // Compression 3 means bit fields, here five bits red, six green, five blue. The octets 00 F8
    // read as 0xF800, all red bits set, which must widen to a full 0xFF and not stop at 0xF8.
    s.width = 1, s.height = 1, s.bits = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels = {0x00, 0xF8, 0, 0};
    cases.push_back({"16 bits, bit fields after the header", s, 1, 1, {0xFFFF0000}});
  }
  {
    BmpSpec s;
    // With a header longer than 40 octets make_bmp puts the masks inside it, where the fourth one
    // names the alpha bits. The octets 30 20 10 80 read as 0x80102030, and that alpha of 0x80 must
    // survive.
    s.header_size = 108, s.width = 1, s.height = 1, s.bits = 32, s.compression = 3;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    s.pixels = {0x30, 0x20, 0x10, 0x80};
    cases.push_back({"32 bits, bit fields with alpha in a long header", s, 1, 1, {0x80102030}});
  }
  {
    BmpSpec s;
    // The 12-octet header has no field for the number of colours, and the file carries two of the
    // 256 that 8 bits could address. Its palette entries take three octets each, not four.
    s.header_size = 12, s.width = 1, s.height = 1, s.bits = 8, s.palette = {0x000000, 0xABCDEF};
    s.pixels = {1, 0, 0, 0};
    cases.push_back({"core header", s, 1, 1, {0xFFABCDEF}});
  }
  {
    BmpSpec s = bmp24();
    // No palette or masks follow the header, so the pixels start at 14 + 40 = 54 and must decode
    // as in the first case.
    s.zero_offset = true;
    cases.push_back(
        {"offset 0: pixels follow the header", s, 2, 2, {0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00}});
  }
  for (const auto& c : cases) {
    std::string error;
    auto s = image::decode_bmp(make_bmp(c.spec), &error);
    // Stops at the first case that fails to decode, since the checks below read through the
    // pointer.
    ASSERT_NE(s, nullptr) << c.what << ": " << error;
    EXPECT_EQ(s->width(), c.width) << c.what;
    EXPECT_EQ(s->height(), c.height) << c.what;
    // Index i is y * width + x, so in the 2 x 2 cases index 2 is the left pixel of the lower row.
    for (size_t i = 0; i < c.expect.size(); ++i)
      EXPECT_EQ(s->pixels()[i], c.expect[i]) << c.what << " pixel " << i;
  }
}

TEST(Bmp, RefusesHostileHeaders) {
  // The file is 54 octets of headers and 16 of pixels. The mutations use these offsets: 10 pixel
  // offset, 14 header size, 18 width, 22 height, 28 bit count, 30 compression.
  const Octets good = make_bmp(bmp24());
  ASSERT_NE(image::decode_bmp(good), nullptr);
  // The sizes probe separate traps: 0x80000000 has no positive counterpart in 32 bits, so negating
  // it overflows, and 10000 x 10000 keeps both sides within the limit while asking for about 300
  // million octets from a file of 70.
  struct Case {
    const char* what;
    // Cutting the pixels takes three octets because the last two are row padding; the third
    // belongs to a real pixel.
    void (*mutate)(Octets&);
  } cases[] = {
      {"run-length", [](Octets& f) { set32(f, 30, 1); }},
      {"run-length 4", [](Octets& f) { set32(f, 30, 2); }},
      {"JPEG inside", [](Octets& f) { set32(f, 30, 4); }},
      {"width over 10000", [](Octets& f) { set32(f, 18, 10001); }},
      {"height over 10000 top-down", [](Octets& f) { set32(f, 22, static_cast<uint32_t>(-10001)); }},
      {"height of the smallest integer", [](Octets& f) { set32(f, 22, 0x80000000u); }},
      {"width 0", [](Octets& f) { set32(f, 18, 0); }},
      {"negative width", [](Octets& f) { set32(f, 18, static_cast<uint32_t>(-2)); }},
      {"10000 x 10000 in a tiny file", [](Octets& f) { set32(f, 18, 10000), set32(f, 22, 10000); }},
      {"offset past the end", [](Octets& f) { set32(f, 10, 0xFFFFFF00u); }},
      {"offset into the header", [](Octets& f) { set32(f, 10, 20); }},
      {"pixels cut short", [](Octets& f) { f.pop_back(), f.pop_back(), f.pop_back(); }},
      {"header size huge", [](Octets& f) { set32(f, 14, 0xFFFFFFF0u); }},
      {"header size unknown", [](Octets& f) { set32(f, 14, 41); }},
      {"bit count 7", [](Octets& f) { f[28] = 7; }},
      {"bit fields on 24 bits", [](Octets& f) { set32(f, 30, 3); }},
      {"header cut", [](Octets& f) { f.resize(30); }},
      {"not BMP", [](Octets& f) { f[0] = 'X'; }},
      {"empty", [](Octets& f) { f.clear(); }},
  };
  for (const auto& c : cases) {
    // Each case damages a fresh copy, so a refusal comes from that one change to a file known to
    // decode.
    Octets f = good;
    c.mutate(f);
    std::string error;
    EXPECT_EQ(image::decode_bmp(f, &error), nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // A colour table that runs off the end of the file.
  BmpSpec s;
  // 256 colours of four octets need 1024, but the table written holds two entries, 8 octets, and
  // the whole file is 62 long.
  s.width = 1, s.height = 1, s.bits = 8, s.colours_used = 256, s.palette = {0, 0};
  Octets cut = make_bmp(s);
  // Clears the pixel offset, so the file no longer says that its pixels begin at 62 and the
  // declared colour count is what places them.
  set32(cut, 10, 0);
  EXPECT_EQ(image::decode_bmp(cut), nullptr);
}

TEST(Png, DecodesColourGreyPaletteAndInterlaced) {
  auto rgba =
      decode_ok(image::decode_png,
                make_png({3, 2, PNG_COLOR_TYPE_RGBA, 4, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0,  255, 0,
                                                         1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12}}));
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->width(), 3);
  EXPECT_EQ(rgba->height(), 2);
  EXPECT_EQ(rgba->at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(rgba->at(1, 0), 0x8000FF00u);  // the PNG's own alpha is kept
  // A fully transparent pixel keeps its blue: colours are not multiplied by alpha.
  EXPECT_EQ(rgba->at(2, 0), 0x000000FFu);
  // Samples are stored red, green, blue, alpha, while the surface holds alpha in the top octet, so
  // 9, 10, 11, 12 becomes 0x0C090A0B.
  EXPECT_EQ(rgba->at(2, 1), 0x0C090A0Bu);

  auto grey = decode_ok(image::decode_png, make_png({2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40, 0xC0}}));
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->at(0, 0), 0xFF404040u);
  EXPECT_EQ(grey->at(1, 0), 0xFFC0C0C0u);

  PngSpec pal{2, 1, PNG_COLOR_TYPE_PALETTE, 1, {0, 1}, {{10, 20, 30}, {40, 50, 60}}, {0x20}};
  auto p = decode_ok(image::decode_png, make_png(pal));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->at(0, 0), 0x200A141Eu);  // tRNS gives the alpha
  // The transparency list has one entry for two colours; a palette index beyond its end is opaque.
  EXPECT_EQ(p->at(1, 0), 0xFF28323Cu);

  // Adam7 interlacing works on 8 x 8 tiles, so a side of 9 leaves a partial tile in both
  // directions. The values i * 3 reach 240 at most, fit one octet and are all different, so a
  // misplaced pixel shows.
  PngSpec laced{9, 9, PNG_COLOR_TYPE_GRAY, 1, Octets(81)};
  for (int i = 0; i < 81; ++i) laced.pixels[i] = static_cast<uint8_t>(i * 3);
  laced.interlace = true;
  auto l = decode_ok(image::decode_png, make_png(laced));
  ASSERT_NE(l, nullptr);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(l->at(x, y) & 0xFF, static_cast<uint32_t>((y * 9 + x) * 3));
}

TEST(Png, RefusesHostileFiles) {
  const Octets good = make_png({4, 4, PNG_COLOR_TYPE_RGB, 3, Octets(48, 0x55)});
  ASSERT_NE(image::decode_png(good), nullptr);
  // This file is whole and its checksums are right, so the width is the reason left to refuse it.
  Octets wide = make_png({10001, 1, PNG_COLOR_TYPE_GRAY, 1, Octets(10001, 0)});
  std::vector<std::pair<const char*, Octets>> cases;
  cases.push_back({"wider than 10000", wide});
  Octets cut = good;
  cut.resize(good.size() / 2);
  cases.push_back({"cut in half", cut});
  Octets no_end = good;
  // A chunk without data takes 12 octets: four each for length, type and checksum.
  no_end.resize(good.size() - 12);  // without IEND
  cases.push_back({"no end chunk", no_end});
  Octets crc = good;
  // Counted from the end, 12 octets are IEND and 4 are the checksum of IDAT, so 20 back lands in
  // the compressed data.
  crc[good.size() - 20] ^= 0xFF;  // inside IDAT: its checksum no longer matches
  cases.push_back({"bad checksum", crc});
  Octets huge = good;
  // The width follows 8 octets of signature, 4 of chunk length and 4 of chunk type, highest octet
  // first.
  huge[16] = 0x7F;  // IHDR width 0x7F000004, with the header's checksum now wrong
  cases.push_back({"huge width", huge});
  cases.push_back({"signature only", Octets(good.begin(), good.begin() + 8)});
  for (const auto& [what, file] : cases) {
    std::string error;
    EXPECT_EQ(image::decode_png(file, &error), nullptr) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

TEST(Gif, FirstFrameOnTheLogicalScreen) {
  GifFrame first{1, 1, 2, 2, false, {1, 2, 3, 1}};
  // Covers the whole screen in green, so drawing it would overwrite the blue background and the
  // first frame's red pixels checked below.
  GifFrame second{0, 0, 4, 4, false, Octets(16, 2)};
  auto s = decode_ok(image::decode_gif, make_gif(4, 3, 3, {first, second}));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width(), 4);
  EXPECT_EQ(s->height(), 3);
  EXPECT_EQ(s->at(0, 0), 0xFF0000FFu);  // background colour index 3: blue
  EXPECT_EQ(s->at(1, 1), 0xFFFF0000u);
  EXPECT_EQ(s->at(2, 1), 0xFF00FF00u);
  EXPECT_EQ(s->at(1, 2), 0xFF0000FFu);
  EXPECT_EQ(s->at(2, 2), 0xFFFF0000u);
  EXPECT_EQ(s->at(3, 2), 0xFF0000FFu);

  // Ten rows use all four interlace passes. Rows shown in stored order would put row 8, black,
  // where row 1, red, belongs.
  GifFrame laced{0, 0, 1, 10, true, {}};
  for (int y = 0; y < 10; ++y) laced.indices.push_back(static_cast<uint8_t>(y % 4));
  auto l = decode_ok(image::decode_gif, make_gif(1, 10, 0, {laced}));
  ASSERT_NE(l, nullptr);
  const uint32_t colours[] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(l->at(0, y), colours[y % 4]) << y;
}

TEST(Gif, RefusesHostileFiles) {
  const Octets good = make_gif(8, 8, 0, {GifFrame{0, 0, 8, 8, false, Octets(64, 1)}});
  ASSERT_NE(image::decode_gif(good), nullptr);
  std::vector<std::pair<const char*, Octets>> cases;
  Octets wide = good;
  // The size follows the 6-octet signature, low octet first: 20 4E is 0x4E20.
  wide[6] = 0x20, wide[7] = 0x4E;  // logical screen 20000 wide
  cases.push_back({"screen wider than 10000", wide});
  // The screen stays 8 x 8, so checking the screen size alone would let this frame through.
  cases.push_back(
      {"frame wider than 10000", make_gif(8, 8, 0, {GifFrame{0, 0, 10001, 1, false, Octets(10001, 1)}})});
  cases.push_back({"cut in the image data", Octets(good.begin(), good.begin() + good.size() - 8)});
  cases.push_back({"header only", Octets(good.begin(), good.begin() + 13)});
  // Signature and screen descriptor take 13 octets and four colours of three octets take 12. The
  // semicolon is the GIF trailer, so the file ends properly but holds no frame.
  Octets no_image(good.begin(), good.begin() + 13 + 12);  // screen and colour table
  no_image.push_back(';');
  cases.push_back({"no image", no_image});
  cases.push_back({"not a GIF", Octets{'G', 'I', 'F', '0', '0', '0'}});
  for (const auto& [what, file] : cases) {
    std::string error;
    EXPECT_EQ(image::decode_gif(file, &error), nullptr) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

TEST(Jpeg, SizeAndApproximateColour) {
  const uint8_t orange[] = {200, 100, 50};
  auto s = decode_ok(image::decode_jpeg, make_jpeg(16, 8, 3, orange));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width(), 16);
  EXPECT_EQ(s->height(), 8);
  uint32_t p = s->at(5, 3);
  EXPECT_EQ(p >> 24, 0xFFu);
  // JPEG is lossy and converts colours on the way, so even a flat picture comes back only near its
  // source values.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 6);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 6);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 6);

  const uint8_t grey[] = {128};
  auto g = decode_ok(image::decode_jpeg, make_jpeg(8, 8, 1, grey));
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(static_cast<int>(g->at(4, 4) & 0xFF), 128, 3);
  // One grey component has to fill the colour channels alike, so red and blue must be equal, not
  // merely close.
  EXPECT_EQ((g->at(4, 4) >> 16) & 0xFF, g->at(4, 4) & 0xFF);
}

TEST(Jpeg, RefusesHostileFiles) {
  const uint8_t colour[] = {10, 20, 30};
  const Octets good = make_jpeg(64, 64, 3, colour);
  ASSERT_NE(image::decode_jpeg(good), nullptr);
  std::vector<std::pair<const char*, Octets>> cases;
  cases.push_back({"cut in half", Octets(good.begin(), good.begin() + good.size() / 2)});
  Octets wide = good;
  // Looks for the baseline frame header, FF C0. After the marker come two octets of length, one of
  // precision, two of height and then the width, high octet first, at i + 7. The loop bound keeps
  // i + 8 inside the file.
  for (size_t i = 0; i + 9 < wide.size(); ++i)
    if (wide[i] == 0xFF && wide[i + 1] == 0xC0) {
      wide[i + 7] = 0x27, wide[i + 8] = 0x11;  // width 10001
      break;
    }
  cases.push_back({"wider than 10000", wide});
  cases.push_back({"start marker only", Octets{0xFF, 0xD8, 0xFF}});
  cases.push_back({"not a JPEG", Octets{1, 2, 3, 4}});
  for (const auto& [what, file] : cases) {
    std::string error;
    EXPECT_EQ(image::decode_jpeg(file, &error), nullptr) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

TEST(Decode, BySignatureWhateverTheName) {
  EXPECT_EQ(image::sniff(make_bmp(bmp24())), image::Format::bmp);
  // decode receives octets and no name or format, so the choice of decoder rests on the content.
  auto g = image::decode(make_gif(2, 2, 1, {GifFrame{0, 0, 2, 2, false, Octets(4, 2)}}));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->at(1, 1), 0xFF00FF00u);
  std::string error;
  const Octets text{'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(image::decode(text, &error), nullptr);
  EXPECT_EQ(error, "unknown picture format");
}

TEST(Decode, RandomDamageNeverCrashes) {
  const uint8_t colour[] = {1, 2, 3};
  const Octets seeds[] = {
      make_bmp(bmp24()),
      make_png({4, 4, PNG_COLOR_TYPE_RGBA, 4, Octets(64, 7)}),
      make_gif(4, 4, 0, {GifFrame{0, 0, 4, 4, true, Octets(16, 2)}}),
      make_jpeg(16, 16, 3, colour),
  };
  // A fixed seed repeats the same sequence of random numbers, so a failing round can be run again.
  std::mt19937 random(1234);
  for (const Octets& seed : seeds) {
    for (int round = 0; round < 150; ++round) {
      Octets f = seed;
      int flips = 1 + static_cast<int>(random() % 4);
      // A new value may equal the old octet, so a round can leave the file unchanged. The index is
      // valid because each copy starts whole and is cut only afterwards.
      for (int i = 0; i < flips; ++i) f[random() % f.size()] = static_cast<uint8_t>(random());
      // About a third of the rounds also cut the file, to between 0 and size - 1 octets, so an
      // empty file can come up.
      if (random() % 3 == 0) f.resize(random() % f.size());
      auto s = image::decode(f);
      // Damage may miss anything vital, so a decoded picture and a refusal are both accepted; a
      // picture must still keep its width within the limit.
      if (s) {
        EXPECT_LE(s->width(), image::max_image_side);
      }
    }
  }
}
