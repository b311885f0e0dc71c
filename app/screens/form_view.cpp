// The track viewer's screen: construction, drawing, taps, keys, the points panel, the commands
// and the menu.
#include "app/screens/form_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/screens/form_statistics.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/wait_cursor.h"
#include "gps/point.h"
#include "model/document.h"
#include "model/marks.h"
#include "model/units.h"
#include "ui/draw/font.h"
#include "ui/menu/menu_item.h"

namespace {

// The item walk of the styling passes: the first item at or after index, never going back.
size_t first_item_at(const std::vector<ControlTrack::Item>& items, size_t from, int32_t index) {
  while (from < items.size() && items[from].point_index < index) ++from;
  // Equals items.size() when no item is left. Because the walk only goes forward, callers must ask
  // for indices in ascending order over items sorted by point_index.
  return from;
}

// The label is translated when the entry is made, so entries are built anew for each popup. The
// control passed in serves only as the source of the translation.
skinner::MenuItem menu_entry(const skinner::Control& form, const std::wstring& id, bool checked = false,
                             bool separator = false) {
  skinner::MenuItem item(id, form.translate(id));
  item.checked = checked;
  item.separator_after = separator;
  return item;
}

}  // namespace

// The track's controls live in the container of panel_track_, so that panel has to be constructed
// before them. Members are constructed in the order of their declaration, whatever the order of
// this list.
FormView::FormView(skinner::Form* parent, skinner::Properties& properties, Document& document,
                   MarkedTrack* track)
    : Form(parent, properties, L"FormView"),
      document_(document),
      menu_main_(*this, L"menuMain"),
      key_menu_(*this, L"Menu", L":)", 0, L"#smartphone_menu#"),
      key_close_(*this, L"Close", L":)", 1, L"#smartphone_ok#"),
      pb_status_(*this, L"pbStatus"),
      panel_points_(*this, L"panelPoints"),
      panel_track_(*this, L"panelTrack"),
      panel_track_smallsize_(*this, L"panelTrack_smallsize"),
      panel_track_bigsize_(*this, L"panelTrack_bigsize"),
      frm_head_(*this, L"frmHead"),
      frm_progress_(*this, L"frmProgress"),
      frm_tooltip_(*this, L"frmTooltip"),
      frm_pointer_(*this, L"frmPointer"),
      frm_units_(panel_track_.container(), L"frmUnits"),
      frm_min_level_(panel_track_.container(), L"frmMinLevel"),
      frm_max_level_(panel_track_.container(), L"frmMaxLevel"),
      frm_scale_(panel_track_.container(), L"frmScale"),
      btn_zoom_in_(panel_track_.container(), L"btnZoomIn"),
      btn_zoom_out_(panel_track_.container(), L"btnZoomOut"),
      pic_mode_(panel_track_.container(), L"picMode"),
      ctrl_track_(panel_track_.container(), L"ctrlTrack"),
      ctrl_levels_(panel_track_.container(), L"ctrlLevels"),
      track_(track) {
  ctrl_levels_.set_visible(false);
  // The offset of this machine's time zone, kept when there is no track or its first point cannot
  // be read.
  time_offset_hours_ = -time_zone_bias();
  load_properties();
  if (track_) {
    gps::Track& t = track_->track();
    const int n = t.count(0);
    // Starts as the whole track; checked_range then narrows it to the checked part, so the opening
    // view frames what is selected.
    int first = 0, last = n;
    track_->checked_range(n, first, last);
    gps::Point centre;
    double radius = 0.0;
    // A checked range without points (marks past the end) shows the whole track instead.
    if (!t.bounds(centre, radius, first, last, bounds_budget)) t.bounds(centre, radius, 0, n, bounds_budget);
    transformation_.set_center(centre.longitude, centre.latitude);
    const skinner::Point s = ctrl_track_.size();
    const int smaller = s.x <= s.y ? s.x : s.y;
    // Fits the radius into half of the shorter side: 1000 m on a 200 by 240 control gives 1000 /
    // 100 = 10 metres per pixel, which set_scale then snaps. The lower bound of 1 avoids dividing
    // by zero while the control has no size.
    set_scale(radius / std::max(1, smaller / 2));
    gps::Point first_point;
    if (t.read_point(0, first_point)) {
      DateTime utc(first_point.time.raw());
      utc.set_time(static_cast<int>(utc.hour()), static_cast<int>(utc.minute()), utc.second());
      // The hours between the track's own date and its first point's time, so times on the screen
      // follow the clock of the recording and not the zone this machine is in now.
      time_offset_hours_ = track_->date.hours_since(utc);
    }
    frm_head_.set_text(tr(L"Track_of") + L" " + track_->date.short_date_text());
  } else {
    set_scale(1.0);
  }
  panel_track_.set_want_focus(false);
  panel_points_.set_visible(false);
  panel_points_.set_cyclic(false);
  ctrl_track_.set_listener(this);
  frm_tooltip_.set_visible(false);
  frm_pointer_.set_visible(false);
  update_screen_track();
  // The labels use time_offset_hours_, so this has to come after the offset is settled.
  fill_points_panel();
}

