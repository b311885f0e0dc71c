// The Document on its own: detectors at their boundaries with the hints they send, the day rule,
// pausing, the driver, today's track across restarts, archives, storage folders and settings.
#include "model/document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "foundation/xml.h"
#include "foundation/registry.h"
#include "gps/kmz.h"
#include "gps/port_list.h"
#include "model/tests/helpers/document_fixture.h"
#include "tests/support/files.h"

namespace document_testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The longitude whose 2-D distance from the origin is exactly `metres`.
double exact_east(double metres) {
  gps::Point origin = fix(0, 0.0);
  gps::Point p = origin;
  p.longitude = metres / gps::metres_per_degree_longitude;
  for (int i = 0; i < 8 && gps::distance(origin, p, false) != metres; ++i)
    p.longitude = std::nextafter(p.longitude, gps::distance(origin, p, false) < metres ? 1.0 : -1.0);
  EXPECT_EQ(gps::distance(origin, p, false), metres);
  return p.longitude * gps::metres_per_degree_longitude;
}

class DocumentTest : public DocumentEnvironment {
 protected:
  void feed(const gps::Point& p) { document_->on_point(nullptr, p, p.time); }
  std::vector<int> feed_hints(const gps::Point& p) {
    view_.take();
    feed(p);
    return view_.take();
  }
  int count(int32_t type) const {
    const auto& marks = document_->track()->marks;
    return static_cast<int>(std::count_if(marks.begin(), marks.end(), [&](const Mark& m) { return m.type == type; }));
  }
  std::vector<int32_t> types() const {
    std::vector<int32_t> out;
    for (const Mark& m : document_->track()->marks) out.push_back(m.type);
    return out;
  }
  int points() const { return document_->track()->track().count(0); }
  // The points in the archive of 2008-05-17; -1 without that archive or its level 0.
  int archived_points() {
    const fs::path archive = dir_ / "docs" / "Morlenta" / "2008-05-17.kmz";
    if (!fs::exists(archive)) return -1;
    gps::GoogleEarthKMZ kmz(platform::internal_path(archive.string()), gps::GoogleEarthKMZ::mode_read);
    fs::create_directories(dir_ / "out");
    if (!kmz.extract(L"track.0", platform::internal_path((dir_ / "out").string()))) return -1;
    return static_cast<int>(fs::file_size(dir_ / "out" / "track.0") / 32);
  }
};

TEST_F(DocumentTest, FirstFixBeginsATrackInTodaysFiles) {
  make_document();
  EXPECT_THAT(feed_hints(fix(0, 0.0)), ElementsAre(Hint::Point, Hint::TrackChanged, Hint::TrackChanged));
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_THAT(types(), ElementsAre(MarkType::Track_begin));
  EXPECT_EQ(document_->track()->date.hour(), 12u);  // local, two hours east
  EXPECT_EQ(points(), 1);
  EXPECT_TRUE(fs::exists(today("track.xml")));
  EXPECT_TRUE(fs::exists(today("track.0")));
  // Invalid fixes never get in.
  gps::Point bad = fix(1000, 0.0);
  bad.satellites = 2;
  EXPECT_TRUE(feed_hints(bad).empty());
}

TEST_F(DocumentTest, PauseBeginsBelowWalkingPaceOnly) {
  struct Case {
    double speed;
    bool pauses;
  };
  for (const Case& c : {Case{0.4166666, false}, Case{0.4166665, true}, Case{0.0, false}}) {
    SCOPED_TRACE(c.speed);
    fs::remove_all(dir_ / "tracks");
    make_document();
    feed(fix(0, 0.0, 0.0, 2.0));
    const std::vector<int> expected = c.pauses ? std::vector<int>{Hint::Point, Hint::Break, Hint::TrackChanged}
                                               : std::vector<int>{Hint::Point, Hint::TrackChanged};
    EXPECT_THAT(feed_hints(fix(1000, 0.0, 0.0, c.speed)), ElementsAreArray(expected));
    EXPECT_EQ(document_->analysis().paused, c.pauses);
    EXPECT_EQ(count(MarkType::Break), c.pauses ? 1 : 0);
  }
}

