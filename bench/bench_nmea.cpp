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

#include "bench/nmea_stream.h"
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
    setenv("MORLENTA_STATE_PATH", dir.c_str(), 1);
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
  static const std::string hours[2] = {bench::make_hours(8, 1, false), bench::make_hours(8, 1, true)};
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
