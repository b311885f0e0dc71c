// The NMEA driver on what real receivers send: line ends of every kind, stray "$", coordinates of
// any precision, fractional seconds, one sentence per constellation, high satellite numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gps/driver_nmea.h"
#include "tests/support/nmea.h"
#include "tests/support/temp_home.h"

namespace gps {
namespace {

using test_support::framed;

// The driver logs, and the log asks the registry: both in a temporary home.
class NmeaReceivers : public test_support::TempHomeTest {};

// Keeps the delivered points for the checks after process() returns. Each test declares it before
// the driver that holds its address, so it is destroyed after the driver.
class Points : public Driver::Listener {
 public:
  void on_point(Driver*, const Point& point, const DateTime&) override {
    // push_back(point) would go through the copy constructor, which rebuilds the time from double
    // seconds and can lose a millisecond.
    Point& p = points.emplace_back();
    p = point;  // assignment keeps the milliseconds exact
  }
  void on_gps_change(Driver*) override {}
  std::vector<Point> points;
};

// Written without "$" or checksum, which framed() adds. RMC and GGA carry the same time,
// 02:16:12.949, so together they make up one moment.
const std::string kRmc = "GPRMC,021612.949,A,4807.038,N,01131.000,E,1.0,2.0,140625";
const std::string kGga = "GPGGA,021612.949,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
// One second later than the pair above. Its new time is what gets the earlier moment delivered;
// its own moment stays pending because no later time follows, so three sentences give one point.
const std::string kNext = "GPRMC,021613.949,A,4807.040,N,01131.000,E,1.0,2.0,140625";

struct Session {
  const char* what;
  std::string bytes;
  size_t points;              // delivered
  // 4807.038 is 48 degrees and 7.038 minutes: 48 + 7.038 / 60 = 48.1173.
  double latitude = 48.1173;  // of the first point
  // Zero marks a row without a GGA; the check of the driver's state below relies on that too.
  int satellites = 8;
  unsigned milli = 949;
};

TEST_F(NmeaReceivers, SessionsAsReceiversSendThem) {
  const std::string fix = framed(kRmc) + "\r\n" + framed(kGga) + "\r\n" + framed(kNext) + "\r\n";
  auto with_ends = [](const std::string& end) {
    return framed(kRmc) + end + framed(kGga) + end + framed(kNext) + end;
  };
  // Rows with shorter coordinates expect their own latitude: 48 + 7.04 / 60 = 48.11733 and 48 + 7
  // / 60 = 48.11667. With two constellations in one moment, 8 satellites followed by 11 must give
  // 11, while 8 followed by a GGA of quality 0 must stay 8.
  const Session sessions[] = {
      {"CR LF", fix, 1},
      {"LF only", with_ends("\n"), 1},
      {"CR only", with_ends("\r"), 1},
      {"LF CR", with_ends("\n\r"), 1},
      {"doubled $", "$" + framed(kRmc) + "\n$" + framed(kGga) + "\n" + framed(kNext) + "\n", 1},
      {"0x24 of another protocol right before", std::string("\xB5\x62\x01$\x07", 5) + fix, 1},
      {"a line cut off by the next", "$GPGGA,0216" + fix, 1},
      {"RTK precision",
       framed("GNRMC,021612.949,A,4807.0380000,N,01131.0000000,E,1.0,2.0,140625") + "\n" +
           framed("GNGGA,021612.949,4807.0380000,N,01131.0000000,E,4,08,0.9,545.4,M,46.9,M,,") + "\n" +
           framed(kNext) + "\n",
       1},
      {"two minute decimals",
       framed("GPRMC,021612.949,A,4807.04,N,01131.00,E,1.0,2.0,140625") + "\n" + framed(kNext) + "\n", 1,
       48.117333333333333, 0},
      {"no minute decimals",
       framed("GPRMC,021612.949,A,4807,N,01131,E,1.0,2.0,140625") + "\n" + framed(kNext) + "\n", 1,
       48.116666666666667, 0},
      {"one sentence per constellation",
       framed(kRmc) + "\r\n" + framed(kGga) + "\r\n" + framed("GARMC,021612.949,V,,,,,,,140625") + "\r\n" +
           framed("GAGGA,021612.949,4807.038,N,01131.000,E,1,11,0.9,545.4,M,46.9,M,,") + "\r\n" +
           framed(kNext) + "\r\n",
       1, 48.1173, 11},
      {"constellations, RMC first of each",
       framed(kRmc) + "\n" + framed("GARMC,021612.949,A,4807.038,N,01131.000,E,1.0,2.0,140625") + "\n" +
           framed(kGga) + "\n" + framed("GAGGA,021612.949,,,,,0,00,,,M,,M,,") + "\n" + framed(kNext) + "\n",
       1},
  };
  for (const Session& s : sessions) {
    Points heard;
    // A new driver for each row, so that no unfinished line or pending moment leaks into the next
    // one.
    DriverNMEA driver(&heard);
    driver.process(s.bytes.data(), s.bytes.size());
    // Must be an ASSERT, since points[0] is read next. A failure ends the whole test, leaving
    // later rows unchecked.
    ASSERT_EQ(heard.points.size(), s.points) << s.what;
    const Point& p = heard.points[0];
    EXPECT_NEAR(p.latitude, s.latitude, 1e-12) << s.what;
    EXPECT_EQ(p.satellites, s.satellites) << s.what;
    EXPECT_EQ(p.time.millisecond(), s.milli) << s.what;
    EXPECT_EQ(p.time.second(), 12u) << s.what;
    // A constellation without a fix does not take the moment's fix back.
    EXPECT_EQ(driver.state(), s.satellites ? Driver::POSITION : Driver::NO_DATA) << s.what;
  }
}

TEST_F(NmeaReceivers, GalileoAndBeidouNumbersReachTheSkyTable) {
  Points heard;
  DriverNMEA driver(&heard);
  // Each satellite takes four fields: number, elevation, azimuth, SNR. The GSA follows and marks
  // 301 and 437 as used.
  const std::string bytes = framed("GBGSV,1,1,03,301,45,120,40,437,30,200,35,1024,10,10,10") + "\r\n" +
                            framed("GNGSA,A,3,301,437,,,,,,,,,,,1.8,0.9,1.5") + "\r\n";
  driver.process(bytes.data(), bytes.size());
  const std::vector<SatelliteInfo>& sky = driver.satellites();
  // The table is indexed by satellite number, so the highest one kept, 437, gives 438 entries. The
  // ASSERT guards the indexing below.
  ASSERT_EQ(sky.size(), 438u);  // 1024 lies beyond the bound and is left out
  EXPECT_EQ(sky[301].snr, 40);
  EXPECT_TRUE(sky[301].used);
  EXPECT_EQ(sky[437].elevation, 30);
  EXPECT_TRUE(sky[437].used);
}

}  // namespace
}  // namespace gps