TEST_F(DocumentTest, PauseEndsBeyondFiftyMetresAndFollowsTheSlowestPoint) {
  for (double rise : {50.0, 50.01}) {
    SCOPED_TRACE(rise);
    fs::remove_all(dir_ / "tracks");
    make_document();
    feed(fix(0, 0.0, 0.0, 2.0));
    feed(fix(1000, 0.0, 0.0, 0.4));
    ASSERT_TRUE(document_->analysis().paused);
    feed(fix(3000, 0.0, 0.0, 0.4, 100.0 + rise));
    EXPECT_EQ(document_->analysis().paused, rise == 50.0);
    EXPECT_DOUBLE_EQ(document_->break_mark().value, 2.0);
  }
  // A slower point within the radius becomes the pause point and moves the Break mark.
  fs::remove_all(dir_ / "tracks");
  make_document();
  feed(fix(0, 0.0, 0.0, 2.0));
  feed(fix(1000, 0.0, 0.0, 0.4));
  EXPECT_THAT(feed_hints(fix(2000, 1.0, 0.0, 0.2)),
              ElementsAre(Hint::Point, Hint::Break, Hint::SlowDown, Hint::TrackChanged));
  EXPECT_EQ(document_->break_mark().index, 2);
  EXPECT_DOUBLE_EQ(document_->break_mark().value, 1.0);
}

TEST_F(DocumentTest, PassNeedsMoreThanTwentyMetresAwayThenLessThanTen) {
  make_document();
  feed(fix(0, 0.0));
  document_->add_mark(L"pin", MarkType::Pushpin, 0.0);
  EXPECT_EQ(document_->analysis().pass_state, AnalysisState::PassPlaced);
  feed(fix(1000, 0.0));
  EXPECT_EQ(document_->analysis().pass_state, AnalysisState::PassNear);
  feed(fix(2000, exact_east(20.0)));
  EXPECT_EQ(document_->analysis().pass_state, AnalysisState::PassNear);
  feed(fix(3000, 20.01));
  EXPECT_EQ(document_->analysis().pass_state, AnalysisState::PassAway);
  EXPECT_THAT(feed_hints(fix(4000, exact_east(10.0))), ElementsAre(Hint::Point, Hint::TrackChanged));
  EXPECT_EQ(count(MarkType::Pass), 0);
  EXPECT_THAT(feed_hints(fix(5000, 9.99)), ElementsAre(Hint::Point, Hint::TrackChanged, Hint::Pass, Hint::TrackChanged));
  EXPECT_EQ(document_->analysis().pass_state, AnalysisState::PassBack);
  EXPECT_NEAR(document_->pass_mark().value, 9.99, 1e-9);
  EXPECT_EQ(document_->pass_mark().index, 5);

  // Closer points move the Pass mark, past a Disconnect that came in meanwhile: the list stays
  // sorted and the pass index still names the Pass.
  feed(fix(66000, 8.0));  // a gap: Disconnect at 6
  feed(fix(67000, 6.0));
  feed(fix(68000, 4.0));
  const auto& marks = document_->track()->marks;
  EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));
  EXPECT_EQ(document_->pass_mark().type, MarkType::Pass);
  EXPECT_EQ(document_->pass_mark().index, 7);
  EXPECT_NEAR(document_->pass_mark().value, 4.0, 1e-6);
  // Away again: the detector waits for the next return.
  feed(fix(69000, 30.0));
  feed(fix(70000, 30.0));
  EXPECT_EQ(document_->analysis().pass_state, AnalysisState::PassAway);
}

TEST_F(DocumentTest, AGapOfMoreThanSixtySecondsIsADisconnection) {
  struct Case {
    int64_t ms;
    bool gap;
  };
  for (const Case& c : {Case{60000, false}, Case{60001, true}}) {
    SCOPED_TRACE(c.ms);
    fs::remove_all(dir_ / "tracks");
    make_document();
    feed(fix(0, 0.0));
    const std::vector<int> hints = feed_hints(fix(c.ms, 0.0, 0.0, 3.0, 110.0));
    EXPECT_EQ(hints.size(), c.gap ? 3u : 2u);
    EXPECT_EQ(count(MarkType::Disconnect), c.gap ? 1 : 0);
    EXPECT_DOUBLE_EQ(document_->start_mark().value, c.gap ? 0.0 : 10.0);
  }
}

