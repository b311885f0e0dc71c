// The NMEA driver: framing and checksums, point assembly, states, the satellite table, and
// whole sessions fed in every split.
#include "gps/driver_nmea.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "tests/support/nmea.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace gps {
namespace {

// The whole program runs with its registry and program folder in a temporary folder: the driver
// logs, and fetching the log reads the registry.
class HomeForAll : public ::testing::Environment {
 public:
  // The home is made here and not when the static member is initialised, so no folder exists until
  // the test run has begun.
  void SetUp() override { home_.emplace("morlenta-gps-"); }
  void TearDown() override { home_.reset(); }
  // Valid between SetUp and TearDown; outside that span the optional is empty and must not be
  // dereferenced.
  static fs::path dir() { return home_->dir(); }

 private:
  // Static so that tests can ask for the folder without holding the environment object, and
  // optional so that its lifetime follows SetUp and TearDown.
  static inline std::optional<test_support::TempHome> home_;
};
// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest owns the object from then on and deletes it, so nothing here may.
const auto* const temp_home = ::testing::AddGlobalTestEnvironment(new HomeForAll);

using test_support::sentence;

// Each character is cut to its low octet, so text survives as long as its characters are below
// 256. U+00E9 comes back as 0xE9, but U+20AC would become 0xAC; compare such text as wide strings.
std::string narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += static_cast<char>(c);
  return s;
}

using test_support::read_file;

struct Delivered {
  Point point;
  DateTime received;
};

class Recorder : public Driver::Listener {
 public:
  void on_point(Driver* driver, const Point& point, const DateTime& received) override {
    EXPECT_NE(driver, nullptr);
    Delivered& d = points.emplace_back();
    d.point = point;  // assignment keeps the time exact, a copy would rebuild it
    d.received = received;
  }
  // The state is read during the callback, so the list shows what a listener would find at that
  // moment. A null driver is recorded as -1.
  void on_gps_change(Driver* driver) override { changes.push_back(driver ? driver->state() : -1); }
  void on_nmea_sentence(Driver*, const std::wstring& sentence) override { sentences.push_back(sentence); }
  bool wants_sentences() const override { return true; }

  std::deque<Delivered> points;  // never relocates, so never copies a time
  std::vector<int> changes;      // the state at each change
  std::vector<std::wstring> sentences;
};

// Each call hands over one block. What a block leaves unfinished stays in the driver, so a
// sentence may be spread over several calls.
void feed(DriverNMEA& driver, const std::string& bytes) {
  driver.process(bytes.data(), bytes.size());
}

TEST(NmeaFraming, WhatPassesTheChecksumAndTheFrame) {
  const std::string rmc = "GPRMC,102233,A,4807.038,N,01131.000,E,1.0,2.0,140625";
  // The checksum is the XOR of the characters between "$" and "*". For "$AB*03" that is 0x41 ^
  // 0x42 = 0x03. "$A*41" has the right value too, yet is dropped because its CR comes five places
  // after the "$" and six are needed.
  struct Case {
    const char* what;
    std::string bytes;
    // Expected text keeps the "$" but has neither star, checksum nor line end.
    std::vector<std::string> sentences;
  } cases[] = {
      {"a sentence with CR LF", sentence(rmc), {"$" + rmc}},
      {"lower-case checksum", sentence(rmc, true), {"$" + rmc}},
      {"wrong checksum", "$" + rmc + "*00\r\n", {}},
      // Counted as -1, the "Z" would make 16 x 0 - 1 match the sign-extended XOR of A, A, 0xFF.
      {"non-hex checksum digit", "$AA\xFF*0Z\r", {}},
      {"non-hex first digit", "$AB*G3\r", {}},
      {"no star three before CR", "$AB*033\r", {}},
      {"CR five after $", "$A*41\r", {}},
      {"CR six after $", "$AB*03\r", {"$AB"}},
      {"bytes before $", "junk\r\n$AB*03\r\n", {"$AB"}},
      {"two in one block, no LF", "$AB*03\r$AB*03\r", {"$AB", "$AB"}},
      {"a $ starts a new line", "$GP$AB*03\r", {"$AB"}},
      {"no CR yet", "$AB*03", {}},
      {"two octets above 127 cancel their sign",
       "$\xE9\xE9"
       "AB*03\r",
       {"$\xE9\xE9"
        "AB"}},
      {"one octet above 127 never matches",
       "$\xE9"
       "AB*EA\r",
       {}},
  };
  // A fresh driver for each case, so that bytes left unfinished by one, such as "$AB*03" without
  // its CR, cannot complete in the next.
  for (const Case& c : cases) {
    Recorder r;
    DriverNMEA driver(&r);
    feed(driver, c.bytes);
    std::vector<std::string> got;
    for (const std::wstring& s : r.sentences) got.push_back(narrow(s));
    EXPECT_EQ(got, c.sentences) << c.what;
    // One accepted sentence of whatever type, even "$AB", lifts the state from UNKNOWN to NO_DATA;
    // rejected bytes leave it alone.
    EXPECT_EQ(driver.state(), c.sentences.empty() ? Driver::UNKNOWN : Driver::NO_DATA) << c.what;
  }
}

