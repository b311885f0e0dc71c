// Picture files made in tests: BMP written by hand, PNG, GIF and JPEG through their libraries.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

namespace image_files {

using Octets = std::vector<uint8_t>;

// Low octet first, as BMP stores numbers. Bits above the lowest 16 are dropped.
inline void put16(Octets& o, uint32_t v) {
  o.push_back(v & 0xFF);
  o.push_back((v >> 8) & 0xFF);
}
inline void put32(Octets& o, uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}
// Overwrites four octets in place without a bounds check: at + 3 must lie inside the file.
inline void set32(Octets& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + i] = (v >> (8 * i)) & 0xFF;
}

// ---- BMP, written by hand ----

struct BmpSpec {
  // Chooses the layout in make_bmp: 12 is the short core header, 40 puts masks after the header,
  // and more than 40 puts them inside it.
  uint32_t header_size = 40;
  // A negative height is stored as it is and marks rows kept top-down.
  int32_t width = 2, height = 2;
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;    // bit fields: red, green, blue (, alpha)
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  // Written as given and not derived from the palette, so a test can declare more or fewer colours
  // than it stores.
  uint32_t colours_used = 0;
  // The caller pads each row to a multiple of four octets; make_bmp adds nothing.
  Octets pixels;  // packed rows as stored
  bool zero_offset = false;
};

// Builds header, masks and palette first, because the file header in front needs their length: for
// the default 40-octet header with no palette or masks, the pixel offset is 14 + 40 = 54.
inline Octets make_bmp(const BmpSpec& s) {
  Octets header;
  // The core header has 16-bit sizes and no compression or colour count, so those fields of the
  // spec have no effect here.
  if (s.header_size == 12) {
    put32(header, 12);
    put16(header, s.width);
    put16(header, s.height);
    put16(header, 1);
    put16(header, s.bits);
  } else {
    put32(header, s.header_size);
    put32(header, s.width);
    put32(header, s.height);
    put16(header, 1);
    put16(header, s.bits);
    put32(header, s.compression);
    put32(header, static_cast<uint32_t>(s.pixels.size()));
    put32(header, 2835);
    put32(header, 2835);
    put32(header, s.colours_used);
    put32(header, 0);
    if (s.header_size > 40) {
      // Absent masks become 0. The four bring the header to 56 octets, and the resize then fills
      // it with zeros to its declared size, such as 108.
      for (size_t i = 0; i < 4; ++i) put32(header, i < s.masks.size() ? s.masks[i] : 0);
      header.resize(s.header_size, 0);
    } else {
      for (uint32_t m : s.masks) put32(header, m);
    }
  }
  for (uint32_t c : s.palette) {
    header.push_back(c & 0xFF);
    header.push_back((c >> 8) & 0xFF);
    header.push_back((c >> 16) & 0xFF);
    // Entries are blue, green, red and a zero fourth octet, which the core header's palette does
    // not have.
    if (s.header_size != 12) header.push_back(0);
  }
  Octets file{'B', 'M'};
  put32(file, static_cast<uint32_t>(14 + header.size() + s.pixels.size()));
  put32(file, 0);
  put32(file, s.zero_offset ? 0 : static_cast<uint32_t>(14 + header.size()));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), s.pixels.begin(), s.pixels.end());
  return file;
}

// ---- PNG through libpng ----

struct PngSpec {
  uint32_t width, height;
  int colour_type;
  // Must agree with colour_type (4 for RGBA, 3 for RGB, 1 for grey or palette), since it sets the
  // row stride.
  int channels;
  Octets pixels;  // rows of 8-bit samples
  std::vector<png_color> palette = {};
  Octets transparency = {};
  bool interlace = false;
};

// libpng calls this for each piece of output; the pointer it hands back is the Octets given to
// png_set_write_fn.
inline void png_out(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Octets*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Nothing is buffered on this side, so there is nothing to flush.
inline void png_flush(png_structp) {}

inline bool png_write_all(png_structp png, png_infop info, const PngSpec* s, Octets* out, png_bytep* rows) {
  // A libpng error jumps back here and becomes false. This function holds just pointers, so the
  // jump skips no destructor, and make_png still frees the libpng structures.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, png_out, png_flush);
  png_set_IHDR(png, info, s->width, s->height, 8, s->colour_type,
               s->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s->palette.empty()) png_set_PLTE(png, info, s->palette.data(), static_cast<int>(s->palette.size()));
  if (!s->transparency.empty())
    png_set_tRNS(png, info, s->transparency.data(), static_cast<int>(s->transparency.size()), nullptr);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Takes the spec by value because libpng wants writable row pointers. They point into s.pixels,
// which must hold width * height * channels octets and stay unresized until the write ends.
inline Octets make_png(PngSpec s) {
  Octets out;
  std::vector<png_bytep> rows;
  for (uint32_t y = 0; y < s.height; ++y) rows.push_back(s.pixels.data() + y * s.width * s.channels);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = png_write_all(png, info, &s, &out, rows.data());
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(ok);
  return out;
}

// ---- GIF through giflib ----

inline int gif_out(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Octets*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  // giflib takes a count other than n as a failed write.
  return n;
}

struct GifFrame {
  int left, top, width, height;
  bool interlace;
  Octets indices;  // rows in display order
};

// The palette's size is a power of two from 2 to 256.
inline Octets make_gif(int width, int height, int background, const std::vector<GifFrame>& frames,
                       std::vector<GifColorType> palette = {
                           {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}) {
  Octets out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_out, &error);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
  // Finds the colour depth for the screen descriptor: four colours need 2 bits.
  int bits = 1;
  while ((1u << bits) < palette.size()) ++bits;
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, bits, background, map), GIF_OK);
  for (const auto& f : frames) {
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr), GIF_OK);
    std::vector<int> order;
    if (f.interlace) {
      // giflib writes lines in the order it gets them, so the interlace passes are made here: ten
      // rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < f.height; y += step) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      // Copies the row because EGifPutLine takes a writable pointer and the frames are const.
      Octets row(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
      EXPECT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
    }
  }
  // Closing writes the trailer and frees gif, so out is complete only after this call. The map is
  // still ours to free, as giflib works on its own copy.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// ---- JPEG through libjpeg ----

inline Octets make_jpeg(int width, int height, int components, const uint8_t* colour) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // The handler must be in place before jpeg_create_compress, which may already report errors. The
  // standard one ends the process on a fatal error.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and leaves it to the caller to free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // Derives its settings from in_color_space, so that must be set first.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  Octets row(static_cast<size_t>(width) * components);
  // One row of the same colour serves for the whole picture.
  for (int x = 0; x < width; ++x) std::memcpy(&row[x * components], colour, components);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Buffer and size are final only after jpeg_finish_compress. Destroying the compressor does not
  // release the buffer, hence the free below.
  Octets out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

}  // namespace image_files