FormView::~FormView() {
  // The track control is a member and outlives this body; without the listener it cannot call into
  // a form that is being destroyed.
  ctrl_track_.set_listener(nullptr);
}

int FormView::view_mode() const {
  return document_.view_mode;
}

bool FormView::view_icons() const {
  return document_.view_icons;
}

// The mode lives in the Document, so it outlasts this form. With save false the change stays in
// memory, as when a statistics line switches the graph; the user's own choice of a mode is saved.
void FormView::set_view_mode(int mode, bool save) {
  document_.view_mode = mode;
  if (save) save_settings();
}

void FormView::toggle_icons() {
  document_.view_icons = !document_.view_icons;
  save_settings();
}

void FormView::save_settings() const {
  if (!document_.save_settings())
    log_stream() << L"FormView: the view holds for this run only, the settings could not be saved\n";
}

size_t FormView::mark_count() const {
  return track_ ? track_->marks.size() : 0;
}

// The test is written as a negation so that NaN, which fails every comparison, is caught as well
// as zero and negative values.
void FormView::set_scale(double metres_per_pixel) {
  // A track of one point has no radius: a zero scale would leave the bar without a length and
  // the view without a size, so the view starts at a metre per pixel.
  if (!(metres_per_pixel > 0.0) || !std::isfinite(metres_per_pixel)) metres_per_pixel = 1.0;
  double length = 0.0;
  // The snapped scale is the one stored, so the bar's text and the drawing agree. A zoom step asks
  // for half or double the scale and is then snapped in turn, so it need not be exactly a factor
  // of two.
  const double snapped = snap_scale(metres_per_pixel, frm_scale_.size().x, length);
  transformation_.set_scale(snapped);
  scale_bar_length_ = length;
  frm_scale_.set_text(distance_text(length, true, true));
}

// Translates an index of the points panel into a point of the track. The panel has one entry more
// than there are marks: with 3 marks, index 3 is the track's end and gives the last point. Without
// a track, for a negative index or for an empty track the answer is -1.
int FormView::mark_point(int mark_index) const {
  if (!track_ || mark_index < 0) return -1;
  if (static_cast<size_t>(mark_index) < track_->marks.size())
    return track_->marks[static_cast<size_t>(mark_index)].index;
  return track_->track().count(0) - 1;
}

// A negative mode keeps the present one and a negative point keeps the centre, so (-1, -1) merely
// redraws. A point past the end is pulled back to the last one, and the pointer moves only if the
// position could be read.
void FormView::centre_on_point(int mode, int point_index) {
  if (mode >= 0) set_view_mode(mode, false);
  if (track_) {
    const int index = std::min(point_index, track_->track().count(0) - 1);
    double longitude = 0.0, latitude = 0.0;
    if (index >= 0 && track_->track().read_position(index, longitude, latitude)) {
      transformation_.set_center(longitude, latitude);
      pointer_index_ = index;
    }
  }
  update_screen_track();
}

