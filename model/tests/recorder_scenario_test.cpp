// The whole recorder without a screen: an NMEA session through the driver into the Document,
// a restart, the change of day, the dated archives on the storage card read back, and exports
// that fail without losing a point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gps/driver_nmea.h"
#include "gps/kml.h"
#include "gps/kmz.h"
#include "model/document.h"
#include "model/tests/helpers/document_fixture.h"
#include "tests/support/nmea.h"

namespace document_testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

constexpr double kOriginLatitude = 48.0;
constexpr double kOriginLongitude = 11.0;

using test_support::sentence;

// ddmm.mmmmmm with the hemisphere letter.
std::string angle(double degrees, int width, char positive, char negative) {
  const char hemisphere = degrees < 0 ? negative : positive;
  degrees = std::fabs(degrees);
  const int whole = static_cast<int>(degrees);
  char text[40];
  std::snprintf(text, sizeof text, "%0*d%09.6f,%c", width, whole, (degrees - whole) * 60.0, hemisphere);
  return text;
}

// A 1 Hz receiver walking over a flat field: each second an RMC (status A) and a GGA.
class Receiver {
 public:
  // UTC seconds of the day and the day of May 2008.
  Receiver(int day, int seconds) : day_(day), seconds_(seconds) {}

  // One second at speed (m/s) heading east (+) or west (-), or north when north is set.
  std::string step(double speed, double dx, double dy) {
    east_ += dx;
    north_ += dy;
    speed_ = speed;
    return sentences();
  }
  void skip(int seconds) { seconds_ += seconds; }
  void set_day(int day, int seconds) {
    day_ = day;
    seconds_ = seconds;
  }
  double east() const { return east_; }

 private:
  std::string sentences() {
    char time[32], date[32];
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", seconds_ / 3600, seconds_ / 60 % 60, seconds_ % 60);
    std::snprintf(date, sizeof date, "%02d0508", day_);
    ++seconds_;
    const double latitude = kOriginLatitude + north_ / gps::metres_per_degree_latitude;
    const double longitude =
        kOriginLongitude + east_ / (gps::metres_per_degree_longitude * std::cos(latitude * M_PI / 180.0));
    const std::string position = angle(latitude, 2, 'N', 'S') + "," + angle(longitude, 3, 'E', 'W');
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%.3f,%.1f", speed_ / 0.514444, 90.0);
    return sentence(std::string("GPRMC,") + time + ",A," + position + "," + numbers + "," + date) +
           sentence(std::string("GPGGA,") + time + "," + position + ",1,08,0.9,520.0,M,47.0,M,,");
  }

