// The track's level files: the record coding, which levels a point enters, buffers reaching the
// files together, the free-space rule, the readers, torn tails, check and rebuild, and bounds.
#include "gps/track.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gps/tests/track_fixture.h"
#include "gps/track_store.h"

namespace fs = std::filesystem;
using gps::Point;
using gps::Track;
using track_test::at;
using track_test::moved;

namespace {

// Both stream faces over a string, to see the octets a record is made of.
class Octets : public liba::ResourceReaderWriterBase {
 public:
  int read(void* buffer, int count) override {
    int n = std::clamp(static_cast<int>(data.size()) - pos, 0, std::max(count, 0));
    std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
    pos += n;
    return n;
  }
  int skip(int count) override { return pos += count, count; }
  int write(const void* d, int count) override {
    data.append(static_cast<const char*>(d), static_cast<size_t>(count));
    return count;
  }
  int size() override { return static_cast<int>(data.size()); }
  bool seek(int p) override { return pos = p, true; }
  int position() override { return pos; }

  uint32_t u32(int at) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(data[static_cast<size_t>(at + i)]);
    return v;
  }

  std::string data;
  int pos = 0;
};

std::string file_octets(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr double kUnit = gps::degrees_per_fixed;

TEST(PointRecord, LayoutOfEveryField) {
  Point p = at(-0.5, 0.25, -12.25);
  p.speed = 1.5;
  p.satellites = 9;
  p.course = 0.5;
  p.hdop = 1.5;
  p.time.set_file_time(0x0123456789ABCDEFull);
  Octets s;
  ASSERT_TRUE(gps::write_point(s, p));
  ASSERT_EQ(s.data.size(), 32u);
  EXPECT_EQ(static_cast<int32_t>(s.u32(0)), -5965232);  // -0.5 x 2^32 / 360, toward zero
  EXPECT_EQ(static_cast<int32_t>(s.u32(4)), 2982616);
  EXPECT_EQ(static_cast<int32_t>(s.u32(8)), -1225);
  EXPECT_EQ(s.u32(12) & 0xFFFFFF, 150u);  // speed, 3 octets
  EXPECT_EQ((s.u32(15) & 0xFFFF), 9u);    // satellites, 2 octets
  EXPECT_EQ(s.u32(17), 5965232u);         // course: radians in the coordinates' scale
  EXPECT_EQ(s.u32(21) & 0xFFFFFF, 150u);  // HDOP 1.5
  EXPECT_EQ(s.u32(24), 0x01234567u);      // time, high word first
  EXPECT_EQ(s.u32(28), 0x89ABCDEFu);
}

TEST(PointRecord, RoundTrips) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double longitude, latitude, altitude, speed;
    int satellites;
    double course, hdop;
    // read back
    double longitude_back, latitude_back, altitude_back, speed_back, course_back, hdop_back;
  };
  const Case cases[] = {
      {"plain", 12.5, -45.25, 1234.5, 3.25, 7, 1.0, 0.75, 12.5, -45.25, 1234.5, 3.25, 1.0, 0.75},
      {"180 wraps to -180", 180.0, 90.0, 0, 0, 3, 0, 0, -180.0, 90.0, 0, 0, 0, 0},
      {"-180 stays", -180.0, -90.0, 0, 0, 3, 0, 0, -180.0, -90.0, 0, 0, 0, 0},
      {"beyond a full turn", 370.0, 0, 0, 0, 3, 0, 0, 10.0, 0, 0, 0, 0, 0},
      {"beyond 180", 190.0, 0, 0, 0, 3, 0, 0, -170.0, 0, 0, 0, 0, 0},
      {"negative values", -0.125, -0.5, -400.0, -2.5, 0, -3.0, -1.0, -0.125, -0.5, -400.0, -2.5, -3.0, -1.0},
      {"24-bit speed wraps", 0, 0, 0, 90000.0, 3, 0, 0, 0, 0, 0, (9000000 - 16777216) * 0.01, 0, 0},
      {"24-bit HDOP edge", 0, 0, 0, 0, 3, 0, 83886.07, 0, 0, 0, 0, 0, 83886.07},
      // INT32_MAX keeps 0xFFFFFF in 24 bits (-1), INT32_MIN keeps 0.
      {"huge products saturate", 1e300, 0, 1e12, 1e12, 255, 1e12, -1e12, 0, 0, 21474836.47, -0.01,
       2147483647 * kUnit, 0},
      {"not a number", nan, nan, nan, nan, 3, nan, nan, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Point p = at(c.longitude, c.latitude, c.altitude);
    p.speed = c.speed;
    p.satellites = static_cast<uint8_t>(c.satellites);
    p.course = c.course;
    p.hdop = c.hdop;
    p.time.set_file_time(132000000000000000ull);
    Octets s;
    ASSERT_TRUE(gps::write_point(s, p));
    Point q;
    ASSERT_TRUE(gps::read_point(s, q));
    EXPECT_NEAR(q.longitude, c.longitude_back, kUnit);
    EXPECT_NEAR(q.latitude, c.latitude_back, kUnit);
    EXPECT_NEAR(q.altitude, c.altitude_back, 0.011);
    EXPECT_NEAR(q.speed, c.speed_back, 0.011);
    EXPECT_EQ(q.satellites, c.satellites);
    EXPECT_NEAR(q.course, c.course_back, kUnit);
    EXPECT_NEAR(q.hdop, c.hdop_back, 0.011);
    EXPECT_EQ(q.time.file_time(), 132000000000000000ull);
  }
}

