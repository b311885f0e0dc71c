// Fonts: a face at a pixel height with its metrics and anti-aliased glyphs, made by FreeType from
// faces that fontconfig finds, or by a deterministic test engine; and text measurement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::font {

// What the caller asks for. The face is cut to its first 31 UTF-16 units.
struct FontDesc {
  std::wstring face = L"Tahoma";
  int pixel_height = 16;  // em height in pixels; its magnitude counts; 0 means 16
  int weight = 400;       // 700 and above is bold
  bool italic = false;
  bool underline = false;
};
constexpr int max_pixel_height = 1024;  // larger requests make no font
constexpr size_t max_face_units = 31;

struct FontMetrics {
  int ascent = 0;               // pixels from a line's top to its baseline
  int descent = 0;              // pixels from the baseline to the line's bottom
  int line_height = 0;          // ascent + descent: one line of text
  int underline_offset = 0;     // pixels below the baseline where the underline starts
  int underline_thickness = 1;  // in pixels, at least 1
};

// One rendered character: 8-bit coverage rows, placed relative to the pen on the baseline.
struct Glyph {
  int advance = 0;  // pen movement in pixels
  int left = 0;     // from the pen to the coverage's first column
  int top = 0;      // from the coverage's first row up to the baseline
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width x height, 0 empty to 255 full
};

class Font {
 public:
  virtual ~Font() = default;
  const FontDesc& desc() const { return desc_; }
  const FontMetrics& metrics() const { return metrics_; }
  // Whether the drawing code should underline (asked for; the engines never draw it themselves).
  bool underline() const { return desc_.underline; }
  // The family that was really found ("DejaVu Sans" for a missing face), and its file.
  virtual std::string family() const = 0;
  virtual std::string file() const = 0;
  // The glyph of one code point, cached per font; control characters have no coverage and no
  // advance. Fonts belong to one thread at a time (the UI thread).
  virtual const Glyph& glyph(char32_t c) const = 0;

 protected:
  explicit Font(FontDesc desc) : desc_(std::move(desc)) {}
  FontDesc desc_;
  FontMetrics metrics_;
};

enum class Engine {
  freetype,  // real faces through fontconfig and FreeType (the default)
  test,      // fixed sizes: line height = pixel height, ascent = h - h/4, every visible character
             // advances max(1, h/2) (one more when bold) and is a box of coverage 255 that is one
             // column narrower than its advance and fills the line's height; a space advances
             // without a box; underline is the line's last row
};
// Chooses the engine of fonts created from now on (fonts already made keep theirs).
void use_engine(Engine engine);
Engine current_engine();

// A font for the description, or null when it cannot be made (no face at all, or a pixel height
// above max_pixel_height). A face that is not installed falls back to "DejaVu Sans".
std::shared_ptr<const Font> create_font(const FontDesc& desc);
// The layer's default font ("DejaVu Sans" at 16 pixels from the current engine), made once per
// engine; null only when no face can be found at all.
std::shared_ptr<const Font> default_font();

// The code points of UTF-16 units; a lone surrogate becomes U+FFFD.
std::u32string code_points(std::wstring_view text);
// Characters that draw nothing and take no room: C0 and C1 controls and DEL.
inline bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}
// Pen advance of one line of text.
int line_width(const Font& font, std::u32string_view line);

struct TextExtent {
  int width = 0, height = 0;
};
// Lines break at CR, LF and CR LF; width of the widest line; height = lines x line height, an
// empty text counting as one line.
TextExtent measure_text(const Font& font, std::wstring_view text);
// The same text cut into its lines (at least one).
std::vector<std::u32string> split_lines(std::wstring_view text);

}  // namespace platform::font
