// The two font engines behind create_font; only font.cpp calls them.
#pragma once

#include "platform/font/font.h"

namespace platform::font::detail {

// Both take a description whose face is already cut and whose height is already checked
// (1 to max_pixel_height).
std::shared_ptr<const Font> create_freetype_font(const FontDesc& desc);
std::shared_ptr<const Font> create_test_font(const FontDesc& desc);

}  // namespace platform::font::detail
