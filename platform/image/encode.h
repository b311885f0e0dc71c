// Picture writers: a surface as a PNG file, for screenshots of the device screen and of windows.
#pragma once

#include <string>

#include "platform/gdi/surface.h"

namespace platform::image {

// Writes the surface as an 8-bit RGB PNG (alpha dropped: what the screen shows) at path, through a
// temporary file renamed into place. False (and no file at path changed) when it cannot be written.
bool write_png(const gdi::Surface& surface, const std::string& path, std::string* error = nullptr);

}  // namespace platform::image