TEST(PointRecord, ShortStreamIsReported) {
  Octets s;
  s.data.assign(31, '\0');
  Point q;
  EXPECT_FALSE(gps::read_point(s, q));
}

TEST(FixedUnits, TruncateTowardZeroAndWrap) {
  EXPECT_EQ(gps::to_fixed_units(180.0), INT32_MIN);
  EXPECT_EQ(gps::to_fixed_units(-180.0), INT32_MIN);
  EXPECT_EQ(gps::to_fixed_units(179.99999999), 2147483647);
  EXPECT_EQ(gps::to_fixed_units(1.5 * kUnit), 1);
  EXPECT_EQ(gps::to_fixed_units(-1.5 * kUnit), -1);
  EXPECT_EQ(gps::to_fixed_units(540.0), INT32_MIN);
  EXPECT_EQ(gps::to_fixed_units(std::numeric_limits<double>::infinity()), 0);
  Track::LevelRecord r = gps::to_fixed(at(-0.5, 0.25), 42);
  EXPECT_EQ(r.longitude, -5965232);
  EXPECT_EQ(r.latitude, 2982616);
  EXPECT_EQ(r.index, 42);
}

// A name is one of the track's files only as exactly "<base>.0" to ".9" or "<base>.xml": an
// archive's other members and look-alikes are none of them.
TEST(StoredTrackFiles, NamesAreToldExactly) {
  using gps::track_store::File;
  struct Case {
    const wchar_t* name;
    bool file;
    File::Kind kind = File::level;
    int level = 0;
  };
  for (const Case& c : {Case{L"track.0", true, File::level, 0}, Case{L"track.9", true, File::level, 9},
                        Case{L"track.xml", true, File::marks, 0}, Case{L"track.XML", false},
                        Case{L"track.10", false}, Case{L"track.", false}, Case{L"track", false},
                        Case{L"tracks.0", false}, Case{L"Track.0", false}, Case{L"track.0.tmp", false},
                        Case{L"Doc.kml", false}}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    const auto file = gps::track_store::file_of(c.name, L"track");
    ASSERT_EQ(file.has_value(), c.file);
    if (!file) continue;
    EXPECT_EQ(file->kind, c.kind);
    EXPECT_EQ(file->level_index, c.level);
    EXPECT_EQ(file->required(), c.kind == File::marks || c.level == 0);
  }
  EXPECT_EQ(gps::track_store::marks_path(L"x/track"), L"x/track.xml");
  EXPECT_EQ(gps::track_store::max_level_size(0), gps::track_store::max_records * 32);
  EXPECT_EQ(gps::track_store::max_level_size(9), gps::track_store::max_records * 16);
}

