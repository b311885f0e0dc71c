// The device queries over the platform's virtual device.
#include "ui/device.h"

#include <optional>
#include <string>

#include "foundation/log.h"
#include "platform/device.h"
#include "platform/text.h"

namespace {

// Answers questions about the device and derives the work area from them. Each capability is
// worked out on first use and held in an optional, where empty means not yet asked. The work area
// builds on the smartphone answer, which decides both the bar height and whether an input panel
// counts.
std::optional<bool> g_smartphone, g_wm5;

// The platform type, with the log line each capability writes when it asks for it.
std::wstring platform_type_logged() {
  std::wstring type = platform::device::platform_type();
  log_stream() << (L"static_capability_is_smartphone=" + type + L"\n");
  return type;
}

}  // namespace

bool static_capability_is_smartphone() {
  if (!g_smartphone) g_smartphone = platform::text::to_lower(platform_type_logged()) == L"smartphone";
  return *g_smartphone;
}

bool static_capability_is_wm5() {
  if (!g_wm5) {
    // Asks for the type itself, so its log line is written even if the smartphone answer is
    // already known.
    bool smartphone = platform::text::to_lower(platform_type_logged()) == L"smartphone";
    // A smartphone counts whatever its version.
    g_wm5 = smartphone || platform::device::major_version() > 4;
  }
  return *g_wm5;
}

namespace skinner {

int32_t bar_height(bool smartphone, int32_t screen_width) {
  return platform::device::bar_height(smartphone, screen_width);
}

WorkArea get_work_area(bool use_input_panel) {
  Point screen = get_screen_size();
  bool smartphone = static_capability_is_smartphone();
  int32_t bar = bar_height(smartphone, screen.x);
  if (use_input_panel && !smartphone) {
    // The end is an edge, not a size, so the top bar is subtracted: an end at 214 with a bar of 26
    // leaves a height of 188.
    if (std::optional<Point> end = input_panel_visible_end()) return {{0, bar}, {end->x, end->y - bar}};
  }
  // One bar at the top and one at the bottom.
  return {{0, bar}, {screen.x, screen.y - 2 * bar}};
}

void reset_device_queries_for_tests() {
  g_smartphone.reset();
  g_wm5.reset();
  platform::device::reset_for_tests();
}

}  // namespace skinner