  int day_;
  int seconds_;
  double east_ = 0.0;
  double north_ = 0.0;
  double speed_ = 0.0;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names_in(const std::string& kml) {
  std::vector<std::string> out;
  std::regex pattern("<name>([^<]*)</name>");
  for (std::sregex_iterator it(kml.begin(), kml.end(), pattern), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

class RecorderScenario : public DocumentEnvironment {
 protected:
  void SetUp() override {
    DocumentEnvironment::SetUp();
    use_card();
  }
  void TearDown() override {
    driver_.reset();
    DocumentEnvironment::TearDown();
  }

  // Builds the Document as the program does at start-up, with a receiver on the NMEA driver.
  void start() {
    driver_.reset();
    make_document();
    document_->load_settings();
    document_->open_today_track();
    driver_ = std::make_unique<gps::DriverNMEA>(document_.get());
  }
  void stop() {
    driver_.reset();
    EXPECT_TRUE(document_->shut_down());
    document_.reset();
  }
  void send(const std::string& bytes) {
    driver_->process(bytes.data(), bytes.size());
    platform::clock::advance(1000);
  }
  // Points the Document took (valid and plausible) since the last call.
  int points_seen() {
    int n = 0;
    for (int code : view_.take()) n += code == Hint::Point;
    return n;
  }

  // The members of an archive, and one member extracted into a folder of its own.
  std::vector<std::wstring> members(const fs::path& archive) {
    gps::GoogleEarthKMZ kmz(platform::internal_path(archive.string()), gps::GoogleEarthKMZ::mode_read);
    return kmz.list();
  }
  fs::path extract(const fs::path& archive, const std::wstring& member, const char* into) {
    const fs::path folder = dir_ / into;
    fs::create_directories(folder);
    gps::GoogleEarthKMZ kmz(platform::internal_path(archive.string()), gps::GoogleEarthKMZ::mode_read);
    EXPECT_TRUE(kmz.extract(member, platform::internal_path(folder.string())));
    return folder / platform::text::utf16_to_utf8(member);
  }

  std::unique_ptr<gps::DriverNMEA> driver_;
};

const std::vector<std::wstring> kArchiveMembers = {L"track.0", L"track.1", L"track.2", L"track.3",
                                                   L"track.4", L"track.5", L"track.6", L"track.7",
                                                   L"track.8", L"track.9", L"track.xml", L"Doc.kml"};

TEST_F(RecorderScenario, ADayWithPausesPassesAGapAndARestartEndsInADatedArchive) {
  const fs::path card_folder = dir_ / "card" / "docs" / "Morlenta";
  start();
  // 23:50 local on 2008-05-17.
  Receiver gps(17, 21 * 3600 + 50 * 60);
  for (int i = 0; i < 120; ++i) send(gps.step(1.5, 0.0, 1.5));  // walk north
  send(gps.step(0.3, 0.0, 0.3));                                // stop: a Break
  for (int i = 0; i < 59; ++i) send(gps.step(0.1, 0.0, 0.0));
  for (int i = 0; i < 10; ++i) send(gps.step(1.5, 1.5, 0.0));   // on east
  document_->add_mark(L"Bench", MarkType::Pushpin, 0.0);
  for (int i = 0; i < 50; ++i) send(gps.step(1.5, 1.5, 0.0));   // 75 m away
  for (int i = 0; i < 70; ++i) send(gps.step(1.5, -1.5, 0.0));  // back past the bench: a Pass
  gps.skip(90);                                                 // no reception: a Disconnect
  for (int i = 0; i < 30; ++i) send(gps.step(1.5, -1.5, 0.0));
  const int day_one = points_seen();
  EXPECT_EQ(day_one, 339) << "every fix but the last, which the driver holds until the next";
  ASSERT_NE(document_->track(), nullptr);
  std::vector<int32_t> types;
  for (const Mark& m : document_->track()->marks) types.push_back(m.type);
  EXPECT_THAT(types, ElementsAre(MarkType::Track_begin, MarkType::Break, MarkType::Pushpin, MarkType::Pass,
                                 MarkType::Disconnect));

  // The program ends and starts again: the stored copy is the plain archive of the day, and the
  // reopened track ends with a Disconnect.
  stop();
  EXPECT_TRUE(fs::exists(card_folder / "2008-05-17.kmz"));
  start();
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(document_->track()->marks.back().type, MarkType::Disconnect);
  EXPECT_EQ(document_->track()->marks.back().index, day_one);

  // Fixes after midnight local: the old track goes to the card, the new one begins.
  gps.set_day(17, 22 * 3600 + 1 * 60);
  for (int i = 0; i < 20; ++i) send(gps.step(1.5, 0.0, 1.5));
  const int day_two = points_seen();
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(document_->track()->date.day(), 18u);
  ASSERT_FALSE(document_->track()->marks.empty());
  EXPECT_EQ(document_->track()->marks.front().type, MarkType::Track_begin);
  EXPECT_EQ(document_->track()->marks.front().index, 0);
  EXPECT_EQ(document_->track()->track().count(0), day_two);

  // The copy stored at the end held an earlier state of the day's track: stored again, the track
  // replaces it.
  std::vector<std::string> stored;
  for (const auto& entry : fs::directory_iterator(card_folder)) stored.push_back(entry.path().filename().string());
  EXPECT_THAT(stored, UnorderedElementsAre("2008-05-17.kmz"));
  const fs::path archive = card_folder / "2008-05-17.kmz";
  EXPECT_THAT(members(archive), UnorderedElementsAreArray(kArchiveMembers));
  EXPECT_EQ(members(archive).back(), L"Doc.kml");

  // Read back: every point, the marks with the restart's Disconnect, and the placemarks.
  EXPECT_EQ(fs::file_size(extract(archive, L"track.0", "back")), static_cast<uintmax_t>(day_one) * 32u);
  extract(archive, L"track.xml", "back");
  TrackMarks marks(platform::internal_path((dir_ / "back" / "track").string()));
  EXPECT_EQ(marks.date.day(), 17u);
  EXPECT_EQ(marks.date.hour(), 23u);
  types.clear();
  for (const Mark& m : marks.marks) types.push_back(m.type);
  EXPECT_THAT(types, ElementsAre(MarkType::Track_begin, MarkType::Break, MarkType::Pushpin, MarkType::Pass,
                                 MarkType::Disconnect, MarkType::Disconnect));
  EXPECT_EQ(marks.marks[2].name, L"Bench");
  EXPECT_NEAR(marks.marks[0].value, 415.0, 2.0) << "the track's distance";
  EXPECT_LT(marks.marks[3].value, 10.0) << "the closest approach";

  const fs::path kml_path = extract(archive, L"Doc.kml", "back");
  gps::KmlDocument kml(platform::internal_path(kml_path.string()));
  // Runs: Track_begin, Pushpin, Pass, the gap's Disconnect; the restart's has no point after it.
  EXPECT_EQ(kml.line_placemarks().size(), 4u);
  EXPECT_EQ(kml.point_placemarks().size(), 5u);  // four "golf" and the Break's "coffee"
  const std::string text = read_file(kml_path);
  const std::vector<std::string> names = names_in(text);
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names[0].rfind("Track_begin ", 0), 0u) << names[0];
  EXPECT_EQ(names[2].rfind("Bench ", 0), 0u) << names[2];
  EXPECT_EQ(names[3].rfind("Pass ", 0), 0u) << names[3];
  EXPECT_EQ(names[4].rfind("Disconnect ", 0), 0u) << names[4];
  EXPECT_NE(text.find("Break 1:"), std::string::npos) << "the pause's length in its description";
  EXPECT_NE(text.find("FFFF0000"), std::string::npos);
  stop();
}

TEST_F(RecorderScenario, AnExportThatCannotBeWrittenLosesNothingAndALaterOneSucceeds) {
  start();
  Receiver gps(18, 8 * 3600);
  for (int i = 0; i < 200; ++i) send(gps.step(1.5, 1.5, 0.0));
  const int recorded = points_seen();
  ASSERT_GE(recorded, 199);

  // Both storage folders are blocked by files where the folders should be.
  fs::create_directories(dir_ / "card" / "docs");
  std::ofstream(dir_ / "card" / "docs" / "Morlenta") << "x";
  std::ofstream(dir_ / "docs" / "Morlenta") << "x";
  set_log(true);
  EXPECT_EQ(document_->close_track(), Document::Closed::not_stored);
  EXPECT_NE(log_text().find(L"could not be written"), std::wstring::npos) << "the log says what failed";
  set_log(false);
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(document_->track()->track().count(0), recorded);
  driver_.reset();
  EXPECT_FALSE(document_->shut_down());
  document_.reset();
  EXPECT_EQ(fs::file_size(today("track.0")), static_cast<uintmax_t>(recorded) * 32u);
  EXPECT_TRUE(fs::exists(today("track.xml")));

  // The card is back: recording goes on into the same track and the command New stores it.
  fs::remove(dir_ / "card" / "docs" / "Morlenta");
  start();
  for (int i = 0; i < 10; ++i) send(gps.step(1.5, 1.5, 0.0));
  const int total = recorded + points_seen();
  EXPECT_EQ(document_->close_track(), Document::Closed::closed);
  const fs::path archive = dir_ / "card" / "docs" / "Morlenta" / "2008-05-18_1.kmz";
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_EQ(fs::file_size(extract(archive, L"track.0", "back")), static_cast<uintmax_t>(total) * 32u);
  EXPECT_TRUE(fs::is_empty(dir_ / "tracks" / "today"));
  driver_.reset();
  document_.reset();
}

}  // namespace
}  // namespace document_testing
