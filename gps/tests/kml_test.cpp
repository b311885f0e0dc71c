// The KML document: colour texts, the document as written, the line ranges, loading placemarks
// back, and the output checked by a schema of exactly this subset and by a GPX converter.
#include "gps/kml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gps/icon_table.h"
#include "gps/point.h"
#include "gps/tests/export_fixture.h"
#include "gps/track.h"

using export_test::ExportFolder;
using test_support::run_command;
namespace stdfs = std::filesystem;

namespace {

gps::Point at(double longitude, double latitude) {
  gps::Point p;
  p.longitude = longitude;
  p.latitude = latitude;
  return p;
}

// The texts of every element of that name, in document order ("" for an empty element).
std::vector<std::string> texts_of(const std::string& xml, const std::string& element) {
  std::vector<std::string> out;
  const std::string open = "<" + element + ">", empty = "<" + element + " />", close = "</" + element + ">";
  for (size_t at = 0;;) {
    size_t full = xml.find(open, at), bare = xml.find(empty, at);
    if (bare < full) {
      out.emplace_back();
      at = bare + empty.size();
      continue;
    }
    size_t end = full == std::string::npos ? full : xml.find(close, full);
    if (end == std::string::npos) return out;
    out.push_back(xml.substr(full + open.size(), end - full - open.size()));
    at = end + close.size();
  }
}

// The pieces of text between each open and the close that follows it.
std::vector<std::string> pieces(const std::string& text, const std::string& open, const std::string& close) {
  std::vector<std::string> out;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    size_t end = text.find(close, at + open.size());
    if (end == std::string::npos) break;
    out.push_back(text.substr(at + open.size(), end - at - open.size()));
    at = end + close.size();
  }
  return out;
}

// The value of name="..." in a tag's text.
std::string attribute(const std::string& tag, const std::string& name) {
  std::vector<std::string> found = pieces(tag, name + "=\"", "\"");
  return found.empty() ? "" : found[0];
}

const gps::Rgb kBlue{0, 0, 255};

}  // namespace

TEST(KmlColor, HexDigitsAndOctetOrder) {
  EXPECT_EQ(gps::hex_byte(0), L"00");
  EXPECT_EQ(gps::hex_byte(9), L"09");
  EXPECT_EQ(gps::hex_byte(171), L"AB");
  EXPECT_EQ(gps::hex_byte(255), L"FF");
  struct Case {
    gps::Rgb color;
    const wchar_t* text;
  };
  for (const Case& c : {Case{{0, 0, 255}, L"FFFF0000"}, Case{{255, 128, 0}, L"FF0080FF"},
                        Case{{0x12, 0x34, 0xAB}, L"FFAB3412"}, Case{{0, 0, 0}, L"FF000000"}}) {
    EXPECT_EQ(gps::kml_color(c.color), c.text);
  }
}

class Kml : public ExportFolder {
 protected:
  stdfs::path doc() const { return dir_ / "Doc.kml"; }
};

// The whole file for a short track with a line and two marks: element order, texts, the blank
// after every line point, escaping, points before lines whatever the order of adding.
TEST_F(Kml, DocumentAsWritten) {
  auto track = make_track(dir_ / "t" / "track", walk(3));
  {
    gps::KmlDocument document(internal(doc()));
    document.add_track(*track, 0, 3, L"Run 1", L"10:00 - 10:02<br>Distance 1 km", kBlue, 4.0, true);
    document.add_mark(at(8.5, 47.25), L"Start", L"Begin & <end>", L"pushpin");
    document.add_mark(at(-0.25, -12.5), L"Pause", L"", L"Coffee");  // the table has "coffee" only
  }
  EXPECT_EQ(read(doc()), R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://earth.google.com/kml/2.1">
	<Document>
		<Placemark>
			<description>Begin &amp; &lt;end&gt;</description>
			<name>Start</name>
			<Style>
				<IconStyle>
					<Icon>
						<href>root://icons/palette-3.png</href>
						<x>224</x>
						<y>0</y>
						<w>32</w>
						<h>32</h>
					</Icon>
				</IconStyle>
			</Style>
			<Point>
				<coordinates>8.500000,47.250000,0</coordinates>
			</Point>
		</Placemark>
		<Placemark>
			<description />
			<name>Pause</name>
			<Style>
				<IconStyle>
					<Icon />
				</IconStyle>
			</Style>
			<Point>
				<coordinates>-0.250000,-12.500000,0</coordinates>
			</Point>
		</Placemark>
		<Placemark>
			<description>10:00 - 10:02&lt;br&gt;Distance 1 km</description>
			<name>Run 1</name>
			<Style>
				<LineStyle>
					<color>FFFF0000</color>
					<width>4.000000</width>
				</LineStyle>
			</Style>
			<LineString>
				<extrude>1</extrude>
				<tessellate>1</tessellate>
				<coordinates>8.500000,47.250000,0 8.501000,47.250500,0 8.502000,47.251000,0 8.500000,47.250000,0 </coordinates>
			</LineString>
		</Placemark>
	</Document>
</kml>
)");
}