TEST(NmeaFraming, SentenceTextIsConvertedFromTheAnsiCodePage) {
  Recorder r;
  DriverNMEA driver(&r);
  // Two octets above 127 are used because a single one leaves sign bits in the XOR and cannot
  // match. The literal is split after \x80 since a hex escape would otherwise swallow the "A" and
  // "B" as further digits.
  feed(driver,
       "$\xE9\x80"
       "AB*" +
           std::string("6A") + "\r");  // 0xE9 ^ 0x80 ^ A ^ B
  ASSERT_EQ(r.sentences.size(), 1u);
  // 0x80 is the telling octet: code page 1252 makes it the euro sign, whereas widening it
  // unchanged would give U+0080.
  EXPECT_EQ(r.sentences[0], std::wstring(L"$\u00E9\u20AC"
                                         L"AB"));
}

TEST(NmeaFraming, UnfinishedLinesKeepTheirLast1000Characters) {
  Recorder r;
  DriverNMEA driver(&r);
  // 1100 bytes: a "$", 99 others, then a line of exactly 1000 characters without its end.
  std::string body = "GPTXT," + std::string(1000 - 7, 'x');
  // The body has 6 + 993 = 999 characters, so with its "$" the line reaches exactly 1000 before
  // the star.
  std::string full = sentence(body);
  std::string head = "$" + std::string(99, 'y') + full.substr(0, 1000);
  ASSERT_EQ(head.size(), 1100u);
  feed(driver, head);
  EXPECT_EQ(driver.buffered(), 1000u);
  // Only a cut at exactly 1000 leaves this line whole, starting at its "$".
  feed(driver, full.substr(1000));
  ASSERT_EQ(r.sentences.size(), 1u);
  EXPECT_EQ(narrow(r.sentences[0]), "$" + body);

  // Without a "$" the text cannot become a sentence, so all of it goes; the length limit alone
  // would have left 1000.
  feed(driver, std::string(1100, 'z'));
  EXPECT_EQ(driver.buffered(), 0u);
}

// A moment of a receiver: RMC and GGA sentence bodies.
std::string rmc(const char* time, const char* position = "4807.038,N,01131.000,E", const char* status = "A",
                const char* date = "140625", const char* talker = "GP") {
  // The position argument fills four fields: latitude, N or S, longitude, E or W. An empty
  // position is therefore passed as ",,,", which keeps the later fields in their places.
  return std::string(talker) + "RMC," + time + "," + status + "," + position + ",10.0,90.0," + date;
}
// GGA carries a time but no date, which is why a moment made of GGA alone cannot become a point.
// Quality 0 means no fix, 1 a plain fix and 2 a differential one.
std::string gga(const char* time, const char* position = "4807.038,N,01131.000,E", int quality = 1,
                const char* altitude = "545.4") {
  return std::string("GPGGA,") + time + "," + position + "," + std::to_string(quality) + ",08,0.9," +
         altitude + ",M,46.9,M,,";
}

