// The pointer shape a control asks for, and the point type of positions and sizes with its helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cursor.h"

namespace skinner {

// One system cursor, or none. System cursors are shared and never destroyed, so copies share them.
class Cursor {
 public:
  Cursor() = default;

  // Sets the cursor from its exact (case-sensitive) name; an unknown name sets none and fails.
  bool parse(std::wstring_view name);
  // The system cursor for a name ("ARROW", "HAND", "IBEAM", ...), or none.
  static Cursor from_name(std::wstring_view name);
  // Makes the cursor current; none shows the arrow.
  void apply() const;

  platform::Cursor handle() const { return handle_; }
  bool empty() const { return handle_ == nullptr; }
  friend bool operator==(const Cursor&, const Cursor&) = default;

 private:
  explicit Cursor(platform::Cursor handle) : handle_(handle) {}
  platform::Cursor handle_ = nullptr;
};

// A position or a size.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
};

// Component-wise.
Point max(Point a, Point b);
Point min(Point a, Point b);
// Each coordinate times d, truncated toward zero (clamped to what 32 bits hold).
Point scale_point(Point p, double d);
void scale_point_in_place(Point& p, double d);
// Each coordinate times 1.0 / d, truncated toward zero.
Point divide_point(Point p, double d);
void divide_point_in_place(Point& p, double d);
// Appends x, a blank and y in decimal.
void write_point(std::string& text, Point p);
void write_point(std::wstring& text, Point p);

}  // namespace skinner