// The range of a line: clamping to the point count, the closing point, empty ranges.
TEST_F(Kml, LineRanges) {
  auto track = make_track(dir_ / "t" / "track", walk(25));
  auto point = [](int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%f,%f,0 ", 8.5 + i * 0.001, 47.25 + i * 0.0005);
    return std::string(text);
  };
  auto points = [&](int first, int last) {
    std::string s;
    for (int i = first; i < last; ++i) s += point(i);
    return s;
  };
  struct Case {
    int first, last;
    bool closed;
    std::string coordinates;
  };
  const Case cases[] = {
      {10, 21, true, points(10, 21) + point(10)},  // closed: back to its first point
      {10, 21, false, points(10, 21)},
      {7, 8, true, point(7)},             // a single point is not repeated
      {20, 1000, false, points(20, 25)},  // cut to the point count
      {20, 1000, true, points(20, 25) + point(20)},
      {25, 30, true, ""},            // starts at the end
      {40, 50, false, ""},           // starts beyond it
      {12, 12, true, ""},            // empty
      {12, 5, true, ""},             // reversed
      {-5, 2, false, points(0, 2)},  // a negative start is the track's start
  };
  {
    gps::KmlDocument document(internal(doc()));
    for (const Case& c : cases) document.add_track(*track, c.first, c.last, L"l", L"d", kBlue, 2.5, c.closed);
  }
  std::vector<std::string> found = texts_of(read(doc()), "coordinates");
  ASSERT_EQ(found.size(), std::size(cases));
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE("first " + std::to_string(cases[i].first) + ", last " + std::to_string(cases[i].last));
    EXPECT_EQ(found[i], cases[i].coordinates);
  }
  EXPECT_EQ(texts_of(read(doc()), "width")[0], "2.500000");
}

// A line over more points than the reader's window holds, crossing its boundary.
TEST_F(Kml, LineAcrossReadWindows) {
  auto track = make_track(dir_ / "t" / "track", walk(2100));
  {
    gps::KmlDocument document(internal(doc()));
    document.add_track(*track, 1000, 2100, L"l", L"d", kBlue, 4.0, true);
  }
  std::string coordinates = texts_of(read(doc()), "coordinates").at(0);
  std::vector<std::string> points;
  std::istringstream in(coordinates);
  for (std::string p; in >> p;) points.push_back(p);
  ASSERT_EQ(points.size(), 1101u);
  char expected[64];
  for (int i : {1000, 1023, 1024, 2047, 2048, 2099}) {
    std::snprintf(expected, sizeof expected, "%f,%f,0", 8.5 + i * 0.001, 47.25 + i * 0.0005);
    EXPECT_EQ(points[static_cast<size_t>(i - 1000)], expected);
  }
  EXPECT_EQ(points.back(), points.front());
}

