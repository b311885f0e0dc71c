// Engine choice, the checks every font request passes, and text measurement.
#include "platform/font/font.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/font/engines.h"
#include "platform/text.h"

namespace platform::font {
namespace {

// Normalises each font request, passes it to one of two engines, and measures text through the
// Font that comes back. create_font and default_font both consult this engine setting; the first
// uses it to build a font, the second to pick a cached one. Measuring turns UTF-16 into code
// points, cuts those into lines and adds up glyph advances, so it also fills a FreeType font's
// glyph cache.
std::atomic<Engine> g_engine{Engine::freetype};

}  // namespace

void use_engine(Engine engine) {
  g_engine.store(engine);
}
Engine current_engine() {
  return g_engine.load();
}

std::shared_ptr<const Font> create_font(const FontDesc& asked) {
  FontDesc desc = asked;
  int h = desc.pixel_height < 0 ? -desc.pixel_height : desc.pixel_height;
  if (h == 0) h = 16;
  if (desc.pixel_height < -max_pixel_height || h > max_pixel_height) return nullptr;
  desc.pixel_height = h;
  if (desc.face.size() > max_face_units) {
    // A 40-unit name is cut to 31 units, or to 30 when unit 31 is a high surrogate.
    desc.face.resize(max_face_units);
    // Never keep half of a surrogate pair.
    if (desc.face.back() >= 0xD800 && desc.face.back() <= 0xDBFF) desc.face.pop_back();
  }
  return current_engine() == Engine::test ? detail::create_test_font(desc)
                                          : detail::create_freetype_font(desc);
}

std::shared_ptr<const Font> default_font() {
  static std::mutex lock;
  static std::shared_ptr<const Font> fonts[2];
  Engine engine = current_engine();
  std::lock_guard<std::mutex> guard(lock);
  // Each engine has its own slot, and a failed creation leaves it null, so the next call tries
  // again.
  auto& font = fonts[engine == Engine::test ? 1 : 0];
  if (!font) font = create_font(FontDesc{L"DejaVu Sans", 16, 400, false, false});
  return font;
}

std::u32string code_points(std::wstring_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out += text::next_code_point(text, i);
  return out;
}

int line_width(const Font& font, std::u32string_view line) {
  int width = 0;
  for (char32_t c : line) width += font.glyph(c).advance;
  return width;
}

std::vector<std::u32string> split_lines(std::wstring_view text) {
  std::u32string all = code_points(text);
  std::vector<std::u32string> lines(1);
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == U'\r' || all[i] == U'\n') {
      // CR LF counts as one break: "a\r\n\nb" gives "a", "" and "b". A break at the very end still
      // opens an empty last line, so "a\n" measures two lines high.
      if (all[i] == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += all[i];
    }
  }
  return lines;
}

TextExtent measure_text(const Font& font, std::wstring_view text) {
  auto lines = split_lines(text);
  TextExtent extent;
  for (const auto& line : lines) extent.width = std::max(extent.width, line_width(font, line));
  extent.height = static_cast<int>(lines.size()) * font.metrics().line_height;
  return extent;
}

}  // namespace platform::font
