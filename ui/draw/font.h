// Skin fonts: the text description, one shared platform font per distinct description, the handle
// controls hold, and single-line text drawing with alignment and an optional ellipsis.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/font/font.h"
#include "ui/draw/canvas.h"
#include "ui/draw/cursor.h"
#include "ui/draw/shared_cache.h"

namespace skinner {

struct FontSpec {
  int32_t size = 12;  // points
  int32_t scale = 1;  // the skin scale: the font is size x scale points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::wstring face = L"Tahoma";

  explicit FontSpec(int32_t scale = 1) : scale(scale) {}
  // Reads size, bold, italic and underline (decimal integers, each after optional white space,
  // with an optional sign; non-zero is on), then after white space the rest as the face. False
  // when an integer is missing; the fields read before it keep their new values.
  bool parse(std::wstring_view text);

  friend bool operator==(const FontSpec&, const FontSpec&) = default;
  // Scale first, then size, bold, italic, underline and face.
  friend std::strong_ordering operator<=>(const FontSpec& a, const FontSpec& b);
};

// The pixel height a spec asks for: -(size x scale x 96 / 72), truncated toward zero.
int32_t font_height(const FontSpec& spec);

// One created platform font; null when it could not be made.
class FontRep {
 public:
  explicit FontRep(const FontSpec& spec);
  FontRep(const FontRep&) = delete;
  FontRep& operator=(const FontRep&) = delete;
  const std::shared_ptr<const platform::font::Font>& font() const { return font_; }

 private:
  std::shared_ptr<const platform::font::Font> font_;
};

// The process-wide map from spec to shared font; it lives while any FontHandle does.
class FontCache {
 public:
  using Shared = SharedCache<FontSpec, FontRep>;
  using Entry = Shared::Entry;
  static void acquire() { shared().acquire(); }
  static void release() { shared().release(); }
  // The entry for this font spec, made with its font when absent; its reference count goes up by one.
  static Entry* find_or_create(const FontSpec& spec);
  // Reference count down; at 0 the font is destroyed and the entry erased.
  static void release_entry(Entry* entry) { shared().release_entry(entry); }
  // Entries alive (for tests).
  static size_t size() { return shared().size(); }
  static Shared& shared();
};

// A shared reference to one cached font, or none.
class FontHandle {
 public:
  FontHandle() : entry_(FontCache::shared()) {}
  explicit FontHandle(const FontSpec& spec);

  void reset() { entry_.reset(); }
  // The platform font; null without an entry or when the font could not be made.
  std::shared_ptr<const platform::font::Font> get_hfont() const;
  const FontRep* rep() const { return entry_.get() ? entry_.get()->value.get() : nullptr; }

  // Width and height of the text in this font (lines broken at CR and LF; an empty text is one
  // line high with width 0). 0 x 0 without an entry.
  Point get_text_extent(std::wstring_view text) const;
  // Draws one line in the rectangle from origin to origin + size. Horizontal alignment 0 left,
  // 1 centre, 2 right; vertical 0 top, 1 centre, 2 bottom; "&" is shown as it is. Nothing
  // without an entry; a font that could not be made draws with the layer's default face.
  void draw_text(Canvas& canvas, Color color, std::wstring_view text, Point origin, Point size,
                 int horizontal, int vertical) const;
  // The same, but a text wider than the rectangle is cut and ends with U+2026; the cut never
  // splits a surrogate pair.
  void draw_text_ellipsis(Canvas& canvas, Color color, std::wstring_view text, Point origin, Point size,
                          int horizontal, int vertical) const;
  // The text as draw_text_ellipsis shows it in a rectangle that wide.
  std::wstring ellipsis_text(std::wstring_view text, int width) const;

 private:
  // The font text is measured and drawn with: the entry's, else the layer's default.
  std::shared_ptr<const platform::font::Font> drawing_font() const;
  FontCache::Shared::Handle entry_;
};

}  // namespace skinner