// Placemarks of an earlier file are sorted into the lists and written before those added since.
TEST_F(Kml, LoadingKeepsPointAndLinePlacemarks) {
  write(doc(), R"(<?xml version="1.0"?>
<kml xmlns="http://earth.google.com/kml/2.1"><Document>
  <name>not a placemark</name>
  <Placemark><name>line A</name><LineString><coordinates>1,2,0 </coordinates></LineString></Placemark>
  <Placemark><name>point A</name><Point><coordinates>3,4,0</coordinates></Point></Placemark>
  <Placemark><name>no coordinates</name><Point/></Placemark>
  <Placemark><name>neither</name><Polygon/></Placemark>
  <Placemark><name>point without coordinates, but a line</name><Point/><LineString/></Placemark>
  <!-- a comment -->
  <Placemark><name>point B</name><Point><coordinates>5,6,0</coordinates></Point></Placemark>
</Document></kml>)");
  auto track = make_track(dir_ / "t" / "track", walk(2));
  {
    gps::KmlDocument document(internal(doc()));
    EXPECT_EQ(document.point_placemarks().size(), 2u);
    EXPECT_EQ(document.line_placemarks().size(), 2u);
    document.add_track(*track, 0, 2, L"line new", L"", kBlue, 4.0, false);
    document.add_mark(at(1, 1), L"point new", L"", L"golf");
  }
  EXPECT_EQ(texts_of(read(doc()), "name"),
            (std::vector<std::string>{"point A", "point B", "point new", "line A",
                                      "point without coordinates, but a line", "line new"}));
}

TEST_F(Kml, LoadingWithoutDocumentElementOrKml) {
  struct Case {
    const char* content;
    size_t points;
  };
  const Case cases[] = {
      {R"(<kml><Placemark><Point><coordinates>3,4,0</coordinates></Point></Placemark></kml>)", 1},
      {R"(<other><Placemark><Point><coordinates>3,4,0</coordinates></Point></Placemark></other>)", 0},
      {R"(<kml><Placemark><Point><coordinates>3,4,0</coordinates></Point></Placemark>)", 0},  // cut short
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    write(doc(), c.content);
    gps::KmlDocument document(internal(doc()));
    EXPECT_EQ(document.point_placemarks().size(), c.points);
    EXPECT_TRUE(document.line_placemarks().empty());
  }
  // With no file at all the document starts empty and is written with an empty Document.
  stdfs::remove(doc());
  { gps::KmlDocument document(internal(doc())); }
  EXPECT_NE(read(doc()).find("<Document />"), std::string::npos);
}

TEST_F(Kml, SaveReportsAFolderThatCannotTakeTheFile) {
  gps::KmlDocument document(internal(dir_ / "missing" / "Doc.kml"));
  document.add_mark(at(1, 2), L"m", L"d", L"home");
  EXPECT_FALSE(document.save());
  EXPECT_FALSE(stdfs::exists(dir_ / "missing"));
  gps::KmlDocument good(internal(doc()));
  good.add_mark(at(1, 2), L"m", L"d", L"home");
  EXPECT_TRUE(good.save());
}

// A document with every icon, lines open, closed and empty, and texts that need escaping, checked
// by readers that share no code with ours.
class KmlReaders : public Kml {
 protected:
  void SetUp() override {
    Kml::SetUp();
    track_ = make_track(dir_ / "t" / "track", walk(30));
    gps::KmlDocument document(internal(doc()));
    document.add_track(*track_, 0, 12, L"Run & one", L"a<br>b", kBlue, 4.0, false);
    for (size_t i = 0; i < gps::IconTable::kRows; ++i) {
      const auto& row = gps::IconTable::rows()[i];
      document.add_mark(at(-122.0 + static_cast<double>(i) * 0.01, 37.0 + static_cast<double>(i) * 0.005),
                        L"mark " + std::wstring(row.name), L"<i>" + std::wstring(row.name) + L"</i>",
                        std::wstring(row.name));
    }
    document.add_mark(at(0.0, 0.0), L"unknown icon", L"", L"PUSHPIN");
    document.add_track(*track_, 12, 30, L"Run two", L"", {255, 128, 0}, 2.0, true);
    document.add_track(*track_, 30, 40, L"Run empty", L"", kBlue, 4.0, false);
  }

  std::unique_ptr<gps::Track> track_;
};

