// Placement of a control inside its container by its anchors: a pure function of the container's
// and the control's design and current rectangles, one axis at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/draw/cursor.h"

namespace skinner {

enum Anchor : int32_t {
  MIN_SIDE = 0,   // keeps its offset from the near edge
  BOTH_SIDE = 1,  // keeps both offsets: grows and shrinks with the container
  MAX_SIDE = 2,   // keeps its distance from the far edge
  RATIO = 3,      // offset and size scale with the container
  CENTER = 4,     // its centre keeps its relative place
};

// The anchor a skin text names, matched exactly (case-sensitive); any other text is MIN_SIDE.
Anchor anchor_from_text(std::wstring_view text);

struct AxisPlacement {
  int32_t position = 0;
  int32_t size = 0;
  friend bool operator==(const AxisPlacement&, const AxisPlacement&) = default;
};

// One axis: a container at origin with current size and design size, a control with design
// offset and design size. Divisions truncate toward zero; a design size of 0 places RATIO and
// CENTER as MIN_SIDE. Computed in 64 bits, so large skins cannot overflow on the way.
AxisPlacement place_on_axis(Anchor anchor, int32_t origin, int32_t size, int32_t design, int32_t offset,
                            int32_t design_size);

struct Placement {
  Point position;
  Point size;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// Both axes.
Placement place_by_anchors(Anchor anchor_x, Anchor anchor_y, Point origin, Point size, Point design,
                           Point offset, Point design_size);

}  // namespace skinner
