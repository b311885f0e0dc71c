// Export of a recorded day to a KMZ archive: a 1 Hz track (24 hours = 86,400 points) with a dozen
// marks, its line placemarks and the eleven track files. Reports the time and how far the
// resident memory rose above where it stood, beside the size of the KML text itself.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "foundation/zip.h"
#include "gps/kmz.h"
#include "gps/point.h"
#include "gps/track.h"
#include "platform/native_path.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kMarks = 12;

// The benchmark's own program folder (Doc.kml goes there), set before anything asks for it.
const stdfs::path& work_folder() {
  static const stdfs::path folder = [] {
    std::string pattern = (stdfs::temp_directory_path() / "morlenta-bench-kmz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("MORLENTA_APP_PATH", pattern.c_str(), 1);
    setenv("MORLENTA_STATE_PATH", pattern.c_str(), 1);
    setenv("MORLENTA_REGISTRY", (pattern + "/registry").c_str(), 1);
    return stdfs::path(pattern);
  }();
  return folder;
}

std::wstring internal(const stdfs::path& p) {
  return platform::internal_path(p.string());
}

// A walk at 5 m/s, turning slowly, one point a second: what the receiver hands the recorder.
stdfs::path recorded_track(int points) {
  static std::map<int, stdfs::path> made;
  auto found = made.find(points);
  if (found != made.end()) return found->second;
  stdfs::path folder = work_folder() / ("today-" + std::to_string(points));
  stdfs::create_directories(folder);
  {
    gps::Track track(internal(folder / "track"),
                     gps::Track::Settings{[](const std::wstring&) { return 1e12; }});
    gps::Point p;
    p.longitude = 8.5;
    p.latitude = 47.25;
    p.altitude = 420.0;
    p.satellites = 8;
    p.hdop = 0.9;
    p.speed = 5.0;
    double heading = 0.0;
    for (int i = 0; i < points; ++i) {
      track.add(p, false);
      heading += 0.0007;
      p.latitude += 5.0 * std::cos(heading) / gps::metres_per_degree_latitude;
      p.longitude += 5.0 * std::sin(heading) /
                     (gps::metres_per_degree_longitude * std::cos(p.latitude * 0.017453292519943295));
    }
  }
  std::ofstream(folder / "track.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Track date=\"20080517\"/>\n";
  made[points] = folder;
  return folder;
}

// Kilobytes from /proc/self/status.
long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::string(field).size();
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return 0;
}

// Starts a new peak: the kernel's high-water mark is set back to the current resident size.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The export as the recording model runs it, then the track files, then the finish. With runs
// = 12 each mark begins a run (a line and a pushpin per run); with runs = 1 the day is one line
// and the twelve marks are pauses inside it.
bool export_track(const stdfs::path& folder, const stdfs::path& archive, int runs) {
  gps::KmlExport kmz(internal(archive));
  {
    gps::Track track(internal(folder / "track"));
    int count = track.count(0);
    const std::wstring description = L"10:15:00 - 11:15:00<br>Distance 18.0 km<br>Duration 1:00:00<br>";
    for (int r = 0; r < runs; ++r) {
      int first = static_cast<int>(static_cast<long>(count) * r / runs);
      int next = static_cast<int>(static_cast<long>(count) * (r + 1) / runs);
      std::wstring title = L"Run " + std::to_wstring(r + 1) + L" 2008-05-17 10:15:00";
      kmz.add_track(track, first, std::min(next + 1, count), title, description, {0, 0, 255}, 4.0, false);
      kmz.add_mark(track.get_point(first), title, description, L"golf");
    }
    for (int m = runs; m < kMarks; ++m) {
      kmz.add_mark(track.get_point(static_cast<int>(static_cast<long>(count) * m / kMarks)),
                   L"2008-05-17 12:00:00", L"Break 0:05:00", L"coffee");
    }
  }
  for (const char* name : {"track.0", "track.1", "track.2", "track.3", "track.4", "track.5", "track.6",
                           "track.7", "track.8", "track.9", "track.xml"})
    kmz.add_file(internal(folder / name), L"");
  return kmz.finish();
}

void BM_ExportDay(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const int runs = static_cast<int>(state.range(1));
  stdfs::path folder = recorded_track(points);
  stdfs::path archive = work_folder() / ("store-" + std::to_string(points) + ".kmz");
  long rise_kb = 0;
  for (auto _ : state) {
    malloc_trim(0);  // what earlier exports freed goes back, so it cannot hide this one's rise
    long before = status_kb("VmRSS:");
    reset_peak();
    if (!export_track(folder, archive, runs)) state.SkipWithError("export failed");
    rise_kb = std::max(rise_kb, status_kb("VmHWM:") - before);
  }
  ZipReader reader(internal(archive));
  double kml_octets = reader.open_entry(L"Doc.kml") ? reader.size() : 0.0;
  state.counters["kml_MB"] = kml_octets / 1e6;
  state.counters["rss_rise_MB"] = static_cast<double>(rise_kb) * 1024 / 1e6;
  state.counters["rise_per_kml"] = kml_octets > 0 ? static_cast<double>(rise_kb) * 1024 / kml_octets : 0.0;
  state.counters["archive_MB"] = static_cast<double>(stdfs::file_size(archive)) / 1e6;
}
BENCHMARK(BM_ExportDay)
    ->ArgNames({"points", "runs"})
    ->ArgsProduct({{3600, 86400, 345600}, {12, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  work_folder();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  stdfs::remove_all(work_folder(), ignored);
  return 0;
}
