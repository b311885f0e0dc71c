// What the framework asks of the device: Smartphone or Pocket PC, Windows Mobile 5 or earlier,
// the screen size, and the work area between the shell's top bar and its menu bar.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/draw/cursor.h"

// Computed on first use (each writes its log line then) and kept for the life of the process.
bool static_capability_is_smartphone();
bool static_capability_is_wm5();

namespace skinner {

// The screen's width and height in pixels: the window system's screen, which a rotation changes,
// while it runs; the device's chosen screen before. Defined with the form window.
Point get_screen_size();

// The height of the shell's top bar, and of its menu or soft-key bar, on a screen that wide.
int32_t bar_height(bool smartphone, int32_t screen_width);

struct WorkArea {
  Point origin;
  Point size;
};
// The part of the screen a form may cover. With use_input_panel on a Pocket PC, the area above an
// input panel that is showing.
WorkArea get_work_area(bool use_input_panel);

// The right and bottom edges of the screen part that a showing input panel leaves visible; none
// when the panel is off or its state cannot be read. Asked of the window system by the form
// window layer, which defines it.
std::optional<Point> input_panel_visible_end();

// Forgets the two capabilities, so a test can choose another device.
void reset_device_queries_for_tests();

}  // namespace skinner