class TrackTest : public track_test::TrackFolder {
 protected:
  // Levels that point index i of the track entered.
  static std::vector<int> levels_of_last(Track& t) {
    std::vector<int> in;
    int last = t.count(0) - 1;
    for (int level = 1; level < Track::level_count; ++level) {
      Track::LevelRecord r;
      if (t.read_record(level, t.count(level) - 1, r) && r.index == last) in.push_back(level);
    }
    return in;
  }
};

TEST_F(TrackTest, LevelArithmetic) {
  const double thresholds[] = {0, 1, 4, 16, 64, 256, 1024, 4096, 16384, 65536};
  const int buffers[] = {32768, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32};
  Track t(base());
  for (int level = 0; level < Track::level_count; ++level) {
    EXPECT_EQ(t.threshold(level), thresholds[level]);
    EXPECT_EQ(Track::buffer_size(level), buffers[level]);
  }
  EXPECT_EQ(Track::level_path(L"x\\track", 7), L"x\\track.7");
  EXPECT_EQ(t.count(-1), 0);
  EXPECT_EQ(t.count(10), 0);
  for (int level = 0; level < Track::level_count; ++level) EXPECT_TRUE(fs::exists(level_file(level)));
}

TEST_F(TrackTest, FirstPointEntersEveryLevelThenThresholdsDecide) {
  Track t(base());
  Point p0 = at(10.0, 50.0, 100.0);
  ASSERT_TRUE(t.add(p0, false));
  for (int level = 1; level < Track::level_count; ++level) {
    Track::LevelRecord r;
    ASSERT_EQ(t.count(level), 1);
    ASSERT_TRUE(t.read_record(level, 0, r));
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.finer, 0);
  }
  ASSERT_TRUE(t.add(moved(p0, 3.0, 0.0), false));  // 3 m: levels 0 and 1
  EXPECT_EQ(levels_of_last(t), std::vector<int>{1});
  ASSERT_TRUE(t.add(moved(moved(p0, 3.0, 0.0), 0.5, 0.0), false));  // 0.5 m: level 0 only
  EXPECT_EQ(levels_of_last(t), std::vector<int>{});
  EXPECT_EQ(t.count(0), 3);
  EXPECT_EQ(t.count(1), 2);

  // Height counts too: 5 m straight up enters level 2 (4 m), with finer indexes down the chain.
  Point up = moved(moved(p0, 3.0, 0.0), 0.5, 0.0);
  up.altitude += 5.0;
  ASSERT_TRUE(t.add(up, false));
  EXPECT_EQ(levels_of_last(t), (std::vector<int>{1, 2}));
  Track::LevelRecord r1, r2;
  ASSERT_TRUE(t.read_record(1, 2, r1));
  ASSERT_TRUE(t.read_record(2, 1, r2));
  EXPECT_EQ(r1.index, 3);
  EXPECT_EQ(r1.finer, 3);
  EXPECT_EQ(r2.index, 3);
  EXPECT_EQ(r2.finer, 2);

  ASSERT_TRUE(t.add(p0, true));  // forced: every level, whatever the distance
  EXPECT_EQ(levels_of_last(t), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(TrackTest, EveryPointReachesLevelZeroAtOnceAndAKilledTrackReopensWhole) {
  // Level 0 holds every point when add returns; what a kill leaves of the levels above (their
  // buffers not yet out) is found by check on reopening and rebuilt.
  Point p = at(5.0, 45.0);
  Track u(base("moving"));
  int rebuilt = 0;
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(u.add(p = moved(p, 2.0 + i % 3, 0.0), false));
    ASSERT_EQ(fs::file_size(level_file(0, "moving")), (i + 1) * 32u);
    if (i % 97 != 0) continue;
    // What a kill now leaves on disk, opened as the restarted program would.
    for (int level = 0; level < Track::level_count; ++level)
      fs::copy_file(level_file(level, "moving"), level_file(level, "killed"),
                    fs::copy_options::overwrite_existing);
    Track k(base("killed"));
    if (!k.check()) {
      k.rebuild();
      ++rebuilt;
    }
    ASSERT_EQ(k.count(0), i + 1);
    ASSERT_TRUE(k.check()) << i;
    for (int level = 1; level < Track::level_count; ++level) {
      Track::LevelRecord r;
      if (k.count(level) > 0 && k.read_record(level, k.count(level) - 1, r)) {
        ASSERT_LT(r.finer, level == 1 ? k.count(0) : k.count(level - 1)) << i << " " << level;
      }
    }
  }
  EXPECT_GT(rebuilt, 0);
  EXPECT_GT(u.count(5), 3);
}

