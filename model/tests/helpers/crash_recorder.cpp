// The recorder of the crash campaign: NMEA from standard input through the driver into the
// Document and today's track, with the time of every point the track stored written to standard
// output (one decimal file time a line) as soon as add has returned. Killed at any moment by the
// campaign; started again on the same folders, it reopens today's track as the program does.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "foundation/active.h"
#include "gps/driver_nmea.h"
#include "model/document.h"
#include "platform/window/window.h"

namespace {

class Recorder : public gps::Driver::Listener {
 public:
  explicit Recorder(Document& document) : document_(document) {}
  void on_point(gps::Driver* driver, const gps::Point& point, const DateTime& received) override {
    const int before = document_.track() ? document_.track()->track().count(0) : 0;
    document_.on_point(driver, point, received);
    MarkedTrack* track = document_.track();
    if (track != nullptr && track->track().count(0) > before) {
      std::printf("%llu\n", static_cast<unsigned long long>(point.time.file_time()));
      std::fflush(stdout);
    }
  }
  void on_gps_change(gps::Driver* driver) override { document_.on_gps_change(driver); }

 private:
  Document& document_;
};

}  // namespace

int main() {
  if (!platform::window::init_ui_thread()) return 2;
  CActiveScheduler scheduler;
  Document::Seams seams;
  seams.driver_factory = [](gps::Driver::Listener*) -> std::unique_ptr<gps::Driver> { return nullptr; };
  Document document(seams);
  document.open_today_track();
  Recorder recorder(document);
  gps::DriverNMEA driver(&recorder);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) break;
    driver.process(buffer, static_cast<size_t>(n));
  }
  return 0;
}
