// Anchored placement.
#include "ui/anchors.h"

#include <algorithm>
#include <limits>

namespace skinner {

namespace {

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

Anchor anchor_from_text(std::wstring_view text) {
  if (text == L"BOTH_SIDE") return BOTH_SIDE;
  if (text == L"MAX_SIDE") return MAX_SIDE;
  if (text == L"RATIO") return RATIO;
  if (text == L"CENTER") return CENTER;
  return MIN_SIDE;
}

// The widening below lets the products S * o be formed without overflow; the result is clamped to
// 32 bits only at the end.
AxisPlacement place_on_axis(Anchor anchor, int32_t origin, int32_t size, int32_t design, int32_t offset,
                            int32_t design_size) {
  const int64_t p = origin, S = size, D = design, o = offset, s = design_size;
  // RATIO and CENTER divide by D, so this must run before the switch.
  if (D == 0 && (anchor == RATIO || anchor == CENTER)) anchor = MIN_SIDE;
  int64_t position = p + o, length = s;
  switch (anchor) {
    case BOTH_SIDE:
      length = s + (S - D);
      break;
    case MAX_SIDE:
      // With p 0, S 150, D 100 and o 80 the position is 130: the 20 units beyond o stay constant.
      position = p + (S - D) + o;
      break;
    case RATIO:
      position = p + (S * o) / D;
      // Subtracting two scaled edges keeps neighbours touching: with S 10 and D 3, unit-wide
      // controls at 0, 1 and 2 get lengths 3, 3 and 4.
      length = (S * (o + s)) / D - (S * o) / D;
      break;
    case CENTER:
      // S 200, D 100, o 10, s 20: centre 20 moves to 40, position 30.
      position = p + (S * (o + s / 2)) / D - s / 2;
      break;
    case MIN_SIDE:
      break;
  }
  return {clamp32(position), clamp32(length)};
}

Placement place_by_anchors(Anchor anchor_x, Anchor anchor_y, Point origin, Point size, Point design,
                           Point offset, Point design_size) {
  AxisPlacement x = place_on_axis(anchor_x, origin.x, size.x, design.x, offset.x, design_size.x);
  AxisPlacement y = place_on_axis(anchor_y, origin.y, size.y, design.y, offset.y, design_size.y);
  return {{x.position, y.position}, {x.size, y.size}};
}

}  // namespace skinner
