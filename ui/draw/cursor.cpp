// The cursor name table and the point helpers.
#include "ui/draw/cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text.h"

namespace skinner {
namespace {

// The system cursors a control can name; each is named as the system names it.
constexpr uint32_t kNamedCursors[] = {
    platform::IDC_ARROW,   platform::IDC_HAND,     platform::IDC_IBEAM,  platform::IDC_SIZENESW,
    platform::IDC_SIZENS,  platform::IDC_SIZENWSE, platform::IDC_SIZEWE, platform::IDC_WAIT,
    platform::IDC_SIZEALL, platform::IDC_NO,       platform::IDC_HELP,   platform::IDC_APPSTARTING,
};

// Truncation toward zero that stays defined for values 32 bits cannot hold (and for NaN).
int32_t truncate_to_int(double v) {
  // NaN has to leave here, because std::clamp would hand it back unchanged and casting it to an
  // integer is undefined.
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  // The clamp must come before the cast: 3e9 becomes 2147483647, while -2.7 simply becomes -2.
  return static_cast<int32_t>(std::clamp(std::trunc(v), lo, hi));
}

}  // namespace

Cursor Cursor::from_name(std::wstring_view name) {
  for (uint32_t id : kNamedCursors) {
    platform::Cursor cursor = platform::load_system_cursor(id);
    // The comparison uses the name carried by the loaded cursor, so the table holds only ids; an
    // id that does not load is skipped.
    if (cursor && platform::text::utf8_to_utf16(cursor->name) == name) return Cursor(cursor);
  }
  return Cursor();
}

bool Cursor::parse(std::wstring_view name) {
  *this = from_name(name);
  return !empty();
}

void Cursor::apply() const {
  // Loaded on the first call and kept for the life of the process.
  static const platform::Cursor arrow = platform::load_system_cursor(platform::IDC_ARROW);
  platform::set_cursor(handle_ ? handle_ : arrow);
}

Point max(Point a, Point b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

Point min(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

Point scale_point(Point p, double d) {
  return {truncate_to_int(static_cast<double>(p.x) * d), truncate_to_int(static_cast<double>(p.y) * d)};
}

void scale_point_in_place(Point& p, double d) {
  p = scale_point(p, d);
}

Point divide_point(Point p, double d) {
  // There is no integer division here, so d = 0 does not trap: the factor is infinite, a non-zero
  // coordinate clamps to the 32-bit limit of its sign, and 0 times infinity is NaN, which becomes
  // 0.
  return scale_point(p, 1.0 / d);
}

void divide_point_in_place(Point& p, double d) {
  p = divide_point(p, d);
}

void write_point(std::string& text, Point p) {
  text += std::to_string(p.x);
  text += ' ';
  text += std::to_string(p.y);
}

void write_point(std::wstring& text, Point p) {
  text += std::to_wstring(p.x);
  text += L' ';
  text += std::to_wstring(p.y);
}

}  // namespace skinner
