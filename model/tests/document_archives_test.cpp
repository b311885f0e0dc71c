// Archives the Document writes never replace another: an explicit name's fallback, the dated name
// of a day that already has an archive, and the retry of a failed change of day after "New"; and
// a day's track stored again replaces only the archive of an earlier state of itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "gps/kmz.h"
#include "model/document.h"
#include "model/tests/helpers/document_fixture.h"
#include "tests/support/files.h"

namespace document_testing {
namespace {

namespace fs = std::filesystem;
using test_support::internal;
using test_support::read_file;
using test_support::write_file;

constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kLateEvening = (11 * 60 + 59) * 60 * 1000;  // 23:59 local

class DocumentArchives : public DocumentEnvironment {
 protected:
  void feed(const gps::Point& p) { document_->on_point(nullptr, p, p.time); }
  fs::path docs() const { return dir_ / "docs" / "Morlenta"; }

  // How many points the archive's track holds; -1 when it is no archive with a track.
  int points_in(const fs::path& archive) {
    gps::GoogleEarthKMZ kmz(internal(archive), gps::GoogleEarthKMZ::mode_read);
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    if (!kmz.extract(L"track.0", internal(out))) return -1;
    return static_cast<int>(fs::file_size(out / "track.0") / 32);
  }
};

// The end of the program, and its next start with today's track reopened.
class DayArchives : public DocumentArchives {
 protected:
  void SetUp() override {
    DocumentArchives::SetUp();
    make_document();
  }
  // n fixes a second apart from the second `from` on, a metre apart.
  void record(int from, int n) {
    for (int i = from; i < from + n; ++i) feed(fix(i * 1000, i * 1.0));
  }
  void restart() {
    ASSERT_TRUE(document_->shut_down());
    make_document();
    document_->open_today_track();
  }
  std::set<std::string> stored() const {
    std::set<std::string> names;
    if (fs::exists(docs()))
      for (const auto& e : fs::directory_iterator(docs())) names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(DayArchives, EveryRestartOfTheDayStoresOverTheArchiveOfItsEarlierState) {
  for (int round = 0; round < 3; ++round) {
    record(round * 10, 10);
    restart();
  }
  EXPECT_EQ(stored(), std::set<std::string>{"2008-05-17.kmz"});
  EXPECT_EQ(points_in(docs() / "2008-05-17.kmz"), 30);
}

TEST_F(DayArchives, AChangeOfDayStoresTheOldDayOverItsArchiveAndBeginsTheNext) {
  record(0, 5);
  restart();
  // 12:00 local plus 12 hours and a minute: the next day, after the restart's Disconnect.
  const int64_t next_day = (12 * 60 + 1) * 60 * 1000;
  for (int i = 0; i < 4; ++i) feed(fix(next_day + i * 1000, i * 1.0));
  ASSERT_EQ(document_->track()->date.day(), 18u);
  ASSERT_TRUE(document_->shut_down());
  EXPECT_EQ(stored(), (std::set<std::string>{"2008-05-17.kmz", "2008-05-18.kmz"}));
  EXPECT_EQ(points_in(docs() / "2008-05-17.kmz"), 5);
  EXPECT_EQ(points_in(docs() / "2008-05-18.kmz"), 4);
}

TEST_F(DayArchives, NewOnTheSameDateGivesTwoTracksTwoArchives) {
  record(0, 5);
  restart();
  record(5, 5);
  // The closed track replaces the archive of its own earlier state.
  ASSERT_EQ(document_->close_track(), Document::Closed::closed);
  EXPECT_EQ(stored(), std::set<std::string>{"2008-05-17.kmz"});
  // The second track of the day takes a numbered name, and keeps it across restarts.
  record(20, 3);
  restart();
  record(23, 3);
  ASSERT_TRUE(document_->shut_down());
  EXPECT_EQ(stored(), (std::set<std::string>{"2008-05-17.kmz", "2008-05-17_1.kmz"}));
  EXPECT_EQ(points_in(docs() / "2008-05-17.kmz"), 10);
  EXPECT_EQ(points_in(docs() / "2008-05-17_1.kmz"), 6);
}

TEST_F(DayArchives, AnArchiveTheUserRenamedOrOneWithPointsTheTrackLostIsLeftAlone) {
  record(0, 6);
  restart();
  fs::rename(docs() / "2008-05-17.kmz", docs() / "Hike.kmz");
  const std::string renamed = read_file(docs() / "Hike.kmz");
  record(6, 2);
  restart();
  EXPECT_EQ(read_file(docs() / "Hike.kmz"), renamed);
  EXPECT_EQ(points_in(docs() / "2008-05-17.kmz"), 8);

  // Today's files lose their last points (a damaged card): the archive holds more than the track,
  // so it is no earlier state of it and stays.
  ASSERT_TRUE(document_->shut_down());
  document_.reset();
  fs::resize_file(dir_ / "tracks" / "today" / "track.0", 4 * 32);
  make_document();
  document_->open_today_track();
  ASSERT_TRUE(document_->shut_down());
  EXPECT_EQ(points_in(docs() / "2008-05-17.kmz"), 8);
  EXPECT_EQ(points_in(docs() / "2008-05-17_1.kmz"), 4);
}

// A kill in the middle of storing over the day's archive leaves that archive whole, old or new,
// and the next export takes its place as before.
TEST_F(DayArchives, AKillDuringTheReplacingExportLeavesAWholeArchive) {
  record(0, 3000);
  ASSERT_TRUE(document_->shut_down());
  ASSERT_EQ(points_in(docs() / "2008-05-17.kmz"), 3000);
  const fs::path folder = docs();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The same day stored again and again, each time over the archive of the earlier state.
    for (;;) {
      make_document();
      document_->open_today_track();
      EXPECT_TRUE(document_->shut_down());
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool caught = false;
  while (!caught && std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error))
      if (e.path().filename().string().find(".kmz.tmp-") != std::string::npos) caught = true;
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(caught) << "the kill did not come during an export";
  EXPECT_EQ(points_in(docs() / "2008-05-17.kmz"), 3000);

  make_document();
  document_->open_today_track();
  record(3000, 2);
  ASSERT_TRUE(document_->shut_down());
  EXPECT_EQ(stored(), std::set<std::string>{"2008-05-17.kmz"}) << "the half-written copy is swept";
  EXPECT_EQ(points_in(docs() / "2008-05-17.kmz"), 3002);
}

TEST_F(DocumentArchives, AnExplicitNamesFallbackTakesAFreeName) {
  use_card();  // the card is the larger volume: the first choice
  make_document();
  fs::create_directories(dir_ / "trip");
  auto track = std::make_unique<MarkedTrack>(internal(dir_ / "trip" / "track"));
  track->date = to_local_time(utc_at_ms(0));
  track->put_mark(Mark(L"", 0, MarkType::Track_begin, 0.0, true));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(track->track().add(fix(i * 1000, i * 2.0), false));
  write_file(docs() / "trip.kmz", "someone else's");
  // The card refuses the name given: a file where its folder should be.
  write_file(dir_ / "card" / "docs" / "Morlenta", "x");
  ASSERT_TRUE(document_->export_track(track, internal(dir_ / "card" / "docs" / "Morlenta" / "trip.kmz")));
  EXPECT_EQ(track, nullptr);
  EXPECT_TRUE(read_file(docs() / "trip.kmz") == "someone else's") << "replaced";
  EXPECT_EQ(points_in(docs() / "trip_1.kmz"), 3);
}

TEST_F(DocumentArchives, ADayThatHasAnArchiveGetsAnotherOne) {
  make_document();
  for (int i = 0; i < 2; ++i) feed(fix(i * 1000, i * 2.0));
  write_file(docs() / "2008-05-17.kmz", "kept");
  ASSERT_TRUE(document_->shut_down());
  EXPECT_TRUE(read_file(docs() / "2008-05-17.kmz") == "kept") << "replaced";
  EXPECT_EQ(points_in(docs() / "2008-05-17_1.kmz"), 2);
}

// The change of day fails (the folder cannot be made), "New" then stores the old track; the new
// track must not be taken for the failed one: it grows until it is stored whole, in an archive
// of its own.
TEST_F(DocumentArchives, NewEndsAFailedChangeOfDaysRetry) {
  make_document();
  feed(fix(kLateEvening, 0.0));
  document_->add_mark(L"", MarkType::Disconnect, 0.0);
  write_file(docs(), "x");
  feed(fix(kLateEvening + 2 * kMinute, 0.0));  // the next day; its export fails
  ASSERT_EQ(document_->track()->date.day(), 17u);
  fs::remove(docs());
  ASSERT_EQ(document_->close_track(), Document::Closed::closed);
  EXPECT_EQ(points_in(docs() / "2008-05-17_1.kmz"), 2);

  int fed = 0;
  for (int64_t t = kLateEvening + 3 * kMinute; fed < 4; t += kMinute, ++fed) {
    platform::clock::advance(61000);
    feed(fix(t, fed * 5.0));
  }
  EXPECT_FALSE(fs::exists(docs() / "2008-05-18.kmz")) << "no retry for a track that never failed";
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(document_->track()->track().count(0), fed);
  ASSERT_TRUE(document_->shut_down());
  EXPECT_EQ(points_in(docs() / "2008-05-18.kmz"), fed);
}

}  // namespace
}  // namespace document_testing
