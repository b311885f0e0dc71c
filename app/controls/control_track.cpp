// The track control's off-screen rendering (thick anti-aliased segments through AGG, two passes,
// icons, the pointer), its drag and click rules, and the line processor.
#include "app/controls/control_track.h"

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>

#include "foundation/datetime.h"
#include "foundation/log.h"
#include "gps/point.h"
#include "gps/track_store.h"
#include "gps/transformation.h"
#include "model/marks.h"
#include "ui/draw/dib_surface.h"

using skinner::Point;

namespace {

// The pixels a stroke's polygon may touch in an image of that size, with a pixel to spare for the
// rasterizer's rounding; false when it lies wholly outside (it covers none of the image's pixels,
// its cells would only be clipped away span by span).
bool stroke_area(const double* xy, Point image, skinner::Rect& area) {
  double left = xy[0], right = xy[0], top = xy[1], bottom = xy[1];
  for (int k = 2; k < 12; k += 2) {
    left = std::min(left, xy[k]);
    right = std::max(right, xy[k]);
    top = std::min(top, xy[k + 1]);
    bottom = std::max(bottom, xy[k + 1]);
  }
  if (right < -2 || bottom < -2 || left > image.x + 2 || top > image.y + 2) return false;
  // Within the image's margin now, so every conversion stays in range.
  area = skinner::Rect{static_cast<int32_t>(std::floor(left)) - 1, static_cast<int32_t>(std::floor(top)) - 1,
                       static_cast<int32_t>(std::floor(right)) + 2,
                       static_cast<int32_t>(std::floor(bottom)) + 2};
  return true;
}

}  // namespace

// One polygon at a time: non-zero winding, one solid colour, reset after each. Kept with the
// control, so its cells and spans are allocated once and not for every redraw.
class ControlTrack::Rasterizer {
 public:
  using Renderer = agg::renderer_base<agg::pixfmt_bgra32>;
  Rasterizer() { rasterizer_.filling_rule(agg::fill_non_zero); }
  void polygon(Renderer& base, const double* xy, skinner::Color color, int alpha) {
    rasterizer_.move_to_d(xy[0], xy[1]);
    for (int k = 2; k < 12; k += 2) rasterizer_.line_to_d(xy[k], xy[k + 1]);
    rasterizer_.close_polygon();
    agg::render_scanlines_aa_solid(rasterizer_, scanline_, base,
                                   agg::rgba8(color.red, color.green, color.blue, alpha));
    rasterizer_.reset();
  }

 private:
  agg::rasterizer_scanline_aa<> rasterizer_;
  agg::scanline_p8 scanline_;
};

// ---- TileMask -----------------------------------------------------------------------------------

void ControlTrack::TileMask::reset(Point size) {
  size_ = size;
  columns_ = size.x > 0 ? (size.x + tile - 1) / tile : 0;
  rows_ = size.y > 0 ? (size.y + tile - 1) / tile : 0;
  tiles_.assign(static_cast<size_t>(columns_) * rows_, 0);
}

void ControlTrack::TileMask::mark_all() {
  std::fill(tiles_.begin(), tiles_.end(), 1);
}

void ControlTrack::TileMask::mark(const skinner::Rect& area) {
  const skinner::Rect r = platform::gdi::intersect(area, skinner::Rect{0, 0, size_.x, size_.y});
  if (r.empty()) return;
  for (int row = r.top / tile; row <= (r.bottom - 1) / tile; ++row)
    std::fill_n(tiles_.begin() + row * columns_ + r.left / tile, (r.right - 1) / tile - r.left / tile + 1, 1);
}

void ControlTrack::TileMask::mark(const TileMask& other) {
  if (other.size_ != size_) return mark_all();
  for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i] |= other.tiles_[i];
}

bool ControlTrack::TileMask::empty() const {
  return std::find(tiles_.begin(), tiles_.end(), 1) == tiles_.end();
}

bool ControlTrack::TileMask::all() const {
  return std::find(tiles_.begin(), tiles_.end(), 0) == tiles_.end();
}

