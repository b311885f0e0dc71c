// Device contexts over surfaces, with one clip rectangle, a selected font and text colours; and
// the calls that draw through them: bit-block transfers, solid fills and pixel reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/font/font.h"
#include "platform/gdi/surface.h"

namespace platform::gdi {

// Raster operations. They combine red, green and blue only: the destination's alpha byte is
// always kept (masked and alpha pictures keep their opacity there).
constexpr uint32_t SRCCOPY = 0x00CC0020;   // destination = source
constexpr uint32_t SRCPAINT = 0x00EE0086;  // destination = destination OR source
constexpr uint32_t SRCAND = 0x008800C6;    // destination = destination AND source

// Background modes of text drawing.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

class DeviceContext {
 public:
  // A memory device context "compatible with" another (or with the screen when null). All
  // surfaces are 32-bit, so the other only documents intent. It starts with its own 1 x 1 stock
  // surface selected, as the handheld's did.
  static std::unique_ptr<DeviceContext> create_compatible(const DeviceContext* other);
  // A device context over a surface owned elsewhere (the screen, a window's back buffer); its
  // surface cannot be swapped.
  static std::unique_ptr<DeviceContext> over(std::shared_ptr<Surface> surface);

  // Selects a surface into a memory device context; returns the one selected before, or null
  // (nothing changed) when `surface` is null or this context is over an external surface.
  std::shared_ptr<Surface> select_surface(std::shared_ptr<Surface> surface);
  Surface& surface() const { return *surface_; }
  const std::shared_ptr<Surface>& shared_surface() const { return surface_; }

  // The clip in force: the clip rectangle within the surface (the whole surface after reset).
  Rect clip_box() const;
  // Drops the clip rectangle: the whole surface can be drawn.
  void reset_clip() {
    clip_.reset();
    clip_reset_ = true;
  }
  // Whether reset_clip ran on this context: drawing may then have reached past its first clip.
  bool clip_was_reset() const { return clip_reset_; }
  // The clip becomes its common part with r.
  void intersect_clip(const Rect& r);

  // Each returns the previous value. A null font stands for the stock font, default_font().
  std::shared_ptr<const font::Font> select_font(std::shared_ptr<const font::Font> font);
  // The font text is drawn with: the selected one, else the stock font (null without any face).
  std::shared_ptr<const font::Font> font() const;
  Color set_text_color(Color c);
  Color text_color() const { return text_color_; }
  Color set_bk_color(Color c);
  Color bk_color() const { return bk_color_; }
  int set_bk_mode(int mode);  // TRANSPARENT or OPAQUE; anything else changes nothing
  int bk_mode() const { return bk_mode_; }

 private:
  DeviceContext(std::shared_ptr<Surface> surface, bool external);
  std::shared_ptr<Surface> surface_;
  bool external_;
  std::optional<Rect> clip_;
  bool clip_reset_ = false;
  std::shared_ptr<const font::Font> font_;
  Color text_color_ = rgb(0, 0, 0);
  Color bk_color_ = rgb(255, 255, 255);
  int bk_mode_ = OPAQUE;
};

// Copies w x h pixels from (sx, sy) of `src` to (x, y) of the context's surface with a raster
// operation, touching only pixels inside the clip whose source lies inside `src`. Nothing
// happens when w or h is <= 0. False for an unknown raster operation.
bool bit_blt(DeviceContext& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy,
             uint32_t rop);
// The same from a sw x sh source area scaled to w x h (nearest neighbour: each target pixel
// takes the source pixel under its centre). Nothing happens when any of the four sizes is <= 0.
bool stretch_blt(DeviceContext& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy, int sw,
                 int sh, uint32_t rop);
// Blends w x h pixels from (sx, sy) of `src` onto (x, y) by the source's alpha a, channel by
// channel (a x source + (256 - a) x target) / 256, touching only pixels inside the clip whose
// source lies inside `src`; the destination keeps its alpha. A surface is never blended onto
// itself.
void alpha_blend(DeviceContext& dst, int x, int y, int w, int h, const Surface& src, int sx, int sy);
// Fills the part of r inside the clip with a colour; alpha kept.
void fill_rect(DeviceContext& dc, const Rect& r, Color c);
// The colour at (x, y), or CLR_INVALID outside the clip.
Color get_pixel(const DeviceContext& dc, int x, int y);

}  // namespace platform::gdi
