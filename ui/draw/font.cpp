// Font descriptions, the shared font cache and text measuring and drawing through the canvas.
#include "ui/draw/font.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "foundation/log.h"
#include "platform/gdi/draw_text.h"
#include "platform/text.h"

namespace skinner {

namespace gdi = platform::gdi;
using liba::operator<<;

namespace {

// One decimal integer after optional white space, with an optional sign; clamped to 32 bits.
bool read_integer(std::wstring_view text, size_t& at, int32_t& out) {
  while (at < text.size() && platform::text::is_space(text[at])) ++at;
  // Parsing goes on in a copy of the position, so a failure moves the caller past white space at
  // most and leaves out untouched.
  size_t i = at;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  if (i >= text.size() || !platform::text::is_digit(text[i])) return false;
  int64_t value = 0;
  // Holding the value at 2147483648 on each step keeps any number of digits within 64 bits. The
  // limit is one above the largest int32 so that "-2147483648" still reads exactly; the clamp
  // below brings the positive case down.
  for (; i < text.size() && platform::text::is_digit(text[i]); ++i)
    value =
        std::min<int64_t>(value * 10 + (text[i] - L'0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
  if (negative) value = -value;
  out = static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  at = i;
  return true;
}

constexpr uint32_t kHorizontal[] = {gdi::DT_LEFT, gdi::DT_CENTER, gdi::DT_RIGHT};
constexpr uint32_t kVertical[] = {gdi::DT_TOP, gdi::DT_VCENTER, gdi::DT_BOTTOM};
// Out-of-range alignments count as left and top.
uint32_t align_flags(int horizontal, int vertical) {
  // Left and top are both flag value 0, so leaving an alignment out is the same as choosing them.
  uint32_t flags = 0;
  if (horizontal >= 0 && horizontal < 3) flags |= kHorizontal[horizontal];
  if (vertical >= 0 && vertical < 3) flags |= kVertical[vertical];
  return flags;
}

constexpr wchar_t kEllipsis = L'\u2026';
// Used for the log line only: font_height has its own 96, so changing this constant does not
// resize fonts.
constexpr int kScreenDpiY = 96;

bool is_high_surrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

bool FontSpec::parse(std::wstring_view text) {
  size_t at = 0;
  int32_t value = 0;
  // "12 1 0 0 Arial" gives 12 points, bold, face Arial.
  if (!read_integer(text, at, value)) return false;
  size = value;
  bool* flags[] = {&bold, &italic, &underline};
  for (bool* flag : flags) {
    if (!read_integer(text, at, value)) return false;
    *flag = value != 0;
  }
  while (at < text.size() && platform::text::is_space(text[at])) ++at;
  // The face is replaced even when nothing is left, so "12 1 0 0" ends with an empty face, not the
  // default one. Trailing blanks stay part of the name.
  face = std::wstring(text.substr(at));
  return true;
}

std::strong_ordering operator<=>(const FontSpec& a, const FontSpec& b) {
  // Covers the same fields as the defaulted ==, so specs order as equal exactly when they are
  // equal. A new field must be added here too, since the spec is the font cache's key.
  auto key = [](const FontSpec& s) {
    return std::tie(s.scale, s.size, s.bold, s.italic, s.underline, s.face);
  };
  return key(a) <=> key(b);
}

int32_t font_height(const FontSpec& spec) {
  // Any product this large makes no font; the clamp only keeps the arithmetic defined.
  const int64_t points =
      std::clamp<int64_t>(int64_t{spec.size} * spec.scale, -(int64_t{1} << 40), int64_t{1} << 40);
  // Multiplying before dividing keeps the fraction until the end: 12 points give -1152 / 72 = -16,
  // and 10 points give -960 / 72 = -13. Dividing 96 by 72 first would leave 1.
  const int64_t h = points * -96 / 72;
  return static_cast<int32_t>(
      std::clamp<int64_t>(h, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

FontRep::FontRep(const FontSpec& spec) {
  platform::font::FontDesc desc;
  desc.face = spec.face;
  desc.pixel_height = font_height(spec);
  desc.weight = spec.bold ? 700 : 400;
  desc.italic = spec.italic;
  desc.underline = spec.underline;
  log_stream() << L"dpiy=" << kScreenDpiY << L" log_font.lfHeight=" << desc.pixel_height << L"}\n";
  font_ = platform::font::create_font(desc);
  // Failure is only logged; the object stays usable with a null font, and FontHandle falls back to
  // the default face.
  if (!font_) log_stream() << L"ERROR: FontRep::FontRep() Failed to create font\n";
}

FontCache::Shared& FontCache::shared() {
  // Built on first use. A FontHandle's constructor calls this before it finishes, so even a static
  // handle is destroyed before the cache.
  static Shared cache;
  return cache;
}

FontCache::Entry* FontCache::find_or_create(const FontSpec& spec) {
  return shared().find_or_make(spec, [](const FontSpec& key) { return std::make_unique<FontRep>(key); });
}

FontHandle::FontHandle(const FontSpec& spec) : entry_(FontCache::shared()) {
  // find_or_create has already counted this reference.
  entry_.take(FontCache::find_or_create(spec));
}

std::shared_ptr<const platform::font::Font> FontHandle::get_hfont() const {
  return rep() ? rep()->font() : nullptr;
}

std::shared_ptr<const platform::font::Font> FontHandle::drawing_font() const {
  if (!rep()) return nullptr;
  // Measuring falls back to the default font just as drawing does, so extents match what draw_text
  // paints.
  return rep()->font() ? rep()->font() : platform::font::default_font();
}

Point FontHandle::get_text_extent(std::wstring_view text) const {
  auto font = drawing_font();
  if (!font) return {};
  platform::font::TextExtent e = platform::font::measure_text(*font, text);
  return {e.width, e.height};
}

void FontHandle::draw_text(Canvas& canvas, Color color, std::wstring_view text, Point origin, Point size,
                           int horizontal, int vertical) const {
  if (!rep()) return;
  gdi::DeviceContext& dc = canvas.dc();
  const gdi::Color old_color = dc.set_text_color(to_colorref(color));
  // A font that could not be made selects the stock font: the layer's default face.
  auto old_font = dc.select_font(rep()->font());
  // Keeps the background between the letters, which opaque mode would paint over.
  const int old_mode = dc.set_bk_mode(gdi::TRANSPARENT);
  Rect r = rect_of(origin, size);
  // Vertical centring and bottom alignment take effect only together with DT_SINGLELINE.
  gdi::draw_text(dc, text, r, align_flags(horizontal, vertical) | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
  // The context is shared by everything painted on the canvas, so mode, font and colour all go
  // back to what they were.
  dc.set_bk_mode(old_mode);
  dc.select_font(std::move(old_font));
  dc.set_text_color(old_color);
}

void FontHandle::draw_text_ellipsis(Canvas& canvas, Color color, std::wstring_view text, Point origin,
                                    Point size, int horizontal, int vertical) const {
  draw_text(canvas, color, ellipsis_text(text, size.x), origin, size, horizontal, vertical);
}

std::wstring FontHandle::ellipsis_text(std::wstring_view text, int width) const {
  // A text exactly as wide as the rectangle is not cut.
  if (text.empty() || get_text_extent(text).x <= width) return std::wstring(text);
  // A prefix never ends between the two halves of a surrogate pair.
  auto cut = [&](size_t n) {
    // The bounds tests come first because both text[n - 1] and text[n] are read.
    return n > 0 && n < text.size() && is_high_surrogate(text[n - 1]) && is_low_surrogate(text[n]) ? n - 1
                                                                                                   : n;
  };
  const int e = get_text_extent(std::wstring_view(&kEllipsis, 1)).x;
  // Binary search for the longest prefix that, with the ellipsis, is narrower than width. With ten
  // letters of 10 pixels, a 10-pixel ellipsis and width 50, middle runs 5 (too wide), 2, 3 (both
  // fit), 4 (exactly 50, too wide), then 3 again, which ends it: three letters and the ellipsis,
  // 40 pixels.
  size_t low = 0, high = text.size();
  for (;;) {
    const size_t middle = (low + high) / 2;
    if (get_text_extent(text.substr(0, cut(middle))).x + e >= width) {
      // Reached only once high has come down to 0, when not even the bare ellipsis is narrower
      // than width; the result is then the ellipsis alone.
      if (high == middle) break;
      high = middle;
    } else {
      // The middle rounds down, so it equals low once the two are neighbours; without this exit
      // the loop would never end.
      if (low == middle) break;
      low = middle;
    }
  }
  // low is a raw index that may fall inside a surrogate pair, so it goes through cut again, as it
  // did when measured.
  std::wstring shown(text.substr(0, cut(low)));
  shown += kEllipsis;
  return shown;
}

}  // namespace skinner