std::vector<skinner::Rect> ControlTrack::TileMask::rects() const {
  std::vector<skinner::Rect> out;
  size_t open_from = 0;  // the rectangles that reach the row above start here
  for (int row = 0; row < rows_; ++row) {
    const size_t row_start = out.size();
    const int top = row * tile, bottom = std::min(top + tile, size_.y);
    for (int column = 0; column < columns_;) {
      if (!tiles_[row * columns_ + column]) {
        ++column;
        continue;
      }
      int end = column;
      while (end < columns_ && tiles_[row * columns_ + end]) ++end;
      const int left = column * tile, right = std::min(end * tile, size_.x);
      auto above = std::find_if(
          out.begin() + static_cast<std::ptrdiff_t>(open_from),
          out.begin() + static_cast<std::ptrdiff_t>(row_start),
          [&](const skinner::Rect& r) { return r.left == left && r.right == right && r.bottom == top; });
      if (above != out.begin() + static_cast<std::ptrdiff_t>(row_start))
        above->bottom = bottom;
      else
        out.push_back(skinner::Rect{left, top, right, bottom});
      column = end;
    }
    // Only what reaches this row's bottom may grow further.
    auto still_open = std::stable_partition(out.begin() + static_cast<std::ptrdiff_t>(open_from), out.end(),
                                            [&](const skinner::Rect& r) { return r.bottom != bottom; });
    open_from = static_cast<size_t>(still_open - out.begin());
  }
  return out;
}

ControlTrack::ControlTrack(skinner::Container& parent, const std::wstring& name, int32_t kind)
    : Control(parent, name, kind),
      image_(std::make_unique<skinner::DibSurface>(size())),
      rasterizer_(std::make_unique<Rasterizer>()) {
  load_properties();
}

ControlTrack::~ControlTrack() = default;

void ControlTrack::redraw() {
  stale_ = true;
  if (!filling_) invalidate_tiles(image_tiles_);
}

void ControlTrack::redraw_later(std::function<void()> source) {
  pending_source_ = std::move(source);
  stale_ = true;
  invalidate_tiles(image_tiles_);
}

void ControlTrack::invalidate_tiles(const TileMask& tiles) {
  // Nothing drawn yet, or the image is to move back into place: the whole control. Otherwise what
  // was drawn, which also brings the paint whose preparation adds what is drawn now.
  if (tiles.empty() || tiles.all() || drag_offset_ != Point{} || image_->size() != size())
    return invalidate();
  for (const skinner::Rect& r : tiles.rects()) invalidate_area({r.left, r.top}, {r.width(), r.height()});
}

void ControlTrack::fill_pending_items() {
  if (!pending_source_) return;
  std::function<void()> source = std::move(pending_source_);
  pending_source_ = nullptr;
  filling_ = true;
  source();
  filling_ = false;
}

void ControlTrack::reload_properties() {
  Control::reload_properties();
  load_properties();
}

void ControlTrack::load_properties() {
  background_ = get_color(L"BackColor", skinner::Color{0, 0, 0, 255});
  palette_.clear();
  for (int i = 0; i < 10; ++i) {
    skinner::Color c = get_color(L"Color" + std::to_wstring(i), skinner::Color{0, 0, 0, 255});
    if (std::find(palette_.begin(), palette_.end(), c) == palette_.end()) palette_.push_back(c);
  }
  const skinner::Picture none;
  marks_[MarkType::Track_begin] = get_picture(L"MarkTrack", none);
  marks_[MarkType::Pushpin] = get_picture(L"MarkPushpin", none);
  marks_[MarkType::Disconnect] = get_picture(L"MarkDisconnect", none);
  marks_[MarkType::Pass] = get_picture(L"MarkPass", none);
  marks_[MarkType::Break] = get_picture(L"MarkBreak", none);
  pointer_ = get_picture(L"Pointer", none);
  small_width_ = get_scaled_int(L"WidthSmall", 1);
  big_width_ = get_scaled_int(L"WidthBig", 1);
}

