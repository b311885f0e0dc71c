// Pixel surfaces: 32-bit BGRA, top-down rows of width x 4 bytes, made from a size or converted from
// a device-independent bitmap (header, colour table and packed rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform::gdi {

// A colour as the drawing calls take it: red + green x 256 + blue x 65536 (0x00BBGGRR).
using Color = uint32_t;
constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) {
  return r | (g << 8) | (uint32_t{b} << 16);
}
constexpr uint8_t red_of(Color c) {
  return c & 0xFF;
}
constexpr uint8_t green_of(Color c) {
  return (c >> 8) & 0xFF;
}
constexpr uint8_t blue_of(Color c) {
  return (c >> 16) & 0xFF;
}
// get_pixel's answer for a point outside the surface or the clip.
constexpr Color CLR_INVALID = 0xFFFFFFFF;

// A rectangle; right and bottom are exclusive.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};
// The common part of two rectangles; (0, 0, 0, 0) when they do not overlap.
Rect intersect(const Rect& a, const Rect& b);

// Sizes of a surface the way log lines report a bitmap.
struct BitmapInfo {
  int32_t width, height;
  int32_t width_bytes;  // bytes per row
  uint16_t planes;      // always 1
  uint16_t bits_pixel;  // always 32
};

// The largest side of any surface; larger requests are refused (images stop at 10000 earlier).
constexpr int max_surface_side = 16384;

class Surface {
 public:
  // A surface of width x height pixels, every byte 0; null when a side is <= 0 or too large, or
  // memory is short.
  static std::shared_ptr<Surface> create(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  Rect bounds() const { return Rect{0, 0, width_, height_}; }
  // Bytes from one row to the next (width x 4): rows are contiguous, top row first.
  int stride() const { return width_ * 4; }
  // First byte of row y (0 <= y < height), pixels as blue, green, red, alpha.
  uint8_t* row(int y) { return bytes() + static_cast<size_t>(y) * stride(); }
  const uint8_t* row(int y) const { return bytes() + static_cast<size_t>(y) * stride(); }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
  // Pixels as little-endian 0xAARRGGBB values, row after row.
  uint32_t* pixels() { return pixels_.data(); }
  const uint32_t* pixels() const { return pixels_.data(); }
  // One pixel as 0xAARRGGBB; the caller keeps (x, y) inside the surface.
  const uint32_t& at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  uint32_t& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Every pixel becomes the given 0xAARRGGBB value.
  void fill(uint32_t argb);
  BitmapInfo info() const { return BitmapInfo{width_, height_, stride(), 1, 32}; }

 private:
  Surface(int width, int height) : width_(width), height_(height) {}
  int width_, height_;
  std::vector<uint32_t> pixels_;
};

// What a device-independent bitmap's information header says about its pixel rows.
struct BitmapHeader {
  int32_t width = 0;
  int32_t height = 0;        // negative: rows stored top-down; positive: bottom-up
  uint16_t bit_count = 0;    // 1, 4, 8, 16, 24 or 32
  uint32_t compression = 0;  // BI_RGB or BI_BITFIELDS
  // With BI_BITFIELDS (16 and 32 bits only): where each channel sits in a pixel; a zero
  // alpha mask means opaque.
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0, alpha_mask = 0;
};
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// Row size in bytes of a packed bitmap row: rows are padded to 4 bytes.
size_t bitmap_row_bytes(int32_t width, uint16_t bit_count);

// Converts packed rows into a new surface. `colours` is the colour table (0x00RRGGBB each, as the
// file stores blue, green, red, reserved) for 1, 4 and 8 bits; an index past its end is black.
// 16 bits without bit fields is 5-5-5. Pixels come out opaque (alpha 255) unless an alpha mask
// gives their alpha. Null when the header is not one of these forms, a side is <= 0 or above
// max_surface_side, or `bits` holds fewer than |height| rows.
std::shared_ptr<Surface> surface_from_bitmap(const BitmapHeader& header, std::span<const uint32_t> colours,
                                             std::span<const uint8_t> bits);

}  // namespace platform::gdi