// A moment is the set of sentences with one time. It stays pending until a sentence with another
// time arrives, and is then delivered if it had a valid RMC. So RMC 102233, GGA 102233, RMC 102234
// gives the counts 0, 0, 1.
TEST(NmeaDriver, SentenceSequencesToPointsAndStates) {
  const char* other = "4900.000,S,00200.000,W";
  struct Case {
    const char* what;
    std::vector<std::string> bodies;
    // Running totals, not increments. This list and the next need one entry for each body, because
    // the loop indexes all three together.
    std::vector<size_t> delivered_after;  // points delivered after each sentence
    // Here 2 is NO_DATA, 3 is NO_POSITION and 4 is POSITION. A valid RMC does not raise the state
    // to POSITION, a GGA with a fix does; a void RMC lowers it to NO_POSITION.
    std::vector<int> state_after;
  } cases[] = {
      {"RMC, GGA, next RMC", {rmc("102233"), gga("102233"), rmc("102234")}, {0, 0, 1}, {2, 4, 4}},
      {"GGA, RMC, next GGA", {gga("102233"), rmc("102233", other), gga("102234")}, {0, 0, 1}, {4, 4, 4}},
      {"two RMC of one time are one moment",
       {rmc("102233"), rmc("102233"), rmc("102234")},
       {0, 0, 1},
       {2, 2, 2}},
      {"GGA, RMC, RMC of one time", {gga("102233"), rmc("102233"), rmc("102233")}, {0, 0, 0}, {4, 4, 4}},
      {"only GGA", {gga("102233"), gga("102234"), gga("102235")}, {0, 0, 0}, {4, 4, 4}},
      {"RMC void",
       {rmc("102233", ",,,", "V"), gga("102233"), rmc("102234", ",,,", "V")},
       {0, 0, 0},
       {3, 4, 3}},
      {"GGA without fix", {gga("102233", ",,,", 0), gga("102234", ",,,", 0)}, {0, 0}, {3, 3}},
      {"milliseconds carried exactly",
       {gga("102233.20"), rmc("102233.20"), gga("102234.20")},
       {0, 0, 1},
       {4, 4, 4}},
      {"failed parse changes nothing",
       {rmc("102233"), rmc("102233", "9100.000,N,00000.000,E"), gga("102234")},
       {0, 0, 1},
       {2, 2, 4}},
  };
  for (const Case& c : cases) {
    Recorder r;
    DriverNMEA driver(&r);
    // Checking after each sentence shows a point that comes too early or too late, which a total
    // at the end would hide.
    for (size_t i = 0; i < c.bodies.size(); ++i) {
      feed(driver, sentence(c.bodies[i]));
      EXPECT_EQ(r.points.size(), c.delivered_after[i]) << c.what << " after sentence " << i;
      EXPECT_EQ(driver.state(), c.state_after[i]) << c.what << " after sentence " << i;
    }
  }
}