const skinner::Picture& ControlTrack::mark_picture(int32_t type) const {
  // Marks files and imported archives may hold any integer as a type.
  if (type < 0 || type >= mark_picture_count) return empty_;
  return marks_[type];
}

bool ControlTrack::item_less(const Item& a, const Item& b) {
  if (a.point_index != b.point_index) return a.point_index < b.point_index;
  return !a.joined && b.joined;
}

void ControlTrack::prepare_paint() {
  fill_pending_items();
  if (image_->size() != size()) stale_ = true;
  if (!stale_) return;
  Stopwatch watch;
  // A rendering that changed nothing needs no paint of its own (the whole control would be asked).
  const TileMask changed = render_image(watch);
  if (!changed.empty()) invalidate_tiles(changed);
}

void ControlTrack::paint(skinner::Canvas& canvas, Point dirty_origin, Point dirty_size) {
  // Built before the paint as a rule; built here, what changed beyond this paint gets the next.
  prepare_paint();
  Stopwatch watch;
  canvas.push_clip(position(), size());
  skinner::ClipScope clip(canvas);
  image_->blit(canvas, position() + drag_offset_);
  Control::paint(canvas, dirty_origin, dirty_size);
  if (log_enabled()) log_stream() << L"ControlTrack::paint4 " << watch.lap() << L"\n";
}

bool ControlTrack::is_opaque() const {
  return drag_offset_ == Point{} && image_->has_pixels() && image_->size() == size();
}

