// Writes a recorded day into a program folder's "tracks/today", as if Morlenta had recorded it:
// one fix a second for the given hours from midnight UTC, through the Document, so the program
// benchmark can measure the program reopening it. Usage: make_day_track PROGRAM_FOLDER HOURS
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <memory>

#include "foundation/active.h"
#include "gps/point.h"
#include "model/document.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
  if (argc != 3 || atof(argv[2]) <= 0 || atof(argv[2]) > 24) {
    fputs("usage: make_day_track PROGRAM_FOLDER HOURS (at most 24)\n", stderr);
    return 2;
  }
  setenv("MORLENTA_APP_PATH", argv[1], 1);
  setenv("MORLENTA_STATE_PATH", argv[1], 1);
  setenv("TZ", "UTC", 1);
  if (!platform::window::init_ui_thread()) return 1;
  auto scheduler = std::make_unique<CActiveScheduler>();
  Document::Seams seams;
  seams.driver_factory = [](gps::Driver::Listener*) { return std::unique_ptr<gps::Driver>(); };
  seams.volume_size = [](const std::wstring&) { return 1e9; };
  auto document = std::make_unique<Document>(seams);
  const int seconds = static_cast<int>(atof(argv[2]) * 3600) - 1;
  DateTime midnight;
  midnight.set_date(2025, 6, 14);
  midnight.set_time(0, 0, 0.0);
  for (int s = 0; s < seconds; ++s) {
    // A walk along a wavy line at about 1.4 m/s, up and down a little.
    gps::Point p;
    p.longitude = 10.0 + s * 1.4 / gps::metres_per_degree_longitude;
    p.latitude = 50.0 + 0.001 * std::sin(s / 300.0);
    p.altitude = 300.0 + 20.0 * std::sin(s / 900.0);
    p.speed = 1.4;
    p.satellites = 8;
    p.hdop = 1.0;
    p.time.set_file_time(midnight.file_time() + static_cast<uint64_t>(s) * 10'000'000ull);
    document->on_point(nullptr, p, p.time);
  }
  const int points = document->track() ? document->track()->track().count(0) : 0;
  document.reset();  // closes the track: today's files stay for the program to reopen
  scheduler.reset();
  platform::window::shutdown();
  printf("%d points\n", points);
  return points > 0 ? 0 : 1;
}