TEST(NmeaDriver, AssembledPointTakesEachValueFromItsSentence) {
  Recorder r;
  DriverNMEA driver(&r);
  // The RMC of 102234 is there to close the moment of 102233; without it the point would stay
  // pending.
  feed(driver, sentence(rmc("102233")) + sentence(gga("102233")) + sentence(rmc("102234")));
  ASSERT_EQ(r.points.size(), 1u);
  const Point& p = r.points[0].point;
  EXPECT_EQ(p.time.to_compact_seconds(), L"20250614T102233");
  // Degrees and minutes are packed together: 4807.038 is 48 + 7.038 / 60 = 48.1173, and 01131.000
  // is 11 + 31 / 60.
  EXPECT_NEAR(p.latitude, 48.1173, 1e-12);
  EXPECT_NEAR(p.longitude, 11.516666666666667, 1e-12);
  // RMC gives knots and degrees, the point holds metres per second and radians: 10 knots become
  // about 5.144.
  EXPECT_DOUBLE_EQ(p.speed, 10.0 * 0.5144444444444445);
  EXPECT_DOUBLE_EQ(p.course, 90.0 * 0.017453292519943295);
  // Altitude, HDOP and satellite count come from the GGA, as the RMC has no such fields.
  EXPECT_DOUBLE_EQ(p.altitude, 545.4);
  EXPECT_DOUBLE_EQ(p.hdop, 0.9);
  EXPECT_EQ(p.satellites, 8);
  Point last;
  driver.last_point(last);
  EXPECT_TRUE(last.time == p.time);
  EXPECT_EQ(last.altitude, p.altitude);

  // A GGA that began the moment gives way to the RMC's position, keeping its own altitude.
  Recorder r2;
  DriverNMEA driver2(&r2);
  feed(driver2,
       sentence(gga("102233")) + sentence(rmc("102233", "4900.000,S,00200.000,W")) + sentence(gga("102234")));
  ASSERT_EQ(r2.points.size(), 1u);
  // South and west turn the sign: 4900.000,S is -49 and 00200.000,W is -2.
  EXPECT_DOUBLE_EQ(r2.points[0].point.latitude, -49.0);
  EXPECT_DOUBLE_EQ(r2.points[0].point.longitude, -2.0);
  EXPECT_DOUBLE_EQ(r2.points[0].point.altitude, 545.4);
  // The GGA that opened this moment had no date, so the day must have come from the later RMC.
  EXPECT_EQ(r2.points[0].point.time.day(), 14u);
}

TEST(NmeaDriver, PointsReachTheListenerWithTheLocalReceptionTime) {
  // With time standing still, the reception time and the later call to now can be compared for
  // equality.
  platform::clock::use_virtual_clock(true, 1000, 1'750'000'000'123);
  Recorder r;
  DriverNMEA driver(&r);
  feed(driver, sentence(rmc("102233")) + sentence(rmc("102234")));
  DateTime now = DateTime::now();
  // The clock is shared by the whole program. It is put back before the first ASSERT, which would
  // leave the test on failure and pass the virtual clock on to later tests.
  platform::clock::use_virtual_clock(false);
  ASSERT_EQ(r.points.size(), 1u);
  EXPECT_TRUE(r.points[0].received == now);
  EXPECT_EQ(r.points[0].received.millisecond(), 123u);
}

TEST(NmeaDriver, DgpsFlagFollowsTheLastGgaWithAFix) {
  Recorder r;
  DriverNMEA driver(&r);
  EXPECT_FALSE(driver.is_dgps());
  feed(driver, sentence(gga("102233", "4807.038,N,01131.000,E", 2)));
  EXPECT_TRUE(driver.is_dgps());
  // A GGA with quality 0 takes the state down but leaves the flag as the last fix set it.
  feed(driver, sentence(gga("102234", ",,,", 0)));
  EXPECT_TRUE(driver.is_dgps());
  EXPECT_EQ(driver.state(), Driver::NO_POSITION);
  feed(driver, sentence(gga("102235", "4807.038,N,01131.000,E", 1)));
  EXPECT_FALSE(driver.is_dgps());
  EXPECT_EQ(r.changes, (std::vector<int>{Driver::POSITION, Driver::NO_POSITION, Driver::POSITION}));
}