ControlTrack::TileMask ControlTrack::render_image(Stopwatch& watch) {
  stale_ = false;
  TileMask changed;
  // A new size (the screen turned, another skin) gets an image of that size; moved back into place
  // after a drag, the image is shown anew as a whole.
  if (image_->size() != size()) {
    image_ = std::make_unique<skinner::DibSurface>(size());
    image_background_.reset();
  }
  changed.reset(size());
  if (drag_offset_ != Point{}) changed.mark_all();
  drag_offset_ = {};
  if (!image_->has_pixels()) return changed;
  const bool new_image = image_background_ != background_;
  if (new_image) {
    image_tiles_.reset(size());
    image_tiles_.mark_all();
    icon_tiles_.reset(size());
    changed.mark_all();
  }
  // The strokes in drawing order: the first pass, the top pass, a lone point's diamond; with the
  // pixels each may touch (none for a stroke wholly outside the image, which is not drawn).
  std::vector<Stroke> strokes;
  strokes.reserve(items_.size());
  const size_t n = items_.size();
  Stroke stroke;
  for (size_t i = 0; i + 1 < n; ++i)
    if (!items_[i].style.top && segment_stroke(i, stroke)) strokes.push_back(stroke);
  const size_t first_pass = strokes.size();
  for (size_t i = 0; i + 1 < n; ++i)
    if (items_[i].style.top && segment_stroke(i, stroke)) strokes.push_back(stroke);
  if (n == 1 && segment_stroke(0, stroke)) strokes.push_back(stroke);
  std::vector<skinner::Rect> areas(strokes.size());
  std::vector<bool> shown(strokes.size());
  for (size_t k = 0; k < strokes.size(); ++k) shown[k] = stroke_area(strokes[k].polygon, size(), areas[k]);
  TileMask icons;
  icons.reset(size());
  for (const Item& item : items_) mark_icons(item, icons);
  // What is drawn already stays when the new strokes only follow it: the same pixels as drawing
  // everything anew, since every stroke is blended onto what the ones before it left.
  const bool follows = (strokes_.empty() || lines_background_ == background_) &&
                       strokes_.size() <= strokes.size() &&
                       std::equal(strokes_.begin(), strokes_.end(), strokes.begin());
  const bool extends = follows && lines_kept_ && lines_ && lines_->size() == image_->size() &&
                       lines_background_ == background_;
  const size_t from = extends ? strokes_.size() : 0;
  // The tiles the strokes drawn now touch.
  TileMask drawn;
  drawn.reset(size());
  for (size_t k = from; k < strokes.size(); ++k)
    if (shown[k]) drawn.mark(areas[k]);
  skinner::DibSurface* target = image_.get();
  if (extends) {
    // Onto the kept segments; the image takes them where they are new and where icons were or are.
    target = lines_.get();
    lines_tiles_.mark(drawn);
    changed.mark(drawn);
    changed.mark(icon_tiles_);
    changed.mark(icons);
    image_tiles_ = lines_tiles_;
  } else {
    // A line that does not follow the one before (the view moved) goes straight into the image:
    // keeping the segments apart pays only once new points follow them. Cleared first: the tiles
    // the old drawing or the new one covers, all of a surface not filled with this background.
    lines_kept_ = follows;
    if (follows) {
      if (!lines_ || lines_->size() != image_->size()) {
        lines_ = std::make_unique<skinner::DibSurface>(size());
        lines_tiles_.reset(size());
        lines_tiles_.mark_all();
      } else if (lines_background_ != background_) {
        lines_tiles_.mark_all();
      }
      target = lines_.get();
      lines_tiles_.mark(drawn);
      for (const skinner::Rect& r : lines_tiles_.rects()) lines_->fill(background_, r);
      lines_tiles_ = drawn;
      lines_background_ = background_;
      changed.mark(image_tiles_);
      changed.mark(drawn);
      changed.mark(icons);
      image_tiles_ = drawn;
    } else {
      changed.mark(image_tiles_);
      changed.mark(drawn);
      changed.mark(icons);
      for (const skinner::Rect& r : changed.rects()) image_->fill(background_, r);
      image_tiles_ = drawn;
    }
    ++full_renders_;
  }
  image_tiles_.mark(icons);
  icon_tiles_ = icons;
  image_background_ = background_;
  if (target->has_pixels()) {
    agg::pixfmt_bgra32 pixels(target->rows());
    Rasterizer::Renderer base(pixels);
    auto draw = [&](size_t begin, size_t end) {
      for (size_t k = std::max(begin, from); k < end; ++k)
        if (shown[k]) rasterizer_->polygon(base, strokes[k].polygon, strokes[k].color, strokes[k].alpha);
    };
    draw(0, first_pass);
    if (log_enabled()) log_stream() << L"ControlTrack::paint1 " << watch.lap() << L"\n";
    draw(first_pass, strokes.size());
    if (log_enabled()) log_stream() << L"ControlTrack::paint2 " << watch.lap() << L"\n";
    if (target != image_.get())
      for (const skinner::Rect& r : changed.rects()) image_->copy_pixels_from(*target, r);
  }
  strokes_ = std::move(strokes);
  skinner::Canvas canvas(image_->create_canvas());
  for (const Item& item : items_)
    if (!item.style.pointer) draw_icons(canvas, item);
  for (const Item& item : items_)
    if (item.style.pointer) draw_icons(canvas, item);
  if (log_enabled()) log_stream() << L"ControlTrack::paint3 " << watch.lap() << L"\n";
  return changed;
}

namespace {

// Scales a point toward the origin along its ray until both coordinates lie within the limit, so
// the rasterizer never sees a coordinate far outside the image.
void pull_into_range(double& px, double& py) {
  const double limit = ControlTrack::coordinate_limit;
  if (std::fabs(px) < limit && std::fabs(py) < limit) return;
  if (std::fabs(px) > std::fabs(py)) {
    py = py / (std::fabs(px) / limit);
    px = px > 0 ? limit : -limit;
  } else {
    px = px / (std::fabs(py) / limit);
    py = py > 0 ? limit : -limit;
  }
}

}  // namespace

