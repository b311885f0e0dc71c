// The statistics screen: its lines from the record, their drawing and the choice of a line.
#include "app/screens/form_statistics.h"

#include <algorithm>
#include <cwctype>

#include "model/units.h"
#include "ui/controls/state_style.h"
#include "ui/draw/canvas.h"

namespace {

// Turns one statistics record into formatted lines and lets a click or Enter choose one of them. A
// table pairs each translation key with a formatter and with the class of points that must exist
// before the value is shown; statistics_lines walks it and the list keeps the result. Choosing a
// line maps its key to a graph and a point index, stores both in the list and sends "Close" to the
// form, so the opener can read the choice once the modal run has ended. Value texts are made in
// fill, while names are translated as they are drawn, so changed units or a changed record need
// another fill.
enum class Count { none, all, lift, slope };

// The text member is a plain function pointer: the lambdas of the table capture nothing and
// convert to it, so a formatter can use only the record passed in.
struct LineSpec {
  const wchar_t* key;
  Count count;  // none: a header
  std::wstring (*text)(const TrackStatistics&);
};

// The order here is the order on the screen. The keys are also compared as literals in
// statistics_graph, statistics_point and header_icon, so renaming one means changing it there too.
// The Speed and Altitude headers carry a unit name as their value; the other three headers have an
// empty one.
const LineSpec kLines[] = {
    {L"Speed", Count::none, [](const TrackStatistics&) { return speed_unit_name(); }},
    {L"Max_speed", Count::all, [](const TrackStatistics& r) { return speed_text(r.max_speed, false); }},
    {L"Average_speed", Count::all,
     [](const TrackStatistics& r) { return speed_text(r.average_speed(), false); }},
    {L"Max_lift_speed", Count::lift,
     [](const TrackStatistics& r) { return speed_text(r.max_lift_speed, false); }},
    {L"Max_slope_speed", Count::slope,
     [](const TrackStatistics& r) { return speed_text(r.max_slope_speed, false); }},
    {L"Average_lift_speed", Count::lift,
     [](const TrackStatistics& r) { return speed_text(r.average_lift_speed(), false); }},
    {L"Average_slope_speed", Count::slope,
     [](const TrackStatistics& r) { return speed_text(r.average_slope_speed(), false); }},
    {L"Distance", Count::none, [](const TrackStatistics&) { return std::wstring(); }},
    {L"Total_distance", Count::all,
     [](const TrackStatistics& r) { return distance_text(r.total_distance, true, true); }},
    {L"Total_lift_distance", Count::lift,
     [](const TrackStatistics& r) { return distance_text(r.lift_distance, true, true); }},
    {L"Total_slope_distance", Count::slope,
     [](const TrackStatistics& r) { return distance_text(r.slope_distance, true, true); }},
    {L"Longest_lift_distance", Count::lift,
     [](const TrackStatistics& r) { return distance_text(r.longest_lift_run, true, true); }},
    {L"Longest_slope_distance", Count::slope,
     [](const TrackStatistics& r) { return distance_text(r.longest_slope_run, true, true); }},
    {L"Time", Count::none, [](const TrackStatistics&) { return std::wstring(); }},
    {L"Total_time", Count::all, [](const TrackStatistics& r) { return duration_text(r.total_time); }},
    {L"Moving_time", Count::all, [](const TrackStatistics& r) { return duration_text(r.moving_time); }},
    {L"Lift_time", Count::lift, [](const TrackStatistics& r) { return duration_text(r.lift_time); }},
    {L"Slope_time", Count::slope, [](const TrackStatistics& r) { return duration_text(r.slope_time); }},
    {L"Altitude", Count::none, [](const TrackStatistics&) { return altitude_unit_name(); }},
    {L"Max_altitude", Count::all,
     [](const TrackStatistics& r) { return distance_text(r.max_altitude, false, false); }},
    {L"Min_altitude", Count::all,
     [](const TrackStatistics& r) { return distance_text(r.min_altitude, false, false); }},
    {L"Total_lift", Count::lift,
     [](const TrackStatistics& r) { return distance_text(r.ascent, false, false); }},
    {L"Total_slope", Count::slope,
     [](const TrackStatistics& r) { return distance_text(r.descent, false, false); }},
    {L"Angles", Count::none, [](const TrackStatistics&) { return std::wstring(); }},
    {L"Max_lift_angle", Count::lift, [](const TrackStatistics& r) { return angle_text(r.max_lift_angle); }},
    {L"Max_slope_angle", Count::slope,
     [](const TrackStatistics& r) { return angle_text(r.max_slope_angle); }},
    {L"Average_lift_angle", Count::lift,
     [](const TrackStatistics& r) { return angle_text(r.average_lift_angle()); }},
    {L"Average_slope_angle", Count::slope,
     [](const TrackStatistics& r) { return angle_text(r.average_slope_angle()); }},
};

int32_t count_of(Count c, const TrackStatistics& r) {
  switch (c) {
    case Count::all:
      return r.points;
    case Count::lift:
      return r.lift_points;
    case Count::slope:
      return r.slope_points;
    // A header has no points to count. Its 0 never turns into a dash, because statistics_lines
    // tests for a header before it looks at the count.
    case Count::none:
      break;
  }
  return 0;
}

}  // namespace