TEST(NmeaDriver, SatelliteTableFromGsvAndGsa) {
  Recorder r;
  DriverNMEA driver(&r);
  // Four fields for each satellite: PRN, elevation, azimuth and signal strength. The strength of
  // PRN 07 is empty on purpose.
  feed(driver, sentence("GPGSV,2,1,05,03,10,100,30,07,20,200,,32,45,045,41"));
  feed(driver, sentence("GPGSV,2,2,05,1300,1,1,1,12,60,300,22"));  // PRN 1300 is not kept
  EXPECT_TRUE(driver.satellites().empty());                    // only a GSA copies the table
  // Two GSV sentences give one event, since the second finds the state at NO_DATA already.
  EXPECT_EQ(r.changes, (std::vector<int>{Driver::NO_DATA}));

  feed(driver, sentence("GPGSA,A,3,03,32,40,-1,,,,,,,,,1.8,0.9,1.5"));
  const std::vector<SatelliteInfo>& table = driver.satellites();
  // Rows are indexed by PRN, so the highest one kept, 32, makes 33 rows, including rows for PRNs
  // that were not reported.
  ASSERT_EQ(table.size(), 33u);  // PRN 40 and -1 name no row and add none
  EXPECT_TRUE(table[3].used);
  EXPECT_TRUE(table[32].used);
  EXPECT_FALSE(table[7].used);
  EXPECT_EQ(table[7].elevation, 20);
  EXPECT_EQ(table[7].azimuth, 200);
  // An empty strength is stored as 0, while a row no GSV filled has -1, as row 0 shows below. The
  // two must stay distinct.
  EXPECT_EQ(table[7].snr, 0);
  EXPECT_EQ(table[12].snr, 22);
  EXPECT_EQ(table[0].snr, -1);
  EXPECT_EQ(r.changes.size(), 2u);  // every GSA tells, even with the state unchanged

  // A new series empties the GSV table; the driver's stays until the next GSA.
  feed(driver, sentence("GPGSV,1,1,01,05,10,100,30"));
  EXPECT_EQ(driver.satellites().size(), 33u);
  feed(driver, sentence("GPGSA,A,3,05,,,,,,,,,,,,1.8,0.9,1.5"));
  ASSERT_EQ(driver.satellites().size(), 6u);
  EXPECT_TRUE(driver.satellites()[5].used);
  EXPECT_EQ(r.changes.size(), 3u);
}

// A sentence of a type the driver reads but with fewer fields than the type needs is counted
// and dropped; it still reaches the listener and wakes the state.
TEST(NmeaDriver, ShortSentencesAreCountedAndDropped) {
  struct Case {
    const char* what;
    std::string body;
    // A sentence counts as short if its type is one the driver reads and fields are missing. A bad
    // value in a complete sentence, or an unread type, does not count.
    size_t counted;
  } cases[] = {
      {"RMC without its date", "GPRMC,102233,A,4807.038,N,01131.000,E,10.0,90.0", 1},
      {"GGA without its altitude", "GPGGA,102233,4807.038,N,01131.000,E,1,08,0.9", 1},
      {"GSA with eleven PRN fields", "GPGSA,A,3,03,32,,,,,,,,,1.8,0.9,1.5", 1},
      {"GSV without its satellite count", "GPGSV,1,1", 1},
      {"an identifier alone", "GNRMC", 1},
      {"RMC with every field", rmc("102233"), 0},
      {"RMC with every field but a bad latitude", rmc("102233", "9100.000,N,00000.000,E"), 0},
      {"a type the driver does not read", "GPTXT,01", 0},
      {"a seven-character identifier", "GPRMCX,1", 0},
      {"a comma in the talker", "G,RMC,1", 0},
  };
  for (const Case& c : cases) {
    Recorder r;
    DriverNMEA driver(&r);
    feed(driver, sentence(c.body));
    EXPECT_EQ(driver.short_sentences(), c.counted) << c.what;
    EXPECT_EQ(r.sentences.size(), 1u) << c.what;
    // The GGA cut before its altitude has a quality of 1, yet must not reach POSITION.
    EXPECT_EQ(driver.state(), Driver::NO_DATA) << c.what;
  }

  // A short RMC of the next second is not a new moment: the pending point stays pending.
  Recorder r;
  DriverNMEA driver(&r);
  // Had the short sentence opened the moment of 102234, the point of 102233 would be out already.
  // The complete RMC below has the same time and does release it.
  feed(driver, sentence(rmc("102233")) + sentence("GPRMC,102234,A,4807.038,N,01131.000,E,10.0,90.0"));
  EXPECT_TRUE(r.points.empty());
  feed(driver, sentence(rmc("102234")));
  EXPECT_EQ(r.points.size(), 1u);
  EXPECT_EQ(driver.short_sentences(), 1u);

  // The three counts are enough for a first message to start the table afresh, even when its
  // satellites are cut off.
  feed(driver, sentence("GPGSV,1,1,01,05,10,100,30") + sentence("GPGSV,3,1,12") +
                   sentence("GPGSA,A,3,05,,,,,,,,,,,,1.8,0.9,1.5"));
  // If the cut message had not emptied the series, PRN 05 would still be there and the table would
  // have six rows.
  EXPECT_TRUE(driver.satellites().empty());
  EXPECT_EQ(driver.short_sentences(), 1u);
}

