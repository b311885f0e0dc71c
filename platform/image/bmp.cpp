// Our own BMP reader. Every size and offset in the headers is checked against the file before it
// is used, since pictures come from skins and archives that anyone can write.
#include <algorithm>
#include <vector>

#include "platform/image/decode.h"

namespace platform::image {
namespace {

// Little-endian reads without a bounds check: the caller must have compared the size of `d` with
// the last byte read.
uint16_t u16(Bytes d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
uint32_t u32(Bytes d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t{d[at + 3]} << 24);
}

// BI_ALPHABITFIELDS is bit fields with a fourth mask, for alpha.
constexpr uint32_t BI_RLE8 = 1, BI_RLE4 = 2, BI_ALPHABITFIELDS = 6;
constexpr size_t kFileHeader = 14;

// Lets each check report and return null in one statement; `error` may be null.
SurfacePtr fail(std::string* error, const char* why) {
  if (error) *error = why;
  return nullptr;
}

}  // namespace

// Walks the file in order: header, channel masks, colour table, pixels. `tables` tracks the end of
// what has been read so far, and each step checks the size before reading. The pixel conversion
// itself is left to surface_from_bitmap.
SurfacePtr decode_bmp(Bytes d, std::string* error) {
  // 18 bytes cover the file header and the size field of the header after it, which are read next.
  if (d.size() < kFileHeader + 4 || d[0] != 'B' || d[1] != 'M') return fail(error, "not a BMP file");
  const uint32_t data_offset = u32(d, 10);
  const uint32_t header_size = u32(d, 14);
  const bool core = header_size == 12;
  if (!core && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 &&
      header_size != 124)
    return fail(error, "unknown BMP header size");
  if (d.size() < kFileHeader + header_size) return fail(error, "BMP header cut short");

  gdi::BitmapHeader h;
  int64_t height;
  uint32_t compression = gdi::BI_RGB, colours_used = 0;
  // The 12-byte header has unsigned 16-bit sides, so its rows are bottom-up, and it has no
  // compression field. Its colour entries take 3 bytes rather than 4.
  if (core) {
    h.width = u16(d, 18);
    height = u16(d, 20);
    h.bit_count = u16(d, 24);
  } else {
    h.width = static_cast<int32_t>(u32(d, 18));
    height = static_cast<int32_t>(u32(d, 22));
    h.bit_count = u16(d, 28);
    compression = u32(d, 30);
    colours_used = u32(d, 46);
  }
  if (compression == BI_RLE8 || compression == BI_RLE4) return fail(error, "run-length BMP not supported");
  if (compression != gdi::BI_RGB && compression != gdi::BI_BITFIELDS && compression != BI_ALPHABITFIELDS)
    return fail(error, "BMP compression not supported");
  const int bits = h.bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return fail(error, "BMP bit count not supported");
  if (compression != gdi::BI_RGB && bits != 16 && bits != 32)
    return fail(error, "BMP bit fields need 16 or 32 bits");
  // Held in 64 bits so that negating the lowest 32-bit height does not overflow.
  const int64_t rows = height < 0 ? -height : height;
  if (h.width <= 0 || rows == 0) return fail(error, "BMP has no pixels");
  if (h.width > max_image_side || rows > max_image_side) return fail(error, "BMP too large");
  h.height = static_cast<int32_t>(height);

  // Channel masks: inside the longer headers, else right after the 40-byte one.
  size_t tables = kFileHeader + header_size;
  if (compression != gdi::BI_RGB) {
    size_t at = tables;
    size_t count = compression == BI_ALPHABITFIELDS ? 4 : 3;
    // After a 40-byte header the masks are extra data, so `tables` moves past them: three masks
    // take it from 54 to 66. Longer headers hold them at the same position, 54, but inside the
    // header, already covered by its size check; the 52-byte one has no room for alpha.
    if (header_size == 40) {
      tables += 4 * count;
      if (d.size() < tables) return fail(error, "BMP bit fields cut short");
    } else {
      at = kFileHeader + 40;
      count = header_size >= 56 ? 4 : 3;
    }
    h.red_mask = u32(d, at);
    h.green_mask = u32(d, at + 4);
    h.blue_mask = u32(d, at + 8);
    if (count == 4) h.alpha_mask = u32(d, at + 12);
    // surface_from_bitmap knows a single bit-field form, so both kinds become BI_BITFIELDS; a
    // missing alpha mask stays 0.
    h.compression = gdi::BI_BITFIELDS;
  }

  // The colour table holds biClrUsed entries (all 2^bits when 0) and ends where the pixels begin.
  std::vector<uint32_t> colours;
  if (bits <= 8) {
    const size_t entry = core ? 3 : 4;
    const uint32_t full = 1u << bits;
    size_t count = colours_used == 0 ? full : std::min(colours_used, full);
    // The table may be shorter than declared if the pixels start early: with tables at 54, data at
    // 118 and 4-byte entries, 16 colours remain of 256. Indices past them come out black.
    if (data_offset > tables) count = std::min<size_t>(count, (data_offset - tables) / entry);
    if (d.size() < tables + count * entry) return fail(error, "BMP colour table cut short");
    colours.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = d.data() + tables + i * entry;
      colours[i] = (uint32_t{p[2]} << 16) | (p[1] << 8) | p[0];
    }
    tables += count * entry;
  }

  // Some writers leave the offset 0: the pixels then follow the tables.
  const size_t offset = data_offset == 0 ? tables : data_offset;
  // The upper bound also keeps the subtraction below from wrapping around.
  if (offset < kFileHeader + header_size || offset > d.size())
    return fail(error, "BMP data offset outside the file");
  const size_t need = gdi::bitmap_row_bytes(h.width, h.bit_count) * static_cast<size_t>(rows);
  if (d.size() - offset < need) return fail(error, "BMP pixel data cut short");
  // Only the bytes needed are passed on; whatever follows the pixels is ignored.
  auto surface = gdi::surface_from_bitmap(h, colours, d.subspan(offset, need));
  if (!surface) return fail(error, "BMP could not be converted");
  return surface;
}

}  // namespace platform::image