TEST_F(DocumentTest, TrendsNeedTwoRecentPointsWithinTwoSeconds) {
  struct Case {
    double speeds[3];
    double altitudes[3];
    int64_t last_ms;
    std::vector<int> hints;
  };
  const Case cases[] = {
      {{10.0, 8.5, 7.0}, {100.0, 101.0, 102.0}, 2000, {Hint::Point, Hint::SlowDown, Hint::Lift, Hint::TrackChanged}},
      {{10.0, 8.5, 7.0}, {100.0, 101.0, 102.0}, 2001, {Hint::Point, Hint::TrackChanged}},
      {{4.0, 5.0, 6.0}, {100.0, 99.0, 98.0}, 2000, {Hint::Point, Hint::SpeedUp, Hint::Slope, Hint::TrackChanged}},
      {{4.0, 5.0, 5.4}, {100.0, 100.0, 100.0}, 2000, {Hint::Point, Hint::TrackChanged}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_ms);
    fs::remove_all(dir_ / "tracks");
    make_document();
    feed(fix(0, 0.0, 0.0, c.speeds[0], c.altitudes[0]));
    feed(fix(1000, 0.0, 0.0, c.speeds[1], c.altitudes[1]));
    EXPECT_THAT(feed_hints(fix(c.last_ms, 0.0, 0.0, c.speeds[2], c.altitudes[2])), ElementsAreArray(c.hints));
  }
}

// 2008-05-17 23:59:00 local is 21:59:00 UTC, 11 h 59 min after the fixture's origin.
constexpr int64_t kLateEvening = (11 * 60 + 59) * 60 * 1000;
constexpr int64_t kMinute = 60 * 1000;

TEST_F(DocumentTest, ATrackRunsPastMidnightWhileThePointsKeepComing) {
  make_document();
  feed(fix(kLateEvening, 0.0));
  feed(fix(kLateEvening + 2 * kMinute, 0.0));
  EXPECT_EQ(points(), 2);
  EXPECT_EQ(document_->track()->date.day(), 17u);
  EXPECT_FALSE(fs::exists(dir_ / "docs" / "Morlenta"));
}

TEST_F(DocumentTest, ANewDayAfterAMarkAtTheEndStoresTheTrackAndBeginsAnother) {
  make_document();
  feed(fix(kLateEvening, 0.0));
  document_->add_mark(L"", MarkType::Disconnect, 0.0);
  feed(fix(kLateEvening + 2 * kMinute, 0.0));
  EXPECT_TRUE(fs::exists(dir_ / "docs" / "Morlenta" / "2008-05-17.kmz"));
  EXPECT_EQ(document_->track()->date.day(), 18u);
  EXPECT_THAT(types(), ElementsAre(MarkType::Track_begin));
  EXPECT_EQ(points(), 1);
}

TEST_F(DocumentTest, APinnedTrackTakesTheNewDaysPointsAndIsStoredWholeAtTheFirstFixAfterTheUnpin) {
  make_document();
  feed(fix(kLateEvening, 0.0));
  document_->add_mark(L"", MarkType::Disconnect, 0.0);
  MarkedTrack* shown = document_->track();
  document_->pin_track();
  document_->pin_track();  // pins nest: a second screen on the same track
  feed(fix(kLateEvening + 2 * kMinute, 0.0));
  feed(fix(kLateEvening + 3 * kMinute, 0.0));
  document_->unpin_track();
  feed(fix(kLateEvening + 4 * kMinute, 0.0));
  EXPECT_EQ(document_->track(), shown) << "the track a screen shows is never deleted under it";
  EXPECT_EQ(points(), 4);
  EXPECT_EQ(document_->track()->date.day(), 17u);
  EXPECT_FALSE(fs::exists(dir_ / "docs" / "Morlenta"));
  document_->unpin_track();
  document_->unpin_track();  // one release too many changes nothing
  feed(fix(kLateEvening + 5 * kMinute, 0.0));
  EXPECT_EQ(document_->track()->date.day(), 18u);
  EXPECT_EQ(points(), 1);
  EXPECT_EQ(archived_points(), 4) << "the points recorded while pinned are stored";
}

