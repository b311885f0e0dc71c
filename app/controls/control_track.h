// The track drawing shared by the main screen and the track viewer: ControlTrack with its items
// and styles, cached in an off-screen image, and LineProcessor, which turns the points the track
// store hands over into items.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gps/track.h"
#include "ui/control.h"
#include "ui/draw/canvas.h"
#include "ui/draw/color.h"
#include "ui/draw/picture.h"

namespace gps {
class SimpleTransformation;
class Point;
}  // namespace gps
struct Mark;
namespace skinner {
class DibSurface;
}
class Stopwatch;

class ControlTrack : public skinner::Control {
 public:
  struct ItemStyle {
    int32_t color_index = 0;  // palette entry, modulo the palette size
    bool wide = false;        // the segment from this item uses WidthBig
    bool top = false;         // the segment is drawn in the second pass
    bool dimmed = false;      // the segment that ends here is drawn with alpha 63
    int32_t mark_type = 0;    // 0 none, else the mark whose icon is drawn here
    bool pointer = false;     // the Pointer picture is drawn here, after every other icon

    static ItemStyle clear() { return {}; }
    static ItemStyle pointer_style() {
      ItemStyle s;
      s.pointer = true;
      return s;
    }
  };

  struct Item {
    double x = 0;  // pixels right of the control's centre
    double y = 0;  // pixels above the control's centre
    int32_t point_index = 0;
    bool joined = false;  // a segment goes from here to the next item
    ItemStyle style;
  };

  // What the owner form hears of the pointer; points and deltas in form coordinates.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void on_track_down(skinner::Point /*point*/) {}
    virtual void on_track_click(skinner::Point /*point*/) {}
    // The listener may change the delta; the click test then uses what it left.
    virtual void on_track_drag(skinner::Point& /*delta*/) {}
  };

  static constexpr int mark_picture_count = 7;  // by mark type 0 to 6
  static constexpr double coordinate_limit = 4096.0;
  static constexpr int dimmed_alpha = 63;

  ControlTrack(skinner::Container& parent, const std::wstring& name,
               int32_t kind = skinner::KIND_FORM_CONTROL);
  ~ControlTrack() override;

  // Builds a stale image and invalidates only the part of it that changed.
  void prepare_paint() override;
  void paint(skinner::Canvas& canvas, skinner::Point dirty_origin, skinner::Point dirty_size) override;
  // The image is copied over the whole control unless it is dragged aside.
  bool is_opaque() const override;
  void on_pointer_move(skinner::Point point) override;
  void on_pointer_down(skinner::Point point, bool double_tap) override;
  void on_pointer_up(skinner::Point point, bool double_tap) override;
  // The image is not marked stale: the same items are drawn with the new looks at the next redraw.
  void reload_properties() override;

  void set_listener(Listener* listener) { listener_ = listener; }
  // The items changed: the image is rebuilt before the next paint, which covers what changed.
  void redraw();
  // The items are to change, by `source`, which runs once when they are next needed (the next
  // paint, or fill_pending_items): a form that hears of many fixes between two paints builds them
  // once. The source fills the items; its redraw asks for no second paint.
  void redraw_later(std::function<void()> source);
  // Runs the pending source, if any.
  void fill_pending_items();
  void load_properties();
  // By point index; at one index an item that is not joined comes first.
  static bool item_less(const Item& a, const Item& b);

  std::vector<Item>& items() { return items_; }
  const std::vector<Item>& items() const { return items_; }
  std::vector<skinner::Color>& palette() { return palette_; }
  skinner::Color background_color() const { return background_; }
  int32_t small_width() const { return small_width_; }
  int32_t big_width() const { return big_width_; }
  skinner::Point drag_offset() const { return drag_offset_; }
  bool is_stale() const { return stale_; }
  // The cached rendering (for tests and the benchmark).
  const skinner::DibSurface& image() const { return *image_; }
  // How often the segments were drawn again from the first one (for tests): a redraw whose items
  // only add segments after those drawn before draws just the new ones.
  int full_renders() const { return full_renders_; }
  // The picture of a mark type; the empty picture for a type without one (outside 2 to 6 too).
  const skinner::Picture& mark_picture(int32_t type) const;

 private:
  class Rasterizer;
  // The tiles of an image where it may differ from its background colour: a redraw clears and
  // repaints those the old and the new drawing cover, the rest stays as it is.
  class TileMask {
   public:
    static constexpr int tile = 16;
    // Every tile unmarked, for an image of that size.
    void reset(skinner::Point size);
    void mark_all();
    // Marks the tiles the rectangle (pixels, cut to the image) touches.
    void mark(const skinner::Rect& area);
    void mark(const TileMask& other);
    bool empty() const;
    bool all() const;
    // The marked tiles as rectangles cut to the image: each row's runs, runs below one another
    // with the same columns joined.
    std::vector<skinner::Rect> rects() const;

   private:
    skinner::Point size_;
    int columns_ = 0, rows_ = 0;
    std::vector<uint8_t> tiles_;
  };
  // One segment's polygon as it reaches the rasterizer.
  struct Stroke {
    double polygon[12];
    skinner::Color color;
    int alpha;
    friend bool operator==(const Stroke&, const Stroke&) = default;
  };
  // Brings the image up to the items; answers the tiles of it that changed.
  TileMask render_image(Stopwatch& watch);
  void invalidate_tiles(const TileMask& tiles);
  // Segment i's stroke; false when none is drawn for it.
  bool segment_stroke(size_t i, Stroke& stroke) const;
  // The icons' rectangles in the image, by the rule draw_icon places them.
  void mark_icons(const Item& item, TileMask& mask) const;
  bool icon_area(const skinner::Picture& picture, const Item& item, skinner::Rect& area) const;
  void draw_icons(skinner::Canvas& canvas, const Item& item) const;
  void draw_icon(skinner::Canvas& canvas, const skinner::Picture& picture, const Item& item) const;

  std::vector<Item> items_;
  std::vector<skinner::Color> palette_;
  skinner::Color background_{0, 0, 0, 255};
  skinner::Picture pointer_;
  skinner::Picture marks_[mark_picture_count];
  skinner::Picture empty_;
  int32_t small_width_ = 1, big_width_ = 1;
  bool pressed_ = false;
  skinner::Point press_point_;
  std::unique_ptr<skinner::DibSurface> image_;
  std::unique_ptr<Rasterizer> rasterizer_;
  // Where image_ may differ from image_background_, and the part of that its icons cover.
  TileMask image_tiles_, icon_tiles_;
  std::optional<skinner::Color> image_background_;  // none: a new image, not filled yet
  // The segments alone, before the icons go on top: what `strokes_` drew on `lines_background_`,
  // in drawing order. A new point that only extends the line adds its strokes to it.
  std::unique_ptr<skinner::DibSurface> lines_;
  bool lines_kept_ = false;  // lines_ holds what strokes_ drew
  std::vector<Stroke> strokes_;
  TileMask lines_tiles_;  // where lines_ may differ from lines_background_
  skinner::Color lines_background_{0, 0, 0, 255};
  int full_renders_ = 0;
  bool stale_ = true;
  skinner::Point drag_offset_;
  Listener* listener_ = nullptr;
  std::function<void()> pending_source_;
  bool filling_ = false;
};

