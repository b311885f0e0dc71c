// Archives the Document writes never replace another: an explicit name's fallback, the dated name
// of a day that already has an archive, and the retry of a failed change of day after "New".
#include <gtest/gtest.h>

#include <filesystem>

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
  ASSERT_TRUE(document_->close_track());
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
