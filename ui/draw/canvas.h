// Drawing targets: the canvas (a device context with a stack of clip rectangles) that every
// control paints on, and its off-screen form over a bitmap. The surface AGG renders into is in
// ui/draw/dib_surface.h, so that only the code that draws with AGG compiles its headers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/hdc_selector.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"
#include "ui/draw/color.h"
#include "ui/draw/cursor.h"

namespace skinner {

class Picture;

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

}  // namespace skinner
