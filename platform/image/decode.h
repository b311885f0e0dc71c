// Picture decoders: PNG, JPEG, GIF (first frame) and BMP from bytes in memory into a 32-bit
// surface. Each refuses damaged or hostile input with null and a short reason, never by crashing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/gdi/surface.h"

namespace platform::image {

// Pictures wider or taller than this are refused before any pixel memory is taken.
constexpr int max_image_side = 10000;

using Bytes = std::span<const uint8_t>;
using SurfacePtr = std::shared_ptr<gdi::Surface>;

// Alpha comes from the PNG (opaque without an alpha channel or tRNS).
SurfacePtr decode_png(Bytes data, std::string* error = nullptr);
// Opaque; grey and colour JPEGs (not CMYK). A file cut short is refused.
SurfacePtr decode_jpeg(Bytes data, std::string* error = nullptr);
// The first frame on the logical screen (filled with the background colour), opaque: the
// transparent colour index is drawn in its own colour.
SurfacePtr decode_gif(Bytes data, std::string* error = nullptr);
// Uncompressed or bit-field BMP files of 1, 4, 8, 16, 24 and 32 bits; run-length and other
// compressions are refused. The data offset and every table must lie inside the file.
SurfacePtr decode_bmp(Bytes data, std::string* error = nullptr);

enum class Format { unknown, png, jpeg, gif, bmp };
// The format by the file's signature.
Format sniff(Bytes data);
// Decodes by signature, whatever the file's name says.
SurfacePtr decode(Bytes data, std::string* error = nullptr);

}  // namespace platform::image
