// Surface storage and the conversion of device-independent bitmap rows into 32-bit pixels.
#include "platform/gdi/surface.h"

#include <algorithm>
#include <bit>
#include <new>

#include "platform/gdi/pixel_rows.h"

namespace platform::gdi {

// Rectangles that are apart would give inverted edges: 0..10 and 20..30 yield left 20, right 10.
// Returning the zero rectangle instead spares callers negative sizes. Rectangles that only touch
// count as apart, since right and bottom are exclusive.
Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.empty()) return Rect{};
  return r;
}

std::shared_ptr<Surface> Surface::create(int width, int height) {
  if (width <= 0 || height <= 0 || width > max_surface_side || height > max_surface_side) return nullptr;
  try {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<Surface> s(new Surface(width, height));
    // resize zeroes the pixels. The side limit caps this at 2^28 pixels, 1 GiB; a failed
    // allocation turns into null below.
    s->pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    return s;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

PIXEL_ROWS void fill_pixels(uint32_t* p, size_t n, uint32_t argb) {
  std::fill_n(p, n, argb);
}

}  // namespace

void Surface::fill(uint32_t argb) {
  fill_pixels(pixels_.data(), pixels_.size(), argb);
}

// Rounds the bits up to whole 32-bit words. Three pixels of 24 bits are 72 bits, so 3 words, 12
// bytes. The width must not be negative: the cast would make it huge.
size_t bitmap_row_bytes(int32_t width, uint16_t bit_count) {
  return (static_cast<size_t>(bit_count) * static_cast<size_t>(width) + 31) / 32 * 4;
}

namespace {

// One channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;  // the channel's largest value after the shift
  // A zero mask leaves max at 0, which get() tests before dividing. For mask 0x03E0 the shift is 5
  // and max is 31.
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint8_t get(uint32_t pixel) const {
    if (max == 0) return 0;
    // 64 bits wide because a channel may fill the whole pixel, and times 255 that would overflow
    // 32 bits. For a 5-bit channel 31 becomes 255 and 16 becomes 131.
    uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>(v * 255 / max);
  }
};

uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

}  // namespace

// Validates the header and the amount of data first, then allocates, then converts row by row; the
// loops rely on those checks and test no bounds on `bits` themselves.
std::shared_ptr<Surface> surface_from_bitmap(const BitmapHeader& h, std::span<const uint32_t> colours,
                                             std::span<const uint8_t> bits) {
  const int bc = h.bit_count;
  bool bitfields = h.compression == BI_BITFIELDS;
  if (h.compression != BI_RGB && !bitfields) return nullptr;
  if (bitfields ? (bc != 16 && bc != 32)
                : (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32))
    return nullptr;
  if (h.width <= 0 || h.height == 0 || h.height < -max_surface_side || h.height > max_surface_side ||
      h.width > max_surface_side)
    return nullptr;
  const int width = h.width;
  // The range check above has already ruled out the one value whose negation overflows.
  const int height = h.height < 0 ? -h.height : h.height;
  const size_t row_bytes = bitmap_row_bytes(width, h.bit_count);
  // Dividing avoids a product that could overflow. row_bytes is at least 4 here, as the width is
  // positive.
  if (bits.size() / row_bytes < static_cast<size_t>(height)) return nullptr;

  uint32_t rm = h.red_mask, gm = h.green_mask, bm = h.blue_mask, am = h.alpha_mask;
  // Without bit fields the masks in the header are ignored, and the zero alpha mask makes the
  // pixels opaque.
  if (!bitfields && bc == 16) rm = 0x7C00, gm = 0x03E0, bm = 0x001F, am = 0;
  if (!bitfields && bc == 32) rm = 0xFF0000, gm = 0xFF00, bm = 0xFF, am = 0;
  const Channel red(rm), green(gm), blue(bm), alpha(am);

  auto surface = Surface::create(width, height);
  if (!surface) return nullptr;
  // With a positive height of 3, target row 0 reads stored row 2.
  for (int y = 0; y < height; ++y) {
    // Bottom-up rows store the bottom row first.
    const uint8_t* src = bits.data() + row_bytes * static_cast<size_t>(h.height < 0 ? y : height - 1 - y);
    uint32_t* dst = surface->pixels() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      uint32_t v;
      if (bc <= 8) {
        unsigned index;
        if (bc == 8) {
          index = src[x];
        } else {
          int per_byte = 8 / bc;
          // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is in byte 1 with shift
          // 5; at 4 bits, even x takes the upper half of the byte.
          int shift = 8 - bc * (x % per_byte + 1);
          index = (src[x / per_byte] >> shift) & ((1u << bc) - 1);
        }
        // The top byte of a table entry is dropped and replaced by full alpha.
        v = index < colours.size() ? (0xFF000000 | (colours[index] & 0xFFFFFF)) : 0xFF000000;
      } else if (bc == 24) {
        const uint8_t* p = src + 3 * x;
        v = argb(255, p[2], p[1], p[0]);
      } else {
        uint32_t pix;
        if (bc == 16) {
          pix = src[2 * x] | (src[2 * x + 1] << 8);
        } else {
          const uint8_t* p = src + 4 * x;
          pix = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
        }
        v = argb(am ? alpha.get(pix) : 255, red.get(pix), green.get(pix), blue.get(pix));
      }
      dst[x] = v;
    }
  }
  return surface;
}

}  // namespace platform::gdi
