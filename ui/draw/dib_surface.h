// The 32-bit surface AGG renders into: the one place the drawing library's headers come in.
#pragma once

#include <agg_rendering_buffer.h>

#include <memory>

#include "platform/gdi/surface.h"
#include "ui/draw/canvas.h"

namespace skinner {

// A 32-bit top-down surface: pixels as blue, green, red, alpha (0xAARRGGBB little-endian), rows of
// width x 4 bytes, open to AGG through its rendering buffer.
class DibSurface {
 public:
  // A surface of that size, every byte 0. A size that cannot be made (a side <= 0 or too large)
  // leaves a surface without pixels, which every operation here leaves alone.
  explicit DibSurface(Point size);
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  // A surface of that size with the picture rendered into it (alpha from its mask).
  static std::unique_ptr<DibSurface> from_picture(const Picture& picture, Point size);

  // Every pixel becomes the colour's blue, green, red and alpha.
  void fill(Color color);
  // The same within the rectangle, cut to the surface.
  void fill(Color color, const Rect& area);
  // Sets every alpha byte to 255.
  void make_opaque();
  // Every pixel within the rectangle (cut to the surface), alpha too, becomes the other surface's;
  // nothing when the sizes differ.
  void copy_pixels_from(const DibSurface& other, const Rect& area);
  // Copies the whole surface to the canvas with its top-left corner at position (alpha unused).
  void blit(Canvas& canvas, Point position) const;
  // A new canvas on the surface, compatible with the screen, of the surface's size; the caller
  // owns it (normally wrapped in a Canvas).
  std::unique_ptr<CanvasImpl> create_canvas() const;

  Point size() const { return size_; }
  bool has_pixels() const { return bitmap_ != nullptr; }
  const std::shared_ptr<platform::gdi::Surface>& bitmap() const { return bitmap_; }
  // The row table AGG draws through: row i starts i x width x 4 bytes after the first pixel.
  agg::rendering_buffer& rows() { return rows_; }

 private:
  std::shared_ptr<platform::gdi::Surface> bitmap_;
  agg::rendering_buffer rows_;
  Point size_;
};

}  // namespace skinner
