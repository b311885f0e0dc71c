// Value texts in the user's unit system, and the snapped scale bar.
#include "model/units.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "foundation/text.h"

// Turns values in metres, seconds, radians and bytes into display texts, and rounds a scale bar to
// a length that reads well. Speed and distance texts ask the installed context for the unit system
// on each call, choose a factor and a unit word, and pass the scaled value through
// number_unit_text to number_text, which picks the decimals. The context is one pointer shared by
// the whole program, which ScopedUnitContext sets and puts back. The scale bar uses the same unit
// system and the same mile and foot lengths as the distance texts, so a snapped bar reads as a
// round number.
const wchar_t* const unit_system_names[3] = {L"Metric", L"English", L"Nautical"};

namespace {

constexpr double kFeetPerMetre = 3.278688524590164;  // 1 / 0.305
// Must stay the reciprocal of kFeetPerMetre: snap_scale turns 100 feet into 30.5 m with it, and
// distance_text turns that back into 100.
constexpr double kMetresPerFoot = 0.305;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The atomic covers the pointer alone, not the life of the context, which must outlast its
// installation and every use of the pointer.
std::atomic<const UnitContext*> installed_context{nullptr};

// (int) of the value, truncated toward zero, but pinned to the int range instead of undefined
// beyond it (a duration against the empty time is about 1.3e10 s); NaN gives 0.
int saturate_int(double x) {
  // NaN fails both comparisons below and would reach the cast, so it is caught first.
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

// Only the last two digits are written: 7 gives 07 and 123 gives 23.
void two_digits(std::wstring& out, unsigned v) {
  out += static_cast<wchar_t>(L'0' + (v / 10) % 10);
  out += static_cast<wchar_t>(L'0' + v % 10);
}

// Metres in a mile of the unit system; 0 for Metric.
double mile_metres(UnitSystem system) {
  switch (system) {
    case UnitSystem::English:
      return 1609.0;
    case UnitSystem::Nautical:
      return 1852.0;
    case UnitSystem::Metric:
      break;
  }
  return 0.0;
}

}  // namespace

UnitSystem to_unit_system(int value) {
  if (value == static_cast<int>(UnitSystem::English)) return UnitSystem::English;
  if (value == static_cast<int>(UnitSystem::Nautical)) return UnitSystem::Nautical;
  return UnitSystem::Metric;
}

const UnitContext* unit_context() {
  return installed_context.load();
}

// The exchange reads the old pointer and sets the new one in a single step. Since each scope puts
// back what it found, nested scopes must end in reverse order of their creation.
ScopedUnitContext::ScopedUnitContext(const UnitContext& context)
    : previous_(installed_context.exchange(&context)) {}

ScopedUnitContext::~ScopedUnitContext() {
  installed_context.store(previous_);
}

UnitSystem current_unit_system() {
  const UnitContext* context = unit_context();
  return context ? to_unit_system(context->unit_system()) : UnitSystem::Metric;
}

std::wstring unit_word(const std::wstring& key) {
  const UnitContext* context = unit_context();
  return context ? context->translate(key) : key;
}

std::wstring number_text(double value, bool integer_allowed) {
  // Rounding works on the magnitude and the sign is added at the end, so -5.96 and 5.96 round
  // alike.
  double a = std::fabs(value);
  std::wstring digits;
  if (a > 99.5 && integer_allowed) {
    digits << saturate_int(a + 0.5);
  } else if (a > 0.95) {
    // One decimal, rounded half up, left out when it is 0.
    double b = a + 0.05;
    // With integers not allowed, 123.46 becomes 123.51 here, so n is 123, tenths is 5 and the text
    // is 123.5.
    int n = saturate_int(b);
    // Once n is pinned, b - n is no longer a fraction, so the decimal is dropped.
    int tenths = n == INT_MAX ? 0 : saturate_int((b - n) * 10);
    digits << n;
    if (tenths > 0) digits << L"." << tenths;
  } else if (a > 0.095) {
    // A rounding that reaches ten tenths is the next form's 1, never "0.10".
    int tenths = saturate_int(a * 10 + 0.5);
    if (tenths >= 10)
      digits << L"1";
    else
      digits << L"0." << tenths;
  } else if (a > 0.0095) {
    int hundredths = saturate_int(a * 100 + 0.5);
    if (hundredths >= 10)
      digits << L"0.1";
    else
      digits << L"0.0" << hundredths;
  } else {
    // Returning here keeps a tiny negative value from showing as -0. NaN fails every comparison
    // above and ends here too.
    return L"0";
  }
  return value < 0 ? L"-" + digits : digits;
}

std::wstring number_unit_text(double value, bool integer_allowed, const std::wstring& unit, bool with_unit) {
  std::wstring text = number_text(value, integer_allowed);
  if (with_unit) text << L" " << unit;
  return text;
}

std::wstring speed_unit_name() {
  switch (current_unit_system()) {
    case UnitSystem::English:
      return unit_word(L"Mileh");
    case UnitSystem::Nautical:
      return unit_word(L"Knots");
    case UnitSystem::Metric:
      break;
  }
  return unit_word(L"Kmh");
}

// Nautical shares the foot with English; only Metric differs.
std::wstring altitude_unit_name() {
  return unit_word(current_unit_system() == UnitSystem::Metric ? L"Meter" : L"Foot");
}

// Both mile factors are 3600 divided by the metres in mile_metres, so they must change together
// with it. Integers are not allowed, so a speed above 99.5 can still show a decimal.
std::wstring speed_text(double metres_per_second, bool with_unit) {
  double factor = 3.6;
  switch (current_unit_system()) {
    case UnitSystem::English:
      factor = 2.2374145431945305;
      break;
    case UnitSystem::Nautical:
      factor = 1.9438444924406049;
      break;
    case UnitSystem::Metric:
      break;
  }
  return number_unit_text(metres_per_second * factor, false, speed_unit_name(), with_unit);
}

// The flag large_allowed governs both the larger unit and whole numbers: 1234.56 m reads 1.2 Km
// with it and 1234.6 Meter without. A negative distance stays in the small unit.
std::wstring distance_text(double metres, bool large_allowed, bool with_unit) {
  UnitSystem system = current_unit_system();
  if (system == UnitSystem::Metric) {
    if (large_allowed && metres >= 1000.0)
      return number_unit_text(metres * 0.001, true, unit_word(L"Km"), with_unit);
    return number_unit_text(metres, large_allowed, unit_word(L"Meter"), with_unit);
  }
  // Metric has returned above, so mile is not 0 when it divides.
  double mile = mile_metres(system);
  if (large_allowed && metres >= mile)
    return number_unit_text(metres / mile, true, unit_word(L"Mile"), with_unit);
  return number_unit_text(metres * kFeetPerMetre, large_allowed, unit_word(L"Foot"), with_unit);
}

std::wstring angle_text(double radians) {
  return number_text(radians * kDegreesPerRadian, true) + L"\u00B0";
}

std::wstring duration_text(double seconds) {
  std::wstring text;
  if (seconds < 0) {
    text = L"-";
    seconds = -seconds;
  }
  // Parts of a second are cut off, not rounded: 59.9 reads 59 Second.
  int secs = saturate_int(seconds);
  int mins = saturate_int(seconds * 0.016666666666666666);
  int mm = mins % 60;
  // The hour form drops the seconds, so 3725 s reads 1:02, and hours run on past a day: 90030 s
  // reads 25:00.
  if (secs / 3600 != 0) {
    text << secs / 3600 << L":";
    two_digits(text, mm);
    text << L" " << unit_word(L"Hour");
  } else if (mm != 0) {
    text << mm << L":";
    two_digits(text, secs % 60);
    text << L" " << unit_word(L"Min");
  } else {
    text << secs % 60 << L" " << unit_word(L"Second");
  }
  return text;
}

std::wstring time_text(const DateTime& time, bool with_seconds) {
  std::wstring text;
  text << static_cast<int>(time.hour()) << L":";
  two_digits(text, time.minute());
  if (with_seconds) {
    text << L":";
    two_digits(text, time.second());
  }
  return text;
}

std::wstring date_time_text(const DateTime& time, bool long_form) {
  return long_form ? time.long_date_text() : time.short_date_text();
}

std::wstring date_text(const DateTime& time) {
  if (time.empty()) return L"0-00-00";
  std::wstring text;
  text << static_cast<int>(time.year()) << L"-";
  two_digits(text, time.month());
  text << L"-";
  two_digits(text, time.day());
  return text;
}

std::wstring size_text(int64_t bytes) {
  if (bytes == 0) return L"";
  if (bytes < 1024) return std::to_wstring(bytes) + L"B";
  if (bytes < 1048576) return std::to_wstring(bytes / 1024) + L"K";
  // Tenths of a megabyte, truncated; in integers so that no size loses them to rounding.
  int64_t tenths = bytes % 1048576 * 10 / 1048576;
  // For 1600000 bytes the whole part is 1, the remainder 551424 gives 5 tenths, and the text is
  // 1.5M.
  return std::to_wstring(bytes / 1048576) + L"." + std::to_wstring(tenths) + L"M";
}

double round_up_1digit(double x) {
  // The loops below would never end on these.
  if (!(x > 0.0) || !std::isfinite(x)) return x;
  // p becomes the power of ten that leaves x / p at 10 or less: 3456 steps through 10 and 100 to
  // 1000, and 3.456 rounds up to 4, giving 4000. Exactly 100 stays 100, as ten tens.
  if (x > 10.0) {
    double p = 10.0;
    if (x * 0.1 > 10.0) {
      do p *= 10.0;
      while (x / p > 10.0);
    }
    return std::ceil(x / p) * p;
  }
  // Here p scales x up to at least 1: 0.0052 needs 1000, 5.2 rounds up to 6 and the result is
  // 0.006. From 1 to 10 p stays 1.
  double p = 1.0;
  while (x * p < 1.0) p *= 10.0;
  return std::ceil(x * p) / p;
}

double snap_scale(double metres_per_pixel, int width, double& length) {
  // Written as a negated test so that NaN is turned away as well.
  if (!(metres_per_pixel > 0.0) || width < 1) {
    length = 0.0;
    return metres_per_pixel;
  }
  // The ground the bar covers now. In Metric, 100 pixels at 0.37 cover 37 m, which becomes 40 m
  // and a returned scale of 0.4.
  double ground = width * metres_per_pixel;
  UnitSystem system = current_unit_system();
  if (system == UnitSystem::Metric) {
    length = round_up_1digit(ground);
  } else {
    double mile = mile_metres(system);
    double miles = round_up_1digit(ground / mile);
    // The rounded miles decide the unit. In English 2000 m is 1.24 miles and becomes 2 miles, 3218
    // m; 500 m rounds to only 0.4 miles, so its 1639 feet become 2000 feet, 610 m.
    length = miles >= 1.0 ? miles * mile : round_up_1digit(ground * kFeetPerMetre) * kMetresPerFoot;
  }
  return length / width;
}
