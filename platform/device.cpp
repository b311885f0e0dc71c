// The virtual device: kind and screen from the environment, read once.
#include "platform/device.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::device {
namespace {

// Settles the device kind and screen size from two environment variables and keeps the pair in one
// optional guarded by a mutex. profile() and screen_size() both go through chosen(), which fills
// the optional when it is empty; platform_type() and major_version() build on profile(). Text the
// parsers turn down leaves the defaults of this struct in place. bar_height() works from its
// arguments alone and reads none of this state.
struct Chosen {
  Profile profile = default_profile;
  ScreenSize screen = default_screen;
};

std::mutex g_mutex;
std::optional<Chosen> g_chosen;

// One side of a screen size: digits only, 1 .. max_screen_side.
std::optional<int32_t> side(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit, so the end check refuses "240px";
  // a minus sign does parse, and the lower bound turns it away.
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > max_screen_side)
    return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void warn(const char* variable, const char* value, const char* accepted, const char* fallback) {
  std::fprintf(stderr, "%s=\"%s\" is not %s; using %s\n", variable, value, accepted, fallback);
}

Chosen chosen() {
  // Held through the parsing and the warnings, so threads racing to the first query still warn
  // once.
  std::lock_guard lock(g_mutex);
  if (g_chosen) return *g_chosen;
  Chosen c;
  // A variable set to empty text counts as unset and gives no warning.
  if (const char* v = std::getenv("MORLENTA_DEVICE"); v && *v) {
    if (auto p = parse_profile(v))
      c.profile = *p;
    else
      warn("MORLENTA_DEVICE", v, "one of pocketpc, wm5, smartphone", "pocketpc");
  }
  if (const char* v = std::getenv("MORLENTA_SCREEN"); v && *v) {
    if (auto s = parse_screen(v))
      c.screen = *s;
    else
      warn("MORLENTA_SCREEN", v, "a size WIDTHxHEIGHT from 1x1 to 8192x8192", "240x320");
  }
  g_chosen = c;
  return *g_chosen;
}

}  // namespace

std::optional<Profile> parse_profile(std::string_view text) {
  if (text == "pocketpc") return Profile::pocketpc;
  if (text == "wm5") return Profile::wm5;
  if (text == "smartphone") return Profile::smartphone;
  return std::nullopt;
}

std::optional<ScreenSize> parse_screen(std::string_view text) {
  // Splits at the first x; in "240x320x2" the rest, "320x2", then fails the digit check in side().
  std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  auto w = side(trimmed(text.substr(0, x))), h = side(trimmed(text.substr(x + 1)));
  if (!w || !h) return std::nullopt;
  return ScreenSize{*w, *h};
}

Profile profile() {
  return chosen().profile;
}

ScreenSize screen_size() {
  return chosen().screen;
}

std::wstring platform_type() {
  return profile() == Profile::smartphone ? L"SmartPhone" : L"PocketPC";
}

int major_version() {
  return profile() == Profile::pocketpc ? 4 : 5;
}

void reset_for_tests() {
  std::lock_guard lock(g_mutex);
  g_chosen.reset();
}

int32_t bar_height(bool smartphone, int32_t screen_width) {
  if (!smartphone) return screen_width < 480 ? 26 : 52;
  switch (screen_width) {
    case 176:
      return 20;
    case 240:
      return 27;
    case 352:
      return 40;
    case 480:
      return 54;
    default:
      return 0;
  }
}

}  // namespace platform::device