bool ControlTrack::segment_stroke(size_t i, Stroke& stroke) const {
  const size_t n = items_.size();
  if (i >= n || !items_[i].joined) return false;
  const Item& item = items_[i];
  const Item& next = items_[std::min(i + 1, n - 1)];
  const double w = item.style.wide ? big_width_ : small_width_;
  const double cx = size().x * 0.5, cy = size().y * 0.5;
  double px1 = item.x, py1 = -item.y, px2 = next.x, py2 = -next.y;
  pull_into_range(px1, py1);
  pull_into_range(px2, py2);
  const double x1 = cx + px1, y1 = cy + py1, x2 = cx + px2, y2 = cy + py2;
  const double dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
  double a = w, b = 0;
  if (length != 0) a = dy * w / length, b = dx * w / length;
  // A band of half-width w around the segment with a pointed cap w beyond each end.
  const double polygon[12] = {x1 - a, y1 + b, x2 - a, y2 + b, x2 + b, y2 + a,
                              x2 + a, y2 - b, x1 + a, y1 - b, x1 - b, y1 - a};
  std::copy(std::begin(polygon), std::end(polygon), stroke.polygon);
  skinner::Color color{0, 0, 0, 255};
  if (!palette_.empty()) {
    const auto size = static_cast<int64_t>(palette_.size());
    // The remainder of a negative index is negative: fold it back into the palette.
    int64_t k = item.style.color_index % size;
    if (k < 0) k += size;
    color = palette_[static_cast<size_t>(k)];
  }
  stroke.color = color;
  stroke.alpha = next.style.dimmed ? dimmed_alpha : 255;
  return true;
}

void ControlTrack::mark_icons(const Item& item, TileMask& mask) const {
  skinner::Rect area;
  if (item.style.mark_type != 0 && icon_area(mark_picture(item.style.mark_type), item, area)) mask.mark(area);
  if (item.style.pointer && icon_area(pointer_, item, area)) mask.mark(area);
}

bool ControlTrack::icon_area(const skinner::Picture& picture, const Item& item, skinner::Rect& area) const {
  if (!picture.get_bitmap()) return false;
  const double hw = size().x * 0.5, hh = size().y * 0.5;
  const Point p = picture.get_size();
  const double left = std::trunc(item.x + hw + 0.5 - p.x * 0.5);
  const double top = std::trunc(hh + 0.5 - item.y - p.y * 0.5);
  // A partly visible icon at the left or top is not drawn; the limits also keep the conversion
  // below in range for items far outside the control.
  if (left < 0 || top < 0 || left > size().x || top > size().y) return false;
  area.left = static_cast<int32_t>(left);
  area.top = static_cast<int32_t>(top);
  area.right = area.left + p.x;
  area.bottom = area.top + p.y;
  return true;
}

void ControlTrack::draw_icons(skinner::Canvas& canvas, const Item& item) const {
  if (item.style.mark_type != 0) draw_icon(canvas, mark_picture(item.style.mark_type), item);
  if (item.style.pointer) draw_icon(canvas, pointer_, item);
}

void ControlTrack::draw_icon(skinner::Canvas& canvas, const skinner::Picture& picture,
                             const Item& item) const {
  skinner::Rect area;
  if (icon_area(picture, item, area)) picture.draw(canvas, {area.left, area.top}, picture.get_size());
}

void ControlTrack::on_pointer_down(Point point, bool /*double_tap*/) {
  if (!listener_) return;
  pressed_ = true;
  press_point_ = point;
  listener_->on_track_down(point);
}

void ControlTrack::on_pointer_move(Point point) {
  if (!listener_ || !pressed_) return;
  drag_offset_ = point - press_point_;
  invalidate();
}

void ControlTrack::on_pointer_up(Point point, bool /*double_tap*/) {
  if (!listener_) return;
  pressed_ = false;
  Point delta = point - press_point_;
  if (std::abs(delta.x) > 1 || std::abs(delta.y) > 1) listener_->on_track_drag(delta);
  if (std::abs(delta.x) < 15 && std::abs(delta.y) < 15) listener_->on_track_click(point);
}

// ---- LineProcessor ------------------------------------------------------------------------------

void LineProcessor::on_line(const gps::Track::LevelRecord& entry, bool joined) {
  add_point(entry, joined, ItemStyle::clear());
}

bool LineProcessor::add_point(const gps::Track::LevelRecord& entry, bool joined, const ItemStyle& style) {
  return add_degrees(entry.longitude_degrees(), entry.latitude_degrees(), entry.index, joined, style);
}

bool LineProcessor::add_position(int32_t point_index, const gps::Point& point, bool joined,
                                 const ItemStyle& style) {
  return add_degrees(point.longitude, point.latitude, point_index, joined, style);
}

