// PNG writing: what is written decodes to the same colours, alpha dropped.
#include <gtest/gtest.h>

#include "platform/image/decode.h"
#include "platform/image/encode.h"

namespace {

using namespace platform;

TEST(EncodePng, RoundTripKeepsColoursAndDropsAlpha) {
  auto surface = gdi::Surface::create(3, 2);
  surface->at(0, 0) = 0xFFFF0000;  // red
  surface->at(1, 0) = 0x8000FF00;  // green, half transparent: written opaque
  surface->at(2, 1) = 0xFF0000FF;  // blue
  std::vector<uint8_t> png = image::encode_png(*surface);
  ASSERT_FALSE(png.empty());
  auto back = image::decode_png(png);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), 3);
  ASSERT_EQ(back->height(), 2);
  EXPECT_EQ(back->at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(back->at(1, 0), 0xFF00FF00u);
  EXPECT_EQ(back->at(2, 1), 0xFF0000FFu);
  EXPECT_EQ(back->at(0, 1), 0xFF000000u);
}

TEST(EncodePng, EmptySurfaceGivesNothing) {
  auto surface = gdi::Surface::create(0, 0);
  if (surface) {
    EXPECT_TRUE(image::encode_png(*surface).empty());
  }
}

}  // namespace
