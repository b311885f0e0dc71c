// Drawing targets: the canvas (a device context with a stack of clip rectangles) that every
// control paints on, its off-screen form over a bitmap, and the 32-bit surface AGG renders into.
#pragma once

#include <agg_rendering_buffer.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/hdc_selector.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"
#include "ui/cursor.h"

namespace skinner {

class Picture;

// A colour as a skin stores it.
struct Color {
  uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const Color&, const Color&) = default;
};
// As the drawing calls take it: red + green x 256 + blue x 65536 (alpha ignored).
inline platform::gdi::Color to_colorref(Color c) {
  return platform::gdi::rgb(c.red, c.green, c.blue);
}

using Rect = platform::gdi::Rect;
// The rectangle from origin to origin + size (corners clamped to what 32 bits hold).
Rect rect_of(Point origin, Point size);

class CanvasImpl {
 public:
  // The clip stack starts with the rectangle from origin to origin + size, which is applied.
  CanvasImpl(platform::gdi::DeviceContext* dc, Point origin, Point size);
  virtual ~CanvasImpl() = default;
  CanvasImpl(const CanvasImpl&) = delete;
  CanvasImpl& operator=(const CanvasImpl&) = delete;

  // Pushes the common part of the rectangle and the clip in force (empty: at the left and top it
  // would have had) and applies it.
  void push_clip(Point origin, Point size);
  // Drops the clip pushed last; popping the canvas's own area ends the program.
  void pop_clip();
  void fill_rect(Point origin, Point size, Color color);

  // Where everything is drawn; the drawing code of pictures and text uses it directly.
  platform::gdi::DeviceContext& dc() const { return *dc_; }
  // The clip in force.
  const Rect& clip() const { return clips_.back(); }

 private:
  void apply_clip();
  platform::gdi::DeviceContext* dc_;
  std::vector<Rect> clips_;
};

// The one-paint handle of a canvas implementation; the type every control's paint gets.
class Canvas {
 public:
  explicit Canvas(std::unique_ptr<CanvasImpl> impl) : impl_(std::move(impl)) {}
  void fill_rect(Point origin, Point size, Color color) { impl_->fill_rect(origin, size, color); }
  void push_clip(Point origin, Point size) { impl_->push_clip(origin, size); }
  void pop_clip() { impl_->pop_clip(); }
  CanvasImpl& impl() const { return *impl_; }
  platform::gdi::DeviceContext& dc() const { return impl_->dc(); }

 private:
  std::unique_ptr<CanvasImpl> impl_;
};

// Pops the canvas's clip when the scope ends: one per push_clip.
class ClipScope {
 public:
  explicit ClipScope(Canvas& canvas) : canvas_(canvas) {}
  ~ClipScope() { canvas_.pop_clip(); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  Canvas& canvas_;
};

// A canvas on a memory device context compatible with dc, with bitmap selected into it for the
// canvas's lifetime. The selector comes first, so the context exists before the canvas uses it.
class RSCanvasImpl : private os::HDCSelector, public CanvasImpl {
 public:
  // Without a bitmap the canvas draws nowhere: its clip is empty.
  RSCanvasImpl(const platform::gdi::DeviceContext* dc, std::shared_ptr<platform::gdi::Surface> bitmap,
               Point size);
  ~RSCanvasImpl() override;

 private:
  // Stands in for the selector's context when there was no bitmap to select.
  static platform::gdi::DeviceContext* idle_context();
};

// A 32-bit top-down surface: pixels as blue, green, red, alpha (0xAARRGGBB little-endian), rows of
// width x 4 bytes, open to AGG through its rendering buffer.
class DibSurface {
 public:
  // A surface of that size, every byte 0. A size that cannot be made (a side <= 0 or too large)
  // leaves a surface without pixels, which every operation here leaves alone.
  explicit DibSurface(Point size);
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  // A copy of the canvas area at origin, every alpha byte then set to 255.
  static std::unique_ptr<DibSurface> copy_from_canvas(const Canvas& canvas, Point origin, Point size);
  // A surface of that size with the picture rendered into it (alpha from its mask).
  static std::unique_ptr<DibSurface> from_picture(const Picture& picture, Point size);

  // Every pixel becomes the colour's blue, green, red and alpha.
  void fill(Color color);
  // Sets every alpha byte to 255.
  void make_opaque();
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