// Rebuilds the whole item list: a thinned set of points from the track, then the points that must
// not be missing, then sorting, colours, selection, icons and breaks. Call it after any change of
// centre, scale, checks, selection or mode; nothing is updated in part.
void FormView::update_screen_track() {
  if (!track_) return;
  ++redraws_;
  // The tooltip belongs to a point at its old place, which this redraw may move.
  hide_pointer();
  Stopwatch watch;
  watch.start();
  auto& log = log_stream();
  gps::Track& t = track_->track();
  const int n = t.count(0);
  const std::vector<Mark>& marks = track_->marks;
  auto& items = ctrl_track_.items();
  items.clear();

  const skinner::Point s = ctrl_track_.size();
  const int larger = s.x >= s.y ? s.x : s.y;
  // Half the longer side in metres, so the area covers the control in both directions: 200 by 240
  // pixels at 10 metres per pixel gives 1200.
  const double half_size = transformation_.scale() * (larger / 2);
  LineProcessor lines(items, transformation_);
  gps::Point centre;
  centre.longitude = transformation_.center_longitude();
  centre.latitude = transformation_.center_latitude();
  gps::Track::RenderRequest request(centre, half_size, 0);
  request.clip_by_area = true;
  t.render(request, render_quota, &lines);
  log << L"FormView::update_screen_track1 " << watch.lap() << L"\n";

  // The quota can thin out the very points that carry marks, so those not yet among the lines are
  // added by hand. Icons and segment borders depend on them.
  for (const Mark& mark : marks)
    if (!lines.contains_index(mark.index))
      lines.add_track_point(mark.index, &t, true, ControlTrack::ItemStyle::clear());
  const int start_point = mark_point(selection_start_);
  if (start_point >= 0) lines.add_track_point(start_point, &t, true, ControlTrack::ItemStyle::clear());
  if (pointer_index_ >= 0)
    lines.add_track_point(pointer_index_, &t, true, ControlTrack::ItemStyle::pointer_style());
  // The points added above stand at the end of the list. The passes below walk forward by
  // point_index and need ascending order.
  std::stable_sort(items.begin(), items.end(), ControlTrack::item_less);
  log << L"FormView::update_screen_track2 " << watch.lap() << L"\n";

  const size_t palette_size = ctrl_track_.palette().size();
  // Either end may be the later one, as the cursor can move before or behind the start of the
  // selection. The pair is used only while a selection is open.
  const int lo = std::min(start_point, pointer_index_), hi = std::max(start_point, pointer_index_);
  size_t j = 0;
  // Walks items and marks together; j is the mark whose segment holds the item. With marks at
  // points 0, 100 and 250, item 120 moves j to 1 and takes the second mark's check. The test for
  // empty marks protects marks[j].
  for (size_t i = 0; i < items.size() && !marks.empty();) {
    ControlTrack::Item& item = items[i];
    if (item.point_index < n && item.joined) {
      if (j + 1 < marks.size() && item.point_index >= marks[j + 1].index) {
        ++j;
        // The same item is looked at again without advancing i, so several marks can be passed at
        // once when no item lies between them.
        continue;
      }
      if (marks[j].checked) {
        // One plain colour marks the checked parts until the totals exist; after that the level of
        // the point picks the palette entry.
        item.style.color_index = 1;
        if (total_ready_)
          item.style.color_index = level_color_index(palette_size, level_value(item.point_index));
      }
    }
    // The range leaves out its end: a selection from point 100 to 250 widens 100 to 249 and dims
    // the rest, just as the selection commands leave out the segment that starts at the end mark.
    if (start_point >= 0) {
      if (lo <= item.point_index && item.point_index < hi)
        item.style.wide = true;
      else
        item.style.dimmed = true;
    }
    ++i;
  }
  log << L"FormView::update_screen_track3 " << watch.lap() << L"\n";

  if (view_icons()) {
    size_t at = 0;
    for (const Mark& mark : marks) {
      // The search goes on from the last hit, so the cost stays linear. If two marks land on the
      // same item, the later mark's type is the one kept.
      at = first_item_at(items, at, mark.index);
      if (at == items.size()) break;
      items[at].style.mark_type = mark.type;
    }
  }
  // Comes after the colouring, which reads item.joined, so what these two calls change in the
  // items cannot alter which of them were coloured.
  flag_disconnect_items(marks, items);
  unjoin_time_going_back(t, marks, items);
  log << L"FormView::update_screen_track4 " << watch.lap() << L"\n";
  ctrl_track_.redraw();

  if (total_ready_) {
    show_level_legend();
    log << L"FormView::update_screen_track5 " << watch.lap() << L"\n";
  }
}

void FormView::show_level_legend() {
  // Repeated here because reload_properties calls this without testing for totals.
  if (!total_ready_) return;
  if (view_mode() == 0) {
    pic_mode_.set_picture(speed_picture_);
    frm_units_.set_text(speed_unit_name());
    frm_min_level_.set_text(speed_text(total_.min_speed, false));
    frm_max_level_.set_text(speed_text(total_.max_speed, false));
  } else if (view_mode() == 1) {
    pic_mode_.set_picture(height_picture_);
    frm_units_.set_text(altitude_unit_name());
    frm_min_level_.set_text(distance_text(total_.min_altitude, false, false));
    frm_max_level_.set_text(distance_text(total_.max_altitude, false, false));
  }
}

