// The NMEA field readers and the RMC, GGA, GSA and GSV parsers.
#include "gps/nmea.h"

#include <gtest/gtest.h>

#include <string>

namespace gps {
namespace {

constexpr size_t failed = ParserNMEA::failed;

// Each reader over the field at the start of the text; expected end, or failed.
TEST(FieldReaders, IdAndChar) {
  struct Case {
    const char* text;
    const char* type;
    size_t end;
  } ids[] = {
      {"$GPRMC,1", "RMC", 6},      {"$GNRMC", "RMC", 6},     {"$GLRMC,", "RMC", 6},
      {"$GPRMCX,", "RMC", failed},  // seven characters
      {"$GPGGA,", "RMC", failed},  {"$RMC,", "RMC", failed}, {"", "RMC", failed},
  };
  for (const Case& c : ids) EXPECT_EQ(ParserNMEA::read_id(c.text, 0, c.type), c.end) << c.text;

  char v = 'x';
  EXPECT_EQ(ParserNMEA::read_char(",A", 0, v), 0u);
  EXPECT_EQ(v, 'x');  // empty: left as it was
  EXPECT_EQ(ParserNMEA::read_char("A,B", 0, v), 1u);
  EXPECT_EQ(v, 'A');
  EXPECT_EQ(ParserNMEA::read_char("AB,", 0, v), failed);
  EXPECT_EQ(ParserNMEA::read_char("A", 1, v), 1u);      // present and empty at the very end
  EXPECT_EQ(ParserNMEA::read_char("A", 2, v), failed);  // missing beyond the end
  EXPECT_EQ(v, 'A');
}

TEST(FieldReaders, Numbers) {
  struct IntCase {
    const char* text;
    size_t end;
    int value;
  } ints[] = {
      {",", 0, 99},       {"42,", 2, 42},     {" -7x,", 4, -7},   {"+12", 3, 12},
      {"x,", failed, 99}, {"+,", failed, 99}, {" ,", failed, 99},
  };
  for (const IntCase& c : ints) {
    int v = 99;
    EXPECT_EQ(ParserNMEA::read_int(c.text, 0, v), c.end) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  struct DoubleCase {
    const char* text;
    size_t end;
    double value;
  } doubles[] = {
      {"", 0, 9.5},           {"1.5,", 3, 1.5},   {".5", 2, 0.5},       {"5.", 2, 5.0},
      {"-2.25", 5, -2.25},    {"1e3", 3, 1000.0}, {"1e,", failed, 9.5}, {"x", failed, 9.5},
      {"1e999", failed, 9.5},  // not finite: it would reach the point as infinity
      {"0e999", failed, 9.5},  // NaN
  };
  for (const DoubleCase& c : doubles) {
    double v = 9.5;
    EXPECT_EQ(ParserNMEA::read_double(c.text, 0, v), c.end) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(FieldReaders, TimeAndDate) {
  struct TimeCase {
    const char* text;
    bool ok;
    int hour = 0, minute = 0, second = 0, milli = 0;
  } times[] = {
      {"102233,", true, 10, 22, 33, 0},
      {"102233.50", true, 10, 22, 33, 500},
      {"000000", true, 0, 0, 0, 0},
      {"235959.999", true, 23, 59, 59, 999},
      // Exact milliseconds from the digits, rounded: a double would give .948 and .006.
      {"021612.949", true, 2, 16, 12, 949},
      {"021612.007", true, 2, 16, 12, 7},
      {"021612.9", true, 2, 16, 12, 900},
      {"021612.", true, 2, 16, 12, 0},
      {"021612.12345", true, 2, 16, 12, 123},
      {"021612.0095", true, 2, 16, 12, 10},
      {"105959.9996", true, 11, 0, 0, 0},
      {"235959.99951", true, 23, 59, 59, 999},  // never into the next day
      {"", false},
      {"10223,", false},
      {"242233", false},
      {"106033", false},
      {"102260", false},  // a 60th second would store a wrong time
      {"102299.5", false},
      {"1022-1", false},
      {"ab2233", false},
      {"102233x5", false},
      {"102233.5x", false},
  };
  for (const TimeCase& c : times) {
    int h = -1, m = -1, s = -1, ms = -1;
    size_t end = ParserNMEA::read_time(c.text, 0, h, m, s, ms);
    EXPECT_EQ(end != failed, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(h, c.hour) << c.text;
      EXPECT_EQ(m, c.minute) << c.text;
      EXPECT_EQ(s, c.second) << c.text;
      EXPECT_EQ(ms, c.milli) << c.text;
    } else {
      EXPECT_EQ(h, -1) << c.text;  // nothing changed
    }
  }
  struct DateCase {
    const char* text;
    bool ok;
    int day = 0, month = 0, year = 0;
  } dates[] = {
      {"140625,", true, 14, 6, 2025},
      {"290224", true, 29, 2, 2024},
      {"311299", true, 31, 12, 2099},
      {"010100", true, 1, 1, 2000},
      {"290225", false},
      {"310225", false},  // no such day
      {"310425", false},
      {"000125", false},
      {"011325", false},
      {"14062", false},
      {"1406255", false},
      {"", false},
      {"1406-1", false},
  };
  for (const DateCase& c : dates) {
    int d = -1, m = -1, y = -1;
    size_t end = ParserNMEA::read_date(c.text, 0, d, m, y);
    EXPECT_EQ(end != failed, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d, c.day) << c.text;
      EXPECT_EQ(m, c.month) << c.text;
      EXPECT_EQ(y, c.year) << c.text;
    }
  }
}

TEST(FieldReaders, Degrees) {
  struct Case {
    const char* text;
    bool ok;
    double value = 0.0;
  } cases[] = {
      {"4807.038,", true, 48.1173},
      {"01131.000", true, 11.516666666666667},
      {"4859.9999", true, 48.99999833333333},
      {"18000.0000", true, 180.0},
      {"00000.0000", true, 0.0},
      {"4717.1139912", true, 47.28523318666667},
      {"", true, -5.0},      // empty: left as it was
      {"480.7038", false},   // minutes 80.7038
      {"4860.0000", false},  // minutes below 60 only
      {"4860.0001", false},
      // Survey receivers send more decimals, others fewer or none.
      {"4717.1139912345", true, 47.28523318724167},
      {"01131.000000001", true, 11.516666666683333},
      {"4807.03", true, 48.1171666666666667},
      {"4807", true, 48.116666666666667},
      {"4807.", true, 48.116666666666667},
      {"01131", true, 11.516666666666667},
      {"407.038", true, 4.1173},
      {"4717.11399123456789012", false},  // beyond any receiver's precision: garbage
      {"18100.0000", false},
      {"-807.0380", false},
      {"12.345678", false},
      {"4807038X", false},
      {"07.038", false},
      {"1234567.0", false},
  };
  for (const Case& c : cases) {
    double v = -5.0;
    size_t end = ParserNMEA::read_degrees(c.text, 0, v);
    EXPECT_EQ(end != failed, c.ok) << c.text;
    EXPECT_NEAR(v, c.ok ? c.value : -5.0, 1e-12) << c.text;
  }
}

TEST(FieldReaders, LatitudeAndLongitude) {
  struct Case {
    const char* text;
    bool ok;
    double latitude = 0.0, longitude = 0.0;
  } cases[] = {
      {"4807.038,N,01131.000,E", true, 48.1173, 11.516666666666667},
      {"4807.038,S,01131.000,W,x", true, -48.1173, -11.516666666666667},
      {"4807.038,,01131.000,E", true, -48.1173, 11.516666666666667},   // empty N/S negates
      {"4807.038,S,01131.000,", true, -48.1173, -11.516666666666667},  // so does an empty E/W
      {",,,", true, -0.0, -0.0},
      {"9000.0000,N,18000.0000,W", true, 90.0, -180.0},
      {"9000.0001,N,01131.000,E", false},  // beyond the pole
      {"4807.038,N,18000.0001,E", false},  // beyond the date line
      {"4807.038,N,17960.0001,E", false},
      {"4807.038,NN,01131.000,E", false},
      {"4807.038,N,01131.000", false},  // the E/W field is missing
  };
  for (const Case& c : cases) {
    double la = 0.0, lo = 0.0;
    size_t end = ParserNMEA::read_lat_lon(c.text, 0, la, lo);
    EXPECT_EQ(end != failed, c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(la, c.latitude, 1e-12) << c.text;
      EXPECT_NEAR(lo, c.longitude, 1e-12) << c.text;
    } else {
      EXPECT_EQ(la, 0.0) << c.text;
    }
  }
}

// A sentence as the driver hands it over: from "$" up to, not including, the "*".
template <class P>
bool parse(P& parser, const std::string& text) {
  return parser.parse(text.data(), text.size());
}

TEST(SentenceParsers, Rmc) {
  CSRMC rmc;
  ASSERT_TRUE(parse(rmc, "$GPRMC,102233.20,A,4807.038,N,01131.000,W,022.4,084.4,230394,003.1,W"));
  EXPECT_TRUE(rmc.valid);
  EXPECT_EQ(rmc.time.to_compact_seconds(), L"20940323T102233");  // two-digit years are 20yy
  EXPECT_NEAR(rmc.latitude, 48.1173, 1e-12);
  EXPECT_NEAR(rmc.longitude, -11.516666666666667, 1e-12);
  EXPECT_DOUBLE_EQ(rmc.speed, 22.4 * 0.5144444444444445);
  EXPECT_DOUBLE_EQ(rmc.course, 84.4 * 0.017453292519943295);

  ASSERT_TRUE(parse(rmc, "$GNRMC,083000.00,V,,,,,,,140625,,,N"));
  EXPECT_FALSE(rmc.valid);
  EXPECT_EQ(rmc.latitude, -0.0);
  EXPECT_EQ(rmc.speed, 0.0);

  // The status is taken as soon as it is read, even when a later field fails; nothing else.
  ASSERT_FALSE(parse(rmc, "$GPRMC,102234,A,4807.038,N,01131.000,E,1.0,2.0,310225"));
  EXPECT_TRUE(rmc.valid);
  EXPECT_EQ(rmc.time.year(), 2025u);
  EXPECT_EQ(rmc.time.day(), 14u);
  EXPECT_EQ(rmc.latitude, -0.0);

  for (const char* bad : {"$GPRMC,102233,A,4807.038,N,01131.000,E,1.0,2.0",  // no date
                          "$GPRMC,102233,A,9107.038,N,01131.000,E,1.0,2.0,140625", "$GPGGA,102233,A",
                          "$GPRMC", "$GPRMC,106033,A,,,,,,,140625"})
    EXPECT_FALSE(parse(rmc, bad)) << bad;
}

TEST(SentenceParsers, Gga) {
  CSGGA gga;
  ASSERT_TRUE(parse(gga, "$GPGGA,123519.5,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,,"));
  EXPECT_EQ(gga.time.year(), 1601u);  // no date from GGA
  EXPECT_EQ(gga.time.hour(), 12u);
  EXPECT_EQ(gga.time.second(), 19u);
  EXPECT_EQ(gga.time.millisecond(), 500u);
  EXPECT_NEAR(gga.latitude, 48.1173, 1e-12);
  EXPECT_EQ(gga.quality, 2);
  EXPECT_EQ(gga.satellites, 8);
  EXPECT_DOUBLE_EQ(gga.hdop, 0.9);
  EXPECT_DOUBLE_EQ(gga.altitude, 545.4);
  // Fields after the altitude are not needed.
  ASSERT_TRUE(parse(gga, "$GPGGA,083000.00,,,,,0,00,99.99,"));
  EXPECT_EQ(gga.quality, 0);
  EXPECT_EQ(gga.altitude, 0.0);
  EXPECT_FALSE(parse(gga, "$GPGGA,083000.00,,,,,0,00,99.99"));
  EXPECT_FALSE(parse(gga, "$GPGGA,083000.00,,,,,x,00,99.99,1"));
}

TEST(SentenceParsers, Gsa) {
  CSGSA gsa;
  ASSERT_TRUE(parse(gsa, "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"));
  EXPECT_EQ(gsa.fix_type, 3);
  EXPECT_EQ(gsa.prns, (std::vector<int>{4, 5, 9, 12, 24}));
  EXPECT_DOUBLE_EQ(gsa.pdop, 2.5);
  EXPECT_DOUBLE_EQ(gsa.hdop, 1.3);
  EXPECT_DOUBLE_EQ(gsa.vdop, 2.1);
  // Sixteen fields: the old values stay.
  EXPECT_FALSE(parse(gsa, "$GPGSA,A,3,01,,,,,,,,,,,,2.5,1.3"));
  EXPECT_EQ(gsa.prns.size(), 5u);
  ASSERT_TRUE(parse(gsa, "$GNGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99,1"));
  EXPECT_TRUE(gsa.prns.empty());
}

TEST(SentenceParsers, GsvBuildsItsTableOverMessages) {
  CSGSV gsv;
  EXPECT_FALSE(parse(gsv, "$GPGSV,2,1,05,03,10,100,30,07,20,200,"));  // not the last message
  EXPECT_TRUE(parse(gsv, "$GPGSV,2,2,05,,,,,40,30,300,25,11,05,010,12"));
  ASSERT_EQ(gsv.satellites.size(), 41u);
  EXPECT_EQ(gsv.satellites[3].snr, 30);
  EXPECT_EQ(gsv.satellites[7].elevation, 20);
  EXPECT_EQ(gsv.satellites[7].azimuth, 200);
  EXPECT_EQ(gsv.satellites[7].snr, 0);  // empty SNR
  EXPECT_EQ(gsv.satellites[40].snr, 25);
  EXPECT_EQ(gsv.satellites[11].snr, 12);
  EXPECT_EQ(gsv.satellites[5].snr, -1);  // never reported
  EXPECT_FALSE(gsv.satellites[5].used);

  // A PRN beyond the largest kept, or negative, is skipped; a bad field ends the parse, the rows
  // before it stay.
  EXPECT_FALSE(parse(gsv, "$GPGSV,1,1,04,4000000,10,100,30,1024,5,5,5,-2,5,5,5,1023,1,2,3,09,1,2,x"));
  ASSERT_EQ(gsv.satellites.size(), 1024u);  // message 1 emptied it; only PRN 1023 came back
  EXPECT_EQ(gsv.satellites[1023].snr, 3);
  EXPECT_EQ(gsv.satellites[9].snr, -1);
  EXPECT_EQ(gsv.satellites[40].snr, -1);

  // Message 2 adds to the table; a series with no satellite fields ends without success.
  EXPECT_FALSE(parse(gsv, "$GPGSV,1,1,00"));
  EXPECT_TRUE(gsv.satellites.empty());
  EXPECT_TRUE(parse(gsv, "$GPGSV,2,2,01,17,45,090,33"));
  EXPECT_EQ(gsv.satellites.size(), 18u);
  EXPECT_FALSE(parse(gsv, "$GPGSV,1,1,"));  // shorter than 12 characters
}

}  // namespace
}  // namespace gps