TEST_F(DocumentTest, AFailedExportAtTheNewDayKeepsRecordingAndTriesAgainAMinuteLater) {
  make_document();
  feed(fix(kLateEvening, 0.0));
  document_->add_mark(L"", MarkType::Disconnect, 0.0);
  // A file where the folder should be: no archive can be made there.
  std::ofstream(dir_ / "docs" / "Morlenta") << "x";
  feed(fix(kLateEvening + 2 * kMinute, 0.0));
  EXPECT_EQ(document_->track()->date.day(), 17u);
  EXPECT_EQ(points(), 2);
  platform::clock::advance(30000);
  feed(fix(kLateEvening + 2 * kMinute + 30000, 0.0));
  EXPECT_EQ(points(), 3);
  fs::remove(dir_ / "docs" / "Morlenta");
  platform::clock::advance(20000);
  feed(fix(kLateEvening + 2 * kMinute + 50000, 0.0));
  EXPECT_EQ(points(), 4) << "tried again within the minute";
  platform::clock::advance(11000);
  feed(fix(kLateEvening + 2 * kMinute + 61000, 0.0));
  EXPECT_EQ(document_->track()->date.day(), 18u);
  EXPECT_EQ(points(), 1);
  EXPECT_EQ(archived_points(), 4) << "every point of the old track is stored";
}

TEST_F(DocumentTest, PointsReachTheFilesAtLeastOnceAMinute) {
  make_document();
  for (int i = 0; i <= 61; ++i) {
    feed(fix(i * 1000, 0.0));
    platform::clock::advance(1000);
  }
  EXPECT_GE(fs::file_size(today("track.0")), 61u * 32u);
}

TEST_F(DocumentTest, AMinuteOfImplausibleFixesRestartsTheAnalysis) {
  make_document();
  feed(fix(0, 0.0));
  // 10 km away, a second later, again and again: implausible after the first point.
  for (int i = 1; i <= 61; ++i) feed(fix(i * 1000, 10000.0));
  EXPECT_EQ(points(), 1);
  feed(fix(62000, 10000.0));
  feed(fix(63000, 10000.0));
  EXPECT_EQ(points(), 2) << "the point after the reset is taken";
}

