// Arbitrary octets, split at arbitrary points, through the NMEA driver; every delivered fix must
// be a real position at a real date and every table bounded. Inputs with an even first octet get
// their checksums mended first, so that mutated fields reach the sentence parsers.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gps/driver_nmea.h"
#include "platform/calendar.h"
#include "platform/clock.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_nmea: %s\n", what);
    std::abort();
  }
}

class Checker : public gps::Driver::Listener {
 public:
  void on_point(gps::Driver* driver, const gps::Point& p, const DateTime& received) override {
    check(driver != nullptr, "point without driver");
    check(std::fabs(p.latitude) <= 90.0, "latitude beyond 90");
    check(std::fabs(p.longitude) <= 180.0, "longitude beyond 180");
    check(std::isfinite(p.altitude) && std::isfinite(p.speed) && std::isfinite(p.course) &&
              std::isfinite(p.hdop),
          "value not finite");
    check(p.time.year() >= 2000 && p.time.year() <= 2099, "no date from RMC");
    check(platform::calendar::valid(p.time.fields()), "not a calendar time");
    DateTime::Raw raw = p.time.raw();
    uint64_t file_time = 0;
    check(platform::calendar::to_file_time(raw.fields, file_time) && file_time == p.time.file_time(),
          "fields and file time disagree");
    check(!received.empty(), "no reception time");
    ++points;
  }
  void on_gps_change(gps::Driver* driver) override {
    check(driver != nullptr, "change without driver");
    check(driver->state() >= gps::Driver::NO_GPS && driver->state() <= gps::Driver::POSITION,
          "state out of range");
    check(driver->satellites().size() <= gps::ParserNMEA::max_prn + 1, "satellite table too large");
  }
  void on_nmea_sentence(gps::Driver*, const std::wstring& sentence) override {
    check(!sentence.empty() && sentence[0] == L'$', "sentence without $");
  }
  bool wants_sentences() const override { return true; }
  size_t points = 0;
};

// Rewrites the two characters after each "*" that ends a line so that its checksum matches.
void mend_checksums(std::string& s) {
  size_t at = 0;
  while ((at = s.find('$', at)) != std::string::npos) {
    size_t cr = s.find('\r', at);
    if (cr == std::string::npos) return;
    size_t c = cr - at;
    if (c >= 6 && s[cr - 3] == '*') {
      int sum = 0;
      for (size_t i = at + 1; i < cr - 3; ++i) sum ^= static_cast<int>(static_cast<signed char>(s[i]));
      if (sum >= 0) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", sum);
        s[cr - 2] = hex[0];
        s[cr - 1] = hex[1];
      }
    }
    at = cr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // What the code logs and stamps comes from a clock that stands still: a run follows the same
  // paths on every start, so a fixed seed tries the same inputs.
  platform::clock::use_virtual_clock(true, 1000);
  // The driver logs each point and the log is switched by the registry: keep both private.
  // A folder name of fixed length (not the process id): the paths, and what handles them, stay
  // alike from start to start.
  char pattern[] = "/tmp/morlenta-fuzz-nmea-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  std::atexit([] { std::filesystem::remove_all(getenv("MORLENTA_APP_PATH")); });
  setenv("MORLENTA_REGISTRY", (dir + "/registry").c_str(), 1);
  setenv("MORLENTA_APP_PATH", dir.c_str(), 1);
  setenv("MORLENTA_STATE_PATH", dir.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first octet also chooses the mode and the block sizes.
  unsigned seed = data[0];
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Seeds start with "$", an even octet: mutations of them reach the parsers.
  if ((seed & 1) == 0) mend_checksums(bytes);
  Checker checker;
  gps::DriverNMEA driver(&checker);
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    size_t n = std::min<size_t>(1 + (seed >> 16) % 600, bytes.size() - at);
    driver.process(bytes.data() + at, n);
    check(driver.buffered() <= gps::DriverNMEA::max_line, "buffer beyond its bound");
    at += n;
  }
  gps::Point last;
  driver.last_point(last);
  check(checker.points == 0 || !last.time.empty(), "last point lost");
  driver.switch_off();
  check(driver.state() == gps::Driver::NO_GPS && driver.satellites().empty(), "switch off left state");
  return 0;
}