TEST(NmeaDriver, SwitchOffAndBack) {
  Recorder r;
  DriverNMEA driver(&r);
  // The last GGA closes the moment of 102233, so there is a delivered point, a filled table and a
  // set DGPS flag to examine after the switch-off.
  feed(driver, sentence(gga("102233", "4807.038,N,01131.000,E", 2)) + sentence(rmc("102233")) +
                   sentence("GPGSV,1,1,01,05,10,100,30") + sentence("GPGSA,A,3,05,,,,,,,,,,,,1.8,0.9,1.5") +
                   sentence(gga("102234", "4807.038,N,01131.000,E", 2)));
  ASSERT_EQ(r.points.size(), 1u);
  size_t changes = r.changes.size();
  driver.switch_off();
  EXPECT_EQ(driver.state(), Driver::NO_GPS);
  // Switching off clears the satellites but keeps the DGPS flag and the last delivered point.
  EXPECT_TRUE(driver.satellites().empty());
  EXPECT_TRUE(driver.is_dgps());
  Point last;
  driver.last_point(last);
  EXPECT_EQ(last.time.second(), 33u);
  ASSERT_EQ(r.changes.size(), changes + 1);
  EXPECT_EQ(r.changes.back(), Driver::NO_GPS);
  // Already at NO_GPS, so a second switch-off raises no event.
  driver.switch_off();
  EXPECT_EQ(r.changes.size(), changes + 1);
  // Being off is not final: even a sentence type the driver does not read brings it back to
  // NO_DATA.
  feed(driver, sentence("GPTXT,01,01,01,hello"));
  EXPECT_EQ(driver.state(), Driver::NO_DATA);
  EXPECT_EQ(r.changes.back(), Driver::NO_DATA);
}

TEST(NmeaDriver, WithoutListenerNothingIsDeliveredAndLaterEventsGoToTheNewOne) {
  DriverNMEA driver(nullptr);
  // The second RMC closes the moment of 102233, which is lost for want of a listener and not kept
  // for later. 102234 is now pending.
  feed(driver, sentence(rmc("102233")) + sentence(rmc("102234")));
  EXPECT_EQ(driver.state(), Driver::NO_DATA);
  Point last;
  driver.last_point(last);
  EXPECT_TRUE(last.time.empty());  // only a delivered point becomes the last one
  Recorder r;
  driver.set_listener(&r);
  feed(driver, sentence(rmc("102235")));
  ASSERT_EQ(r.points.size(), 1u);
  // The new listener gets the moment that was pending when it was set, 102234, and not 102233.
  EXPECT_EQ(r.points[0].point.time.second(), 34u);
  driver.set_listener(nullptr);
  feed(driver, sentence(rmc("102236")));
  EXPECT_EQ(r.points.size(), 1u);
}

