// Rendering under a point budget: the pieces of line handed over, the area and index clips, the
// 180th meridian, the quota on a long track, and requests with extreme values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "gps/tests/track_fixture.h"
#include "gps/track.h"

using gps::Point;
using gps::Track;
using track_test::at;
using track_test::moved;

namespace {

struct Handed {
  Track::LevelRecord point;
  bool joined;
};

class Recorder : public Track::LineProcessor {
 public:
  void on_line(const Track::LevelRecord& point, bool joined) override { handed.push_back({point, joined}); }
  // Point indexes of each piece of line.
  std::vector<std::vector<int>> pieces() const {
    std::vector<std::vector<int>> out;
    bool open = false;
    for (const Handed& h : handed) {
      if (!open) out.emplace_back();
      out.back().push_back(h.point.index);
      open = h.joined;
    }
    return out;
  }
  std::vector<Handed> handed;
};

class TrackRender : public track_test::TrackFolder {
 protected:
  int render(Track& t, const Point& centre, double half_size, int quota, Recorder& r) {
    Track::RenderRequest request(centre, half_size, 0.0);
    return t.render(request, quota, &r);
  }
};

TEST_F(TrackRender, TwoPointsFarApart) {
  Track t(base());
  Point a = at(10.0, 45.0);
  Point b = moved(a, 100000.0, 0.0);
  ASSERT_TRUE(t.add(a, false));
  ASSERT_TRUE(t.add(b, false));
  Recorder r;
  EXPECT_EQ(render(t, moved(a, 50000.0, 0.0), 60000.0, 500, r), 2);
  ASSERT_EQ(r.handed.size(), 2u);
  EXPECT_TRUE(r.handed[0].joined);
  EXPECT_FALSE(r.handed[1].joined);
  EXPECT_EQ(r.handed[0].point.longitude, gps::to_fixed_units(a.longitude));
  EXPECT_EQ(r.handed[1].point.index, 1);
}

TEST_F(TrackRender, NothingToRender) {
  Track t(base());
  Point a = at(10.0, 45.0);
  Recorder r;
  EXPECT_EQ(render(t, a, 1000, 500, r), 0);  // empty track
  ASSERT_TRUE(t.add(a, false));
  EXPECT_EQ(render(t, a, 1000, 500, r), 0);  // one point
  ASSERT_TRUE(t.add(moved(a, 50, 0), false));
  EXPECT_EQ(render(t, a, 1000, 0, r), 0);
  EXPECT_EQ(render(t, a, 1000, -3, r), 0);
  Track::RenderRequest request(a, 1000, 0);
  EXPECT_EQ(t.render(request, 500, nullptr), 0);
  // Every segment outside the square.
  EXPECT_EQ(render(t, moved(a, 0, 20000), 1000, 500, r), 0);
  EXPECT_TRUE(r.handed.empty());
  EXPECT_EQ(render(t, a, 1000, 500, r), 2);
}

TEST_F(TrackRender, LeavingAndComingBackGivesTwoPieces) {
  Track t(base());
  Point centre = at(0.5, 0.5);
  // Indexes 0-2 inside, 3-5 beyond the east side, 6-7 inside again.
  for (double east : {-500.0, 0.0, 500.0, 3000.0, 6000.0, 3000.0, 400.0, -400.0}) {
    ASSERT_TRUE(t.add(moved(centre, east, 0.0), false));
  }
  Recorder r;
  int n = render(t, centre, 1000.0, 500, r);
  EXPECT_EQ(n, static_cast<int>(r.handed.size()));
  auto pieces = r.pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].front(), 0);
  EXPECT_EQ(pieces[0].back(), 3);   // the first point beyond the square ends the piece
  EXPECT_EQ(pieces[1].front(), 5);  // the last point beyond it starts the next
  EXPECT_EQ(pieces[1].back(), 7);
}

TEST_F(TrackRender, AcrossThe180thMeridian) {
  Track t(base());
  Point p = at(179.95, -16.0);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(t.add(p, false));
    p = moved(p, 50.0, 0.0);
    if (p.longitude > 180.0) p.longitude -= 360.0;
  }
  ASSERT_LT(p.longitude, 0.0);
  Recorder r;
  ASSERT_GT(render(t, at(180.0, -16.0), 6000.0, 500, r), 1);
  auto pieces = r.pieces();
  ASSERT_EQ(pieces.size(), 1u);  // the segment over the meridian is kept
  EXPECT_EQ(pieces[0].front(), 0);
  EXPECT_EQ(pieces[0].back(), 199);
}

