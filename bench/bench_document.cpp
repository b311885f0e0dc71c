// A replayed 1 Hz day through the NMEA driver into the Document and today's track (CPU time, the
// level files on the real temporary volume), and that day's export as the dated archive.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/nmea_stream.h"
#include "foundation/active.h"
#include "gps/driver_nmea.h"
#include "model/document.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/window/window.h"

namespace {

namespace stdfs = std::filesystem;

// A private program folder, registry and documents folder, the log off, UTC; set up once.
const stdfs::path& home() {
  static const stdfs::path folder = [] {
    std::string pattern = (stdfs::temp_directory_path() / "morlenta-bench-document-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    stdfs::create_directories(stdfs::path(pattern) / "docs");
    setenv("MORLENTA_APP_PATH", pattern.c_str(), 1);
    setenv("MORLENTA_STATE_PATH", pattern.c_str(), 1);
    setenv("MORLENTA_REGISTRY", (pattern + "/registry").c_str(), 1);
    setenv("MORLENTA_DOCUMENTS", (pattern + "/docs").c_str(), 1);
    setenv("MORLENTA_STORAGE_CARDS", "", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    platform::registry::reset_store();
    platform::folders::reset_for_tests();
    if (!platform::window::init_ui_thread()) std::abort();
    return stdfs::path(pattern);
  }();
  return folder;
}

const std::string& day() {
  static const std::string stream = bench::make_hours(0, 24, true);
  return stream;
}

Document::Seams seams() {
  Document::Seams s;
  s.driver_factory = [](gps::Driver::Listener*) -> std::unique_ptr<gps::Driver> { return nullptr; };
  return s;
}

// Records the whole day into a fresh today's folder; the points the track holds.
int record_day() {
  stdfs::remove_all(home() / "tracks");
  Document document(seams());
  gps::DriverNMEA driver(&document);
  const std::string& stream = day();
  for (size_t at = 0; at < stream.size(); at += 512)
    driver.process(stream.data() + at, std::min<size_t>(512, stream.size() - at));
  return document.track() ? document.track()->track().count(0) : 0;
}

void BM_RecordDayThroughDocument(benchmark::State& state) {
  home();
  CActiveScheduler scheduler;
  day();
  int points = 0;
  for (auto _ : state) points = record_day();
  state.counters["points"] = points;
}
BENCHMARK(BM_RecordDayThroughDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportDayFromDocument(benchmark::State& state) {
  home();
  CActiveScheduler scheduler;
  record_day();
  double archive = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto document = std::make_unique<Document>(seams());
    document->open_today_track();
    state.ResumeTiming();
    if (!document->shut_down()) state.SkipWithError("export failed");
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  for (const auto& entry : stdfs::directory_iterator(home() / "docs" / "Morlenta"))
    if (entry.path().extension() == ".kmz") archive = static_cast<double>(entry.file_size());
  state.counters["archive_MB"] = archive / 1e6;
}
BENCHMARK(BM_ExportDayFromDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
