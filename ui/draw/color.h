// A colour as a skin stores it.
#pragma once

#include <cstdint>

namespace skinner {

struct Color {
  uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace skinner
