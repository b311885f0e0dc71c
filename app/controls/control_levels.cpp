// The level palette and the colour bar.
#include "app/controls/control_levels.h"

#include <algorithm>

namespace {

// Integer division drops the fraction. Both callers pass weights that sum to 100, which keeps each
// channel within a byte.
skinner::Color mix_percent(skinner::Color a, skinner::Color b, int m, int k) {
  auto byte = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>((m * x + k * y) / 100); };
  return {byte(a.red, b.red), byte(a.green, b.green), byte(a.blue, b.blue), byte(a.alpha, b.alpha)};
}

}  // namespace

std::vector<skinner::Color> build_level_palette(skinner::Color color0, skinner::Color level0,
                                                skinner::Color level1, skinner::Color level2) {
  std::vector<skinner::Color> palette;
  palette.reserve(201);
  palette.push_back(color0);
  // Entry 1 is pure level0 and entry 100 is 1% level0 with 99% level1. Stopping at m = 1 leaves
  // pure level1 to the next loop, as entry 101, so it is not stored twice.
  for (int m = 100; m >= 1; --m) palette.push_back(mix_percent(level0, level1, m, 100 - m));
  for (int m = 100; m >= 1; --m) palette.push_back(mix_percent(level1, level2, m, 100 - m));
  return palette;
}

int32_t level_color_index(size_t palette_size, double value) {
  if (palette_size < 2) return 0;
  // Entry 0 is skipped, and adding 0.5 rounds to the nearest entry: with 201 entries, 0.5 gives 1
  // + int(99.5 + 0.5) = 101.
  return 1 + static_cast<int32_t>(static_cast<double>(palette_size - 2) * std::clamp(value, 0.0, 1.0) + 0.5);
}

ControlLevels::ControlLevels(skinner::Container& parent, const std::wstring& name, int32_t kind)
    : Control(parent, name, kind) {}

ControlLevels::~ControlLevels() = default;

void ControlLevels::paint(skinner::Canvas& canvas, skinner::Point, skinner::Point) {
  const skinner::Point at = position(), s = size();
  const int length = std::max(s.x, s.y);
  if (!palette_ || palette_->empty() || length <= 0) return;
  const auto& palette = *palette_;
  const int64_t d = static_cast<int64_t>(palette.size());
  const bool horizontal = s.x > s.y;
  for (int i = 0; i < length; ++i) {
    // Pixel i falls at i * d / length in the palette: with 201 entries over 100 pixels, pixel 50
    // gives 10050 / 100, so e = 100 and t = 0.5, halfway between entries 100 and 101.
    const int64_t p = i * d;
    const int64_t e = p / length;
    const double t = static_cast<double>(p) / length - static_cast<double>(e);
    const skinner::Color c0 = palette[static_cast<size_t>(e)];
    // Since i < length, e stays below d, but e + 1 can reach it; the last entry then blends with
    // itself.
    const skinner::Color c1 = e + 1 < d ? palette[static_cast<size_t>(e + 1)] : c0;
    auto blend = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a * (1 - t) + b * t); };
    const skinner::Color c{blend(c0.red, c1.red), blend(c0.green, c1.green), blend(c0.blue, c1.blue),
                           blend(c0.alpha, c1.alpha)};
    if (horizontal)
      canvas.fill_rect({at.x + i, at.y}, {1, s.y}, c);
    else
      canvas.fill_rect({at.x, at.y + s.y - 1 - i}, {s.x, 1}, c);
  }
}
