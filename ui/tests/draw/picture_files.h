// Picture files made in the UI tests from pixel grids, over the encoders of the decoder tests,
// and stored zip archives written by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tests/image_files.h"

namespace ui_test {

using image_files::Octets;

// A picture as rows of 0xAARRGGBB pixels, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Every pixel from a function of its place.
template <typename F>
Image image_of(int width, int height, F colour) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(colour(x, y));
  return image;
}
inline Image plain_image(int width, int height, uint32_t argb) {
  return image_of(width, height, [=](int, int) { return argb; });
}

// A 24-bit bottom-up BMP; the width and height it states can be forged for hostile headers.
inline Octets make_bmp(const Image& image, int32_t stated_width = 0, int32_t stated_height = 0) {
  image_files::BmpSpec spec;
  spec.width = stated_width ? stated_width : image.width;
  spec.height = stated_height ? stated_height : image.height;
  const size_t stride = (static_cast<size_t>(image.width) * 3 + 3) & ~size_t{3};
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x)
      for (int shift : {0, 8, 16}) spec.pixels.push_back((image.at(x, y) >> shift) & 0xFF);
    spec.pixels.resize(spec.pixels.size() + stride - static_cast<size_t>(image.width) * 3, 0);
  }
  return image_files::make_bmp(spec);
}

// An RGBA PNG.
inline Octets make_png(const Image& image) {
  image_files::PngSpec spec{static_cast<uint32_t>(image.width),
                            static_cast<uint32_t>(image.height),
                            PNG_COLOR_TYPE_RGB_ALPHA,
                            4,
                            {}};
  for (uint32_t p : image.pixels)
    for (int shift : {16, 8, 0, 24}) spec.pixels.push_back((p >> shift) & 0xFF);
  return image_files::make_png(spec);
}

// A GIF with a palette of the picture's colours (at most 256).
inline Octets make_gif(const Image& image) {
  std::vector<uint32_t> colours;
  Octets indices;
  for (uint32_t p : image.pixels) {
    auto it = std::find(colours.begin(), colours.end(), p & 0xFFFFFF);
    if (it == colours.end()) it = colours.insert(colours.end(), p & 0xFFFFFF);
    indices.push_back(static_cast<uint8_t>(it - colours.begin()));
  }
  std::vector<GifColorType> palette(256);
  for (size_t i = 0; i < colours.size(); ++i)
    palette[i] = {static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                  static_cast<GifByteType>(colours[i])};
  return image_files::make_gif(image.width, image.height, 0,
                               {image_files::GifFrame{0, 0, image.width, image.height, false, indices}},
                               palette);
}

// A JPEG of one colour.
inline Octets make_jpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t colour[3] = {r, g, b};
  return image_files::make_jpeg(width, height, 3, colour);
}

// A zip archive of local headers only (all the stored-member reader looks at). A deflated member
// is imitated by a compressed size that differs from the real one.
struct ZipMember {
  std::string name;
  Octets data;
  bool deflated = false;
};
inline Octets make_zip(const std::vector<ZipMember>& members) {
  using image_files::put16;
  using image_files::put32;
  Octets zip;
  for (const ZipMember& m : members) {
    put32(zip, 0x04034B50);
    put16(zip, 10);                  // version
    put16(zip, 0);                   // flags
    put16(zip, m.deflated ? 8 : 0);  // method
    put32(zip, 0);                   // time and date
    put32(zip, 0);                   // CRC-32, not examined
    put32(zip, static_cast<uint32_t>(m.data.size()) - (m.deflated ? 1 : 0));
    put32(zip, static_cast<uint32_t>(m.data.size()));
    put16(zip, static_cast<uint32_t>(m.name.size()));
    put16(zip, 0);
    zip.insert(zip.end(), m.name.begin(), m.name.end());
    zip.insert(zip.end(), m.data.begin(), m.data.end());
  }
  return zip;
}

}  // namespace ui_test