bool LineProcessor::add_track_point(int32_t point_index, gps::Track* track, bool joined,
                                    const ItemStyle& style) {
  if (!track || point_index < 0 || point_index >= track->count(0)) return false;
  return add_point(track->read_level0_record(point_index), joined, style);
}

bool LineProcessor::add_degrees(double longitude, double latitude, int32_t index, bool joined,
                                const ItemStyle& style) {
  double x = 0, y = 0;
  if (!transformation_.to_plane(longitude, latitude, x, y)) return false;
  items_.push_back(Item{x, y, index, joined, style});
  return true;
}

bool LineProcessor::contains_index(int32_t point_index) const {
  return std::any_of(items_.begin(), items_.end(),
                     [point_index](const Item& item) { return item.point_index == point_index; });
}

void flag_disconnect_items(const std::vector<Mark>& marks, std::vector<ControlTrack::Item>& items) {
  size_t cursor = 0;
  for (const Mark& mark : marks) {
    if (mark.type != MarkType::Disconnect) continue;
    while (cursor < items.size() && items[cursor].point_index < mark.index) ++cursor;
    if (cursor == items.size()) return;
    items[cursor].style.dimmed = true;
  }
}

void unjoin_time_going_back(gps::Track& track, const std::vector<Mark>& marks,
                            std::vector<ControlTrack::Item>& items) {
  const int n = track.count(0);
  size_t cursor = 0;
  for (const Mark& mark : marks) {
    if (mark.type != MarkType::Disconnect || mark.index <= 0 || mark.index >= n) continue;
    while (cursor < items.size() && items[cursor].point_index < mark.index) ++cursor;
    if (cursor == items.size()) return;
    if (cursor > 0 &&
        track.get_point(mark.index).time.seconds_since(track.get_point(mark.index - 1).time) < 0.0)
      items[cursor - 1].joined = false;
  }
}

void style_items_from_marks(const std::vector<Mark>& marks, std::vector<ControlTrack::Item>& items) {
  // Colours: a run's index counts the marks of type 3 or more at or before it.
  size_t m = 0;
  int32_t runs = 0, run_start = 0;
  const Mark* last = nullptr;
  for (ControlTrack::Item& item : items) {
    for (; m < marks.size() && marks[m].index <= item.point_index; ++m) {
      last = &marks[m];
      if (marks[m].type >= MarkType::Disconnect) ++runs, run_start = marks[m].index;
    }
    if (last && last->checked) item.style.color_index = runs;
  }
  for (ControlTrack::Item& item : items)
    if (item.point_index >= run_start) item.style.wide = item.style.top = true;
  // Icons: each mark on the first item at or after it, searching on from the previous mark's item.
  size_t cursor = 0;
  for (const Mark& mark : marks) {
    while (cursor < items.size() && items[cursor].point_index < mark.index) ++cursor;
    if (cursor == items.size()) break;
    items[cursor].style.mark_type = mark.type;
  }
  flag_disconnect_items(marks, items);
}

void show_track_around(ControlTrack& control, gps::Track& track, const std::vector<Mark>& marks,
                       const gps::Point& centre, gps::SimpleTransformation& transformation, int quota) {
  control.items().clear();
  const int n = track.count(0);
  if (n > 0) {
    transformation.set_center(centre.longitude, centre.latitude);
    const skinner::Point size = control.size();
    const double half_size = transformation.scale() * (std::max(size.x, size.y) / 2);
    LineProcessor lines(control.items(), transformation);
    gps::Track::RenderRequest request(centre, half_size, 0);
    request.clip_by_area = true;
    request.clip_by_index = false;
    track.render(request, quota, &lines);
    lines.add_track_point(n - 1, &track, true, ControlTrack::ItemStyle::clear());
    lines.add_position(n, centre, false, ControlTrack::ItemStyle::pointer_style());
    style_items_from_marks(marks, control.items());
    unjoin_time_going_back(track, marks, control.items());
  }
  control.redraw();
}