// The receiver's time jumps back 4 minutes (a reset; a looped recording) while the fixes keep
// arriving a second apart: they are dropped for a minute, the screens hear that the receiver is
// alive, then the analysis starts afresh and the fixes go on in a run of their own. Nothing shows
// a negative duration, and no line joins the two runs.
TEST_F(DocumentTest, TimeThatGoesBackIsDroppedForAMinuteThenBeginsARunOfItsOwn) {
  make_document();
  for (int i = 0; i < 10; ++i) feed(fix(i * 1000, i * 1.0));
  const int64_t back = 10'000 - 4 * 60'000;
  std::vector<int> hints;
  int i = 0;
  for (; i <= 61; ++i) {
    const gps::Point p = fix(back + i * 1000, i * 1.0);
    view_.take();
    document_->on_point(nullptr, p, utc_at_ms(10'000 + i * 1000));
    for (int h : view_.take()) hints.push_back(h);
  }
  EXPECT_EQ(points(), 10);
  EXPECT_EQ(std::count(hints.begin(), hints.end(), Hint::Point), 0);
  EXPECT_GE(std::count(hints.begin(), hints.end(), Hint::GpsNoFix), 60) << "the GPS state is told at each drop";
  EXPECT_EQ(document_->track()->marks.back().type, MarkType::Disconnect);
  EXPECT_EQ(document_->track()->marks.back().index, 10);
  for (; i < 70; ++i) document_->on_point(nullptr, fix(back + i * 1000, i * 1.0), utc_at_ms(10'000 + i * 1000));
  EXPECT_EQ(points(), 18);
  // Two runs: 9 s and 7 s; the step back counts as no time.
  EXPECT_DOUBLE_EQ(track_duration(*document_->track()), 16.0);
  EXPECT_THAT(types(), ElementsAre(MarkType::Track_begin, MarkType::Disconnect));

  ASSERT_TRUE(document_->shut_down());
  const fs::path archive = dir_ / "docs" / "Morlenta" / "2008-05-17.kmz";
  gps::GoogleEarthKMZ kmz(platform::internal_path(archive.string()), gps::GoogleEarthKMZ::mode_read);
  ASSERT_TRUE(kmz.extract(L"Doc.kml", platform::internal_path(dir_.string())));
  const std::string kml = test_support::read_file(dir_ / "Doc.kml");
  EXPECT_EQ(kml.find("Duration -"), std::string::npos) << kml;
  EXPECT_NE(kml.find("Duration 9 Second"), std::string::npos) << kml;
  EXPECT_NE(kml.find("Duration 7 Second"), std::string::npos) << kml;
  // The first run's line ends at its own last point, not at the second run's first.
  const size_t line = kml.find("<LineString>");
  ASSERT_NE(line, std::string::npos);
  const std::string coordinates = kml.substr(line, kml.find("</LineString>", line) - line);
  EXPECT_EQ(std::count(coordinates.begin(), coordinates.end(), ','), 2 * 10) << coordinates;
}

// A week-number rollover puts the fixes years back: after the minute they begin a new track on
// their own date, and the day's track is stored as after any change of day.
TEST_F(DocumentTest, TimeThatGoesBackToAnotherDayBeginsANewTrackAfterTheMinute) {
  make_document();
  for (int i = 0; i < 5; ++i) feed(fix(i * 1000, i * 1.0));
  const int64_t rollover = -int64_t{1024} * 7 * 24 * 3600 * 1000;
  for (int i = 0; i <= 65; ++i)
    document_->on_point(nullptr, fix(rollover + 5000 + i * 1000, 5.0 + i), utc_at_ms(5000 + i * 1000));
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(document_->track()->date.year(), 1988u);
  EXPECT_GT(points(), 0);
  EXPECT_EQ(archived_points(), 5);
}

// Files of the user's that cannot be written are told once per cause, with the path and the
// system's reason, and again only after a write of that cause worked in between.
TEST_F(DocumentTest, WritesThatFailAreToldOncePerCause) {
  // A file where the state folder's parent must be: refused for any user.
  test_support::write_file(dir_ / "blocked", "");
  home_->set("MORLENTA_STATE_PATH", (dir_ / "blocked" / "state").string());
  std::vector<std::pair<std::wstring, std::wstring>> told;
  Document::Seams s = seams();
  s.write_failed = [&told](const std::wstring& path, const std::wstring& reason) { told.emplace_back(path, reason); };
  document_ = std::make_unique<Document>(std::move(s));
  const std::wstring state = platform::internal_path((dir_ / "blocked" / "state").string());
  for (int i = 0; i < 5; ++i) feed(fix(i * 1000, i * 1.0));
  EXPECT_FALSE(document_->save_settings());
  EXPECT_FALSE(document_->save_settings());
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].first, state + L"\\tracks\\today");
  EXPECT_EQ(told[1].first, state + L"\\Settings.xml");
  for (const auto& t : told) EXPECT_EQ(t.second, L"Not a directory");

  // The folder can be written again: the settings are stored, and a later failure is told anew.
  fs::remove(dir_ / "blocked");
  EXPECT_TRUE(document_->save_settings());
  EXPECT_TRUE(fs::exists(dir_ / "blocked" / "state" / "Settings.xml"));
  fs::remove_all(dir_ / "blocked");
  test_support::write_file(dir_ / "blocked", "");
  EXPECT_FALSE(document_->save_settings());
  EXPECT_EQ(told.size(), 3u);
  document_.reset();
}

// New is the user's own command: each one that cannot store the track is told, although the run
// of archive failures was told already; the track and its files stay. The end of the program
// reports the archive it could not write, and the settings alone as well.
TEST_F(DocumentTest, ANewThatCannotStoreIsToldEachTimeAndTheEndReportsWhatFailed) {
  std::vector<std::wstring> told;
  Document::Seams s = seams();
  s.write_failed = [&told](const std::wstring& path, const std::wstring&) { told.push_back(path); };
  document_ = std::make_unique<Document>(s);
  feed(fix(0, 0.0));
  feed(fix(1000, 1.0));
  test_support::write_file(dir_ / "docs" / "Morlenta", "x");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(document_->close_track(), Document::Closed::not_stored);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], told[1]);
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(points(), 2);
  EXPECT_TRUE(fs::exists(today("track.0")));
  EXPECT_FALSE(document_->shut_down());
  EXPECT_EQ(told.size(), 2u) << "the end is in the same run of failures";
  document_.reset();

  // Nothing recorded, but the settings cannot be written: the end says so.
  test_support::write_file(dir_ / "blocked", "");
  home_->set("MORLENTA_STATE_PATH", (dir_ / "blocked" / "state").string());
  document_ = std::make_unique<Document>(s);
  EXPECT_FALSE(document_->shut_down());
  document_.reset();
}