TEST_F(KmlReaders, SchemaOfTheSubsetAcceptsTheDocument) {
  int status = 0;
  std::string xsd = std::string(MORLENTA_SOURCE_DIR) + "/gps/tests/data/kml_subset.xsd";
  std::string out = run_command("xmllint --noout --schema '" + xsd + "' '" + doc().string() + "'", status);
  EXPECT_EQ(status, 0) << out;

  // The schema is strict enough to notice a lost decimal, a lower-case colour or a missing blank.
  std::string good = read(doc());
  for (auto [from, to] : {std::pair<std::string, std::string>{"8.501000,", "8.501,"},
                          {"FF0080FF", "FF0080ff"},
                          {"8.511000,47.255500,0 <", "8.511000,47.255500,0<"},
                          {"<w>32</w>", "<w>3.2</w>"}}) {
    std::string bad = good;
    size_t at = bad.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bad.replace(at, from.size(), to);
    write(dir_ / "bad.kml", bad);
    run_command("xmllint --noout --schema '" + xsd + "' '" + (dir_ / "bad.kml").string() + "'", status);
    EXPECT_NE(status, 0) << to;
  }
}

TEST_F(KmlReaders, ConverterReadsMarksAsWaypointsAndLinesAsTracks) {
  int status = 0;
  stdfs::path gpx = dir_ / "out.gpx";
  std::string out =
      run_command("gpsbabel -i kml -f '" + doc().string() + "' -o gpx -F '" + gpx.string() + "'", status);
  ASSERT_EQ(status, 0) << out;
  std::string text = read(gpx);

  // Six decimals of what the converter read, as "%f" writes them.
  auto six = [](const std::string& number) {
    char s[64];
    std::snprintf(s, sizeof s, "%f", std::stod(number));
    return std::string(s);
  };
  std::vector<std::string> waypoints;
  for (const std::string& wpt : pieces(text, "<wpt ", "</wpt>"))
    waypoints.push_back(texts_of(wpt, "name").at(0) + "@" + six(attribute(wpt, "lon")) + "," +
                        six(attribute(wpt, "lat")));
  ASSERT_EQ(waypoints.size(), gps::IconTable::kRows + 1);
  EXPECT_EQ(waypoints[0], "mark pushpin@-122.000000,37.000000");
  EXPECT_EQ(waypoints[80], "mark search@-121.200000,37.400000");
  EXPECT_EQ(waypoints[81], "unknown icon@0.000000,0.000000");

  // One track per line, with the same coordinates in the same order.
  std::vector<std::string> tracks;
  for (const std::string& trk : pieces(text, "<trk>", "</trk>")) {
    std::string points;
    for (const std::string& trkpt : pieces(trk, "<trkpt ", ">"))
      points += six(attribute(trkpt, "lon")) + "," + six(attribute(trkpt, "lat")) + ",0 ";
    tracks.push_back(points);
  }
  // The empty line becomes a track too; the converter gives it a point 0,0 of its own.
  std::vector<std::string> lines = texts_of(read(doc()), "coordinates");
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0], lines[lines.size() - 3]);
  EXPECT_EQ(tracks[1], lines[lines.size() - 2]);
  EXPECT_NE(text.find("<name>Run &amp; one</name>"), std::string::npos);
}

// A note typed with a control character (or any character XML cannot carry) still gives a
// Doc.kml that other readers accept.
TEST_F(KmlReaders, ANoteWithControlCharactersStaysWellFormed) {
  gps::KmlDocument document(internal(doc()));
  document.add_mark(at(1, 2), std::wstring(L"bell\x07"),
                    std::wstring(L"esc\x1B nul") + L'\0' + wchar_t(0xDC00) + L"\uFFFF.", L"PUSHPIN");
  ASSERT_TRUE(document.save());
  int status = 0;
  std::string out = run_command("xmllint --noout '" + doc().string() + "'", status);
  EXPECT_EQ(status, 0) << out;
  out = run_command(
      "python3 -c \"import sys, xml.parsers.expat as e; e.ParserCreate().Parse(open(sys.argv[1], "
      "'rb').read(), True)\" '" +
          doc().string() + "'",
      status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(read(doc()).find("esc\xEF\xBF\xBD nul\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD."), std::string::npos);
}