double free_space_175(const std::wstring&) {
  return 175.0;
}
double free_space_176(const std::wstring&) {
  return 176.0;
}
std::wstring asked_folder;
double free_space_recorded(const std::wstring& folder) {
  asked_folder = folder;
  return 1e9;
}

TEST_F(TrackTest, FreeSpaceBelowOneAddRefusesThePoint) {
  double (*query)(const std::wstring&) = free_space_175;
  Track t(base(), Track::Settings{[&](const std::wstring& folder) { return query(folder); }});
  EXPECT_EQ(t.add(at(1, 1), false).reason, Track::Added::volume_full);
  EXPECT_EQ(t.total_size(), 0);
  query = free_space_176;
  EXPECT_TRUE(t.add(at(1, 1), false));
  EXPECT_EQ(t.total_size(), 32 + 9 * 16);
  query = free_space_recorded;
  Point later = at(2, 1);
  later.time.set_ticks(later.time.count() + 20'000'000);  // so little room left: the volume is asked again
  EXPECT_TRUE(t.add(later, false));
  EXPECT_EQ(asked_folder, platform::internal_path(dir_.string()) + L"\\");  // the folder of the base path
}

TEST_F(TrackTest, EveryAddReachesTheFileAtOnceAndTheVolumeIsAskedOnceAMinute) {
  int asked = 0;
  double free = 1e9;
  Track t(base(), Track::Settings{[&](const std::wstring&) {
            ++asked;
            return free;
          }});
  Point p = at(8.0, 47.0);
  for (int i = 0; i < 10; ++i) {
    Point q = moved(p, 3.0 * i, 0.0);
    q.time.set_ticks(p.time.count() + i * 100'000'000);  // every ten seconds
    ASSERT_TRUE(t.add(q, false));
    // No buffer holds a point back: a kill now would lose nothing.
    EXPECT_EQ(fs::file_size(level_file(0)), (i + 1) * 32u);
  }
  EXPECT_EQ(asked, 2);
  // Octets that could come near what was free make it look again, whatever the time.
  free = 300.0;
  Point q = moved(p, 40.0, 0.0);
  q.time.set_ticks(p.time.count() + 1'210'000'000);
  ASSERT_TRUE(t.add(q, false));
  EXPECT_EQ(asked, 3);
  q.time.set_ticks(q.time.count() + 1);
  free = 100.0;
  EXPECT_EQ(t.add(q, false).reason, Track::Added::volume_full);
  EXPECT_EQ(asked, 4);
}

TEST_F(TrackTest, ReadersAreRangeCheckedAndRecordingGoesOn) {
  Track t(base());
  Point p = at(7.0, 46.0, 500.0);
  p.speed = 12.5;
  ASSERT_TRUE(t.add(p, false));
  ASSERT_TRUE(t.add(moved(p, 10, 10), false));

  Point q;
  EXPECT_FALSE(t.read_point(-1, q));
  EXPECT_FALSE(t.read_point(2, q));
  EXPECT_FALSE(t.read_point(std::numeric_limits<int>::max(), q));
  EXPECT_EQ(t.get_point(5).latitude, 0.0);
  Track::LevelRecord r;
  EXPECT_FALSE(t.read_record(1, 2, r));
  EXPECT_FALSE(t.read_record(1, -1, r));
  EXPECT_FALSE(t.read_record(0, 0, r));
  double lon = 1, lat = 1;
  EXPECT_FALSE(t.read_position(2, lon, lat));
  EXPECT_EQ(lon, 0.0);
  EXPECT_EQ(t.read_altitude(-3), 0.0);
  EXPECT_EQ(t.read_speed(99), 0.0);
  EXPECT_EQ(t.read_level0_record(2).longitude, 0);

  // The last point, still pending, reads back; so do the part readers.
  ASSERT_TRUE(t.read_point(1, q));
  EXPECT_NEAR(q.latitude, moved(p, 10, 10).latitude, kUnit);
  ASSERT_TRUE(t.read_position(0, lon, lat));
  EXPECT_NEAR(lon, 7.0, kUnit);
  EXPECT_NEAR(lat, 46.0, kUnit);
  EXPECT_NEAR(t.read_altitude(0), 500.0, 0.011);
  EXPECT_NEAR(t.read_speed(0), 12.5, 0.011);
  EXPECT_EQ(t.read_level0_record(1).index, 1);

  // None of that touched the files: they still take points and reach the disk.
  ASSERT_TRUE(t.add(moved(p, 20, 20), false));
  ASSERT_TRUE(t.flush());
  EXPECT_EQ(fs::file_size(level_file(0)), 96u);
  ASSERT_TRUE(t.read_point(2, q));
}

TEST_F(TrackTest, UnopenableLevelsTakeOneBufferThenRefuse) {
  Track t(platform::internal_path((dir_ / "missing" / "track").string()));
  Point p = at(2, 2);
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(t.add(p, false)) << i;  // level 0's buffer holds 1024
  EXPECT_FALSE(t.add(p, false));
  EXPECT_EQ(t.count(0), 1024);
  Point q;
  EXPECT_TRUE(t.read_point(1023, q));
  EXPECT_FALSE(t.flush());
}

TEST_F(TrackTest, ClearEmptiesEveryLevel) {
  Track t(base());
  Point p = at(1, 1);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(t.add(p = moved(p, 100, 0), false));
  t.clear();
  EXPECT_EQ(t.total_size(), 0);
  ASSERT_TRUE(t.add(p, false));
  EXPECT_EQ(t.count(9), 1);
}

TEST_F(TrackTest, TornTailsAreCutOnOpening) {
  Point p = at(8.0, 47.0);
  {
    Track t(base());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(t.add(p = moved(p, 5, 0), false));
  }
  std::ofstream(level_file(0), std::ios::binary | std::ios::app) << std::string(7, 'x');
  std::ofstream(level_file(2), std::ios::binary | std::ios::app) << std::string(3, 'y');
  Track t(base());
  EXPECT_EQ(fs::file_size(level_file(0)), 5u * 32);
  EXPECT_EQ(fs::file_size(level_file(2)) % 16, 0u);
  Point next = moved(p, 50, 0);
  ASSERT_TRUE(t.add(next, false));
  Point q;
  ASSERT_TRUE(t.read_point(5, q));
  EXPECT_NEAR(q.longitude, next.longitude, kUnit);
  EXPECT_TRUE(t.check());
}

// Due north in steps of 7 m: the distance from any kept point is a multiple of 7 m and never
// within a metre of a threshold, so stored rounding cannot change which level a point enters.
std::vector<Point> walk(int n, Point p = at(11.0, 48.0, 500.0));

// A FIFO or a folder in a level file's place is moved aside, not waited on: the level works.
TEST_F(TrackTest, WhatIsNoLevelFileIsMovedAside) {
  ASSERT_EQ(mkfifo(level_file(3).c_str(), 0600), 0);
  std::filesystem::create_directory(level_file(5));
  {
    Track t(base());
    for (const Point& p : walk(200)) ASSERT_TRUE(t.add(p, false));
    EXPECT_TRUE(t.check());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(level_file(3)));
  EXPECT_TRUE(std::filesystem::is_regular_file(level_file(5)));
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "track.3.damaged"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "track.5.damaged"));
}

