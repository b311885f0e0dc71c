// Value texts: speeds, distances, heights, angles, durations, times, dates and sizes in the user's
// unit system with every unit word translated, and the scale bar snapped to a round length.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/datetime.h"

// The settings keep it as an integer; any value outside 0-2 (a damaged settings file) reads as
// Metric.
enum class UnitSystem : int { Metric = 0, English = 1, Nautical = 2 };
UnitSystem to_unit_system(int value);

// "Metric", "English", "Nautical": the units menu's entries, in the order of their values.
extern const wchar_t* const unit_system_names[3];

// Where the value texts read the unit system and translate their unit words. The Document installs
// itself for its lifetime; tests install a fixed one. The unit system is read at every call, so a
// change of the setting shows in the next text.
class UnitContext {
 public:
  virtual ~UnitContext() = default;
  virtual int unit_system() const = 0;
  // The language's text for the key, or the key itself when there is none.
  virtual std::wstring translate(const std::wstring& key) const = 0;
};

// The installed context; without one the texts are Metric and unit words are their keys.
const UnitContext* unit_context();

// Installs a context for its own lifetime and puts the previous one back (the only way in, so an
// installation always ends with its owner). One context serves the whole program: the value texts
// are free functions called from every screen and the unit system is one setting.
class ScopedUnitContext {
 public:
  explicit ScopedUnitContext(const UnitContext& context);
  ~ScopedUnitContext();
  ScopedUnitContext(const ScopedUnitContext&) = delete;
  ScopedUnitContext& operator=(const ScopedUnitContext&) = delete;

 private:
  const UnitContext* previous_;
};

// The installed context's unit system (Metric without one), and its text for a unit word.
UnitSystem current_unit_system();
std::wstring unit_word(const std::wstring& key);

// Integer part, one decimal or two decimals by magnitude: 123 (integers allowed), 99.5, 5.96 -> 6,
// 0.5, 0.05; below 0.0095 just "0". A rounding that reaches 10 moves to the coarser form
// (0.95 -> 1, 0.095 -> 0.1). Huge values saturate instead of wrapping.
std::wstring number_text(double value, bool integer_allowed);
// number_text, then " " and the unit when with_unit.
std::wstring number_unit_text(double value, bool integer_allowed, const std::wstring& unit, bool with_unit);

std::wstring speed_unit_name();
std::wstring altitude_unit_name();
std::wstring speed_text(double metres_per_second, bool with_unit);
// Kilometres or miles from one such unit on when large units are allowed (integers allowed too);
// otherwise metres or feet.
std::wstring distance_text(double metres, bool large_allowed, bool with_unit);
// Degrees, integers allowed, with the degree sign.
std::wstring angle_text(double radians);
// "1:02 Hour", "5:07 Min", "59 Second" with the unit words translated; negative with "-".
std::wstring duration_text(double seconds);
// "9:05" or "9:05:03".
std::wstring time_text(const DateTime& time, bool with_seconds);
// The locale's long or short date text.
std::wstring date_time_text(const DateTime& time, bool long_form);
// "2008-05-07"; "0-00-00" for the empty value.
std::wstring date_text(const DateTime& time);
// "", "1023B", "1K", "1.5M".
std::wstring size_text(int64_t bytes);

// The smallest value of one significant digit not below x: 37 -> 40, 101 -> 200, 7.2 -> 8,
// 0.037 -> 0.04. A value that is not positive and finite comes back unchanged.
double round_up_1digit(double x);
// Snaps a scale bar of `width` pixels at `metres_per_pixel` to a round length in the unit system
// (metres, miles or feet) and returns the metres per pixel of the snapped bar; `length` gets the
// bar's length in metres. A scale that is not positive or a bar narrower than a pixel comes back
// unchanged with length 0.
double snap_scale(double metres_per_pixel, int width, double& length);
