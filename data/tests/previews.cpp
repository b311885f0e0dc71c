// The preview generator (build/data/data_previews; no test, it asserts nothing): pictures of
// every form of both skins on every screen, drawn from the skins alone (each control's
// looks, pictures and a sample text at its laid-out place, the shell's bars around), saved as PNG
// files under build/previews/ for a reader to judge legibility and look. The forms' own code
// draws the real screens; this shows what the skins give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "data/tests/support.h"
#include "platform/image/encode.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/font.h"
#include "ui/skin/properties.h"
#include "ui/skin/properties_impl.h"

namespace {

using namespace data_test;
using skinner::Color;
using skinner::Point;
using skinner::Table;

// What the code would show in controls whose text it sets.
const std::map<std::wstring, std::wstring> samples = {
    {L"frmHead", L"Today: 12/27/2026"},
    {L"frmSpeed", L"38.5 km/h"},
    {L"frmHeight", L"1264.3 m"},
    {L"frmDistance", L"17.3 km"},
    {L"frmDuration", L"1:42 h"},
    {L"frmScale", L"200 m"},
    {L"frmUnits", L"km/h"},
    {L"frmMaxLevel", L"52.1"},
    {L"frmMinLevel", L"3.4"},
    {L"frmProgress", L"45%"},
    {L"frmTooltip", L"Speed: 38.5 km/h\nAltitude: 1264 m\nSatellites: 8\nTime: 14:07:33"},
    {L"edtNote", L"Pushpin"},
    {L"frmPort", L"COM21: @ 4800"},
    {L"btnCaption", L"GPS receiver found"},
    {L"frmText", L"A GPS receiver answers on COM21: @ 4800 bit/s. Use it?"},
    {L"frmProduct", L"Morlenta 0.1\nGPS track recorder"},
    {L"btnItem", L"Pushpin 14:02:11"},
};

// A control after layout. The coordinates are absolute on the canvas, with the container's origin
// already added, so the drawing helpers need no further offset.
struct Placed {
  std::wstring name;
  Point at, size;
  int z = 0;
};

// The anchored placement of one axis (container origin o, size s, design size d; control offset
// c, size w): what the container does when it lays its children out.
std::pair<int, int> place(const std::wstring& anchor, int o, int s, int d, int c, int w) {
  // Both margins stay fixed and the control takes up the difference: designed 100 wide in a 240
  // container, it becomes 160 in one of 300. In a container smaller than the design the result can
  // drop to zero or below, which control() skips.
  if (anchor == L"BOTH_SIDE") return {o + c, w + (s - d)};
  // The gap to the far edge stays fixed: offset 200 and width 30 in a design of 240 leave 10, and
  // in a container of 300 the control starts at 260, again leaving 10.
  if (anchor == L"MAX_SIDE") return {o + (s - d) + c, w};
  // Both edges are scaled and the width is their difference, so controls that touch in the design
  // still touch after rounding. With s 10 and d 3, three controls of width 1 get widths 3, 3 and 4
  // and fill the 10 exactly.
  if (d != 0 && anchor == L"RATIO") return {o + s * c / d, s * (c + w) / d - s * c / d};
  // The middle is scaled and the width kept: offset 100 and width 40 in a design of 240 have their
  // middle at 120, which a container of 300 moves to 150, so the control starts at 130.
  if (d != 0 && anchor == L"CENTER") return {o + s * (c + w / 2) / d - w / 2, w};
  // This also takes an empty anchor, and RATIO or CENTER when the design size is zero, where
  // dividing would be impossible.
  return {o + c, w};
}

// Draws one form's controls onto a canvas: form() lays them out and sorts them, control() picks
// how each one looks, and a panel with a template starts a nested Painter whose container is the
// panel's box.
class Painter {
 public:
  Painter(skinner::Properties& p, skinner::Canvas& canvas) : p_(p), canvas_(canvas) {}