std::vector<Point> walk(int n, Point p) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) points.push_back(p = moved(p, 0.0, 7.0));
  return points;
}

TEST_F(TrackTest, CheckDamageRebuildCheck) {
  std::vector<std::string> built(Track::level_count);
  {
    Track t(base());
    for (const Point& p : walk(14000)) ASSERT_TRUE(t.add(p, false));
    EXPECT_TRUE(t.check());
  }
  for (int level = 1; level < Track::level_count; ++level)
    built[size_t(level)] = file_octets(level_file(level));
  ASSERT_GT(built[9].size(), 16u);

  // Level 1 loses its last records, as after a crash: its last point is now well behind.
  fs::resize_file(level_file(1), built[1].size() - 20 * 16);
  {
    Track t(base());
    EXPECT_FALSE(t.check());
    t.rebuild();
    EXPECT_TRUE(t.check());
  }
  for (int level = 1; level < Track::level_count; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(file_octets(level_file(level)), built[size_t(level)]);  // exactly what adding built
  }

  // A level longer than level 0 fails too.
  std::ofstream(level_file(9), std::ios::binary | std::ios::app) << std::string(16 * 14001, '\0');
  Track t(base());
  EXPECT_FALSE(t.check());
  t.rebuild();
  EXPECT_TRUE(t.check());
}

