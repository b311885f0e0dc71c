// The look of a control in one visual state, the six states a button paints from, and the click
// record buttons raise.
#pragma once

#include <string>

#include "ui/controls/button.h"
#include "ui/draw/canvas.h"
#include "ui/draw/cursor.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"

namespace skinner {

class Control;

// Copies share the picture's and the font's cache entries.
struct StateStyle {
  Picture picture;
  FontHandle font;
  Color color;
};

struct StateStyleSet {
  StateStyle normal, normal_focus, pressed, highlighted, highlighted_focus, disabled;

  const StateStyle& get(Look look) const;
  // Reads the six looks under prefix + "Normal", prefix + "NormalFocus", ...; a look the skin
  // lacks takes its fallback's picture, font and colour.
  void read(const Control& control, const std::wstring& prefix);
};

}  // namespace skinner