  // The form's controls (and those of its panels' templates), bottom of the z order first.
  void form(const std::wstring& form, Point origin, Point size) {
    const skinner::SkinFile& file = p_.impl().file();
    std::uint32_t node = p_.impl().select_form(form);
    if (!node) return;
    // The size the skin was drawn for. Anchors act on the difference between it and the size
    // passed in, which for a template is the size of the panel holding it.
    Point design = p_.get_form_point(form, L"Size", {});
    // Only what the form's code or the form itself builds shows at run time.
    std::vector<std::wstring> built;
    // The Painter is not told which skin it draws, so it looks the form up in the lists of both.
    for (const auto* list : {&main_skin_forms(), &dialogs_skin_forms()})
      for (const FormNeeds& f : *list)
        if (f.form == form) built = f.controls;
    // The form's own control entries are appended after the lookup above, because the assignment
    // there would overwrite them.
    for (std::uint32_t i = 0; i < p_.get_control_count(form); ++i)
      built.push_back(p_.get_control_entry(form, i).first);
    std::vector<Placed> controls;
    walk(file, file.controls_root(node), [&](const std::wstring& name) {
      if (std::find(built.begin(), built.end(), name) == built.end()) return;
      Point at = p_.get_point(form, name, L"Position", {}), extent = p_.get_point(form, name, L"Size", {});
      // The two axes are anchored independently, so a control can stretch across the width and
      // still cling to the bottom.
      auto [x, w] =
          place(p_.get_string(form, name, L"AnchorX", L""), origin.x, size.x, design.x, at.x, extent.x);
      auto [y, h] =
          place(p_.get_string(form, name, L"AnchorY", L""), origin.y, size.y, design.y, at.y, extent.y);
      controls.push_back({name, {x, y}, {w, h}, p_.get_int(form, name, L"ZOrder", 0)});
    });
    // The sort must be stable: controls with equal ZOrder keep the order of the tree walk. Higher
    // values are drawn later and so cover lower ones.
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Placed& a, const Placed& b) { return a.z < b.z; });
    for (const Placed& c : controls) control(form, c);
  }

 private:
  // Visits the control tree in order: left subtree, the node itself, right subtree. Node 0 means
  // there is no child and ends the recursion.
  template <class F>
  static void walk(const skinner::SkinFile& file, std::uint32_t node, F&& f) {
    if (!node) return;
    walk(file, file.left_child(node), f);
    f(file.node_name(node));
    walk(file, file.right_child(node), f);
  }

  skinner::Picture picture(const std::wstring& form, const std::wstring& c, const wchar_t* key) {
    return p_.get_picture(form, c, key, {});
  }
  // A picture without a bitmap is passed over, so callers can ask for keys that a control may lack
  // without testing first.
  void draw(const skinner::Picture& pic, Point at, Point size) {
    if (pic.get_bitmap()) pic.draw(canvas_, at, size);
  }
  // Centres the picture unscaled in the box: 20 high in a box of 50, it starts 15 down. A picture
  // larger than the box gets a negative offset and sticks out evenly on both sides.
  void draw_own_size(const skinner::Picture& pic, Point at, Point size) {
    Point s = pic.get_size();
    draw(pic, {at.x + (size.x - s.x) / 2, at.y + (size.y - s.y) / 2}, s);
  }
  // Gives 0 for the low side, 2 for the high side and 1, the middle, for anything else, including
  // a missing key.
  static int alignment(const std::wstring& text, const wchar_t* low, const wchar_t* high) {
    return text == low ? 0 : text == high ? 2 : 1;
  }
  void text(const std::wstring& form, const Placed& c, const std::wstring& shown, bool wrap) {
    skinner::FontHandle font = p_.get_font(form, c.name, L"Normal", {});
    Color colour = p_.get_color(form, c.name, L"Normal", {});
    // BorderMax falls back to BorderMin, so a skin that gives only the one key gets the same
    // border on both sides.
    Point bmin = p_.get_point(form, c.name, L"BorderMin", {}),
          bmax = p_.get_point(form, c.name, L"BorderMax", bmin);
    int h = alignment(p_.get_string(form, c.name, L"HAlignment", L""), L"LEFT", L"RIGHT");
    int v = alignment(p_.get_string(form, c.name, L"VAlignment", L""), L"TOP", L"BOTTOM");
    Point at = {c.at.x + bmin.x, c.at.y + bmin.y},
          size = {c.size.x - bmin.x - bmax.x, c.size.y - bmin.y - bmax.y};
    if (!wrap) {
      font.draw_text_ellipsis(canvas_, colour, shown, at, size, h, v);
      return;
    }
    // Lines at the blanks, as a frame with Wrap breaks them.
    std::vector<std::wstring> lines;
    std::wstring line, word;
    auto fits = [&](const std::wstring& s) { return font.get_text_extent(s).x <= size.x; };
    // The added line break flushes the last word and the last line, so no separate step is needed
    // after the loop.
    for (wchar_t ch : shown + L"\n") {
      if (ch == L' ' || ch == L'\n') {
        std::wstring joined = line.empty() ? word : line + L" " + word;
        // A word joins the line while the result fits. If "one two" fits but "one two three" does
        // not, "one two" is stored and "three" starts the next line. An empty line takes its word
        // whatever the width, so an overlong word gets a line to itself and no empty line is
        // stored before it.
        if (fits(joined) || line.empty())
          line = joined;
        else
          lines.push_back(line), line = word;
        word.clear();
        if (ch == L'\n') lines.push_back(line), line.clear();
      } else {
        word += ch;
      }
    }
    int y = at.y;
    for (const std::wstring& l : lines) {
      int lh = font.get_text_extent(l).y;
      if (y + lh > at.y + size.y) break;
      font.draw_text(canvas_, colour, l, {at.x, y}, {size.x, lh}, h, 0);
      y += lh;
    }
  }

  // Chooses the drawing from the skin's keys first and from the control's name after that. The
  // order of the tests matters, since each special case returns before the general layers at the
  // end.
  void control(const std::wstring& form, const Placed& c) {
    if (c.size.x <= 0 || c.size.y <= 0) return;
    std::wstring action = p_.get_string(form, c.name, L"Action", L"");
    if (action == L"CAPTION") return;  // sets the window title instead
    // On a Smartphone these are soft keys, which the shell shows.
    if (static_capability_is_smartphone() && action.rfind(L"BUTTON_", 0) == 0) return;
    std::wstring tpl = p_.get_string(form, c.name, L"FormTemplate", L"");
    // Having a BackColor is what marks a track control here. The test comes before the Background
    // picture because track() fills the whole box itself.
    if (p_.impl().file().find_property(p_.impl().select_control(form, c.name), Table::color, L"BackColor")) {
      track(form, c);
      return;
    }
    if (skinner::Picture ind = picture(form, c.name, L"Pushpin"); ind.get_bitmap()) {  // the indicator strip
      const wchar_t* keys[] = {L"Pushpin", L"Break", L"SpeedUp", L"Lift", L"Point"};
      // The cells are squares as high as the strip: at a height of 24 the five pictures start at
      // 0, 24, 48, 72 and 96.
      int cell = c.size.y;
      for (int i = 0; i < 5; ++i)
        draw(picture(form, c.name, keys[i]), {c.at.x + i * cell, c.at.y}, {cell, cell});
      return;
    }
    draw(picture(form, c.name, L"Background"), c.at, c.size);
    if (!tpl.empty()) {
      draw(p_.get_form_picture(tpl, L"Background", {}), c.at, c.size);
      // The panel's box becomes the container of the template form, so the template's controls are
      // anchored to the panel and not to the outer form. They are drawn over both backgrounds.
      Painter(p_, canvas_).form(tpl, c.at, c.size);
      return;
    }
    if (c.name == L"SkyView") {
      sky(form, c);
      return;
    }
    if (c.name == L"lstTracks" || c.name == L"lstValues") {
      grid(form, c);
      return;
    }
    if (c.name == L"ctrlLevels") {
      for (int i = 0; i < c.size.y; ++i) {
        // Rows are filled from the bottom up, with t going from 0 to just under 1. The colour thus
        // runs from 21, 101, 192 towards 221, 141, 42, and each channel stays within a byte.
        double t = static_cast<double>(i) / c.size.y;
        Color col{static_cast<uint8_t>(21 + t * 200), static_cast<uint8_t>(101 + t * 40),
                  static_cast<uint8_t>(192 - t * 150), 255};
        canvas_.fill_rect({c.at.x, c.at.y + c.size.y - 1 - i}, {c.size.x, 1}, col);
      }
      return;
    }
    if (c.name == L"frmTooltip" || c.name == L"frmPointer") return;  // placed by the code at a tapped point
    if (c.name == L"frmLOGO") {  // the About dialog takes the portal's logo from the fun folder
      draw_own_size(skinner::Picture(run_path("fun") + L"\\", L"logo_medium", false), c.at, c.size);
      return;
    }
    skinner::Picture normal = picture(form, c.name, L"Normal");
    // From here on the layers go from bottom to top: the stretched look, the progress part, the
    // picture at its own size, the state picture and finally the text, which must stay readable
    // over them.
    draw(normal, c.at, c.size);
    if (skinner::Picture progress = picture(form, c.name, L"Progress"); progress.get_bitmap())
      draw(progress, c.at, {c.size.x * 45 / 100, c.size.y});
    draw_own_size(picture(form, c.name, L"Picture"), c.at, c.size);
    if (skinner::Picture state = picture(form, c.name, L"POSITION"); state.get_bitmap())
      draw(state, c.at, c.size);
    auto sample = samples.find(c.name);
    std::wstring shown = p_.get_text(form, c.name, L"Text", sample == samples.end() ? L"" : sample->second);
    // The skin's own text wins over the sample unless it is empty or just "-", a placeholder for a
    // value set at run time. A control without a sample keeps its "-".
    if (sample != samples.end() && (shown == L"-" || shown.empty())) shown = sample->second;
    if (!shown.empty()) text(form, c, shown, p_.get_int(form, c.name, L"Wrap", 0) != 0);
  }

  void track(const std::wstring& form, const Placed& c) {
    canvas_.fill_rect(c.at, c.size, p_.get_color(form, c.name, L"BackColor", {}));
    // A made-up track: two runs with a pushpin between them, the pointer at its end.
    int w = std::max(2, p_.get_scaled_int(form, c.name, L"WidthBig", 1) * 2);
    // The points are fractions of the box, so the track fits any screen: in a box of 240 by 240 at
    // the origin they are 40,180, then 120,80, then 180,160.
    Point a = {c.at.x + c.size.x / 6, c.at.y + c.size.y * 3 / 4},
          m = {c.at.x + c.size.x / 2, c.at.y + c.size.y / 3},
          b = {c.at.x + c.size.x * 3 / 4, c.at.y + c.size.y * 2 / 3};
    auto line = [&](Point from, Point to, const wchar_t* colour, int width) {
      Color col = p_.get_color(form, c.name, colour, {});
      // The line is made of 101 squares set along it. They join up as long as a hundredth of the
      // distance is no more than the width, as in a run 80 across, where each step is under a
      // pixel.
      for (int i = 0; i <= 100; ++i)
        canvas_.fill_rect(
            {from.x + (to.x - from.x) * i / 100 - width / 2, from.y + (to.y - from.y) * i / 100 - width / 2},
            {width, width}, col);
    };
    // The first run has half the width of the second, so both a thin and a thick line can be
    // judged. The minimum of 2 for w keeps this half at 1 or more.
    line(a, m, L"Color1", w / 2);
    line(m, b, L"Color2", w);
    auto icon = [&](const wchar_t* key, Point at) {
      skinner::Picture pic = picture(form, c.name, key);
      Point s = pic.get_size();
      draw(pic, {at.x - s.x / 2, at.y - s.y / 2}, s);
    };
    // The icons come after both lines so that the lines do not run over them.
    icon(L"MarkTrack", a);
    icon(L"MarkPushpin", m);
    icon(L"Pointer", b);
  }

  void sky(const std::wstring& form, const Placed& c) {
    skinner::Picture back = picture(form, c.name, L"Background");
    draw(back, c.at, c.size);
    // The picture's own size, not the control's, sets the middle and the radius on which the
    // satellites are placed.
    Point s = back.get_size();
    // The index picks the picture satellite_N; the spread from 1 to 9 shows several of them side
    // by side.
    const struct {
      double elevation, azimuth;
      int index;
    } sats[] = {{70, 30, 9}, {35, 120, 7}, {15, 200, 4}, {50, 300, 9}, {5, 260, 1}};
    for (const auto& sat : sats) {
      // The higher the satellite, the nearer to the middle: at 90 degrees the radius is 0, at the
      // horizon 0.4 of the picture's height. For a height of 200, an elevation of 70 gives about
      // 27 pixels and one of 5 almost 80.
      double r = std::cos(sat.elevation * M_PI / 180) * s.y * 0.4;
      int dx = static_cast<int>(std::cos(sat.azimuth * M_PI / 180) * r),
          dy = static_cast<int>(std::sin(sat.azimuth * M_PI / 180) * r);
      skinner::Picture pic = picture(form, c.name, (L"satellite_" + std::to_wstring(sat.index)).c_str());
      Point ps = pic.get_size();
      draw(pic, {c.at.x + s.x / 2 + dx - ps.x / 2, c.at.y + s.y / 2 + dy - ps.y / 2}, ps);
    }
  }

  // Draws both lists with one column scheme: an icon or indent, the name, a separator and the
  // value, with the scroll bar at the right. The track list and the value list differ in the keys
  // for their widths and in their sample rows.
  void grid(const std::wstring& form, const Placed& c) {
    draw(picture(form, c.name, L"Normal"), c.at, c.size);
    int row = p_.get_scaled_int(form, c.name, L"ItemHeight", 40),
        bar = p_.get_scaled_int(form, c.name, L"ScrollWidth", 0);
    bool tracks = c.name == L"lstTracks";
    int col0 = p_.get_scaled_int(form, c.name, tracks ? L"IconWidth" : L"Indent", 0);
    int col3 = p_.get_scaled_int(form, c.name, tracks ? L"SizeWidth" : L"ValueWidth", 0);
    // The separator column is as wide as its picture, so changing that picture in the skin moves
    // the columns.
    int col2 = picture(form, c.name, L"LineNormal").get_size().x;
    // The name column gets what the others leave: 240 wide with a bar of 12, an indent of 20, a
    // separator of 1 and values of 60 leaves 147.
    int col1 = c.size.x - bar - col0 - col2 - col3;
    const std::vector<std::pair<std::wstring, std::wstring>> rows =
        tracks ? std::vector<std::pair<std::wstring, std::wstring>>{{L"2026-12-27", L"84K"},
                                                                    {L"2026-12-26", L"1.2M"},
                                                                    {L"2026-12-20", L"512K"},
                                                                    {L"2026-11-30", L"96K"}}
               : std::vector<std::pair<std::wstring, std::wstring>>{
                     {L"Speed", L"km/h"},       {L"Max_speed", L"52.1"},      {L"Average_speed", L"18.4"},
                     {L"Distance", L"km"},      {L"Total_distance", L"17.3"}, {L"Time", L""},
                     {L"Total_time", L"1:42 h"}};
    skinner::FontHandle head = p_.get_font(form, c.name, L"HeadFont", {});
    // Rows are drawn as long as their top lies inside the control: at a height of 100 and rows of
    // 40, those starting at 0, 40 and 80.
    for (size_t i = 0; i * row < static_cast<size_t>(c.size.y) && i < rows.size(); ++i) {
      // Row 1 is shown selected in both lists. In the value list a row is a header when its value
      // is empty or exactly a unit, so "1:42 h" remains an ordinary row.
      bool selected = i == 1, header = !tracks && (rows[i].second.empty() || rows[i].second == L"km/h" ||
                                                   rows[i].second == L"km");
      Point at = {c.at.x, c.at.y + static_cast<int>(i) * row};
      const wchar_t* look = selected ? L"ItemSelection" : L"ItemNormal";
      // Selection goes before header, and header before the even and odd looks. The separator
      // below follows the same order, so that it matches the row it stands in.
      skinner::Picture back = selected ? picture(form, c.name, look)
                              : header ? picture(form, c.name, L"HeadBack")
                              : i % 2  ? picture(form, c.name, look)
                                       : picture(form, c.name, L"ItemEven");
      draw(back, at, {c.size.x - bar, row});
      draw(picture(form, c.name,
                   selected ? L"LineSelected"
                   : header ? L"LineHead"
                   : i % 2  ? L"LineNormal"
                            : L"LineEven"),
           {at.x + col0 + col1, at.y}, {col2, row});
      // A header changes only the font; its colour still comes from ItemNormal.
      skinner::FontHandle font = header ? head : p_.get_font(form, c.name, look, {});
      Color colour = p_.get_color(form, c.name, look, {});
      int x = at.x + col0;
      if (tracks) {
        // The rows are given different icons so that all three kinds can be seen: the first is the
        // current track, the fourth lies on the storage card and the two between are in main
        // memory.
        draw_own_size(picture(form, c.name,
                              i == 0   ? L"CurrentTrack"
                              : i == 3 ? L"StorageCard"
                                       : L"MainMemory"),
                      at, {col0, row});
      } else if (header) {
        skinner::Picture icon = picture(form, c.name,
                                        rows[i].first == L"Speed"  ? L"Speed"
                                        : rows[i].first == L"Time" ? L"Time"
                                                                   : L"Distance");
        draw(icon, {x, at.y + (row - icon.get_size().y) / 2}, icon.get_size());
        // The name moves past the icon and one more indent. Its width below is counted from x to
        // the separator, so it shrinks by the same amount and does not run into the value.
        x += icon.get_size().x + col0;
      }
      // Value rows hold translation keys, so they need the language loaded in render(); track rows
      // hold names to be shown as they are.
      std::wstring name = tracks ? rows[i].first : p_.translate(rows[i].first);
      font.draw_text_ellipsis(canvas_, colour, name, {x, at.y}, {at.x + col0 + col1 - x, row}, 0, 1);
      font.draw_text_ellipsis(canvas_, colour, rows[i].second, {at.x + col0 + col1 + col2, at.y}, {col3, row},
                              1, 1);
    }
    // The scroll bar: its arrows and thumb from the kinds.
    std::wstring bar_kind = p_.get_string(form, c.name, L"KindScroll", L"");
    // Without a width or a kind for the bar there is nothing to draw, and the lookups below would
    // have no kind to read from.
    if (bar <= 0 || bar_kind.empty()) return;
    // The empty form name makes the lookup go by kind. If the kind gives no button size, the bar's
    // width is used and the buttons are square.
    int button = p_.get_scaled_int(L"", bar_kind, L"MinButtonSize", bar);
    Point x0 = {c.at.x + c.size.x - bar, c.at.y};
    // Each part takes two lookups: the bar's kind names the part's kind, and that kind holds the
    // picture and, if it has one, the text drawn centred over it.
    auto part = [&](const std::wstring& kind_key, Point at, Point size) {
      std::wstring kind = p_.get_string(L"", bar_kind, kind_key, L"");
      draw(p_.get_picture(L"", kind, L"Normal", {}), at, size);
      std::wstring t = p_.get_text(L"", kind, L"Text", L"");
      if (!t.empty())
        p_.get_font(L"", kind, L"Normal", {})
            .draw_text(canvas_, p_.get_color(L"", kind, L"Normal", {}), t, at, size, 1, 1);
    };
    part(L"KindSpace", {x0.x, x0.y + button}, {bar, c.size.y - 2 * button});
    part(L"KindMin", x0, {bar, button});
    part(L"KindMax", {x0.x, c.at.y + c.size.y - button}, {bar, button});
    // The thumb comes last because it lies on the space drawn first. Its place is made up: 4
    // pixels below the upper button and a third of the control's height.
    part(L"KindTrack", {x0.x, x0.y + button + 4}, {bar, c.size.y / 3});
  }

  skinner::Properties& p_;
  skinner::Canvas& canvas_;
};