std::vector<ValueLine> statistics_lines(const TrackStatistics& record) {
  std::vector<ValueLine> lines;
  for (const LineSpec& spec : kLines) {
    const bool header = spec.count == Count::none;
    // The formatter runs only for a header or when its class has points, so no average is asked of
    // an empty class. With 50 points of which none is a lift, Max_speed gets its number and
    // Max_lift_speed gets "-".
    lines.push_back(
        {spec.key, header || count_of(spec.count, record) > 0 ? spec.text(record) : L"-", header});
  }
  return lines;
}

// Works on parts of the key, so new lines fall into a graph by their wording. Case is folded first
// because the same word may start the key or stand inside it: "Lift_time" and "Max_lift_angle"
// both give 1, "Total_distance" gives -1.
int statistics_graph(const std::wstring& key) {
  std::wstring lower = key;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  // Speed has to be tested before the height words: "Max_lift_speed" holds both "speed" and "lift"
  // and belongs to the speed graph.
  if (lower.find(L"speed") != std::wstring::npos) return 0;
  for (const wchar_t* word : {L"altitude", L"lift", L"slope"})
    if (lower.find(word) != std::wstring::npos) return 1;
  return -1;
}

// Matches whole keys, case included. Only maxima and minima have a point of their own; totals,
// averages, longest runs and headers fall through to -1, which leaves the viewer's centre where it
// is.
int statistics_point(const std::wstring& key, const TrackStatistics& r) {
  if (key == L"Max_speed") return r.max_speed_index;
  if (key == L"Max_lift_speed") return r.max_lift_speed_index;
  if (key == L"Max_slope_speed") return r.max_slope_speed_index;
  if (key == L"Max_altitude") return r.max_altitude_index;
  if (key == L"Min_altitude") return r.min_altitude_index;
  if (key == L"Max_lift_angle") return r.max_lift_angle_index;
  if (key == L"Max_slope_angle") return r.max_slope_angle_index;
  return -1;
}

ListValues::ListValues(skinner::Container& parent, const std::wstring& name, int32_t kind,
                       const TrackStatistics& record)
    : ControlGrid(parent, name, kind), record_(record) {
  // The rows must exist before the current row is set, since row_count reads lines_. Row 0 is the
  // Speed header.
  load_properties();
  fill();
  set_current_row(0);
}

ListValues::~ListValues() = default;

void ListValues::load_properties() {
  // The present value is passed as the fallback for both measures, so a repeated load starts from
  // the last known width and not from zero.
  indent_ = get_scaled_int(L"Indent", indent_);
  value_width_ = get_scaled_int(L"ValueWidth", value_width_);
  head_font_ = get_font(L"HeadFont", skinner::FontHandle());
  const skinner::Picture none;
  item_even_ = get_picture(L"ItemEven", none);
  head_back_ = get_picture(L"HeadBack", none);
  line_normal_ = get_picture(L"LineNormal", none);
  line_even_ = get_picture(L"LineEven", none);
  line_selected_ = get_picture(L"LineSelected", none);
  line_head_ = get_picture(L"LineHead", none);
  icon_speed_ = get_picture(L"Speed", none);
  icon_distance_ = get_picture(L"Distance", none);
  icon_time_ = get_picture(L"Time", none);
  icon_height_ = get_picture(L"Height", none);
  icon_angle_ = get_picture(L"Angle", none);
}

// Only measures, font and pictures are read again; the lines and the current row are not touched
// here.
void ListValues::reload_properties() {
  ControlGrid::reload_properties();
  load_properties();
}

void ListValues::fill() {
  lines_ = statistics_lines(record_);
  refresh();
}