// The marks file cannot be written out (a folder holds its name): no archive is made of stale
// files, and New keeps the track rather than deleting the only copy of its marks.
TEST_F(DocumentTest, NoArchiveIsMadeOfFilesThatCouldNotBeWrittenOut) {
  make_document();
  feed(fix(0, 0.0));
  feed(fix(1000, 1.0));
  document_->add_mark(L"Summit", MarkType::Pushpin, 0.0);
  fs::remove(today("track.xml"));
  fs::create_directories(today("track.xml") / "in the way");
  EXPECT_EQ(document_->close_track(), Document::Closed::not_stored);
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(document_->track()->marks.back().name, L"Summit");
  EXPECT_FALSE(fs::exists(dir_ / "docs" / "Morlenta" / "2008-05-17_1.kmz"));
  EXPECT_TRUE(fs::exists(today("track.0")));
  fs::remove_all(today("track.xml"));
  EXPECT_EQ(document_->close_track(), Document::Closed::closed);
  EXPECT_TRUE(fs::exists(dir_ / "docs" / "Morlenta" / "2008-05-17_1.kmz"));
}

TEST_F(DocumentTest, PausingKeepsTheDriverFor300SecondsThenSwitchesItOff) {
  give_drivers_ = true;
  make_document();
  document_->start_gps();
  gps::Driver* first = document_->driver();
  ASSERT_NE(first, nullptr);
  view_.take();
  document_->set_recording(false);
  EXPECT_THAT(view_.take(), ElementsAre(Hint::TrackChanged));
  // Paused: fixes only reach the views.
  EXPECT_THAT(feed_hints(fix(0, 0.0)), ElementsAre(Hint::Point));
  EXPECT_EQ(document_->track(), nullptr);
  platform::clock::advance(299000);
  pump();
  document_->set_recording(true);
  EXPECT_EQ(document_->driver(), first);
  EXPECT_EQ(drivers_made_, 1);
  EXPECT_THAT(view_.take(), ElementsAre(Hint::TrackChanged));

  document_->set_recording(false);
  view_.take();
  ASSERT_TRUE(next_timer());
  EXPECT_EQ(document_->driver(), nullptr);
  EXPECT_THAT(view_.take(), ElementsAre(Hint::GpsNoFix));
  document_->set_recording(true);
  EXPECT_EQ(drivers_made_, 2);
  EXPECT_NE(document_->driver(), nullptr);
}

TEST_F(DocumentTest, NoSavedPortGivesNoDriver) {
  document_ = std::make_unique<Document>();
  document_->add_view(&view_);
  document_->set_recording(true);
  EXPECT_EQ(document_->driver(), nullptr);
  // With a port but no rate there is none either.
  liba::registry_write_string(gps::kGpsSettingsKey, L"port", L"COM7:");
  document_->start_gps();
  EXPECT_EQ(document_->driver(), nullptr);
  view_.take();
  document_->on_gps_change(document_->driver());
  EXPECT_THAT(view_.take(), ElementsAre(Hint::GpsNoFix));
}

TEST_F(DocumentTest, StartingTheGpsDeletesTheOldDriverFirst) {
  Document::Seams s = seams();
  bool old_present = false;
  s.driver_factory = [&](gps::Driver::Listener* listener) -> std::unique_ptr<gps::Driver> {
    old_present = document_ && document_->driver() != nullptr;
    return std::make_unique<gps::DriverNMEA>(listener);
  };
  document_ = std::make_unique<Document>(s);
  document_->start_gps();
  document_->start_gps();
  EXPECT_FALSE(old_present);
  EXPECT_NE(document_->driver(), nullptr);
}

