// Where a form's window goes on the screen: the placement codes 0 to 6 of each axis, as a pure
// function of the form's need, its window and skin positions, the work area and the reference
// (the parent form, or the work area without one).
#pragma once

#include <cstdint>
#include <optional>

#include "ui/draw/cursor.h"

namespace skinner {

// What a form's placement depends on, all in screen pixels.
struct PlacementInput {
  int32_t code_x = 0, code_y = 0;          // "StartPositionX", "StartPositionY"
  Point need;                              // the container's desired size
  Point current_size;                      // the container's current size
  Point window_position;                   // the window's current top-left corner
  Point skin_position;                     // the skin form's "Position"
  Point work_origin, work_size;            // W and A
  Point reference_origin, reference_size;  // Q and R: the parent form's window, else W and A
};

struct WindowPlacement {
  Point position;
  Point size;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// None when the form is never placed (a code 6) or has no size yet (current size 0 x 0).
std::optional<WindowPlacement> place_form(const PlacementInput& in);

}  // namespace skinner
