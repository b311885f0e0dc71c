// Picture files made in the tests: BMP written by hand, PNG, GIF and JPEG through their libraries,
// and stored zip archives written by hand.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// clang-format off
#include <jpeglib.h>  // after cstdio: it needs FILE and size_t
// clang-format on

namespace ui_test {

using Octets = std::vector<uint8_t>;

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

inline void put16(Octets& o, uint32_t v) {
  o.push_back(v & 0xFF);
  o.push_back((v >> 8) & 0xFF);
}
inline void put32(Octets& o, uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}

// A 24-bit bottom-up BMP; width and height as stored can be forged for hostile headers.
inline Octets make_bmp(const Image& image, int32_t stored_width = 0, int32_t stored_height = 0) {
  const uint32_t stride = (image.width * 3 + 3) & ~3u;
  Octets pixels;
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.at(x, y);
      pixels.push_back(p & 0xFF);
      pixels.push_back((p >> 8) & 0xFF);
      pixels.push_back((p >> 16) & 0xFF);
    }
    pixels.resize(pixels.size() + stride - image.width * 3, 0);
  }
  Octets file{'B', 'M'};
  put32(file, static_cast<uint32_t>(54 + pixels.size()));
  put32(file, 0);
  put32(file, 54);
  put32(file, 40);
  put32(file, static_cast<uint32_t>(stored_width ? stored_width : image.width));
  put32(file, static_cast<uint32_t>(stored_height ? stored_height : image.height));
  put16(file, 1);
  put16(file, 24);
  for (int i = 0; i < 6; ++i) put32(file, 0);
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

inline void png_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Octets*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
inline void png_no_flush(png_structp) {}
inline bool png_write_rows(png_structp png, png_infop info, const Image& image, Octets* out, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, png_append, png_no_flush);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}
// An RGBA PNG through libpng.
inline Octets make_png(const Image& image) {
  Octets samples;
  for (uint32_t p : image.pixels)
    for (int shift : {16, 8, 0, 24}) samples.push_back((p >> shift) & 0xFF);
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.height; ++y) rows.push_back(samples.data() + static_cast<size_t>(y) * image.width * 4);
  Octets out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  EXPECT_TRUE(png_write_rows(png, info, image, &out, rows.data()));
  png_destroy_write_struct(&png, &info);
  return out;
}

inline int gif_append(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Octets*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}
// A GIF through giflib, with a palette of the picture's colours (at most 256).
inline Octets make_gif(const Image& image) {
  std::vector<uint32_t> palette;
  Octets indices;
  for (uint32_t p : image.pixels) {
    auto it = std::find(palette.begin(), palette.end(), p & 0xFFFFFF);
    if (it == palette.end()) it = palette.insert(palette.end(), p & 0xFFFFFF);
    indices.push_back(static_cast<uint8_t>(it - palette.begin()));
  }
  std::vector<GifColorType> colours(256);
  for (size_t i = 0; i < palette.size(); ++i)
    colours[i] = {static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                  static_cast<GifByteType>(palette[i])};
  Octets out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_append, &error);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EXPECT_EQ(EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr), GIF_OK);
  for (int y = 0; y < image.height; ++y)
    EXPECT_EQ(EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * image.width, image.width), GIF_OK);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A JPEG of one colour through libjpeg.
inline Octets make_jpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  Octets row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  Octets out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// A zip archive of local headers only (all the stored-member reader looks at). A deflated member
// is imitated by a compressed size that differs from the real one.
struct ZipMember {
  std::string name;
  Octets data;
  bool deflated = false;
};
inline Octets make_zip(const std::vector<ZipMember>& members) {
  Octets zip;
  for (const ZipMember& m : members) {
    put32(zip, 0x04034B50);
    put16(zip, 10);                   // version
    put16(zip, 0);                    // flags
    put16(zip, m.deflated ? 8 : 0);   // method
    put32(zip, 0);                    // time and date
    put32(zip, 0);                    // CRC-32, not examined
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