TEST_F(TrackRender, ClipByIndex) {
  Track t(base());
  Point p = at(3.0, 43.0);
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(t.add(p = moved(p, 3.0, 1.0), false));
  Track::RenderRequest request(p, 0, 0);
  request.clip_by_area = false;
  request.clip_by_index = true;
  request.first_index = 1000;
  request.last_index = 1200;
  Recorder r;
  ASSERT_GT(t.render(request, 1000, &r), 0);
  bool inside = false;
  for (size_t k = 0; k + 1 < r.handed.size(); ++k) {
    if (!r.handed[k].joined) continue;
    EXPECT_TRUE(Track::clip_by_index(r.handed[k].point, r.handed[k + 1].point, 1000, 1200));
    inside = inside || (r.handed[k].point.index >= 1000 && r.handed[k].point.index <= 1200);
  }
  EXPECT_TRUE(inside);
  EXPECT_LT(r.handed.front().point.index, 1000 + 1);
  EXPECT_GT(r.handed.back().point.index, 1200 - 1);
}

TEST_F(TrackRender, SegmentTests) {
  auto rec = [](int32_t lon, int32_t lat, int32_t index = 0) {
    return Track::LevelRecord{lon, lat, index, 0};
  };
  const Track::LevelRecord c = rec(0, 0);
  struct Case {
    Track::LevelRecord a, b;
    bool kept;
  } cases[] = {
      {rec(-50, 0), rec(50, 0), true},      // across the square
      {rec(200, 0), rec(300, 0), false},    // both east
      {rec(-200, 0), rec(-300, 0), false},  // both west
      {rec(-200, 0), rec(300, 0), true},    // from west to east over it
      {rec(0, 200), rec(0, 101), false},    // both north
      {rec(200, 200), rec(-200, -200), true},
      {rec(100, 0), rec(150, 0), true},              // on the edge counts as inside
      {rec(INT32_MAX, 0), rec(INT32_MIN, 0), true},  // ends on both sides count as passing over it
  };
  for (const Case& k : cases) EXPECT_EQ(Track::clip_by_area(k.a, k.b, c, 100, 100), k.kept) << k.a.longitude;
  // Differences wrap: a centre at 180 degrees sees both sides of the meridian close by.
  Track::LevelRecord c180 = rec(INT32_MIN, 0);
  EXPECT_TRUE(Track::clip_by_area(rec(INT32_MAX - 10, 0), rec(INT32_MIN + 10, 0), c180, 100, 100));

  EXPECT_FALSE(Track::clip_by_index(rec(0, 0, 3), rec(0, 0, 5), 5, 9));
  EXPECT_TRUE(Track::clip_by_index(rec(0, 0, 5), rec(0, 0, 6), 5, 9));
  EXPECT_FALSE(Track::clip_by_index(rec(0, 0, 9), rec(0, 0, 12), 5, 9));
  EXPECT_TRUE(Track::clip_by_index(rec(0, 0, 2), rec(0, 0, 12), 5, 9));
}

TEST_F(TrackRender, CoarsestLevelOverTheQuotaIsThinnedToItsEnds) {
  Track t(base());
  Point p = at(20.0, 0.0);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(t.add(p = moved(p, 70000.0, 0.0), false));
  Recorder r;
  EXPECT_EQ(render(t, at(22.0, 0.0), 1e6, 2, r), 2);
  ASSERT_EQ(r.pieces().size(), 1u);
  EXPECT_EQ(r.pieces()[0], (std::vector<int>{0, 4}));
}

TEST_F(TrackRender, ExtremeRequestsStaySafe) {
  Track t(base());
  Point p = at(0.0, 89.99);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(t.add(p = moved(p, 30.0, 5.0), false));
  const double inf = std::numeric_limits<double>::infinity();
  for (double half : {1e300, inf, std::numeric_limits<double>::quiet_NaN(), -1e300}) {
    for (double latitude : {89.99, 90.0, 1e300}) {
      Recorder r;
      Track::RenderRequest request(at(0.0, latitude), half, 0.0);
      int n = t.render(request, 100, &r);
      EXPECT_EQ(n, static_cast<int>(r.handed.size()));
      if (half > 0 && latitude <= 90.0) {
        EXPECT_GT(n, 0) << half << " " << latitude;
      }
    }
  }
  Recorder r;
  Track::RenderRequest coarse(p, 1e6, 1e9);  // resolution beyond every threshold
  EXPECT_GT(t.render(coarse, std::numeric_limits<int>::max(), &r), 0);
}