TEST_F(DocumentTest, TheGpsDialogBorrowsTheDriverAndHandsItsOwnBack) {
  give_drivers_ = true;
  make_document().start_gps();
  std::unique_ptr<gps::Driver> borrowed = document_->take_driver();
  EXPECT_NE(borrowed, nullptr);
  EXPECT_EQ(document_->driver(), nullptr);
  // While the dialog runs it passes the points on: recording goes on without a driver.
  feed(fix(0, 0.0));
  EXPECT_EQ(points(), 1);
  gps::Driver* returned = borrowed.get();
  document_->put_driver(std::move(borrowed));
  EXPECT_EQ(document_->driver(), returned);
  document_->put_driver(std::make_unique<gps::DriverNMEA>(document_.get()));
  EXPECT_NE(document_->driver(), returned);
}

TEST_F(DocumentTest, GpsChangesReportAFixOnlyInStatePosition) {
  make_document();
  view_.take();
  document_->on_gps_change(nullptr);
  gps::DriverNMEA driver;
  document_->on_gps_change(&driver);
  EXPECT_THAT(view_.take(), ElementsAre(Hint::GpsNoFix, Hint::GpsNoFix));
}

TEST_F(DocumentTest, ReopeningTodaysTrackAddsADisconnectAndRestoresThePassState) {
  make_document().open_today_track();
  EXPECT_EQ(document_->track(), nullptr) << "no marks file: no track until the first fix";
  for (int i = 0; i < 3; ++i) feed(fix(i * 1000, i * 2.0));
  document_->add_mark(L"pin", MarkType::Pushpin, 0.0);
  feed(fix(3000, 6.0));
  make_document().open_today_track();
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_THAT(types(), ElementsAre(MarkType::Track_begin, MarkType::Pushpin, MarkType::Disconnect));
  EXPECT_EQ(document_->track()->marks.back().index, 4);
  EXPECT_EQ(document_->analysis().pass_state, AnalysisState::PassNear);
  EXPECT_NEAR(document_->analysis().pushpin_point.longitude, fix(3000, 6.0).longitude, 1e-7);

  // A Pushpin at the end restores state 1.
  document_->add_mark(L"end", MarkType::Pushpin, 0.0);
  make_document().open_today_track();
  EXPECT_EQ(document_->analysis().pass_state, AnalysisState::PassPlaced);
}

TEST_F(DocumentTest, ReopeningRecoversLostMarksAndRebuildsBrokenLevels) {
  make_document();
  for (int i = 0; i < 40; ++i) feed(fix(i * 1000, i * 3.0));
  document_.reset();
  fs::remove(today("track.xml"));
  for (int level = 1; level < 10; ++level) fs::resize_file(today(("track." + std::to_string(level)).c_str()), 0);
  make_document().open_today_track();
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(points(), 40);
  EXPECT_EQ(document_->track()->date.hour(), 12u);
  EXPECT_THAT(types(), ElementsAre(MarkType::Track_begin, MarkType::Disconnect));
  EXPECT_GT(document_->track()->track().count(1), 0);
  EXPECT_TRUE(document_->track()->track().check());
  // The next fix continues it, nothing cleared.
  feed(fix(40000, 120.0));
  EXPECT_EQ(points(), 41);
}

TEST_F(DocumentTest, ClosingStoresNumberedArchivesAndEmptiesTodaysFolder) {
  for (int round = 1; round <= 2; ++round) {
    make_document();
    // Two recordings of the day: each its own archive.
    feed(fix(round * 10000, 0.0));
    feed(fix(round * 10000 + 1000, 1.0));
    EXPECT_EQ(document_->close_track(), Document::Closed::closed);
    EXPECT_EQ(document_->track(), nullptr);
    EXPECT_TRUE(fs::exists(dir_ / "docs" / "Morlenta" / ("2008-05-17_" + std::to_string(round) + ".kmz")));
    EXPECT_TRUE(fs::is_empty(dir_ / "tracks" / "today"));
  }
  // When nothing can be stored the track and its files stay.
  make_document();
  feed(fix(0, 0.0));
  fs::remove_all(dir_ / "docs" / "Morlenta");
  std::ofstream(dir_ / "docs" / "Morlenta") << "x";
  EXPECT_EQ(document_->close_track(), Document::Closed::not_stored);
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(points(), 1);
  EXPECT_TRUE(fs::exists(today("track.0")));
}