// ---- Taps, drags and the pointer -----------------------------------------------------------

void FormView::on_track_down(skinner::Point) {
  hide_pointer();
}

void FormView::on_track_click(skinner::Point point) {
  if (!track_ || ctrl_track_.items().empty()) return;
  const skinner::Point at = ctrl_track_.position(), s = ctrl_track_.size();
  const double cx = at.x + s.x * 0.5, cy = at.y + s.y * 0.5;
  // Items are measured from the control's centre with y growing upwards, while the screen's y
  // grows downwards. For a control of 200 by 240 at (0, 20), the centre is (100, 140) and a tap at
  // (150, 100) becomes (50, 40).
  const double tx = point.x - cx, ty = cy - point.y;
  const int half_w = s.x / 2, half_h = s.y / 2;
  const ControlTrack::Item* nearest = nullptr;
  int64_t best = 0;
  for (const ControlTrack::Item& item : ctrl_track_.items()) {
    // Items outside the control can be in the list; a tap must not pick a point that cannot be
    // seen.
    if (std::fabs(item.x) > half_w || std::fabs(item.y) > half_h) continue;
    // Squared distances are compared in 64 bits, which spares the root and leaves room for large
    // offsets.
    const int64_t dx = static_cast<int64_t>(item.x - tx), dy = static_cast<int64_t>(item.y - ty);
    const int64_t d = dx * dx + dy * dy;
    if (!nearest || d < best) {
      nearest = &item;
      best = d;
    }
  }
  // A fifth of the diagonal, squared: 200 by 240 gives 97600 / 25 = 3904, so a tap more than about
  // 62 pixels from every point shows nothing.
  const int64_t limit = (static_cast<int64_t>(s.x) * s.x + static_cast<int64_t>(s.y) * s.y) / 25;
  if (!nearest || best > limit) return;
  gps::Point p;
  if (!track_->track().read_point(nearest->point_index, p)) return;
  DateTime local(p.time.raw());
  local.add_hours(time_offset_hours_);
  frm_tooltip_.set_text(tr(L"Speed") + L": " + speed_text(p.speed, true) + L"\n" + tr(L"Height") + L": " +
                        distance_text(p.altitude, false, true) + L"\n" + tr(L"Satellites") + L": " +
                        std::to_wstring(p.satellites) + L"\n" + tr(L"Time") + L": " + time_text(local, true));
  // Converts the item's place back to screen coordinates, so the pointer sits on the point and not
  // on the tap.
  show_pointer(nearest->x + cx, cy - nearest->y);
}

void FormView::on_track_drag(skinner::Point& delta) {
  double longitude = 0.0, latitude = 0.0;
  // Dragging to the right brings the left side into view, so the centre moves against the drag in
  // x. In y the sign flips a second time because the screen counts downwards. If the conversion
  // fails, the view stays put.
  if (!transformation_.to_geo(-delta.x, delta.y, longitude, latitude)) return;
  transformation_.set_center(longitude, latitude);
  update_screen_track();
}

void FormView::show_pointer(double x, double y) {
  const skinner::Point size = frm_tooltip_.measure_text();
  skinner::Point at{static_cast<int32_t>(x + 0.5), static_cast<int32_t>(y + 0.5)};
  const skinner::Point form_size = get_size();
  // The tooltip flips to the other side of the point when it would leave the form: at x 200 with a
  // width of 80 on a form 240 wide, it moves to 120. Height is treated the same way.
  if (form_size.x < at.x + size.x) at.x -= size.x;
  if (form_size.y < at.y + size.y) at.y -= size.y;
  frm_tooltip_.set_skin_rect(at, size);
  frm_tooltip_.set_visible(true);
  const skinner::Point p = frm_pointer_.size();
  // The pointer frame is centred on the point, with half a pixel added for rounding.
  frm_pointer_.set_skin_rect(
      {static_cast<int32_t>(x - p.x * 0.5 + 0.5), static_cast<int32_t>(y - p.y * 0.5 + 0.5)}, p);
  frm_pointer_.set_visible(true);
}

void FormView::hide_pointer() {
  // The two frames are shown and hidden together, so testing one is enough. Each redraw comes
  // through here, mostly with nothing to hide.
  if (!frm_tooltip_.own_visible()) return;
  frm_tooltip_.set_visible(false);
  frm_pointer_.set_visible(false);
}