TEST(NmeaDriver, EachSentPointIsLogged) {
  const std::wstring key = L"HKEY_CURRENT_USER\\Software\\Ostrel";
  // Logging is switched by this registry value, which is read when the log is fetched, so it must
  // be set before the driver sends a point.
  liba::registry_write_dword(key, L"Log", 1);
  {
    Recorder r;
    DriverNMEA driver(&r);
    // Three moments, two log lines: the one of 102235 is still pending when the block ends.
    feed(driver, sentence(rmc("102233.5")) + sentence(gga("102233.5")) + sentence(rmc("102234")) +
                     sentence(rmc("102235")));
    log_stream().flush();
  }
  liba::registry_write_dword(key, L"Log", 0);
  log_stream();  // closes the file
  std::string text = read_file(HomeForAll::dir() / "gps_tests.txt");
  // Milliseconds appear when they are not zero. The second moment had no GGA, so its height and
  // satellite count are 0.
  std::string expected =
      "Send point time=2025 06 14 10 22 33.500 height=545.400000 speed=5.144444 n_sat=8\n"
      "Send point time=2025 06 14 10 22 34 height=0.000000 speed=5.144444 n_sat=0\n";
  // The log is UTF-16 with the low octet first, after the mark FF FE, so each ASCII character is
  // followed by a zero octet. The whole file is compared; an extra line from elsewhere would fail
  // the test.
  std::string octets = "\xFF\xFE";
  for (char c : expected) octets += std::string{c, '\0'};
  EXPECT_EQ(text, octets);
}

struct Session {
  const char* name;
  const char* file;
  // Points delivered, so a moment still pending at the end of the file is not included.
  size_t points;
  int state;
  bool dgps;
};

// These files are also the fuzzing corpus. Editing one there can change the counts expected in the
// table of sessions.
std::string session_bytes(const char* file) {
  return read_file(fs::path(MORLENTA_SOURCE_DIR) / "fuzz/corpus/fuzz_nmea" / file);
}

// What a listener saw, in a form two runs can be compared by.
std::string summary(const Recorder& r) {
  // Reception times are left out because they differ between runs. Sentences go in by number, not
  // by text.
  std::string s;
  for (const Delivered& d : r.points) {
    char text[200];
    std::snprintf(text, sizeof text, "%s %.9f %.9f %.2f %.4f %.4f %d %.2f\n",
                  narrow(d.point.time.to_compact_seconds()).c_str(), d.point.latitude, d.point.longitude,
                  d.point.altitude, d.point.speed, d.point.course, d.point.satellites, d.point.hdop);
    s += text;
  }
  for (int c : r.changes) s += std::to_string(c);
  s += " " + std::to_string(r.sentences.size());
  return s;
}

class NmeaSession : public ::testing::TestWithParam<Session> {};