// The writing track reads its newest and first records from memory: what it reads must be what
// its files hold, record by record and in one sweep, across appends past its buffers, a cut tail,
// a rebuild and a reopening.
TEST_F(TrackTest, ReadsFromMemoryAgreeWithTheFiles) {
  const auto timed = [](int first, int n) {
    std::vector<Point> points = walk(n, moved(at(11.0, 48.0, 500.0), 0.0, 7.0 * first));
    for (int i = 0; i < n; ++i) {
      points[size_t(i)].time.set_date(2024, 5, 1);
      points[size_t(i)].time.set_time(8 + (first + i) / 3600, (first + i) / 60 % 60, (first + i) % 60);
    }
    return points;
  };
  auto t = std::make_unique<Track>(base());
  const auto agree = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(t->hand_off());
    for (int level = 0; level < Track::level_count; ++level) {
      const std::string file = file_octets(level_file(level));
      const int size = Track::record_size(level), n = t->count(level);
      ASSERT_EQ(file.size(), size_t(n) * size) << level;
      std::string read(file.size(), '\0');
      EXPECT_EQ(t->read_records(level, 0, n, read.data()), n) << level;
      EXPECT_EQ(read, file) << level;
      for (int i = 0; i < n; ++i) {
        char record[Track::point_record_size];
        ASSERT_EQ(t->read_records(level, i, 1, record), 1) << level << " " << i;
        ASSERT_EQ(std::string(record, size_t(size)), file.substr(size_t(i) * size, size_t(size)))
            << level << " " << i;
      }
    }
  };
  int added = 0;
  for (const int upto : {1, 40, 1024, 1025, 3000}) {  // level 0's buffer holds 1024 records
    for (const Point& p : timed(added, upto - added)) ASSERT_TRUE(t->add(p, false));
    added = upto;
    agree(std::to_string(upto).c_str());
  }
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t->add(Point(), true));  // no fixes: cut off again
  EXPECT_EQ(t->cut_damaged_tail(), 3);
  agree("cut tail");
  t->rebuild();
  agree("rebuilt");
  t.reset();
  t = std::make_unique<Track>(base());
  agree("reopened");
  for (const Point& p : timed(added, 1500)) ASSERT_TRUE(t->add(p, false));
  agree("added after reopening");
}