// ---- Keys and buttons ------------------------------------------------------------------------

bool FormView::on_key_down(skinner::Key key) {
  // Taken before the base form gets the key. With totals ready and a selection open, Enter shows
  // the statistics of that stretch; otherwise it opens or closes the points panel.
  if (key == skinner::KEY_ENTER) {
    on_menu_item_click_broadcast(total_ready_ && selection_start_ >= 0 ? L"Statistics" : L"Points");
    return true;
  }
  if (Form::on_key_down(key)) return true;
  const skinner::Point s = ctrl_track_.size();
  skinner::Point offset;
  // Arrows move the view by a quarter of the control: 200 pixels wide gives a step of 50. Up is
  // positive, as in the transformation's coordinates and unlike the screen's.
  switch (key) {
    case skinner::KEY_LEFT:
      offset.x = -(s.x / 4);
      break;
    case skinner::KEY_RIGHT:
      offset.x = s.x / 4;
      break;
    case skinner::KEY_UP:
      offset.y = s.y / 4;
      break;
    case skinner::KEY_DOWN:
      offset.y = -(s.y / 4);
      break;
    default:
      // Keys 1 and 3 press the zoom buttons on the screen and do not change the scale here;
      // on_key_up lets the buttons go again.
      if (key == skinner::KEY_0 + 1 || key == skinner::KEY_0 + 3) {
        (key == skinner::KEY_0 + 1 ? btn_zoom_out_ : btn_zoom_in_).set_pressed(true);
        return true;
      }
      return false;
  }
  if (!track_) return false;
  double longitude = 0.0, latitude = 0.0;
  // A control under 4 pixels in that direction gives a zero step, and then the centre is left
  // alone.
  if ((offset.x != 0 || offset.y != 0) && transformation_.to_geo(offset.x, offset.y, longitude, latitude))
    transformation_.set_center(longitude, latitude);
  update_screen_track();
  return true;
}

bool FormView::on_key_up(skinner::Key key) {
  if (Form::on_key_up(key)) return true;
  if (key == skinner::KEY_0 + 1) {
    btn_zoom_out_.set_pressed(false);
    return true;
  }
  if (key == skinner::KEY_0 + 3) {
    btn_zoom_in_.set_pressed(false);
    return true;
  }
  return false;
}

void FormView::on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) {
  const double scale = transformation_.scale();
  if (sender == &btn_zoom_in_) {
    // The limit is tested before the step, so the last step may end beyond it; the next one is
    // then refused.
    if (scale > min_scale) {
      set_scale(scale * 0.5);
      update_screen_track();
    }
  } else if (sender == &btn_zoom_out_) {
    if (scale < max_scale) {
      set_scale(scale * 2.0);
      update_screen_track();
    }
  } else if (sender && sender->name() == L"btnMode") {
    // Flips between mode 0, speed, and mode 1, height.
    set_view_mode((view_mode() + 1) % 2, true);
    update_screen_track();
  } else {
    Form::on_click_broadcast(sender, click);
  }
}

// ---- The points panel ------------------------------------------------------------------------

void FormView::fill_points_panel() {
  panel_points_.items.clear();
  if (track_ && track_->track().count(0) > 0) {
    gps::Track& t = track_->track();
    const int last = t.count(0) - 1;
    auto when = [&](int index) {
      // A mark can point past the last point; it then shows the last point's time. The test above
      // ensures that there is one.
      DateTime local(t.get_point(std::min(index, last)).time.raw());
      local.add_hours(time_offset_hours_);
      return time_text(local, true);
    };
    for (const Mark& mark : track_->marks)
      panel_points_.items.push_back(points_label(mark_display_name(mark), when(mark.index)));
    panel_points_.items.push_back(points_label(tr(L"Track_end"), when(last)));
  }
  panel_points_.refresh();
}

std::wstring FormView::points_label(const std::wstring& name, const std::wstring& time) {
  // The label is centred: a long name is cut at its end, so its start and the time stay in sight.
  const skinner::Properties& p = get_properties();
  const skinner::FontHandle font = p.get_font(L"TplPoints", L"btnItem", L"Normal", {});
  // The button's width less the border on both sides. With 200 and a border of 4 there are 192
  // pixels; a time taking 60 of them leaves 132 for the name.
  const int room =
      panel_points_.btn_item().size().x - 2 * p.get_point(L"TplPoints", L"btnItem", L"BorderMin", {}).x;
  const std::wstring tail = L" " + time;
  // When the skin gives no usable width, the label is left uncut.
  if (room <= 0 || font.get_text_extent(name + tail).x <= room) return name + tail;
  return font.ellipsis_text(name, std::max(0, room - font.get_text_extent(tail).x)) + tail;
}

