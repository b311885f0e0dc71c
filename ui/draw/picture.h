// Skin pictures: a bitmap with the four corners that cut it into nine parts, an optional 1-bit mask
// or 8-bit alpha picture beside it, and a scale for high-resolution screens; the process-wide cache
// that shares one loaded bitmap set per key; nine-slice drawing and the transparency test.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/surface.h"
#include "ui/draw/canvas.h"
#include "ui/draw/cursor.h"
#include "ui/draw/shared_cache.h"

namespace skinner {

class DibSurface;
class Picture;

struct PictureKey {
  std::wstring path;  // the skin file: an archive, or a file whose folder holds loose pictures
  std::wstring stem;  // the picture's name without extension
  int32_t scale = 1;  // 1 or 2
  friend bool operator==(const PictureKey&, const PictureKey&) = default;
  // Scale first, then path, then stem.
  friend std::strong_ordering operator<=>(const PictureKey& a, const PictureKey& b);
};

// One cache entry's bitmaps. Mask convention: white (non-zero) is opaque, black transparent, and
// the colour bitmap is white wherever the mask is black. An alpha picture is grey: its blue
// channel is the opacity.
struct SlicedPictures;

struct PictureBitmap {
  int32_t width = 0, height = 0;                  // as loaded, before any scale-up
  std::shared_ptr<platform::gdi::Surface> color;  // none: the picture failed to load
  std::shared_ptr<platform::gdi::Surface> mask;   // the "_1" mask or the "_8" alpha picture
  bool alpha = false;                             // mask holds an alpha picture
  int32_t scale = 1;                              // the key's scale: device pixels per design pixel

  // Tries the archive members and the loose files beside the skin for the key's stem (its "_x"
  // scale variant first), with its mask or alpha picture; a failure leaves no colour bitmap.
  static std::unique_ptr<PictureBitmap> load(const PictureKey& key);
  bool is_loaded() const { return color != nullptr; }
  // Draws the picture's nine parts into the rectangle from origin to end.
  void draw(Canvas& canvas, Point origin, Point end, const Picture& picture) const;
  // Whether the point misses the opaque pixels of the picture drawn in that rectangle.
  bool is_transparent_at(Point point, Point origin, Point end, const Picture& picture) const;

  // The nine parts already laid out at the sizes drawn lately, so a background is not cut up
  // again at every paint.
  mutable std::shared_ptr<SlicedPictures> sliced;
};

// The process-wide map from key to loaded bitmaps; it lives while any Picture does.
class PictureCache {
 public:
  using Shared = SharedCache<PictureKey, PictureBitmap>;
  using Entry = Shared::Entry;
  static void acquire() { shared().acquire(); }
  static void release() { shared().release(); }
  // The entry for the key, loaded when absent (a failed load is kept like any other); its
  // reference count goes up by one.
  static Entry* find_or_load(const PictureKey& key);
  // Reference count down; at 0 the bitmaps are destroyed and the entry erased.
  static void release_entry(Entry* entry) { shared().release_entry(entry); }
  // Entries alive (for tests).
  static size_t size() { return shared().size(); }
  static Shared& shared();
};

// The handle every control holds: a shared entry plus its own corners; copies never copy pixels.
class Picture {
 public:
  Picture() : entry_(PictureCache::shared()) {}
  // The picture of the key (path, stem, scale), with corners spanning the whole loaded size.
  Picture(const std::wstring& path, const std::wstring& stem, bool stretch, int32_t scale = 1);

  void reset() { entry_.reset(); }
  void set_source_origin(Point p) { source_origin_ = p; }
  void set_inner_origin(Point p) { inner_origin_ = p; }
  void set_inner_end(Point p) { inner_end_ = p; }
  void set_source_end(Point p) { source_end_ = p; }
  void set_stretch(bool stretch) { stretch_ = stretch; }
  Point source_origin() const { return source_origin_; }
  Point inner_origin() const { return inner_origin_; }
  Point inner_end() const { return inner_end_; }
  Point source_end() const { return source_end_; }
  bool stretch() const { return stretch_; }

  // source_end - source_origin.
  Point get_size() const;
  // Left + right and top + bottom borders: the smallest size at which the borders fit.
  Point get_border_size() const;
  // The shared bitmaps; null without an entry.
  const PictureBitmap* get_bitmap() const;
  // The cache key (path, stem, scale); null without an entry.
  const PictureKey* get_key() const { return entry_.get() ? &entry_.get()->key : nullptr; }
  // Draws into the rectangle at position of size; nothing without a bitmap.
  void draw(Canvas& canvas, Point position, Point size) const;
  // True when the point is not on an opaque pixel of the picture drawn at that rectangle.
  bool is_transparent_at(Point point, Point position, Point size) const;

 private:
  PictureCache::Shared::Handle entry_;
  Point source_origin_, inner_origin_, inner_end_, source_end_;
  bool stretch_ = false;
};

// Renders the picture into the whole surface: alpha 255 where its mask is white (or everywhere
// without a mask), 0 where black, the alpha picture's opacity for an "_8" picture.
void render_picture(const Picture& picture, DibSurface& surface);

}  // namespace skinner
