// The track store's costs: adding points as recording does (a flush every 60 s of track time),
// and rendering and bounds on tracks of 10^4 to 10^7 points, which must grow far slower than the
// track. MORLENTA_BENCH_TRACK_10M=1 adds the 10^7-point track (over a minute to build once).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "gps/point.h"
#include "gps/track.h"
#include "platform/native_path.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

// One temporary folder for the whole run, with its own registry file (the track logs, and the
// log asks the registry); removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "morlenta-bench-track-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    setenv("MORLENTA_REGISTRY", (dir_ / "registry").c_str(), 1);
    platform::registry::reset_store();
  }
  ~Scratch() {
    tracks_.clear();
    fs::remove_all(dir_);
  }
  std::wstring base(const std::string& name) const { return platform::internal_path((dir_ / name).string()); }

  // The track of n points, built on first use and kept for every later benchmark.
  gps::Track& track(int n);

 private:
  fs::path dir_;
  std::map<int, std::unique_ptr<gps::Track>> tracks_;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// A 1 Hz walk of 1 to 3 m/s whose heading drifts, with a pause every 50 minutes: it wanders
// over a region as months of recording would.
class Walk {
 public:
  gps::Point next() {
    ++i_;
    heading_ += (static_cast<double>(random_() % 2001) - 1000.0) / 20000.0;
    double speed = (i_ / 600) % 5 == 4 ? 0.0 : 1.0 + static_cast<double>(random_() % 100) / 50.0;
    double north = speed * std::cos(heading_), east = speed * std::sin(heading_);
    p_.latitude += north / gps::metres_per_degree_latitude;
    p_.longitude += east / (gps::metres_per_degree_longitude * std::cos(p_.latitude * 0.017453292519943295));
    p_.altitude = 500.0 + 100.0 * std::sin(i_ * 1e-4);
    p_.speed = speed;
    p_.satellites = 8;
    p_.hdop = 1.2;
    p_.time.set_file_time(133500000000000000ull + uint64_t(i_) * 10000000ull);
    return p_;
  }

 private:
  std::mt19937 random_{20240611};
  gps::Point p_ = [] {
    gps::Point p;
    p.longitude = 7.4;
    p.latitude = 46.9;
    return p;
  }();
  double heading_ = 0.0;
  int64_t i_ = 0;
};

gps::Track& Scratch::track(int n) {
  auto& t = tracks_[n];
  if (!t) {
    t = std::make_unique<gps::Track>(base("track" + std::to_string(n)));
    Walk walk;
    for (int i = 0; i < n; ++i) t->add(walk.next(), false);
    // A track not on disk whole would measure something else.
    if (!t->flush()) {
      std::fprintf(stderr, "bench_track: the scratch track of %d points could not be written\n", n);
      std::exit(1);
    }
  }
  return *t;
}

std::vector<int64_t> sizes() {
  std::vector<int64_t> s{10000, 100000, 1000000};
  const char* big = std::getenv("MORLENTA_BENCH_TRACK_10M");
  if (big != nullptr && *big != '\0' && *big != '0') s.push_back(10000000);
  return s;
}

void BM_Add(benchmark::State& state) {
  gps::Track t(scratch().base("add"));
  t.clear();
  Walk walk;
  int64_t added = 0;
  for (auto _ : state) {
    if (!t.add(walk.next(), false)) state.SkipWithError("add failed");
    // What recording does after 60 s of fixes.
    if (++added % 60 == 0 && !t.flush()) state.SkipWithError("flush failed");
  }
  state.SetItemsProcessed(added);
  state.counters["points"] = static_cast<double>(t.count(0));
}
BENCHMARK(BM_Add)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();  // syncs are waits

// args: points, quota, view (0: the whole track as the viewer opens it; 1: 2 km around the last
// point, as the main screen shows it while recording)
class Collect : public gps::Track::LineProcessor {
 public:
  void on_line(const gps::Track::LevelRecord& point, bool joined) override {
    benchmark::DoNotOptimize(point);
    benchmark::DoNotOptimize(joined);
  }
};

void BM_Render(benchmark::State& state) {
  gps::Track& t = scratch().track(static_cast<int>(state.range(0)));
  const int quota = static_cast<int>(state.range(1));
  gps::Point centre;
  double half = 2000.0;
  if (state.range(2) == 0) {
    t.bounds(centre, half, 0, t.count(0), 2000);
  } else {
    centre = t.get_point(t.count(0) - 1);
  }
  gps::Track::RenderRequest request(centre, half, 0.0);
  Collect collect;
  int handed = 0;
  for (auto _ : state) handed = t.render(request, quota, &collect);
  state.counters["handed"] = handed;
}

void render_args(benchmark::internal::Benchmark* b) {
  for (int64_t n : sizes()) {
    for (int64_t quota : {500, 1000}) {
      for (int64_t view : {0, 1}) b->Args({n, quota, view});
    }
  }
}
BENCHMARK(BM_Render)->Apply(render_args)->Unit(benchmark::kMicrosecond);

// args: points, range (0: the whole track; 1: its middle tenth, a selected segment)
void BM_Bounds(benchmark::State& state) {
  gps::Track& t = scratch().track(static_cast<int>(state.range(0)));
  const int n = t.count(0);
  const int first = state.range(1) == 0 ? 0 : n / 2 - n / 20;
  const int last = state.range(1) == 0 ? n : n / 2 + n / 20;
  gps::Point centre;
  double radius = 0;
  for (auto _ : state) {
    if (!t.bounds(centre, radius, first, last, 2000)) state.SkipWithError("bounds failed");
  }
  state.counters["radius_m"] = radius;
}

void bounds_args(benchmark::internal::Benchmark* b) {
  for (int64_t n : sizes()) {
    for (int64_t range : {0, 1}) b->Args({n, range});
  }
}
BENCHMARK(BM_Bounds)->Apply(bounds_args)->Unit(benchmark::kMicrosecond);

}  // namespace