// Picks the entry to start on when the panel opens. If some mark lies outside the view, the user
// is looking at one place and the mark nearest to the centre is taken; if all fit, the first
// checked mark is, or else entry 0. It reads the panel's entries, so the panel must be filled
// before.
int FormView::nearest_mark() const {
  if (!track_) return 0;
  const skinner::Point s = ctrl_track_.size();
  const int larger = s.x >= s.y ? s.x : s.y;
  // Half the longer side in metres: 240 pixels at 10 metres per pixel gives 1200.
  const double threshold = larger * transformation_.scale() * 0.5;
  gps::Point centre;
  centre.longitude = transformation_.center_longitude();
  centre.latitude = transformation_.center_latitude();
  const int n = track_->track().count(0);
  int nearest = -1;
  double best = 0.0;
  bool outside = false;
  for (size_t k = 0; k < panel_points_.items.size(); ++k) {
    const int index = mark_point(static_cast<int>(k));
    gps::Point p;
    if (index < 0 || index >= n) continue;
    double longitude = 0.0, latitude = 0.0;
    if (!track_->track().read_position(index, longitude, latitude)) continue;
    p.longitude = longitude;
    p.latitude = latitude;
    const double d = gps::distance(p, centre, true);
    if (d > threshold) outside = true;
    if (nearest < 0 || d < best) {
      nearest = static_cast<int>(k);
      best = d;
    }
  }
  // Here nearest is set for certain, because the mark that raised the flag was itself a candidate.
  if (outside) return nearest;
  for (size_t i = 0; i < track_->marks.size(); ++i)
    if (track_->marks[i].checked) return static_cast<int>(i);
  return 0;
}

// Swaps the track panel between the places of two template frames. It does not redraw the track,
// so callers follow it with update_screen_track or centre_on_point.
void FormView::show_points_panel(bool show) {
  panel_points_.set_visible(show);
  const skinner::ControlFrame& frame = show ? panel_track_smallsize_ : panel_track_bigsize_;
  panel_track_.set_skin_rect(frame.design_position(), frame.design_size());
  // Pointer and selection are driven from the panel and end with it.
  if (!show) {
    pointer_index_ = -1;
    selection_start_ = -1;
  }
}

void FormView::set_rect(skinner::Point origin, skinner::Point size) {
  // The base goes first, since it places the small-size frame whose position is read below.
  Form::set_rect(origin, size);
  if (panel_points_.own_visible())
    panel_track_.set_rect(panel_track_smallsize_.position(), panel_track_smallsize_.size());
}

void FormView::on_selection_change_broadcast(skinner::Control* sender) {
  if (sender == &panel_points_)
    centre_on_point(view_mode(), mark_point(panel_points_.get_index()));
  else
    Form::on_selection_change_broadcast(sender);
}

// ---- Commands and the menu -------------------------------------------------------------------

void FormView::set_checked(size_t from, size_t to, bool checked) {
  // The range leaves out its end. Clamping allows the track's end as a border: with 3 marks its
  // index is 3, and marks up to 2 are changed. Without a track mark_count is 0 and the loop does
  // not run.
  to = std::min(to, mark_count());
  for (size_t i = from; i < to; ++i) track_->marks[i].checked = checked;
}

FormView::StatisticsChoice FormView::run_statistics(const TrackStatistics& record) {
  FormStatistics form(this, get_properties(), record);
  form.do_modal();
  // Read while the form still exists, as the choice lives in its list.
  return {form.values().chosen_graph(), form.values().chosen_point()};
}

