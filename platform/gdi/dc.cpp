// Device-context state and the pixel loops of blits, fills and reads.
#include "platform/gdi/dc.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/gdi/pixel_rows.h"

namespace platform::gdi {

DeviceContext::DeviceContext(std::shared_ptr<Surface> surface, bool external)
    : surface_(std::move(surface)), external_(external) {}

std::unique_ptr<DeviceContext> DeviceContext::create_compatible(const DeviceContext*) {
  return std::unique_ptr<DeviceContext>(new DeviceContext(Surface::create(1, 1), false));
}

std::unique_ptr<DeviceContext> DeviceContext::over(std::shared_ptr<Surface> surface) {
  if (!surface) return nullptr;
  return std::unique_ptr<DeviceContext>(new DeviceContext(std::move(surface), true));
}

std::shared_ptr<Surface> DeviceContext::select_surface(std::shared_ptr<Surface> surface) {
  if (!surface || external_) return nullptr;
  std::swap(surface_, surface);
  return surface;
}

Rect DeviceContext::clip_box() const {
  return clip_ ? intersect(*clip_, surface_->bounds()) : surface_->bounds();
}

void DeviceContext::intersect_clip(const Rect& r) {
  clip_ = intersect(clip_ ? *clip_ : surface_->bounds(), r);
}

std::shared_ptr<const font::Font> DeviceContext::select_font(std::shared_ptr<const font::Font> f) {
  std::swap(font_, f);
  return f;
}

std::shared_ptr<const font::Font> DeviceContext::font() const {
  return font_ ? font_ : font::default_font();
}

Color DeviceContext::set_text_color(Color c) {
  return std::exchange(text_color_, c & 0xFFFFFF);
}
Color DeviceContext::set_bk_color(Color c) {
  return std::exchange(bk_color_, c & 0xFFFFFF);
}
int DeviceContext::set_bk_mode(int mode) {
  int old = bk_mode_;
  if (mode == TRANSPARENT || mode == OPAQUE) bk_mode_ = mode;
  return old;
}

namespace {

// A rectangle from 64-bit corners, clamped to what 32 bits hold, so x + w cannot overflow.
Rect span_rect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  auto c = [](int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  return Rect{c(left), c(top), c(right), c(bottom)};
}

constexpr uint32_t kAlpha = 0xFF000000;

// The raster operations on 0xAARRGGBB pixels; the destination keeps its alpha.
template <uint32_t Rop>
inline uint32_t combine(uint32_t d, uint32_t s) {
  if constexpr (Rop == SRCCOPY) return (d & kAlpha) | (s & ~kAlpha);
  if constexpr (Rop == SRCPAINT) return d | (s & ~kAlpha);
  if constexpr (Rop == SRCAND) return d & (s | kAlpha);
}

// Rows of a blit, whole rows at a time in loops the compiler turns into vector code (the rows
// never overlap; a copy within one surface goes through a scratch copy first).
PIXEL_ROWS void copy_row(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
  for (int i = 0; i < n; ++i) d[i] = combine<SRCCOPY>(d[i], s[i]);
}
PIXEL_ROWS void paint_row(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
  for (int i = 0; i < n; ++i) d[i] = combine<SRCPAINT>(d[i], s[i]);
}
PIXEL_ROWS void and_row(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
  for (int i = 0; i < n; ++i) d[i] = combine<SRCAND>(d[i], s[i]);
}
PIXEL_ROWS void fill_row(uint32_t* d, uint32_t rgb, int n) {
  for (int i = 0; i < n; ++i) d[i] = (d[i] & kAlpha) | rgb;
}
template <uint32_t Rop>
inline void combine_row(uint32_t* d, const uint32_t* s, int n) {
  if constexpr (Rop == SRCCOPY) copy_row(d, s, n);
  if constexpr (Rop == SRCPAINT) paint_row(d, s, n);
  if constexpr (Rop == SRCAND) and_row(d, s, n);
}

// The target area of a 1:1 transfer: cut to the clip and to where the source has pixels.
Rect transfer_area(const DeviceContext& dc, int x, int y, int w, int h, const Surface& src, int sx, int sy) {
  const Rect r = intersect(span_rect(x, y, int64_t{x} + w, int64_t{y} + h), dc.clip_box());
  return intersect(r, span_rect(int64_t{x} - sx, int64_t{y} - sy, int64_t{x} - sx + src.width(),
                                int64_t{y} - sy + src.height()));
}

// The source over the destination by the source's alpha, red and blue side by side in one word
// and green in another: each sum is at most 256 x 255, so no field carries into the next.
inline uint32_t blend_pixel(uint32_t d, uint32_t s) {
  const uint32_t a = s >> 24, b = 256 - a;
  const uint32_t rb = ((a * (s & 0x00FF00FFu) + b * (d & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  const uint32_t g = ((a * (s & 0x0000FF00u) + b * (d & 0x0000FF00u)) >> 8) & 0x0000FF00u;
  return (d & kAlpha) | rb | g;
}

PIXEL_ROWS void blend_row(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
  for (int i = 0; i < n; ++i) d[i] = blend_pixel(d[i], s[i]);
}

// Runs `body` with the raster operation as a compile-time constant; false when unknown.
template <typename Body>
bool with_rop(uint32_t rop, Body&& body) {
  switch (rop) {
    case SRCCOPY:
      body.template operator()<SRCCOPY>();
      return true;
    case SRCPAINT:
      body.template operator()<SRCPAINT>();
      return true;
    case SRCAND:
      body.template operator()<SRCAND>();
      return true;
    default:
      return false;
  }
}

// For each target coordinate from `from` to `to` (exclusive), the source coordinate under its
// centre, or -1 outside the source.
std::vector<int> nearest_map(int from, int to, int origin, int size, int src_origin, int src_size,
                             int src_limit) {
  std::vector<int> map(static_cast<size_t>(std::max(0, to - from)));
  for (int t = from; t < to; ++t) {
    int64_t i = int64_t{t} - origin;
    int64_t s = src_origin + (2 * i + 1) * src_size / (2 * int64_t{size});
    map[static_cast<size_t>(t - from)] = (s >= 0 && s < src_limit) ? static_cast<int>(s) : -1;
  }
  return map;
}

}  // namespace

bool bit_blt(DeviceContext& dc, int x, int y, int w, int h, const Surface& src, int sx, int sy,
             uint32_t rop) {
  if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND) return false;
  if (w <= 0 || h <= 0) return true;
  Surface& dst = dc.surface();
  const Rect r = transfer_area(dc, x, y, w, h, src, sx, sy);
  if (r.empty()) return true;
  const int dx = sx - x, dy = sy - y;
  // A copy within one surface must not read what it has already written.
  std::vector<uint32_t> scratch;
  if (&src == &dst) {
    scratch.resize(static_cast<size_t>(r.width()) * r.height());
    for (int j = 0; j < r.height(); ++j)
      std::copy_n(&src.at(r.left + dx, r.top + j + dy), r.width(),
                  scratch.data() + static_cast<size_t>(j) * r.width());
  }
  return with_rop(rop, [&]<uint32_t Rop>() {
    for (int ty = r.top; ty < r.bottom; ++ty) {
      uint32_t* d = &dst.at(r.left, ty);
      const uint32_t* s = scratch.empty() ? &src.at(r.left + dx, ty + dy)
                                          : scratch.data() + static_cast<size_t>(ty - r.top) * r.width();
      combine_row<Rop>(d, s, r.width());
    }
  });
}

void alpha_blend(DeviceContext& dc, int x, int y, int w, int h, const Surface& src, int sx, int sy) {
  if (w <= 0 || h <= 0) return;
  Surface& dst = dc.surface();
  const Rect r = transfer_area(dc, x, y, w, h, src, sx, sy);
  if (r.empty() || &src == &dst) return;
  const int dx = sx - x, dy = sy - y, n = r.width();
  for (int ty = r.top; ty < r.bottom; ++ty) blend_row(&dst.at(r.left, ty), &src.at(r.left + dx, ty + dy), n);
}

bool stretch_blt(DeviceContext& dc, int x, int y, int w, int h, const Surface& src, int sx, int sy, int sw,
                 int sh, uint32_t rop) {
  if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND) return false;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return true;
  if (w == sw && h == sh) return bit_blt(dc, x, y, w, h, src, sx, sy, rop);
  Surface& dst = dc.surface();
  Rect r = intersect(span_rect(x, y, int64_t{x} + w, int64_t{y} + h), dc.clip_box());
  if (r.empty()) return true;
  std::vector<int> cols = nearest_map(r.left, r.right, x, w, sx, sw, src.width());
  std::vector<int> rows = nearest_map(r.top, r.bottom, y, h, sy, sh, src.height());
  // Reading from the surface being drawn: work from a copy of the source.
  std::shared_ptr<Surface> copy;
  const Surface* from = &src;
  if (&src == &dst) {
    copy = Surface::create(src.width(), src.height());
    if (!copy) return false;
    std::copy_n(src.pixels(), static_cast<size_t>(src.width()) * src.height(), copy->pixels());
    from = copy.get();
  }
  return with_rop(rop, [&]<uint32_t Rop>() {
    for (int ty = r.top; ty < r.bottom; ++ty) {
      int row = rows[static_cast<size_t>(ty - r.top)];
      if (row < 0) continue;
      uint32_t* d = &dst.at(r.left, ty);
      const uint32_t* s = &from->at(0, row);
      for (int i = 0; i < r.width(); ++i) {
        int col = cols[static_cast<size_t>(i)];
        if (col >= 0) d[i] = combine<Rop>(d[i], s[col]);
      }
    }
  });
}

void fill_rect(DeviceContext& dc, const Rect& rect, Color c) {
  Rect r = intersect(rect, dc.clip_box());
  if (r.empty()) return;
  const uint32_t rgb_part = (uint32_t{red_of(c)} << 16) | (uint32_t{green_of(c)} << 8) | blue_of(c);
  Surface& s = dc.surface();
  const int width = r.width();
  for (int y = r.top; y < r.bottom; ++y) fill_row(&s.at(r.left, y), rgb_part, width);
}

Color get_pixel(const DeviceContext& dc, int x, int y) {
  if (!dc.clip_box().contains(x, y)) return CLR_INVALID;
  uint32_t p = dc.surface().at(x, y);
  return rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace platform::gdi
