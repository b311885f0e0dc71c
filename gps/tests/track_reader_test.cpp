// The windowed track reader: when it loads, what it decodes, refused indexes, a growing track.
#include "gps/track_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "gps/tests/track_fixture.h"

using gps::Point;
using gps::Track;
using gps::TrackReader;
using track_test::at;
using track_test::moved;

namespace {

// Each test fills a track, reads it through a TrackReader and compares the result with what the
// track itself returns for the same index.
class TrackReaderTest : public track_test::TrackFolder {
 protected:
  // The position carries on from p_, so a second call extends the same path, while altitude, speed
  // and time start again from i = 0.
  void fill(Track& t, int n) {
    for (int i = 0; i < n; ++i) {
      p_ = moved(p_, 1.5, 0.5);
      p_.altitude = i;
      p_.speed = i % 30;
      // File time counts units of 100 ns, so 10000000 sets the points one second apart.
      p_.time.set_file_time(133000000000000000ull + uint64_t(i) * 10000000);
      ASSERT_TRUE(t.add(p_, false));
    }
  }
  // Exact equality holds because both points are decoded from the track's stored record; the
  // unrounded p_ could differ in its last digits.
  static void expect_same(const Point& a, const Point& b) {
    EXPECT_EQ(a.longitude, b.longitude);
    EXPECT_EQ(a.latitude, b.latitude);
    EXPECT_EQ(a.altitude, b.altitude);
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.time.file_time(), b.time.file_time());
  }
  Point p_ = at(6.0, 44.0);
};

TEST_F(TrackReaderTest, WalkForwardLoadsOneWindowPerBlock) {
  Track t(base());
  fill(t, 2100);
  TrackReader reader(t, 1024);
  std::vector<int> loads;
  Point q;
  for (int i = 0; i < 2048; ++i) {
    ASSERT_TRUE(reader.read_point(q, i));
    // Notes a window start only when it changes, so a needless reload at another index would show
    // up as an extra entry.
    if (loads.empty() || loads.back() != reader.window_first()) loads.push_back(reader.window_first());
    if (i % 97 == 0) expect_same(q, t.get_point(i));
  }
  EXPECT_EQ(loads, (std::vector<int>{0, 1024}));
}

TEST_F(TrackReaderTest, WindowStartsAtTheAskedIndex) {
  Track t(base());
  fill(t, 1100);
  TrackReader reader(t, 1024);
  Point q;
  ASSERT_TRUE(reader.read_point(q, 1023));
  EXPECT_EQ(reader.window_first(), 1023);
  // Only 77 points remain from 1023 on, fewer than the 1024 asked for.
  EXPECT_EQ(reader.window_count(), 1100 - 1023);
  ASSERT_TRUE(reader.read_point(q, 1024));
  EXPECT_EQ(reader.window_first(), 1023);  // no load
  expect_same(q, t.get_point(1024));
  // One before the window forces a load, which starts at 1022 itself and not a whole block
  // earlier.
  ASSERT_TRUE(reader.read_point(q, 1022));
  EXPECT_EQ(reader.window_first(), 1022);
  expect_same(q, t.get_point(1022));
}

TEST_F(TrackReaderTest, ShortTrackLoadsWhatThereIs) {
  Track t(base());
  fill(t, 10);
  TrackReader reader(t, 1024);
  Point q;
  ASSERT_TRUE(reader.read_point(q, 0));
  EXPECT_EQ(reader.window_count(), 10);
  ASSERT_TRUE(reader.read_point(q, 9));
  expect_same(q, t.get_point(9));
  EXPECT_EQ(reader.window_first(), 0);
}

TEST_F(TrackReaderTest, IndexOutsideTheTrackIsRefused) {
  Track t(base());
  fill(t, 10);
  TrackReader reader(t, 4);
  // Starts with a latitude near 44, so the zero below can only come from the refused read.
  Point q = p_;
  EXPECT_FALSE(reader.read_point(q, 10));
  EXPECT_EQ(q.latitude, 0.0);  // reset to a default point
  EXPECT_FALSE(reader.read_point(q, -1));
  ASSERT_TRUE(reader.read_point(q, 3));
  expect_same(q, t.get_point(3));
}

TEST_F(TrackReaderTest, GrowingTrackIsReadAfreshPastWhatWasLoaded) {
  Track t(base());
  fill(t, 10);
  TrackReader reader(t, 1024);
  Point q;
  ASSERT_TRUE(reader.read_point(q, 0));
  ASSERT_EQ(reader.window_count(), 10);
  fill(t, 20);  // the window has room for these, but they were never loaded
  // Index 15 is the sixth point of the second fill, beyond the 10 loaded.
  ASSERT_TRUE(reader.read_point(q, 15));
  EXPECT_EQ(reader.window_first(), 15);
  expect_same(q, t.get_point(15));
  ASSERT_TRUE(reader.read_point(q, 29));
  expect_same(q, t.get_point(29));
  EXPECT_FALSE(reader.read_point(q, 30));
}

}  // namespace
