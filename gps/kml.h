// The KML document of a track archive: a pushpin placemark per mark and a line placemark per
// stretch of the track, kept as XML nodes and written when the document ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/xml.h"

namespace gps {

class Point;
class Track;

// The namespace of every document written; readers of the archives expect this version.
inline constexpr wchar_t kKmlNamespace[] = L"http://earth.google.com/kml/2.1";

// A colour given as its red, green and blue octets.
struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// Two upper-case hexadecimal digits: 171 gives "AB".
std::wstring hex_byte(uint8_t value);
// KML's colour text: "FF" (opaque) followed by blue, green and red, so blue 255 gives "FFFF0000".
std::wstring kml_color(const Rgb& color);

class KmlDocument {
 public:
  enum class PlacemarkKind { point, line };

  // Keeps the path and, when the file there loads as XML, takes over its placemarks: those of its
  // "kml" element's "Document", or of "kml" itself when it has no "Document".
  explicit KmlDocument(const std::wstring& path);
  // Writes the document unless save() has written it since the last change; a failure here goes
  // unreported, so callers that must know call save() first.
  ~KmlDocument();
  KmlDocument(const KmlDocument&) = delete;
  KmlDocument& operator=(const KmlDocument&) = delete;

  // Sorts the container's "Placemark" children into the two lists: with Point/coordinates a point
  // placemark, else with LineString a line placemark, else dropped. Other children are ignored.
  void collect_placemarks(const XmlNode& container);

  // A new placemark at the end of its list, holding "description" and then "name"; the caller
  // appends the rest of its children.
  XmlNode add_placemark(PlacemarkKind kind, const std::wstring& description, const std::wstring& name);

  // A pushpin at the point's longitude and latitude, its icon cell looked up by name in the icon
  // table (an unknown name leaves "Icon" empty).
  void add_mark(const Point& point, const std::wstring& name, const std::wstring& description,
                const std::wstring& icon);
  // A line through the points first to last - 1 of level 0, both indexes clamped to the track's
  // point count (and to 0); with closed, and at least two points, the first point once more at
  // its end. An empty range gives empty coordinates.
  void add_track(Track& track, int first, int last, const std::wstring& name, const std::wstring& description,
                 const Rgb& color, double width, bool closed);

  // Writes "kml" (with the namespace) holding "Document" with every point placemark and then
  // every line placemark, in list order, replacing the file in one step. True when written.
  [[nodiscard]] bool save();

  const std::wstring& path() const { return path_; }
  const std::vector<XmlNode>& point_placemarks() const { return points_; }
  const std::vector<XmlNode>& line_placemarks() const { return lines_; }

 private:
  std::wstring path_;
  std::vector<XmlNode> points_;
  std::vector<XmlNode> lines_;
  // The document written: new placemarks are built inside its "Document", so saving moves them
  // into their order there instead of copying them (a line of a long track is megabytes of text).
  XmlNode document_;
  XmlNode container_;
  bool saved_ = false;
};

}  // namespace gps
