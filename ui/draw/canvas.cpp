// The clip stack and the off-screen canvas.
#include "ui/draw/canvas.h"

#include <algorithm>
#include <limits>

#include "foundation/report.h"
#include "ui/draw/picture.h"

namespace skinner {

namespace gdi = platform::gdi;

// Keeps a stack of clip rectangles for a device context. Each entry is already cut down to the one
// below it, so the top alone is the clip in force and a pop brings back the former one. The
// canvas's own area is the bottom entry, and each change to the stack ends in apply_clip. Edges
// are summed in 64 bits and saturate.
Rect rect_of(Point origin, Point size) {
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  return Rect{origin.x, origin.y, clamp(int64_t{origin.x} + size.x), clamp(int64_t{origin.y} + size.y)};
}

CanvasImpl::CanvasImpl(gdi::DeviceContext* dc, Point origin, Point size) : dc_(dc) {
  clips_.push_back(rect_of(origin, size));
  apply_clip();
}

void CanvasImpl::push_clip(Point origin, Point size) {
  const Rect r = rect_of(origin, size);
  const Rect& top = clips_.back();
  Rect c{std::max(r.left, top.left), std::max(r.top, top.top), std::min(r.right, top.right),
         std::min(r.bottom, top.bottom)};
  // Disjoint areas would give an inverted rectangle: 20..30 within 0..10 yields left 20, right 10.
  // It becomes the empty 20..20.
  if (c.right < c.left || c.bottom < c.top) c = Rect{c.left, c.top, c.left, c.top};
  clips_.push_back(c);
  apply_clip();
}

void CanvasImpl::pop_clip() {
  // The canvas's own area is never pushed, so popping it means the pushes and pops are unpaired.
  if (clips_.size() < 2) report(L"CanvasImpl::pop_clip", L"Clip stack is empty");
  clips_.pop_back();
  apply_clip();
}

void CanvasImpl::apply_clip() {
  // Intersecting can only shrink the clip, so without the reset a pop could not widen it.
  dc_->reset_clip();
  dc_->intersect_clip(clips_.back());
}

void CanvasImpl::fill_rect(Point origin, Point size, Color color) {
  gdi::fill_rect(*dc_, rect_of(origin, size), to_colorref(color));
}

// HDCSelector is built first, as CanvasImpl takes its context. Without one, the shared idle
// context stands in with an empty clip.
RSCanvasImpl::RSCanvasImpl(const gdi::DeviceContext* dc, std::shared_ptr<gdi::Surface> bitmap, Point size)
    : HDCSelector(dc, bitmap),
      CanvasImpl(HDCSelector::dc() ? HDCSelector::dc() : idle_context(), Point{},
                 HDCSelector::dc() ? size : Point{}) {}

RSCanvasImpl::~RSCanvasImpl() = default;

gdi::DeviceContext* RSCanvasImpl::idle_context() {
  static std::unique_ptr<gdi::DeviceContext> idle = gdi::DeviceContext::create_compatible(nullptr);
  return idle.get();
}

}  // namespace skinner
