// The viewer's level palette (the colour of a checked point by its speed or height) and
// ControlLevels, the colour bar that shows it beside the track.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/draw/canvas.h"

// 201 entries: entry 0 = color0 (unchecked segments), 1..100 from level0 towards level1,
// 101..200 from level1 towards level2 (level2 itself is never reached).
std::vector<skinner::Color> build_level_palette(skinner::Color color0, skinner::Color level0,
                                                skinner::Color level1, skinner::Color level2);

// The palette entry of a level value in [0, 1] on a checked segment: 1 for the lowest, the last
// entry for the highest.
int32_t level_color_index(size_t palette_size, double value);

class ControlLevels : public skinner::Control {
 public:
  ControlLevels(skinner::Container& parent, const std::wstring& name,
                int32_t kind = skinner::KIND_FORM_CONTROL);
  ~ControlLevels() override;

  // A bar along the longer side (vertical when square): entry 0 at the left or bottom, the last
  // entry at the other end, blended between entries.
  void paint(skinner::Canvas& canvas, skinner::Point dirty_origin, skinner::Point dirty_size) override;
  bool hit_test(skinner::Point) const override { return false; }
  bool wants_focus() const override { return false; }

  // Not owned: the track control's palette, which outlives this control's use of it.
  void set_palette(const std::vector<skinner::Color>* palette) { palette_ = palette; }
  const std::vector<skinner::Color>* palette() const { return palette_; }

 private:
  const std::vector<skinner::Color>* palette_ = nullptr;
};