class Previews : public ::testing::TestWithParam<Device> {
 protected:
  // Runs even when an ASSERT ends render() early, so the chosen device does not stay set for the
  // next test.
  void TearDown() override { forget_device(); }

  // One PNG per form: the screen with the shell's bars, the form placed as its start position says.
  void render(const std::string& skin, const std::vector<FormNeeds>& forms) {
    const Device& d = GetParam();
    // The device is set before the skin is loaded and the work area is asked for, since both have
    // to belong to this screen.
    use_device(d);
    const Point screen{d.width, d.height};
    skinner::Properties p;
    ASSERT_TRUE(p.load(run_path(skin), screen, {0, 0}));
    ASSERT_TRUE(p.load_language(run_path("English.lng")));
    const skinner::WorkArea area = skinner::get_work_area(false);
    std::filesystem::create_directories(MORLENTA_PREVIEW_DIR);
    skinner::FontHandle bar_font(skinner::FontSpec(p.impl().scale()));
    for (const FormNeeds& f : forms) {
      // Besides the full-screen forms only those whose name begins with "Message" get a picture of
      // their own.
      if (!f.full_screen && f.form.rfind(L"Message", 0) != 0) continue;  // templates show inside their forms
      skinner::DibSurface surface(screen);
      skinner::Canvas canvas(surface.create_canvas());
      // The shell: its top bar with the title, the menu bar below, the screen behind a dialog grey.
      canvas.fill_rect({0, 0}, screen, {96, 104, 112, 255});
      // The bars are what the work area leaves free. On a screen 320 high with an area of 268
      // starting at 26, the top bar is 26 high and the bottom one gets 320 - 26 - 268, again 26.
      canvas.fill_rect({0, 0}, {screen.x, area.origin.y}, {17, 24, 32, 255});
      canvas.fill_rect({0, area.origin.y + area.size.y}, {screen.x, screen.y - area.origin.y - area.size.y},
                       {40, 48, 56, 255});
      // A form with a btnTitle node supplies the window title through it; control() leaves out
      // CAPTION controls for the same reason.
      std::wstring title = p.impl().select_control(f.form, L"btnTitle")
                               ? p.get_text(f.form, L"btnTitle", L"Text", L"")
                               : L"Morlenta";
      skinner::FontSpec spec(p.impl().scale());
      spec.size = 9;
      spec.bold = true;
      spec.face = L"DejaVu Sans";
      skinner::FontHandle(spec).draw_text(canvas, {255, 255, 255, 255}, title, {6 * p.impl().scale(), 0},
                                          {screen.x, area.origin.y}, 0, 1);
      // A dialog keeps its design size and is centred: 200 by 120 in an area of 240 by 268 at 0,26
      // starts at 20,100. A full-screen form takes the work area instead.
      Point size = p.get_form_point(f.form, L"Size", {});
      Point origin = area.origin;
      if (!f.full_screen)
        origin = {area.origin.x + (area.size.x - size.x) / 2, area.origin.y + (area.size.y - size.y) / 2};
      else
        size = area.size;
      // The form's background must come before its controls, which are painted over it.
      p.get_form_picture(f.form, L"Background", {}).draw(canvas, origin, size);
      Painter(p, canvas).form(f.form, origin, size);
      std::vector<uint8_t> png = platform::image::encode_png(*surface.bitmap());
      ASSERT_FALSE(png.empty());
      // Form and device together make the name, so the runs for different screens do not overwrite
      // each other's pictures.
      std::string name = u8(f.form) + "_" + device_name(d) + ".png";
      std::ofstream(std::filesystem::path(MORLENTA_PREVIEW_DIR) / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
  }
};

TEST_P(Previews, MainSkin) {
  render("skins/default/default.skin", main_skin_forms());
}
TEST_P(Previews, DialogsSkin) {
  render("skins/settings/dialogs.skin", dialogs_skin_forms());
}

// Every picture of both skins at its own size, at scale 1 and 2, on the ground of the screens and
// on a dark one: a sheet to judge the icons side by side.
TEST(PictureSheets, BothSkinsBothScales) {
  std::filesystem::create_directories(MORLENTA_PREVIEW_DIR);
  for (const char* device : {"pocketpc_240x320", "pocketpc_480x640"}) {
    // Both names must occur in devices(), because the search result is dereferenced at once.
    const Device& d = *std::find_if(devices().begin(), devices().end(),
                                    [&](const Device& x) { return device_name(x) == device; });
    use_device(d);
    for (const char* skin : {"skins/default/default.skin", "skins/settings/dialogs.skin"}) {
      skinner::Properties p;
      ASSERT_TRUE(p.load(run_path(skin), {d.width, d.height}, {0, 0}));
      const auto& pictures = p.impl().pictures();
      const int cell = 48 * d.scale, columns = 10;
      // Rounds up so that a last, partly filled row has room: 23 pictures need 3 rows of 10.
      const int rows = static_cast<int>(pictures.size() + columns - 1) / columns;
      // The sheet is twice as high as the rows need: the upper half is white, the lower half dark,
      // and each picture appears at the same place in both.
      skinner::DibSurface surface({columns * cell, rows * cell * 2});
      skinner::Canvas canvas(surface.create_canvas());
      canvas.fill_rect({0, 0}, {columns * cell, rows * cell}, {255, 255, 255, 255});
      canvas.fill_rect({0, rows * cell}, {columns * cell, rows * cell}, {17, 24, 32, 255});
      for (size_t i = 0; i < pictures.size(); ++i) {
        Point size = pictures[i].get_size();
        // Each side is limited separately, so a large picture loses its proportions: 240 by 200 in
        // a cell of 48 becomes 44 by 44. Smaller ones keep their size.
        size = {std::min(size.x, cell - 4), std::min(size.y, cell - 4)};  // the swatches and the sky shrink
        for (int half = 0; half < 2; ++half) {
          // The index runs along the rows: picture 13 goes to column 3 of row 1. The second half
          // adds the full height of all rows to reach the dark ground.
          Point at{static_cast<int>(i % columns) * cell + (cell - size.x) / 2,
                   half * rows * cell + static_cast<int>(i / columns) * cell + (cell - size.y) / 2};
          pictures[i].draw(canvas, at, size);
        }
      }
      std::vector<uint8_t> png = platform::image::encode_png(*surface.bitmap());
      // Skin and scale are both in the name, as in pictures_default_x2.png, so the four sheets
      // stay apart.
      std::string name = std::string("pictures_") + std::filesystem::path(skin).stem().string() + "_x" +
                         std::to_string(d.scale) + ".png";
      std::ofstream(std::filesystem::path(MORLENTA_PREVIEW_DIR) / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
  }
  // This test has no fixture to reset the device afterwards, so it does so itself.
  forget_device();
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, Previews, ::testing::ValuesIn(devices()),
                         [](const auto& info) { return device_name(info.param); });

}  // namespace
