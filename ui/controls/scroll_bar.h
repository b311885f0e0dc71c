// The scroll bar (a panel of two arrows, two page areas and a thumb keeping a scroll position) and
// the auto-scroll panel, which fits a content control and the two bars into its client area.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/anchors.h"
#include "ui/controls/button.h"
#include "ui/controls/panel.h"

namespace skinner {

// The range a bar keeps, with its invariants repaired.
struct ScrollRange {
  int32_t min = 0, max = 0, page = 1, position = 0;
  friend bool operator==(const ScrollRange&, const ScrollRange&) = default;
};
// max >= min, 0 <= page <= max - min, then min <= position <= max - page (position clamped).
ScrollRange repair_scroll_range(ScrollRange range);

// The parts of a bar, in the order they are placed.
enum ScrollPart {
  SCROLL_MIN_BUTTON,
  SCROLL_MAX_BUTTON,
  SCROLL_SPACE_BEFORE,
  SCROLL_TRACK,
  SCROLL_SPACE_AFTER
};

struct ScrollBarLayout {
  std::array<Placement, 5> parts;  // by ScrollPart
  Point min_button_size, max_button_size;
  friend bool operator==(const ScrollBarLayout&, const ScrollBarLayout&) = default;
};
// The bar at origin with size: the arrows at its ends, the thumb proportional to the page and at
// least as long as its picture's fixed borders (ext), the page areas between. A bar without
// length puts every part at its own origin with size 0; no part is ever of negative size.
ScrollBarLayout layout_scroll_bar(Point origin, Point size, bool vertical, const ScrollRange& range,
                                  Point ext, Point min_button_size, Point max_button_size);
// The position a thumb moved to new_origin stands for (before the range clamps it).
int32_t scroll_drag_position(Point origin, Point size, bool vertical, const ScrollRange& range, Point ext,
                             Point min_button_size, Point max_button_size, Point new_origin);

class ControlScrollBar : public ControlPanel {
 public:
  // One part: a kind-1 button of the bar's inner container that never takes the focus and never
  // raises a click. A press acts at once and then, held, from the sixth repeat tick on every tick.
  class Button : public ControlButton {
   public:
    Button(ControlScrollBar& bar, const std::wstring& kind_name, double repeat_interval);
    void on_pointer_down(Point point, bool double_tap) override;
    void on_pointer_move(Point point) override;
    void on_pointer_up(Point point, bool double_tap) override;
    void on_timer_event() override;
    void on_click(const ClickEvent&) override {}

    int32_t repeat_countdown() const { return repeat_countdown_; }

   private:
    ControlScrollBar* scroll_bar_;
    Point drag_offset_;
    double repeat_interval_;
    int32_t repeat_countdown_ = 0;
  };

  ControlScrollBar(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlScrollBar() override;

  // Lays the parts out (the children are placed here, not by anchors).
  void set_rect(Point position, Point size) override;
  void reload_properties() override;
  // Raises on_scroll_broadcast on itself.
  virtual void on_position_change();

  // Repairs the range, clamps the position; a changed position raises on_position_change and
  // lays out, an unchanged one lays out only when relayout is set.
  void set_position(int32_t position, bool relayout = false);
  void set_range(int32_t min, int32_t max);
  void set_page(int32_t page);

  // (Named apart from the control's own position and the point helpers min and max.)
  int32_t get_position() const { return range_.position; }
  int32_t get_min() const { return range_.min; }
  int32_t get_max() const { return range_.max; }
  int32_t get_page() const { return range_.page; }
  int32_t get_line() const { return line_; }
  const ScrollRange& range() const { return range_; }
  bool vertical() const { return vertical_; }
  Point track_size() const { return track_size_; }
  Button& part(ScrollPart part);

 private:
  friend class Button;
  void read_properties();
  // The thumb's fixed border extent.
  Point track_ext() const;
  void button_action(const Button& sender);
  void drag(const Button& sender, Point new_origin);

  Point min_button_size_, max_button_size_, track_size_;
  Button min_button_, max_button_, space_before_, space_after_, track_;
  ScrollRange range_;
  int32_t line_ = 1;
  bool vertical_ = false;
};

// Where the content and the bars of an auto-scroll panel go.
struct ScrollContentPlacement {
  Point client_origin, client_size;
  bool vertical = false, horizontal = false;  // the bars needed
  friend bool operator==(const ScrollContentPlacement&, const ScrollContentPlacement&) = default;
};
struct ScrollMetrics {
  int32_t scroll_width = 0, scroll_height = 0;
  Point border_min, border_max, scroll_border_min, scroll_border_max;
};
ScrollContentPlacement place_scroll_content(Point origin, Point size, Point content_size,
                                            const ScrollMetrics& m);
// The vertical and the horizontal bar's rectangles beside a client area.
Placement vertical_bar_rect(Point client_origin, Point client_size, const ScrollMetrics& m);
Placement horizontal_bar_rect(Point client_origin, Point client_size, const ScrollMetrics& m);

// A panel with a vertical and a horizontal bar; its subclass decides the content size and when to
// place the content and the bars.
class ControlPanelAutoScroll : public ControlPanel {
 public:
  ControlPanelAutoScroll(Container& parent, const std::wstring& name, int32_t kind = KIND_FORM_CONTROL);
  ~ControlPanelAutoScroll() override;
  void reload_properties() override;

  // The client area from the panel's rectangle; the content gets it, and each bar is shown
  // exactly when the content needs it.
  void place_content(Control& content, Point content_size);
  void place_scroll_bars();

  Point client_origin() const { return client_origin_; }
  Point client_size() const { return client_size_; }
  const ScrollMetrics& metrics() const { return metrics_; }
  ControlScrollBar& vertical_bar() { return vertical_bar_; }
  ControlScrollBar& horizontal_bar() { return horizontal_bar_; }

 private:
  void read_properties();

  Point client_origin_, client_size_;
  ScrollMetrics metrics_;
  ControlScrollBar vertical_bar_;
  ControlScrollBar horizontal_bar_;
};

}  // namespace skinner