TEST_F(DocumentTest, ExportGoesToTheLargestVolumeAndFallsBackToTheOthers) {
  make_document();
  const std::wstring docs = platform::internal_path((dir_ / "docs" / "Morlenta").string());
  const std::wstring card = platform::internal_path((dir_ / "card" / "docs" / "Morlenta").string());
  EXPECT_TRUE(os::path_equal(document_->export_folder(), docs));
  use_card();
  std::vector<std::wstring> folders;
  document_->storage_folders(folders);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_TRUE(os::path_equal(folders[0], docs));
  EXPECT_TRUE(os::path_equal(folders[1], card));
  EXPECT_TRUE(os::path_equal(document_->export_folder(), card));
  // Equal volumes: the first wins.
  Document::Seams s = seams();
  s.volume_size = [](const std::wstring&) { return 5e8; };
  document_.reset();
  document_ = std::make_unique<Document>(s);
  EXPECT_TRUE(os::path_equal(document_->export_folder(), docs));

  // The card refuses: the archive goes to the documents folder instead.
  make_document();
  feed(fix(0, 0.0));
  fs::create_directories(dir_ / "card" / "docs");
  std::ofstream(dir_ / "card" / "docs" / "Morlenta") << "x";
  EXPECT_TRUE(document_->shut_down());
  EXPECT_TRUE(fs::exists(dir_ / "docs" / "Morlenta" / "2008-05-17.kmz"));
}

TEST_F(DocumentTest, TrackFileNamesAndArchiveNames) {
  struct Case {
    const wchar_t* path;
    bool track_file;
  };
  for (const Case& c : {Case{L"a\\track.0", true}, Case{L"track.9", true}, Case{L"track.XmL", true},
                        Case{L"track.10", false}, Case{L"track.kmz", false}, Case{L"dir.1\\track", false},
                        Case{L"track", false}})
    EXPECT_EQ(is_track_file_name(c.path), c.track_file) << platform::text::utf16_to_utf8(c.path);
  const DateTime date = to_local_time(utc_at_ms(0));
  EXPECT_EQ(kmz_file_name(L"", date, false), L"2008-05-17.kmz");
  fs::create_directories(dir_ / "k");
  const std::wstring folder = platform::internal_path((dir_ / "k").string());
  EXPECT_EQ(os::path_file_name(kmz_file_name(folder, date, true)), L"2008-05-17_1.kmz");
  std::ofstream(dir_ / "k" / "2008-05-17_1.kmz") << "x";
  EXPECT_EQ(os::path_file_name(kmz_file_name(folder, date, true)), L"2008-05-17_2.kmz");
}

TEST_F(DocumentTest, SettingsRoundTripAndDamagedValues) {
  make_document();
  document_->settings.language = L"Deutsch";
  document_->settings.unit_system = 2;
  document_->view_icons = true;
  document_->view_mode = 1;
  EXPECT_TRUE(document_->save_settings());
  XmlNode root = xml_find_child(xml_load(kSettingsPath), L"Morlenta");
  std::wstring text;
  EXPECT_TRUE(xml_get_attribute(xml_find_child(root, L"Settings"), L"language", text));
  EXPECT_EQ(text, L"Deutsch");
  EXPECT_TRUE(xml_get_attribute(xml_find_child(root, L"View"), L"view_icons", text));
  EXPECT_EQ(text, L"true");

  make_document().load_settings();
  EXPECT_EQ(document_->settings.language, L"Deutsch");
  EXPECT_EQ(document_->settings.unit_system, 2);
  EXPECT_TRUE(document_->view_icons);
  EXPECT_EQ(document_->view_mode, 1);

  std::ofstream(dir_ / "Settings.xml")
      << "<Morlenta><Settings language=\"\" unit_system=\"7\"/></Morlenta>";
  make_document().load_settings();
  EXPECT_EQ(document_->settings.language, L"English");
  EXPECT_EQ(document_->settings.unit_system, 0);
  EXPECT_FALSE(document_->view_icons);
  EXPECT_EQ(document_->view_mode, 0);
}

}  // namespace
}  // namespace document_testing