void FormView::statistics_command() {
  const int index = panel_points_.get_index();
  StatisticsChoice choice;
  // No selection, or one that starts and ends on the same mark, reports the checked segments;
  // otherwise the segments between the two marks are merged, checked or not.
  if (selection_start_ < 0 || selection_start_ == index) {
    sum_checked();
    const TrackStatistics record = total_;  // the analysis may rebuild total while the screen runs
    choice = run_statistics(record);
  } else {
    TrackStatistics record;
    record.clear();
    // Besides the marks, the segments computed so far limit the range, so an unfinished analysis
    // gives a partial sum and no access past the end. A selection between marks 1 and 4 merges
    // segments 1, 2 and 3.
    const size_t end =
        std::min({static_cast<size_t>(std::max(index, selection_start_)), mark_count(), segments_.size()});
    for (size_t k = static_cast<size_t>(std::min(index, selection_start_)); k < end; ++k)
      record.merge(segments_[k]);
    choice = run_statistics(record);
  }
  // Hiding the panel resets pointer_index_, so it has to come before centre_on_point, which sets
  // it to the chosen point.
  if (choice.point >= 0 && panel_points_.own_visible()) show_points_panel(false);
  centre_on_point(choice.graph, choice.point);
}

void FormView::on_menu_item_click_broadcast(const std::wstring& id) {
  // The panel may have no current entry; commands then act as if on the first mark.
  const int index = std::max(0, panel_points_.get_index());
  const size_t c = static_cast<size_t>(index);
  // Every change of checks ends here. The totals are summed again before the redraw, because the
  // legend and the level colours are taken from them.
  auto selection_done = [&] {
    selection_start_ = -1;
    sum_checked();
    update_screen_track();
  };
  if (id == L"Statistics") {
    statistics_command();
  } else if (id == L"Points") {
    if (!panel_points_.own_visible()) {
      // The order matters: nearest_mark reads the entries made by the filling, and the centring
      // reads the index it yields.
      show_points_panel(true);
      fill_points_panel();
      panel_points_.set_index(nearest_mark());
      centre_on_point(view_mode(), mark_point(panel_points_.get_index()));
    } else {
      show_points_panel(false);
      update_screen_track();
    }
  } else if (id == L"Start_selection") {
    selection_start_ = index;
    update_screen_track();
  } else if (id == L"Select_before" || id == L"Deselect_before") {
    if (!track_) return;
    // The first six letters tell the two commands apart: "Select" sets the checks, "Desele" clears
    // them. With the cursor on mark 2, marks 0 and 1 change and mark 2 belongs to the "after"
    // commands.
    set_checked(0, c, id.compare(0, 6, L"Select") == 0);
    selection_done();
  } else if (id == L"Select_after" || id == L"Deselect_after") {
    if (!track_) return;
    set_checked(c, mark_count(), id.compare(0, 6, L"Select") == 0);
    selection_done();
  } else if (id == L"Select_all") {
    if (!track_) return;
    set_checked(0, mark_count(), true);
    selection_done();
  } else if (id == L"Keep_selection" || id == L"Add_selection" || id == L"Remove_selection") {
    if (!track_ || selection_start_ < 0) return;
    const size_t lo = static_cast<size_t>(std::min(index, selection_start_));
    const size_t hi = static_cast<size_t>(std::max(index, selection_start_));
    // Keeping means clearing every check first and then setting those in the range; adding skips
    // this step.
    if (id == L"Keep_selection") set_checked(0, mark_count(), false);
    set_checked(lo, hi, id != L"Remove_selection");
    selection_done();
  } else if (id == L"Cancel_selection") {
    // No check has changed, so the totals need no new sum.
    selection_start_ = -1;
    update_screen_track();
  } else if (id == L"Speed" || id == L"Height") {
    set_view_mode(id == L"Speed" ? 0 : 1, true);
    update_screen_track();
  } else if (id == L"Show_icons") {
    toggle_icons();
    update_screen_track();
  } else if (id == L"Close") {
    // Tells do_modal not to start the modal loop when the command comes before the analysis has
    // returned.
    cancelled_ = true;
    close();
  } else {
    Form::on_menu_item_click_broadcast(id);
  }
}

