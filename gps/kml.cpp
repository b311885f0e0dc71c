// The KML document: loading placemarks back, building the mark and line placemarks, and saving.
#include "gps/kml.h"

#include <algorithm>
#include <charconv>

#include "foundation/text.h"
#include "gps/icon_table.h"
#include "gps/point.h"
#include "gps/track.h"
#include "gps/track_reader.h"

namespace gps {

namespace {

// The export reads the points of a line through a window of this many records.
constexpr int kReadWindow = 1024;

// "%f" in the C locale; its text is ASCII, so each octet widens to one character.
void append_fixed(std::wstring& out, double value) {
  std::string text = liba::format_double(value);
  out.append(text.begin(), text.end());
}

// "%f" as narrow text straight into out: to_chars is locale-free and rounds as printf does.
void append_fixed(std::string& out, double value) {
  char text[400];  // the longest double in this form has 317 characters
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (error == std::errc()) out.append(text, end);
}

// longitude + "," + latitude + ",0": the order KML wants, height left to the ground.
void append_position(std::string& out, const Point& point) {
  append_fixed(out, point.longitude);
  out += ',';
  append_fixed(out, point.latitude);
  out += ",0";
}

void append_text_element(const XmlNode& parent, const wchar_t* name, const std::wstring& text) {
  xml_set_text(xml_append_element(parent, name), text);
}

void append_int_element(const XmlNode& parent, const wchar_t* name, int value) {
  std::wstring text;
  liba::int_to_text(value, text);
  append_text_element(parent, name, text);
}

bool is_placemark(const XmlNode& node) {
  return xml_node_name(node) == L"Placemark";
}

}  // namespace

std::wstring hex_byte(uint8_t value) {
  static constexpr wchar_t digits[] = L"0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 0x0F]};
}

std::wstring kml_color(const Rgb& color) {
  return L"FF" + hex_byte(color.blue) + hex_byte(color.green) + hex_byte(color.red);
}

KmlDocument::KmlDocument(const std::wstring& path) : path_(path) {
  document_ = xml_new_document();
  XmlNode kml = xml_append_element(document_, L"kml");
  xml_set_attribute(kml, L"xmlns", kKmlNamespace);
  container_ = xml_append_element(kml, L"Document");

  XmlNode loaded = xml_load(path);
  XmlNode loaded_kml = xml_find_child(loaded, L"kml");
  if (!loaded_kml) return;
  XmlNode loaded_document = xml_find_child(loaded_kml, L"Document");
  collect_placemarks(loaded_document ? loaded_document : loaded_kml);
}

KmlDocument::~KmlDocument() {
  // Unreported by design (see the declaration): callers that must know have called save().
  if (!saved_) (void)save();
}

void KmlDocument::collect_placemarks(const XmlNode& container) {
  int count = xml_child_count(container);
  for (int i = 0; i < count; ++i) {
    XmlNode child = xml_child_at(container, i);
    if (!is_placemark(child)) continue;
    if (xml_find_child(xml_find_child(child, L"Point"), L"coordinates")) {
      points_.push_back(child);
      saved_ = false;
    } else if (xml_find_child(child, L"LineString")) {
      lines_.push_back(child);
      saved_ = false;
    }
  }
}

XmlNode KmlDocument::add_placemark(PlacemarkKind kind, const std::wstring& description,
                                   const std::wstring& name) {
  XmlNode placemark = xml_append_element(container_, L"Placemark");
  append_text_element(placemark, L"description", description);
  append_text_element(placemark, L"name", name);
  (kind == PlacemarkKind::point ? points_ : lines_).push_back(placemark);
  saved_ = false;
  return placemark;
}

void KmlDocument::add_mark(const Point& point, const std::wstring& name, const std::wstring& description,
                           const std::wstring& icon) {
  XmlNode placemark = add_placemark(PlacemarkKind::point, description, name);
  XmlNode icon_node =
      xml_append_element(xml_append_element(xml_append_element(placemark, L"Style"), L"IconStyle"), L"Icon");
  IconCell cell;
  if (find_icon(icon, cell)) {
    append_text_element(icon_node, L"href", std::wstring(cell.palette));
    append_int_element(icon_node, L"x", cell.x);
    append_int_element(icon_node, L"y", cell.y);
    append_int_element(icon_node, L"w", cell.width);
    append_int_element(icon_node, L"h", cell.height);
  }
  std::string coordinates;
  append_position(coordinates, point);
  xml_set_ascii_text(xml_append_element(xml_append_element(placemark, L"Point"), L"coordinates"),
                     coordinates);
}

void KmlDocument::add_track(Track& track, int first, int last, const std::wstring& name,
                            const std::wstring& description, const Rgb& color, double width, bool closed) {
  XmlNode placemark = add_placemark(PlacemarkKind::line, description, name);
  XmlNode style = xml_append_element(xml_append_element(placemark, L"Style"), L"LineStyle");
  append_text_element(style, L"color", kml_color(color));
  std::wstring width_text;
  append_fixed(width_text, width);
  append_text_element(style, L"width", width_text);

  int count = track.count(0);
  // A negative index would read before the track's start: it counts as its start.
  int from = std::clamp(first, 0, count);
  int to = std::clamp(last, 0, count);
  // Built once as narrow text and handed to the document as it is.
  std::string coordinates;
  if (from < to) {
    // "-123.456789,-45.678901,0 " is 25 characters: one allocation for a line of any length.
    coordinates.reserve(static_cast<size_t>(to - from + 1) * 25);
    TrackReader reader(track, kReadWindow);
    Point point;
    Point start;
    bool have_start = false;
    for (int i = from; i < to; ++i) {
      // A record that cannot be read is left out rather than drawn at 0,0.
      if (!reader.read_point(point, i)) continue;
      if (i == from) {
        start = point;
        have_start = true;
      }
      append_position(coordinates, point);
      coordinates += ' ';
    }
    if (closed && from < to - 1 && have_start) {
      append_position(coordinates, start);
      coordinates += ' ';
    }
  }
  XmlNode line = xml_append_element(placemark, L"LineString");
  append_text_element(line, L"extrude", L"1");
  append_text_element(line, L"tessellate", L"1");
  xml_set_ascii_text(xml_append_element(line, L"coordinates"), coordinates);
}

bool KmlDocument::save() {
  // Moving every placemark to the end of "Document", points first, leaves them in list order.
  // Placemarks loaded from a file belong to its document and are copied in, once.
  for (std::vector<XmlNode>* list : {&points_, &lines_}) {
    for (XmlNode& placemark : *list) placemark = xml_append_child(container_, placemark);
    std::erase_if(*list, [](const XmlNode& node) { return !node; });
  }
  saved_ = xml_save(document_, path_);
  return saved_;
}

}  // namespace gps
