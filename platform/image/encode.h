// Picture writers: a surface as a PNG file or as PNG bytes, for screenshots and the skin previews.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace platform::image {

// Writes the surface as an 8-bit RGB PNG (alpha dropped: what the screen shows) at path, through a
// temporary file renamed into place. False (and no file at path changed) when it cannot be written.
bool write_png(const gdi::Surface& surface, const std::string& path, std::string* error = nullptr);

// The surface as PNG bytes, 8-bit RGB (alpha dropped: what the screen shows); empty when libpng
// fails or the surface has no pixels.
std::vector<uint8_t> encode_png(const gdi::Surface& surface);

}  // namespace platform::image