// Appends the points render hands over to a track control's items, projected to the plane. Built
// on the stack for one rendering; owns neither the items nor the transformation.
class LineProcessor : public gps::Track::LineProcessor {
 public:
  using Item = ControlTrack::Item;
  using ItemStyle = ControlTrack::ItemStyle;

  LineProcessor(std::vector<Item>& items, const gps::SimpleTransformation& transformation)
      : items_(items), transformation_(transformation) {}

  void on_line(const gps::Track::LevelRecord& entry, bool joined) override;
  // Appends {x, y, index, joined, style} when the transformation maps the entry; whether it did.
  bool add_point(const gps::Track::LevelRecord& entry, bool joined, const ItemStyle& style);
  bool add_position(int32_t point_index, const gps::Point& point, bool joined, const ItemStyle& style);
  // Level-0 record point_index of the track; false without a track or for an index beyond it.
  bool add_track_point(int32_t point_index, gps::Track* track, bool joined, const ItemStyle& style);
  bool contains_index(int32_t point_index) const;

 private:
  bool add_degrees(double longitude, double latitude, int32_t index, bool joined, const ItemStyle& style);
  std::vector<Item>& items_;
  const gps::SimpleTransformation& transformation_;
};

// Dims the item at or after each Disconnect mark, so the segment that jumps the gap is drawn
// faint. Both lists sorted by point index.
void flag_disconnect_items(const std::vector<Mark>& marks, std::vector<ControlTrack::Item>& items);

// A run whose first point is older than the point before it (the receiver's time went back) is not
// joined to that point: no line stands for a way the track never went in that order.
void unjoin_time_going_back(gps::Track& track, const std::vector<Mark>& marks,
                            std::vector<ControlTrack::Item>& items);

// The main screen's styling of its track's items from the track's marks (both sorted by point
// index): each run between marks of type 3 or more takes the next colour while its mark is
// checked, the current run is wide and drawn on top, marks get their icons, and disconnections
// are dimmed.
void style_items_from_marks(const std::vector<Mark>& marks, std::vector<ControlTrack::Item>& items);

// The main screen's drawing of a track: the items are replaced by the track's points around the
// centre (at most quota of them through the track's rendering), its last point, the position
// pointer at the centre, styled from the marks; then the control is redrawn, also when the track
// is empty.
void show_track_around(ControlTrack& control, gps::Track& track, const std::vector<Mark>& marks,
                       const gps::Point& centre, gps::SimpleTransformation& transformation, int quota = 500);