void ListValues::choose_line() {
  const int32_t r = current_row();
  // Guards the index into lines_ below, for a list without a current row.
  if (r < 0 || r >= row_count()) return;
  const std::wstring& key = lines_[static_cast<size_t>(r)].key;
  // Both results must be stored before the form is told to close, as the opener reads them from
  // this list afterwards.
  chosen_graph_ = statistics_graph(key);
  chosen_point_ = statistics_point(key, record_);
  get_form().on_menu_item_click_broadcast(L"Close");
}

void ListValues::on_item_click_broadcast(skinner::Control*, const skinner::GridCellEvent& cell) {
  // A tap beside the columns or below the last line chooses nothing (the current row may be
  // another line than the one under the stylus).
  if (cell.column < 0 || cell.row < 0 || cell.row >= row_count()) return;
  choose_line();
}

bool ListValues::on_key_down(skinner::Key key) {
  // Enter is taken before the base grid sees it; other keys go on to the grid.
  if (key == skinner::KEY_ENTER) {
    choose_line();
    return true;
  }
  return ControlGrid::on_key_down(key);
}

// The columns are a blank indent, the name, a dividing line and the value. The divider takes its
// width from the normal line picture, whichever of the four line pictures a row then draws.
int32_t ListValues::column_width(int32_t column) const {
  switch (column) {
    case 0:
      return indent_;
    case 1:
      return -1;
    case 2:
      return line_normal_.get_size().x;
    case 3:
      return value_width_;
    default:
      return -1;
  }
}

const skinner::Picture& ListValues::header_icon(const std::wstring& key) const {
  if (key == L"Speed") return icon_speed_;
  if (key == L"Distance") return icon_distance_;
  if (key == L"Time") return icon_time_;
  if (key == L"Altitude") return icon_height_;
  if (key == L"Angles") return icon_angle_;
  // A member and not a temporary, because the function returns a reference.
  return no_icon_;
}

void ListValues::draw_cell(int32_t column, int32_t row, skinner::Canvas& canvas, skinner::Point origin,
                           skinner::Point size, bool selected, bool highlighted) {
  if (row < 0 || row >= row_count()) return;
  const ValueLine& line = lines_[static_cast<size_t>(row)];
  const skinner::StateStyle& s = style_for(selected, highlighted);
  const bool even = row % 2 == 0;
  const skinner::Picture* back;
  // Selection wins over header, and header over the even stripe. Row 2, Average_speed, is even and
  // gets the even pictures, but once selected it takes the selected ones. Row 0 is even too, yet
  // shows the header look.
  if (column == 2)
    back = selected ? &line_selected_ : line.header ? &line_head_ : even ? &line_even_ : &line_normal_;
  else
    back = selected ? &s.picture : line.header ? &head_back_ : even ? &item_even_ : &s.picture;
  back->draw(canvas, origin, size);
  const skinner::FontHandle& font = line.header ? head_font_ : s.font;
  if (column == 1) {
    int32_t x = origin.x;
    if (line.header) {
      const skinner::Picture& icon = header_icon(line.key);
      const skinner::Point is = icon.get_size();
      // Centres the icon in the row's height: a 16-pixel icon in a 20-pixel row starts 2 pixels
      // down. The name then starts after the icon's width plus one indent.
      icon.draw(canvas, {origin.x, origin.y + (size.y - is.y) / 2}, is);
      x += indent_ + is.x;
    }
    // The room left is clamped at zero, since the icon and indent can be wider than a narrow
    // column: a cell 10 wide with 20 already used would otherwise give -10.
    font.draw_text_ellipsis(canvas, s.color, translate(line.key), {x, origin.y},
                            {std::max(0, origin.x + size.x - x), size.y}, 0, 1);
  } else if (column == 3) {
    font.draw_text_ellipsis(canvas, s.color, line.value, origin, size, 1, 1);
  }
}

FormStatistics::FormStatistics(skinner::Form* parent, skinner::Properties& properties,
                               const TrackStatistics& record)
    : Form(parent, properties, L"FormStatistics"),
      menu_main_(*this, L"menuMain"),
      key_close_(*this, L"Close", L":)", 1, L"#smartphone_ok#"),
      values_(*this, L"lstValues", skinner::KIND_FORM_CONTROL, record) {}

FormStatistics::~FormStatistics() = default;

// The close key and choose_line use the same id. Closing by the key leaves the list's choice at -1
// and -1, which the viewer takes as nothing chosen.
void FormStatistics::on_menu_item_click_broadcast(const std::wstring& id) {
  if (id == L"Close") close();
}
