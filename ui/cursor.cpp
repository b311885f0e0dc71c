// The cursor name table and the point helpers.
#include "ui/cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skinner {
namespace {

// Looks system cursors up by name in a fixed table and does coordinate-wise arithmetic on points.
// The name must match exactly, and a miss yields an empty cursor, which apply shows as the arrow.
// Dividing a point goes through scaling, so both round toward zero and saturate at the 32-bit
// limits in the same way.
struct CursorName {
  std::wstring_view name;
  uint32_t id;
};
constexpr CursorName kCursorNames[] = {
    {L"ARROW", platform::IDC_ARROW},       {L"HAND", platform::IDC_HAND},
    {L"IBEAM", platform::IDC_IBEAM},       {L"SIZENESW", platform::IDC_SIZENESW},
    {L"SIZENS", platform::IDC_SIZENS},     {L"SIZENWSE", platform::IDC_SIZENWSE},
    {L"SIZEWE", platform::IDC_SIZEWE},     {L"WAIT", platform::IDC_WAIT},
    {L"SIZEALL", platform::IDC_SIZEALL},   {L"NO", platform::IDC_NO},
    {L"HELP", platform::IDC_HELP},         {L"APPSTARTING", platform::IDC_APPSTARTING},
};

// Truncation toward zero that stays defined for values 32 bits cannot hold (and for NaN).
int32_t truncate_to_int(double v) {
  // NaN would pass through the clamp unchanged, and casting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(std::trunc(v), lo, hi));
}

}  // namespace

Cursor Cursor::from_name(std::wstring_view name) {
  for (const CursorName& c : kCursorNames)
    if (c.name == name) return Cursor(platform::load_system_cursor(c.id));
  return Cursor();
}

bool Cursor::parse(std::wstring_view name) {
  *this = from_name(name);
  // An unknown name has already replaced the old cursor with an empty one by now.
  return !empty();
}

void Cursor::apply() const {
  // Loaded once, on the first call, and kept for later ones.
  static const platform::Cursor arrow = platform::load_system_cursor(platform::IDC_ARROW);
  platform::set_cursor(handle_ ? handle_ : arrow);
}

Point max(Point a, Point b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

Point min(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

// Fractions are dropped, not rounded: -7 scaled by 0.5 is -3.5 and gives -3.
Point scale_point(Point p, double d) {
  return {truncate_to_int(static_cast<double>(p.x) * d), truncate_to_int(static_cast<double>(p.y) * d)};
}

void scale_point_in_place(Point& p, double d) {
  p = scale_point(p, d);
}

Point divide_point(Point p, double d) {
  // A zero d gives an infinite factor: {5, 0} becomes {2147483647, 0}, as 0 times infinity is NaN.
  return scale_point(p, 1.0 / d);
}

void divide_point_in_place(Point& p, double d) {
  p = divide_point(p, d);
}

// Appends to the text without clearing it; {3, -4} adds "3 -4".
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
