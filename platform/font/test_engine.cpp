// The deterministic test engine: fixed advances and line height, every visible glyph a full box.
#include <algorithm>

#include "platform/font/engines.h"

namespace platform::font::detail {
namespace {

// Gives every character a size computed from the pixel height and weight alone, so layouts do not
// depend on installed fonts. The constructor works out the metrics and builds the shared glyphs
// once, and glyph() merely picks one. At height 16 the ascent is 12, the descent 4, the advance 8
// and the box 7 by 16.
class TestFont final : public Font {
 public:
  explicit TestFont(const FontDesc& desc) : Font(desc) {
    const int h = desc.pixel_height;
    metrics_.line_height = h;
    metrics_.ascent = h - h / 4;
    metrics_.descent = h / 4;
    metrics_.underline_offset = std::max(0, metrics_.descent - 1);
    metrics_.underline_thickness = 1;
    int advance = std::max(1, h / 2) + (desc.weight >= 700 ? 1 : 0);
    space_.advance = advance;
    box_.advance = advance;
    box_.left = 0;
    box_.top = metrics_.ascent;
    // At heights 1 to 3 a regular font advances 1, which would leave a box of no width.
    box_.width = std::max(1, advance - 1);
    box_.height = h;
    box_.coverage.assign(static_cast<size_t>(box_.width) * box_.height, 255);
  }
  std::string family() const override { return "Test"; }
  std::string file() const override { return ""; }
  const Glyph& glyph(char32_t c) const override {
    if (is_control(c)) return control_;
    return c == U' ' ? space_ : box_;
  }

 private:
  Glyph control_, space_, box_;
};

}  // namespace

std::shared_ptr<const Font> create_test_font(const FontDesc& desc) {
  return std::make_shared<TestFont>(desc);
}

}  // namespace platform::font::detail