TEST_F(TrackTest, RebuildOfAnEmptyTrackEmptiesTheUpperLevels) {
  {
    Track t(base());
    for (const Point& p : walk(50)) ASSERT_TRUE(t.add(p, false));
  }
  fs::resize_file(level_file(0), 0);
  Track t(base());
  EXPECT_FALSE(t.check());
  t.rebuild();
  EXPECT_EQ(t.total_size(), 0);
  EXPECT_TRUE(t.check());
}

TEST_F(TrackTest, BoundsRefusals) {
  Track t(base());
  for (const Point& p : walk(10)) ASSERT_TRUE(t.add(p, false));
  Point c;
  double r;
  EXPECT_FALSE(t.bounds(c, r, 0, 10, 0));
  EXPECT_FALSE(t.bounds(c, r, -1, 10, 2000));
  EXPECT_FALSE(t.bounds(c, r, 5, 5, 2000));
  EXPECT_FALSE(t.bounds(c, r, 10, 20, 2000));  // first >= count
  EXPECT_TRUE(t.bounds(c, r, 9, 20, 2000));
}

TEST_F(TrackTest, BoundsAcrossThe180thMeridian) {
  Track t(base());
  ASSERT_TRUE(t.add(at(179.9, 10.0), false));
  ASSERT_TRUE(t.add(at(-179.9, 10.02), false));
  Point c;
  double r = 0;
  ASSERT_TRUE(t.bounds(c, r, 0, 2, 2000));
  EXPECT_NEAR(std::fabs(c.longitude), 180.0, 1e-6);
  EXPECT_NEAR(c.latitude, 10.01, 1e-6);
  // Half of 0.2 degree east-west, not of 359.8.
  double dx = 0.1 * 111321.37777777777 * std::cos(10.01 * M_PI / 180), dy = 0.01 * 111134.86111111111;
  EXPECT_NEAR(r, std::hypot(dx, dy) + t.threshold(1) / 2, 1.0);

  // Across the prime meridian the other way.
  Track u(base("prime"));
  ASSERT_TRUE(u.add(at(-0.1, 0.0), false));
  ASSERT_TRUE(u.add(at(0.3, 0.0), false));
  ASSERT_TRUE(u.bounds(c, r, 0, 2, 2000));
  EXPECT_NEAR(c.longitude, 0.1, 1e-6);
}

TEST_F(TrackTest, BoundsOfARangeHoldItsPoints) {
  // A long straight line: every point lies on the segments between the level records.
  Track t(base());
  std::vector<Point> points;
  Point p = at(-3.0, 40.0, 0.0);
  for (int i = 0; i < 20000; ++i) points.push_back(p = moved(p, 3.0, 1.0));
  for (const Point& q : points) ASSERT_TRUE(t.add(q, false));
  struct Range {
    int first, last, budget;
  } ranges[] = {{0, 20000, 2000}, {0, 99999, 5},        {5000, 6000, 2000},
                {5000, 6000, 3},  {19990, 20000, 2000}, {1, 2, 1}};
  for (const Range& range : ranges) {
    SCOPED_TRACE(testing::Message() << range.first << ".." << range.last << " budget " << range.budget);
    Point c;
    double r = 0;
    ASSERT_TRUE(t.bounds(c, r, range.first, range.last, range.budget));
    int end = std::min(range.last, 20000);
    double needed = 0;
    for (int i = range.first; i < end; ++i)
      needed = std::max(needed, gps::distance(c, points[size_t(i)], false));
    EXPECT_GE(r * 1.01, needed);
    // And not much more than the range's own half length, plus the level's rounding.
    double half = gps::distance(points[size_t(range.first)], points[size_t(end - 1)], false) / 2;
    EXPECT_LE(r, half * 1.01 + 2 * 65536);
    if (range.budget >= 2000) {
      EXPECT_LE(r, half * 1.05 + 1024);
    }
  }
}

}  // namespace
