// Sentences per second and MB/s through the NMEA driver for an hour of a 1 Hz receiver (RMC, GGA,
// GSA and three GSV each second) fed in 512-octet blocks, with the heap allocations counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "foundation/log.h"
#include "gps/driver_nmea.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Every allocation of the program is counted, so the steady state of the driver can be shown to
// make none.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// g++ takes the inlined pair for the built-in new with free, which it is not here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

void append_line(std::string& out, const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  out += '$';
  out += body;
  out += tail;
}

// An hour's walk that wanders north-east, with a fix from its first second; or the same hour
// of a receiver that has no fix, which delivers no point and so never logs.
std::string make_hour(bool fix) {
  std::string s;
  char body[160];
  for (int t = 0; t < 3600; ++t) {
    int h = 8 + t / 3600, m = t / 60 % 60, sec = t % 60;
    double lat = 22.614 + t * 0.0006, lon = 32.502 + t * 0.0009;  // minutes past 47 N, 8 E
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.00,A,47%07.4f,N,008%07.4f,E,%.2f,%.1f,140625,,,A", h,
                  m, sec, lat, lon, 2.5 + std::sin(t * 0.1), 75.0 + t % 20);
    if (!fix) std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.00,V,,,,,,,140625,,,N", h, m, sec);
    append_line(s, body);
    std::snprintf(body, sizeof body,
                  "GPGGA,%02d%02d%02d.00,47%07.4f,N,008%07.4f,E,%d,08,1.%d0,%.1f,M,47.4,M,,", h, m, sec, lat,
                  lon, fix ? 1 : 0, t % 10, 408.0 + std::sin(t * 0.01) * 20.0);
    append_line(s, body);
    append_line(s, "GPGSA,A,3,02,05,07,13,15,20,24,30,,,,,2.72,1.60,2.24");
    std::snprintf(body, sizeof body, "GPGSV,3,1,12,02,62,118,%02d,05,48,301,41,07,35,051,39,09,12,199,27",
                  40 + t % 7);
    append_line(s, body);
    append_line(s, "GPGSV,3,2,12,13,71,243,46,15,27,083,36,18,08,331,22,20,55,165,43");
    append_line(s, "GPGSV,3,3,12,24,41,012,40,27,05,270,,29,19,139,31,30,33,221,37");
  }
  return s;
}

class NullListener : public gps::Driver::Listener {
 public:
  void on_point(gps::Driver*, const gps::Point&, const DateTime&) override { ++points; }
  void on_gps_change(gps::Driver*) override {}
  size_t points = 0;
};

void feed(gps::DriverNMEA& driver, const std::string& stream) {
  for (size_t at = 0; at < stream.size(); at += 512)
    driver.process(stream.data() + at, std::min<size_t>(512, stream.size() - at));
}

// The driver logs each point, and the log is switched by the registry: keep both away from the
// real home, with the log off.
void private_registry() {
  static const bool done = [] {
    std::string dir =
        (std::filesystem::temp_directory_path() / ("morlenta-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    setenv("MORLENTA_REGISTRY", (dir + "/registry").c_str(), 1);
    setenv("MORLENTA_APP_PATH", dir.c_str(), 1);
    return true;
  }();
  (void)done;
}

// Allocations of one fetch of the log stream, which re-reads the registry each time; the
// driver fetches it once for each point it sends.
uint64_t log_fetch_allocations() {
  log_stream();
  uint64_t before = g_allocations.load();
  log_stream();
  return g_allocations.load() - before;
}

void run(benchmark::State& state, bool fix) {
  private_registry();
  static const std::string hours[2] = {make_hour(false), make_hour(true)};
  const std::string& stream = hours[fix];
  size_t sentences = 0;
  for (char c : stream) sentences += c == '$';
  NullListener listener;
  gps::DriverNMEA driver(&listener);
  feed(driver, stream);  // the buffers and tables reach their steady size
  size_t points_before = listener.points;
  uint64_t allocations_before = g_allocations.load();
  for (auto _ : state) feed(driver, stream);
  uint64_t allocations = g_allocations.load() - allocations_before;
  auto passes = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sentences));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  double points = static_cast<double>(listener.points - points_before);
  state.counters["points"] = benchmark::Counter(points, benchmark::Counter::kIsRate);
  state.counters["allocs/sentence"] =
      static_cast<double>(allocations) / (passes * static_cast<double>(sentences));
  state.counters["allocs/point"] = points > 0 ? static_cast<double>(allocations) / points : 0.0;
  // What remains without the log fetches: the driver's own allocations.
  double own = static_cast<double>(allocations) - points * static_cast<double>(log_fetch_allocations());
  state.counters["own allocs/sentence"] = own / (passes * static_cast<double>(sentences));
}

void BM_DriverNMEA_Fix(benchmark::State& state) {
  run(state, true);
}
void BM_DriverNMEA_NoFix(benchmark::State& state) {
  run(state, false);
}
BENCHMARK(BM_DriverNMEA_Fix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverNMEA_NoFix)->Unit(benchmark::kMillisecond);

}  // namespace
