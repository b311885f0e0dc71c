// The shell's one plain look: its palette, its font at the screen's density, and the few drawing
// steps its bars, popups and boxes share.
#pragma once

#include <memory>
#include <string_view>

#include "platform/gdi/dc.h"
#include "platform/window/window.h"

namespace platform::window::shell_draw {

inline constexpr gdi::Color kBarBack = gdi::rgb(0x20, 0x3A, 0x5C);
inline constexpr gdi::Color kBarText = gdi::rgb(0xFF, 0xFF, 0xFF);
inline constexpr gdi::Color kBarGrey = gdi::rgb(0x8A, 0x9B, 0xB0);
inline constexpr gdi::Color kBarPressed = gdi::rgb(0x3E, 0x6A, 0xA0);
inline constexpr gdi::Color kPanelBack = gdi::rgb(0xFF, 0xFF, 0xFF);
inline constexpr gdi::Color kPanelText = gdi::rgb(0x10, 0x10, 0x10);
inline constexpr gdi::Color kPanelGrey = gdi::rgb(0xA0, 0xA0, 0xA0);
inline constexpr gdi::Color kPanelLine = gdi::rgb(0x40, 0x40, 0x40);
inline constexpr gdi::Color kHighlight = gdi::rgb(0x2F, 0x5F, 0xA8);
inline constexpr gdi::Color kHighlightText = gdi::rgb(0xFF, 0xFF, 0xFF);
inline constexpr gdi::Color kWarning = gdi::rgb(0xF0, 0xB0, 0x00);

// 2 on a screen of 192 dots per inch (480 pixels wide or more), else 1.
int scale();
// The shell's font (plain or bold) for the current screen.
std::shared_ptr<const font::Font> font(bool bold = false);
int line_height();
// Width of a label as drawn (mnemonic marks removed).
int text_width(std::wstring_view label);

// A one-pixel frame inside r.
void frame(gdi::DeviceContext& dc, const gdi::Rect& r, gdi::Color c);
// A label in r, vertically centred, aligned by DT_LEFT / DT_CENTER / DT_RIGHT; "&" marks the
// mnemonic, which is underlined.
void label(gdi::DeviceContext& dc, std::wstring_view text, const gdi::Rect& r, uint32_t align, gdi::Color c,
           bool bold = false);

// The window painted by `draw` between begin_paint and end_paint.
template <class Draw>
void paint(HWND window, Draw&& draw) {
  PAINTSTRUCT ps;
  HDC dc = begin_paint(window, &ps);
  if (dc) {
    RECT client;
    get_client_rect(window, &client);
    draw(*dc, client);
  }
  end_paint(window, &ps);
}

}  // namespace platform::window::shell_draw
