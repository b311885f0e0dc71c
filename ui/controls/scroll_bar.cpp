// The scroll bar's range, layout, parts and drag, and the auto-scroll panel's client arithmetic.
#include "ui/controls/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/state_style.h"

namespace skinner {

namespace {

// The coordinate along the bar and the one across it.
int32_t& along(Point& p, bool vertical) {
  // The result is a reference into p, so one call can read a coordinate or assign it, and a single
  // layout serves both directions.
  return vertical ? p.y : p.x;
}
int32_t& across(Point& p, bool vertical) {
  return vertical ? p.x : p.y;
}

// Saturates instead of wrapping: a step of one page from a position near the 32-bit limit stops at
// that limit, and the range then clamps it.
int32_t clamp_to_int(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// The order matters: max is fixed first, page is then held to max - min, and only then is the last
// position, max - page, known to be at least min. For 0..10 with page 4 and position 9, last is 6,
// so the position becomes 6.
ScrollRange repair_scroll_range(ScrollRange r) {
  if (r.max < r.min) r.max = r.min;
  // Taken in 64 bits, since max - min can exceed 32 bits when the ends have opposite signs.
  const int64_t extent = static_cast<int64_t>(r.max) - r.min;
  if (r.page > extent) r.page = clamp_to_int(extent);
  if (r.page < 0) r.page = 0;
  if (r.position < r.min) r.position = r.min;
  const int64_t last = static_cast<int64_t>(r.max) - r.page;
  if (r.position > last) r.position = clamp_to_int(last);
  return r;
}

// The thumb is not computed directly: it takes what is left between the two page areas. With a bar
// of 100, arrows of 10, ext 4, range 0..100, page 25 and position 50, avail is 76, the thumb
// starts at 10 + 38 = 48, the area after it is 19 long and starts at 71, and the thumb is 23 long:
// 19 for the page plus 4.
ScrollBarLayout layout_scroll_bar(Point origin, Point size, bool vertical, const ScrollRange& range,
                                  Point ext, Point min_button_size, Point max_button_size) {
  ScrollBarLayout out;
  out.min_button_size = min_button_size;
  out.max_button_size = max_button_size;
  const int32_t length = along(size, vertical);
  if (length <= 0) {
    // Nothing to lay out along: every part sits at the bar's own origin, with nothing to show.
    for (Placement& part : out.parts) part = {origin, {}};
    return out;
  }
  const double extent = static_cast<double>(range.max) - range.min;
  // An empty range would divide by zero. With frac 0 and ratio 1 both page areas get length 0 and
  // the thumb fills everything between the arrows.
  const double frac = extent == 0 ? 0.0 : (range.position - range.min) / extent;
  const double ratio = extent == 0 ? 1.0 : range.page / extent;
  const int32_t thickness = vertical ? size.x : size.y;
  // Arrows take the bar's thickness across and keep their own length along. The changed sizes are
  // returned in the layout so that the caller can keep them.
  across(out.min_button_size, vertical) = thickness;
  across(out.max_button_size, vertical) = thickness;
  const int32_t min_length = along(out.min_button_size, vertical);
  const int32_t max_length = along(out.max_button_size, vertical);
  const int32_t base = along(origin, vertical);

  // Every part by its start and length along the bar; across, the bar's own.
  auto place = [&](int32_t start, int32_t part_length) {
    Point position = origin, part_size = size;
    along(position, vertical) = start;
    // On a bar too short for its arrows the computed lengths can go negative. With a bar of 15 and
    // arrows of 10, the thumb would run from 10 to 5; here it gets length 0, while the arrows
    // overlap.
    along(part_size, vertical) = std::max(part_length, 0);
    return Placement{position, part_size};
  };
  const int32_t max_start = base + length - max_length;
  // ext is taken out before the proportions are applied, so the thumb keeps that length even when
  // page is 0.
  const int32_t avail = std::max(length - max_length - along(ext, vertical) - min_length, 0);
  const int32_t start = base + min_length;
  const int32_t thumb_start = start + static_cast<int32_t>(avail * frac);
  // The cast drops fractions, and the lost pixel goes to the thumb, so the parts meet without a
  // gap. The lower bound covers a range whose position + page lies beyond max.
  const int32_t after = std::max(static_cast<int32_t>(((1 - frac) - ratio) * avail), 0);
  const int32_t after_start = max_start - after;
  out.parts[SCROLL_MIN_BUTTON] = {origin, out.min_button_size};
  out.parts[SCROLL_MAX_BUTTON] = place(max_start, max_length);
  out.parts[SCROLL_SPACE_BEFORE] = place(start, thumb_start - start);
  out.parts[SCROLL_TRACK] = place(thumb_start, after_start - thumb_start);
  out.parts[SCROLL_SPACE_AFTER] = place(after_start, after);
  return out;
}

// The inverse of layout_scroll_bar's thumb start: it divides by the same free length, so it needs
// the same ext and button lengths. With the bar of 100, arrows of 10 and ext 4, a thumb moved to
// 48 gives (48 - 10) / 76 = 0.5, which is position 50 in 0..100.
int32_t scroll_drag_position(Point origin, Point size, bool vertical, const ScrollRange& range, Point ext,
                             Point min_button_size, Point max_button_size, Point new_origin) {
  const int32_t min_length = along(min_button_size, vertical);
  const int32_t length =
      along(size, vertical) - min_length - along(max_button_size, vertical) - along(ext, vertical);
  double v = 0;
  // With no free length there is nowhere to drag to, so v stays 0 and the result is min.
  if (length != 0)
    v = static_cast<double>(along(new_origin, vertical) - min_length - along(origin, vertical)) / length;
  v = std::max(std::min(v, 1.0), 0.0);
  // The fraction spans the whole of min..max, not max - page, so the result can lie past the last
  // position; set_position clamps it.
  return clamp_to_int(range.min + static_cast<int64_t>((static_cast<double>(range.max) - range.min) * v));
}

// ---- ControlScrollBar::Button --------------------------------------------------------------------

ControlScrollBar::Button::Button(ControlScrollBar& bar, const std::wstring& kind_name, double repeat_interval)
    : ControlButton(bar.container(), kind_name, KIND_SKIN_KIND),
      scroll_bar_(&bar),
      repeat_interval_(repeat_interval) {
  set_want_focus(false);
}

void ControlScrollBar::Button::on_pointer_down(Point point, bool double_tap) {
  if (repeat_interval_ != 0) {
    // Set anew on every press, so an earlier hold never shortens the wait.
    repeat_countdown_ = 5;
    set_timer(repeat_interval_);
  }
  // Measured before button_action, which may lay the bar out again and move this part.
  drag_offset_ = point - position();
  scroll_bar_->button_action(*this);
  ControlButton::on_pointer_down(point, double_tap);
}

void ControlScrollBar::Button::on_timer_event() {
  // A tick while the part is not pressed neither steps nor uses up the countdown.
  if (!is_pressed()) return;
  // Five quiet ticks after the first step, then a step on every tick.
  if (repeat_countdown_ > 0) {
    --repeat_countdown_;
    return;
  }
  if (is_enabled()) scroll_bar_->button_action(*this);
}

void ControlScrollBar::Button::on_pointer_move(Point point) {
  ControlButton::on_pointer_move(point);
  // Subtracting the offset keeps the grabbed spot under the pointer: a thumb at 48 gripped at 55
  // has offset 7, so a pointer at 60 asks for origin 53. Every part reports its moves; drag
  // ignores those not from the thumb.
  if (is_pressed()) scroll_bar_->drag(*this, point - drag_offset_);
}

void ControlScrollBar::Button::on_pointer_up(Point point, bool double_tap) {
  kill_timer();
  ControlButton::on_pointer_up(point, double_tap);
}

// ---- ControlScrollBar ----------------------------------------------------------------------------

ControlScrollBar::ControlScrollBar(Container& parent, const std::wstring& name, int32_t kind)
    : ControlPanel(parent, name, kind),
      min_button_(*this, get_string(L"KindMin", L""), 0.1),
      max_button_(*this, get_string(L"KindMax", L""), 0.1),
      space_before_(*this, get_string(L"KindSpace", L""), 0.1),
      space_after_(*this, get_string(L"KindSpace", L""), 0.1),
      track_(*this, get_string(L"KindTrack", L""), 0.1) {
  // Needs all five parts constructed, because it ends in set_position, which places them through
  // set_rect. The default range 0..0 also has its page of 1 repaired to 0 here.
  read_properties();
  update_rect();
}

ControlScrollBar::~ControlScrollBar() = default;

void ControlScrollBar::read_properties() {
  vertical_ = get_int(L"Vertical", 0) != 0;
  const int32_t min_size = get_scaled_int(L"MinButtonSize", 0);
  const int32_t max_size = get_scaled_int(L"MaxButtonSize", 0);
  // The size goes into both coordinates, so it holds for either direction; set_rect then replaces
  // the one across the bar with the bar's thickness.
  min_button_size_ = {min_size, min_size};
  max_button_size_ = {max_size, max_size};
  // The range belongs to the code that owns the bar.
  check_unsupported_int(L"Min");
  check_unsupported_int(L"Max");
  check_unsupported_int(L"Page");
  // The position is unchanged here, so relayout has to be set for new button sizes or a new
  // direction to take effect.
  set_position(range_.position, true);
}

void ControlScrollBar::reload_properties() {
  ControlPanel::reload_properties();
  read_properties();
}

ControlScrollBar::Button& ControlScrollBar::part(ScrollPart which) {
  switch (which) {
    case SCROLL_MIN_BUTTON:
      return min_button_;
    case SCROLL_MAX_BUTTON:
      return max_button_;
    case SCROLL_SPACE_BEFORE:
      return space_before_;
    case SCROLL_SPACE_AFTER:
      return space_after_;
    case SCROLL_TRACK:
      break;
  }
  return track_;
}

// Always the normal look's border, whatever state the thumb is in, so pressing it does not alter
// the layout and drag computes with the same figure.
Point ControlScrollBar::track_ext() const {
  return track_.current_styles().normal.picture.get_border_size();
}

// Both a resize and a position change end here. The button sizes are stored back because drag
// later needs the lengths the layout used.
void ControlScrollBar::set_rect(Point position, Point size) {
  set_rect_keep_children(position, size);
  const ScrollBarLayout layout =
      layout_scroll_bar(position, size, vertical_, range_, track_ext(), min_button_size_, max_button_size_);
  min_button_size_ = layout.min_button_size;
  max_button_size_ = layout.max_button_size;
  track_size_ = layout.parts[SCROLL_TRACK].size;
  for (ScrollPart which :
       {SCROLL_MIN_BUTTON, SCROLL_MAX_BUTTON, SCROLL_SPACE_BEFORE, SCROLL_TRACK, SCROLL_SPACE_AFTER})
    part(which).set_rect(layout.parts[which].position, layout.parts[which].size);
}

void ControlScrollBar::on_position_change() {
  on_scroll_broadcast(this);
}

// The new range is stored before listeners are told, so they read the new position, though the
// parts still sit at their old places. Layout comes last and uses range_ as it is by then, so it
// also covers a position set by a listener.
void ControlScrollBar::set_position(int32_t position, bool relayout) {
  ScrollRange next = range_;
  next.position = position;
  next = repair_scroll_range(next);
  const bool changed = next.position != range_.position;
  range_ = next;
  if (changed) on_position_change();
  if (changed || relayout) set_rect(Control::position(), size());
}

void ControlScrollBar::set_range(int32_t min, int32_t max) {
  if (min == range_.min && max == range_.max) return;
  // The ends are stored unrepaired for a moment; set_position repairs them. A narrower range also
  // shrinks the page for good: widening it later does not bring the old page back.
  range_.min = min;
  range_.max = max;
  set_position(range_.position, true);
  invalidate();
}

// The page is held to the current max - min, so set the range first. On a new bar, whose range is
// 0..0, set_page(25) leaves 0.
void ControlScrollBar::set_page(int32_t page) {
  if (page == range_.page) return;
  range_.page = page;
  set_position(range_.position, true);
}

// Finds the part by address. Sums are made in 64 bits and may overshoot the range, as set_position
// clamps them. A press on the thumb matches no branch and moves nothing.
void ControlScrollBar::button_action(const Button& sender) {
  const int64_t position = range_.position;
  if (&sender == &min_button_)
    set_position(clamp_to_int(position - line_));
  else if (&sender == &max_button_)
    set_position(clamp_to_int(position + line_));
  else if (&sender == &space_before_)
    set_position(clamp_to_int(position - range_.page));
  else if (&sender == &space_after_)
    set_position(clamp_to_int(position + range_.page));
}

void ControlScrollBar::drag(const Button& sender, Point new_origin) {
  if (&sender != &track_) return;
  set_position(scroll_drag_position(Control::position(), size(), vertical_, range_, track_ext(),
                                    min_button_size_, max_button_size_, new_origin));
}

// ---- ControlPanelAutoScroll ----------------------------------------------------------------------

ScrollContentPlacement place_scroll_content(Point origin, Point size, Point content, const ScrollMetrics& m) {
  ScrollContentPlacement out;
  out.client_origin = origin + m.border_min;
  out.client_size = size - m.border_min - m.border_max;
  auto need_vertical = [&] {
    out.client_size.x -= m.scroll_border_min.x + m.scroll_border_max.x + m.scroll_width;
    out.vertical = true;
  };
  if (content.y > out.client_size.y) need_vertical();
  if (content.x > out.client_size.x) {
    out.client_size.y -= m.scroll_border_min.y + m.scroll_border_max.y + m.scroll_height;
    out.horizontal = true;
  }
  // The horizontal bar may have made the area too short after all.
  if (content.y > out.client_size.y && !out.vertical) need_vertical();
  return out;
}

// The bar sits right of the client area in the strip place_scroll_content took off. With a panel
// width of 100, a bar of 10 and scroll borders 2 and 3, the client is 85 wide and the bar spans 87
// to 97.
Placement vertical_bar_rect(Point client_origin, Point client_size, const ScrollMetrics& m) {
  return {{client_origin.x + client_size.x + m.scroll_border_min.x, client_origin.y + m.scroll_border_min.y},
          {m.scroll_width, client_size.y - m.scroll_border_min.y - m.scroll_border_max.y}};
}

Placement horizontal_bar_rect(Point client_origin, Point client_size, const ScrollMetrics& m) {
  return {{client_origin.x + m.scroll_border_min.x, client_origin.y + client_size.y + m.scroll_border_min.y},
          {client_size.x - m.scroll_border_min.x - m.scroll_border_max.x, m.scroll_height}};
}

ControlPanelAutoScroll::ControlPanelAutoScroll(Container& parent, const std::wstring& name, int32_t kind)
    : ControlPanel(parent, name, kind),
      vertical_bar_(container(), get_string(L"KindScroll", L""), KIND_SKIN_KIND),
      horizontal_bar_(container(), get_string(L"KindHScroll", L""), KIND_SKIN_KIND) {
  vertical_bar_.set_want_focus(false);
  horizontal_bar_.set_want_focus(false);
  read_properties();
}

ControlPanelAutoScroll::~ControlPanelAutoScroll() = default;

// Later defaults use values read earlier, so keep the order: a skin that gives only ScrollWidth
// and BorderMin gets the same height and the same far border.
void ControlPanelAutoScroll::read_properties() {
  metrics_.scroll_width = get_scaled_int(L"ScrollWidth", 0);
  metrics_.scroll_height = get_scaled_int(L"ScrollHeight", metrics_.scroll_width);
  metrics_.border_min = get_point(L"BorderMin", {});
  metrics_.border_max = get_point(L"BorderMax", metrics_.border_min);
  metrics_.scroll_border_min = get_point(L"ScrollBorderMin", {});
  metrics_.scroll_border_max = get_point(L"ScrollBorderMax", metrics_.scroll_border_min);
}

void ControlPanelAutoScroll::reload_properties() {
  ControlPanel::reload_properties();
  read_properties();
}

// Stores the client area that place_scroll_bars reads, so call this first. The content receives
// the visible client rectangle, not its full content_size.
void ControlPanelAutoScroll::place_content(Control& content, Point content_size) {
  const ScrollContentPlacement placement = place_scroll_content(position(), size(), content_size, metrics_);
  client_origin_ = placement.client_origin;
  client_size_ = placement.client_size;
  content.set_rect(client_origin_, client_size_);
  vertical_bar_.set_visible(placement.vertical);
  horizontal_bar_.set_visible(placement.horizontal);
}

void ControlPanelAutoScroll::place_scroll_bars() {
  // Both bars are placed, shown or not; visibility is decided in place_content alone.
  const Placement v = vertical_bar_rect(client_origin_, client_size_, metrics_);
  const Placement h = horizontal_bar_rect(client_origin_, client_size_, metrics_);
  vertical_bar_.set_rect(v.position, v.size);
  horizontal_bar_.set_rect(h.position, h.size);
}

}  // namespace skinner
