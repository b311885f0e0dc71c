// The virtual handheld the program runs as: its kind (Pocket PC, Windows Mobile 5 Pocket PC or
// Smartphone), the platform type text and system version that kind reports, and its screen size.
// MORLENTA_DEVICE ("pocketpc", "wm5", "smartphone") and MORLENTA_SCREEN ("WxH") choose them; they
// are read at first use and kept (until reset_for_tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::device {

enum class Profile { pocketpc, wm5, smartphone };

struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

inline constexpr Profile default_profile = Profile::pocketpc;
inline constexpr ScreenSize default_screen{240, 320};
// Far above any handheld; keeps every size computation of the skin code inside 32 bits.
inline constexpr int32_t max_screen_side = 8192;

// "pocketpc", "wm5" or "smartphone", exactly; anything else is none.
std::optional<Profile> parse_profile(std::string_view text);
// "WxH" (also "W x H" and "WXH"): two decimal numbers from 1 to max_screen_side; else none.
std::optional<ScreenSize> parse_screen(std::string_view text);

// The chosen device. An unset variable gives the default; one that cannot be read gives the
// default too, with one warning on stderr naming the variable and what it accepts.
Profile profile();
ScreenSize screen_size();

// What the system-parameters query for the platform type answers: "SmartPhone" on a Smartphone,
// "PocketPC" otherwise.
std::wstring platform_type();
// The system's major version: 4 on a Pocket PC (2003), 5 on Windows Mobile 5 and Smartphone.
int major_version();

// The height of the shell's bars (the top bar and the menu bar) on a screen this wide: on a
// Smartphone only the widths it was made for have bars; a Pocket PC's bars double at 480.
int32_t bar_height(bool smartphone, int32_t screen_width);

// Forgets the chosen device, so a test can change the environment.
void reset_for_tests();

}  // namespace platform::device
