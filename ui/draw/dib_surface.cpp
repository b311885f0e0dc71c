// The 32-bit surface AGG renders into.
#include "ui/draw/dib_surface.h"

#include <algorithm>

#include "platform/gdi/dc.h"
#include "ui/draw/picture.h"

namespace skinner {

namespace gdi = platform::gdi;

// size_ keeps the requested size even when no bitmap could be made, so has_pixels, not size, tells
// whether there is anything to draw on. The row table points into the bitmap's own memory, so
// bitmap_ must not be replaced without attaching again.
DibSurface::DibSurface(Point size) : bitmap_(gdi::Surface::create(size.x, size.y)), size_(size) {
  if (bitmap_) rows_.attach(bitmap_->bytes(), bitmap_->width(), bitmap_->height(), bitmap_->stride());
}

std::unique_ptr<DibSurface> DibSurface::from_picture(const Picture& picture, Point size) {
  auto surface = std::make_unique<DibSurface>(size);
  render_picture(picture, *surface);
  return surface;
}

namespace {

uint32_t pixel_of(Color color) {
  // Red 0x12, green 0x34, blue 0x56 and alpha 0xFF give 0xFF123456. Widening to unsigned first
  // keeps the alpha shift out of a signed int's sign bit.
  return uint32_t{color.alpha} << 24 | uint32_t{color.red} << 16 | uint32_t{color.green} << 8 | color.blue;
}

}  // namespace

void DibSurface::fill(Color color) {
  if (bitmap_) bitmap_->fill(pixel_of(color));
}

void DibSurface::fill(Color color, const Rect& area) {
  if (!bitmap_) return;
  // Cutting to the surface first keeps each row's start and length inside the bitmap.
  const Rect r = gdi::intersect(area, Rect{0, 0, size_.x, size_.y});
  const uint32_t pixel = pixel_of(color);
  for (int y = r.top; y < r.bottom; ++y) std::fill_n(&bitmap_->at(r.left, y), r.width(), pixel);
}

void DibSurface::make_opaque() {
  if (!bitmap_) return;
  uint32_t* p = bitmap_->pixels();
  const size_t count = static_cast<size_t>(bitmap_->width()) * bitmap_->height();
  // Walks all rows as one run, which relies on rows of exactly width x 4 bytes without padding.
  for (size_t i = 0; i < count; ++i) p[i] |= 0xFF000000u;
}

void DibSurface::copy_pixels_from(const DibSurface& other, const Rect& area) {
  // With equal sizes, one cut rectangle is valid in both bitmaps.
  if (!bitmap_ || !other.bitmap_ || other.size_ != size_) return;
  const Rect r = gdi::intersect(area, Rect{0, 0, size_.x, size_.y});
  for (int y = r.top; y < r.bottom; ++y)
    std::copy_n(&other.bitmap_->at(r.left, y), r.width(), &bitmap_->at(r.left, y));
}

void DibSurface::blit(Canvas& canvas, Point position) const {
  if (bitmap_)
    gdi::bit_blt(canvas.dc(), position.x, position.y, size_.x, size_.y, *bitmap_, 0, 0, gdi::SRCCOPY);
}

std::unique_ptr<CanvasImpl> DibSurface::create_canvas() const {
  // The canvas gets the same bitmap, not a copy, so what is painted on it shows up in this
  // surface.
  return std::make_unique<RSCanvasImpl>(nullptr, bitmap_, size_);
}

}  // namespace skinner
