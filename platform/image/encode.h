// Writing a 32-bit surface as a PNG file: the headless screenshots and the skin previews.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace platform::image {

// The surface as PNG bytes, 8-bit RGB (alpha dropped: what the screen shows); empty when libpng
// fails or the surface has no pixels.
std::vector<uint8_t> encode_png(const gdi::Surface& surface);

}  // namespace platform::image