// A day and more of a 1 Hz walk with turns and pauses.
std::vector<Point> long_walk(int n) {
  std::mt19937 random(20240611);
  std::vector<Point> points;
  Point p = at(7.4, 46.9, 550.0);
  double heading = 0;
  for (int i = 0; i < n; ++i) {
    heading += (static_cast<double>(random() % 2001) - 1000.0) / 4000.0;
    double speed = (i / 600) % 5 == 4 ? 0.0 : 1.0 + (random() % 100) / 50.0;
    p = moved(p, speed * std::sin(heading), speed * std::cos(heading));
    points.push_back(p);
  }
  return points;
}

TEST_F(TrackRender, LongTrackStaysWithinTheQuotaAndCoversTheView) {
  Track t(base());
  const std::vector<Point> points = long_walk(40000);
  for (const Point& q : points) ASSERT_TRUE(t.add(q, false));
  Point c;
  double radius = 0;
  ASSERT_TRUE(t.bounds(c, radius, 0, t.count(0), 2000));

  struct View {
    Point centre;
    double half;
  } views[] = {
      {c, radius}, {c, radius / 4}, {points[20000], 300.0}, {points[100], 50.0}, {points[39999], 2000.0}};
  for (int quota : {500, 1000, 60}) {
    for (const View& v : views) {
      SCOPED_TRACE(testing::Message() << "quota " << quota << " half " << v.half);
      Recorder r;
      int n = render(t, v.centre, v.half, quota, r);
      EXPECT_EQ(n, static_cast<int>(r.handed.size()));
      EXPECT_LE(n, quota);
      ASSERT_GT(n, 1);
      for (size_t k = 1; k < r.handed.size(); ++k)
        EXPECT_LT(r.handed[k - 1].point.index, r.handed[k].point.index);
      // Every point well inside the view lies on a handed-over segment. Coarse levels may round a
      // track off by a third of their threshold, so the margin grows with the view.
      double margin = v.half > 20000 ? 22000 : v.half / 2;
      for (size_t i = 0; i < points.size(); i += 7) {
        gps::Vector3 d = gps::local_offset(v.centre, points[i], false);
        if (std::fabs(d.x) > v.half - margin || std::fabs(d.y) > v.half - margin) continue;
        bool covered = false;
        for (size_t k = 0; k + 1 < r.handed.size() && !covered; ++k) {
          covered = r.handed[k].joined && r.handed[k].point.index <= static_cast<int>(i) &&
                    static_cast<int>(i) <= r.handed[k + 1].point.index;
        }
        ASSERT_TRUE(covered) << "point " << i;
      }
    }
  }
}

}  // namespace

TEST_F(TrackRender, AReceiverLyingStillIsThinnedToTheQuota) {
  // Hours of jitter within 1.5 m: level 1 takes nearly every point, every level above only one.
  Track t(base());
  const Point origin = at(8.0, 47.0);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-0.1, 0.1);
  for (int i = 0; i < 20000; ++i)
    ASSERT_TRUE(t.add(moved(origin, (i % 2 ? 0.6 : -0.6) + jitter(random), jitter(random)), false));
  ASSERT_GT(t.count(1), 10000);
  ASSERT_EQ(t.count(2), 1);
  for (int quota : {500, 1000}) {
    SCOPED_TRACE(quota);
    Recorder r;
    const int handed = render(t, origin, 100.0, quota, r);
    EXPECT_LE(handed, quota);
    EXPECT_GE(handed, quota - 2);
    ASSERT_EQ(r.pieces().size(), 1u);  // still one line, from the first point to the last
    EXPECT_EQ(r.pieces()[0].front(), 0);
    EXPECT_EQ(r.pieces()[0].back(), 19999);
    for (size_t k = 1; k < r.handed.size(); ++k)
      EXPECT_LT(r.handed[k - 1].point.index, r.handed[k].point.index);
  }
}