TEST_P(NmeaSession, SameResultAtEverySplit) {
  const Session& session = GetParam();
  std::string bytes = session_bytes(session.file);
  // Nothing read would make every split agree with the whole and prove little.
  ASSERT_FALSE(bytes.empty());
  Recorder whole;
  DriverNMEA driver(&whole);
  feed(driver, bytes);
  ASSERT_EQ(whole.points.size(), session.points);
  EXPECT_EQ(driver.state(), session.state);
  EXPECT_EQ(driver.is_dgps(), session.dgps);
  for (size_t i = 0; i < whole.points.size(); ++i) {
    const Point& p = whole.points[i].point;
    EXPECT_TRUE(p.is_valid()) << i;
    if (i > 0) {
      EXPECT_TRUE(p.time.later_than(whole.points[i - 1].point.time)) << i;
    }
  }
  std::string expected = summary(whole);
  // Both ends are included, so an empty block before or after the data is tried as well. The file
  // is parsed once for each cut, so the time grows with the square of its size.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    Recorder r;
    DriverNMEA d(&r);
    d.process(bytes.data(), cut);
    d.process(bytes.data() + cut, bytes.size() - cut);
    ASSERT_EQ(summary(r), expected) << "split at " << cut;
  }
  Recorder bytewise;
  DriverNMEA d(&bytewise);
  // The address of c is reused for each octet, so this also requires the driver to take in a block
  // before process returns.
  for (char c : bytes) d.process(&c, 1);
  EXPECT_EQ(summary(bytewise), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, NmeaSession,
    ::testing::Values(Session{"Full1Hz", "session_1hz.nmea", 9, Driver::POSITION, false},
                      Session{"OnlyGga", "session_gga_only.nmea", 0, Driver::POSITION, false},
                      Session{"NoFix", "session_no_fix.nmea", 0, Driver::NO_POSITION, false},
                      Session{"DgpsOverMidnight", "session_gn_dgps_midnight.nmea", 5, Driver::POSITION,
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NmeaSessions, MidnightTakesTheNewDateFromRmc) {
  Recorder r;
  DriverNMEA driver(&r);
  feed(driver, session_bytes("session_gn_dgps_midnight.nmea"));
  ASSERT_EQ(r.points.size(), 5u);
  // Points 2 and 3 lie on either side of midnight. A date held over from the day before would put
  // the second one 24 hours too early.
  EXPECT_EQ(r.points[2].point.time.to_compact_seconds(), L"20251231T235959");
  EXPECT_EQ(r.points[3].point.time.to_compact_seconds(), L"20260101T000000");
  EXPECT_LT(r.points[0].point.latitude, 0.0);
  EXPECT_LT(r.points[0].point.longitude, 0.0);
}

TEST(NmeaSessions, SampleWalkDeliversEveryFixPlausibly) {
  Recorder r;
  DriverNMEA driver(&r);
  std::string bytes = read_file(fs::path(MORLENTA_SOURCE_DIR) / "data/nmea/sample.nmea");
  // Blocks of 512 octets cut lines at arbitrary places; the last block is whatever remains.
  for (size_t at = 0; at < bytes.size(); at += 512)
    driver.process(bytes.data() + at, std::min<size_t>(512, bytes.size() - at));
  // 234 seconds with a fix; the last stays pending until a next moment begins.
  ASSERT_EQ(r.points.size(), 233u);
  for (size_t i = 1; i < r.points.size(); ++i)
    EXPECT_TRUE(r.points[i].point.is_plausible(r.points[i - 1].point)) << i;
  EXPECT_EQ(driver.state(), Driver::POSITION);
  EXPECT_FALSE(driver.satellites().empty());
}

// Random octets with "$", "*" and CR sprinkled in: nothing crashes and nothing false comes out.
std::string noise(std::mt19937& random, size_t size) {
  std::string s(size, '\0');
  for (char& c : s) {
    // Of 320 values, 256 give any octet and the other 64, one in five, pick from the six framing
    // characters, where "$" stands twice and so comes up more often.
    unsigned v = random() % 320;
    c = v < 256 ? static_cast<char>(v) : "$$*\r,\n"[v % 6];
  }
  return s;
}

TEST(NmeaSessions, NoiseDeliversNothingAndDoesNotHideRealSentences) {
  // A fixed seed, and plain remainders instead of library distributions, give the same noise on
  // every platform.
  std::mt19937 random(20250614);
  Recorder r;
  DriverNMEA driver(&r);
  std::string junk = noise(random, 200'000);
  for (size_t at = 0; at < junk.size();) {
    // Blocks have 1 to 700 octets; at least one, so the loop advances.
    size_t n = std::min<size_t>(1 + random() % 700, junk.size() - at);
    driver.process(junk.data() + at, n);
    at += n;
  }
  EXPECT_TRUE(r.points.empty());

  // Noise between the lines of a session, each burst closed by CR LF, hides none of them.
  std::string session = session_bytes("session_1hz.nmea");
  Recorder clean, mixed;
  DriverNMEA a(&clean), b(&mixed);
  feed(a, session);
  std::istringstream lines(session);
  for (std::string l; std::getline(lines, l);) {
    feed(b, noise(random, random() % 300) + "\r\n");
    // getline removed the LF but left the CR, so adding LF restores the line as it was in the
    // file.
    feed(b, l + "\n");
  }
  // The counts must agree before the loop below may index both lists.
  ASSERT_EQ(mixed.points.size(), clean.points.size());
  for (size_t i = 0; i < clean.points.size(); ++i)
    EXPECT_TRUE(mixed.points[i].point.time == clean.points[i].point.time) << i;
}

}  // namespace
}  // namespace gps
