// Text drawing and measuring through a device context, with the handheld's format flags.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gdi/dc.h"

namespace platform::gdi {

// Format flags. Horizontal: left, centre, right; vertical (single line only): top, centre, bottom.
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_CALCRECT = 0x0400;
// "&" is never a prefix marker here; the flag is accepted for callers that say so.
constexpr uint32_t DT_NOPREFIX = 0x0800;

// Draws `text` (UTF-16 units) in `rect` with the context's font, text colour and background mode
// (OPAQUE fills each line's box with the background colour first), clipped to `rect` and the
// clip. Control characters are invisible; an underlined font gets a line under each line of text.
// With DT_SINGLELINE line breaks are invisible too and the line is placed by the vertical flags;
// otherwise lines break at CR, LF and CR LF and stack from the top.
// With DT_CALCRECT nothing is drawn: rect's right and bottom become left + width and top + height
// of the text (measure_text). Returns the text's height; 0 without a font.
int draw_text(DeviceContext& dc, std::wstring_view text, Rect& rect, uint32_t format);

}  // namespace platform::gdi
