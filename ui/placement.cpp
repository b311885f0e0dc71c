// Form placement by codes.
#include "ui/placement.h"

#include <algorithm>

namespace skinner {

namespace {

// Computes a window's position and size from one placement code per axis; place_form runs the same
// rule for x and then y. The codes are independent, so a form can be centred across and fill the
// height.
struct Axis {
  int32_t need, fallback_size, fallback_position, skin, W, A, Q, R;
};

// Position and size on one axis for one code; unknown codes keep the fallbacks.
void place_axis(int32_t code, const Axis& a, int32_t& position, int32_t& size) {
  position = a.fallback_position;
  size = a.fallback_size;
  switch (code) {
    case 0:
      size = a.need, position = a.skin;
      break;
    case 1:
      size = a.need, position = a.W + (a.A - size) / 2;
      break;
    case 2:
      // Centred on the reference: need 80, Q 100 and R 200 give position 100 + (200 - 80) / 2 =
      // 160.
      size = a.need, position = a.Q + (a.R - size) / 2;
      break;
    case 3:
      // Fills the work area but does not shrink below the need: need 300 in A 240 stays 300 and
      // runs past the far edge.
      size = a.need < a.A ? a.A : a.need, position = a.W;
      break;
    case 4:
      size = a.need, position = a.W;
      break;
    case 5:
      size = a.need, position = a.W + a.A - size;
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<WindowPlacement> place_form(const PlacementInput& in) {
  if (in.code_x == 6 || in.code_y == 6) return std::nullopt;
  if (in.current_size == Point{}) return std::nullopt;
  // This larger size is just the fallback for codes outside 0 to 5.
  Point size = max(in.current_size, in.need);
  WindowPlacement out;
  place_axis(in.code_x,
             {in.need.x, size.x, in.window_position.x, in.skin_position.x, in.work_origin.x, in.work_size.x,
              in.reference_origin.x, in.reference_size.x},
             out.position.x, out.size.x);
  place_axis(in.code_y,
             {in.need.y, size.y, in.window_position.y, in.skin_position.y, in.work_origin.y, in.work_size.y,
              in.reference_origin.y, in.reference_size.y},
             out.position.y, out.size.y);
  return out;
}

}  // namespace skinner