// Offers only commands that would change something, judged by the number of checked marks on each
// side of the cursor. With 5 marks, only mark 0 checked and the cursor on 2, there is 1 of 2
// before and 0 of 3 after, so "Deselect_after" is left out.
void FormView::selection_menu(skinner::MenuItem& menu) const {
  const int n = static_cast<int>(mark_count());
  // The cursor may stand on the track's end, whose index is n; then nothing lies after it.
  const int c = std::clamp(panel_points_.get_index(), 0, n);
  auto checked_in = [&](int from, int to) {
    int count = 0;
    for (int i = std::max(0, from); i < std::min(to, n); ++i)
      count += track_->marks[static_cast<size_t>(i)].checked;
    return count;
  };
  auto add = [&](const wchar_t* id) { menu.items.add(menu_entry(frm_head_, id)); };
  if (selection_start_ < 0) {
    const int a = checked_in(0, c), b = checked_in(c, n);
    add(L"Start_selection");
    if (a < c) add(L"Select_before");
    if (a > 0) add(L"Deselect_before");
    if (b < n - c) add(L"Select_after");
    if (b > 0) add(L"Deselect_after");
    if (a + b < n) add(L"Select_all");
  } else {
    const int lo = std::min(c, selection_start_), hi = std::max(c, selection_start_);
    const int m = checked_in(lo, hi);
    // With the cursor still on the start mark the range is empty, and keeping it would clear all
    // checks, so it is not offered.
    if (lo != hi) add(L"Keep_selection");
    if (m < hi - lo) add(L"Add_selection");
    if (m > 0) add(L"Remove_selection");
    add(L"Cancel_selection");
  }
}

void FormView::before_menu_popup_broadcast(skinner::MenuItem& item) {
  log_stream() << L"FormView::before_menu_popup_broadcast\n";
  if (item.id != L"Menu" || !track_) return;
  // Statistics appear only once the totals exist; before that the record would be unfinished.
  if (total_ready_) item.items.add(menu_entry(frm_head_, L"Statistics", false, true));
  const bool points = panel_points_.own_visible();
  item.items.add(menu_entry(frm_head_, L"Points", points));
  item.items.add(menu_entry(frm_head_, L"Show_icons", view_icons()));
  // The selection commands work from the panel's current entry, so the submenu needs the panel in
  // view. Otherwise only "Select_all" is offered, and only while some mark is unchecked.
  if (points) {
    skinner::MenuItem selection(L"Selection", tr(L"Selection"));
    selection_menu(selection);
    item.items.add(selection);
  } else if (std::any_of(track_->marks.begin(), track_->marks.end(),
                         [](const Mark& m) { return !m.checked; })) {
    item.items.add(menu_entry(frm_head_, L"Select_all"));
  }
  item.items.add_separator();
  item.items.add(menu_entry(frm_head_, L"Speed", view_mode() == 0));
  item.items.add(menu_entry(frm_head_, L"Height", view_mode() == 1, true));
}

void FormView::reload_properties() {
  Form::reload_properties();
  load_properties();
  // The controls read their skin anew (a turn, a new skin): the track's panel takes the new
  // variant's place, and the legend keeps the level shown.
  const skinner::ControlFrame& frame =
      panel_points_.own_visible() ? panel_track_smallsize_ : panel_track_bigsize_;
  panel_track_.set_skin_rect(frame.design_position(), frame.design_size());
  // Setting the present rectangle again runs the layout, so the new skin places take effect though
  // the form's size is the same.
  set_rect(get_origin(), get_size());
  show_level_legend();
  if (panel_points_.own_visible()) {
    // Filling replaces the entries, so the current index is put aside and set again.
    const int index = panel_points_.get_index();
    fill_points_panel();  // the labels are cut to the new width
    panel_points_.set_index(index);
  }
}

// ---- The run ---------------------------------------------------------------------------------

void FormView::do_modal() {
  progress_timer_ = set_timer(progress_seconds);
  on_timer(progress_timer_);  // "0%" until the first tick
  // Runs before the modal loop, with the progress shown by the timer; afterwards the timer and
  // both progress displays are put away.
  analyse_track();
  kill_timer(progress_timer_);
  progress_timer_ = 0;
  frm_progress_.set_visible(false);
  pb_status_.set_visible(false);
  // A viewer closed before this point does not open its loop at all.
  if (!cancelled_) Form::do_modal();
}

void run_track_viewer(skinner::Form* parent, skinner::Properties& properties, Document& document,
                      MarkedTrack* track) {
  // Pins only when the Document's current track is the one viewed; the result is kept so that the
  // unpinning matches even if the current track has changed by then.
  const bool pin = track && document.track() == track;
  if (pin) document.pin_track();
  {
    // The inner block destroys the view before the track is unpinned, as the view holds a pointer
    // to it.
    std::unique_ptr<FormView> view;
    {
      WaitCursor wait;  // the viewer reads the whole track as it is built
      view = std::make_unique<FormView>(parent, properties, document, track);
    }
    // Outside the block of the wait cursor, so that the cursor is gone before the user works with
    // the screen.
    view->do_modal();
  }
  if (pin) document.unpin_track();
}
