// The NMEA feeder: splitting a recording, pacing, rate gating, and the program on a pseudo-terminal.
#include "tools/nmea_feeder/replay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/serial/port.h"
#include "tests/support/files.h"
#include "tests/support/nmea.h"

namespace serial = platform::serial;
using Clock = std::chrono::steady_clock;

namespace {

std::string sample_text() {
  // MORLENTA_SOURCE_DIR has to be a string literal, since it is joined to the path by literal
  // concatenation.
  return test_support::read_file(MORLENTA_SOURCE_DIR "/data/nmea/sample.nmea");
}

using test_support::checksum_ok;

// The lines of a stream cut at CR LF, and how many of them are checked sentences.
struct Received {
  std::vector<std::string> sentences;  // with valid checksums
  size_t dollars = 0;                  // "$" seen at all
};

// Only lines already ended by CR LF are tested, so a sentence still arriving at the tail is not
// counted yet. The "$" count covers the whole stream, tail included: one good line followed by
// "$GP" gives one sentence but two dollars.
Received scan(const std::string& stream) {
  Received r;
  size_t start = 0;
  for (size_t end; (end = stream.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = stream.substr(start, end - start);
    if (checksum_ok(line)) r.sentences.push_back(line);
  }
  for (char c : stream) r.dollars += c == '$';
  return r;
}

// What arrives on port until it holds `sentences` checked sentences, or 10 s have passed (a bound
// for a loaded machine only: the data is on its way at once).
std::string read_until(serial::Port& port, size_t sentences) {
  std::string got;
  char buffer[512];
  const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
  // The whole stream is scanned again each round, so a sentence split between two reads counts as
  // soon as its CR LF is in. On timeout or hang-up the caller gets what there is, and its own
  // count check fails.
  while (scan(got).sentences.size() < sentences && Clock::now() < end) {
    serial::ReadResult r = port.read(buffer, sizeof buffer, 100);
    if (r.status == serial::ReadStatus::data) got.append(buffer, r.count);
    if (r.status == serial::ReadStatus::hung_up) break;
  }
  return got;
}

// Everything that arrives on port within ms (for what must not arrive).
std::string read_for(serial::Port& port, int ms) {
  std::string got;
  char buffer[512];
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  // The loop runs for the full time even when data has come, so a call also works as a pause that
  // swallows what arrives meanwhile. Only a hang-up ends it sooner.
  while (Clock::now() < end) {
    serial::ReadResult r = port.read(buffer, sizeof buffer, 20);
    if (r.status == serial::ReadStatus::data) got.append(buffer, r.count);
    if (r.status == serial::ReadStatus::hung_up) break;
  }
  return got;
}

// A replay on its own thread, stopped and joined on destruction.
struct Player {
  // The closure holds its own copies of seconds and options, so the caller's may go away. out is
  // held by reference and must outlive the Player; stop and played are reached through this, which
  // stays valid because the atomic members make a Player impossible to copy or move.
  Player(const std::vector<nmea_feeder::Second>& seconds, nmea_feeder::Options options,
         nmea_feeder::Output& out)
      : thread([=, &out, this] { played = nmea_feeder::play(seconds, options, out, stop); }) {}
  ~Player() {
    // The flag has to be set before the join: a looping replay without max_seconds would otherwise
    // go on, and the join would wait for it.
    stop = true;
    thread.join();
  }
  std::atomic<bool> stop{false};
  std::atomic<long> played{0};
  // Declared last because members are initialised in order of declaration: the thread starts
  // running at once and uses stop and played, which must exist by then.
  std::thread thread;
};

// A pseudo-terminal with a port open on its slave and the sample ready to play into it.
class FeederOnPty : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can count on both ends
  // being open.
  void SetUp() override {
    ASSERT_TRUE(pty.open());
    ASSERT_TRUE(port.open(pty.slave_path()));
  }
  std::vector<nmea_feeder::Second> seconds = nmea_feeder::split_seconds(sample_text());
  serial::PseudoTerminal pty;
  serial::Port port;
  // Refers to pty, so it must be declared after it. A Player made in a test body is joined before
  // these members are destroyed.
  nmea_feeder::PtyOutput out{pty};
};

}  // namespace

TEST(NmeaFeeder, SplitsARecordingIntoSeconds) {
  std::vector<nmea_feeder::Second> s = nmea_feeder::split_seconds(
      "junk before\n"
      "$GPGSV,1,1,00*79\r\n"
      "$GPRMC,120000.00,V,,,,,,,010125,,,N*7A\r\n"
      "\r\n"
      "$GPGGA,120000.00,,,,,0,00,99.99,,M,,M,,*66\n"
      "$GPGGA,120001.00,,,,,0,00,99.99,,M,,M,,*67\n"  // GGA alone moves the second on
      "$GPRMC,120001.00,V,,,,,,,010125,,,N*7B\n"
      "$GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99*30");  // no line end at the very end
  // An ASSERT, because the lines below index s[0] and s[1]. The first second holds the junk line,
  // GSV, RMC and GGA, the blank line being dropped; the second holds GGA, RMC and GSA.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].lines.size(), 4u);
  EXPECT_EQ(s[0].lines[0], "junk before");
  EXPECT_EQ(s[0].lines[2], "$GPRMC,120000.00,V,,,,,,,010125,,,N*7A");
  EXPECT_EQ(s[1].lines.size(), 3u);
  EXPECT_EQ(s[1].lines[2], "$GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99*30");
  // Input without a line of text gives no second at all, rather than one empty second.
  EXPECT_TRUE(nmea_feeder::split_seconds("").empty());
  EXPECT_TRUE(nmea_feeder::split_seconds("\r\n\n").empty());
}

TEST(NmeaFeeder, ShiftsTheTimesOfASentenceAndItsDateAcrossMidnight) {
  struct Case {
    const char* what;
    std::string line;
    int64_t shift_ms;
    std::string body;  // expected, before "*"
  };
  // body starts with its "$".
  const auto with_sum = [](const std::string& body) { return test_support::framed(body.substr(1)); };
  // Each case moves a time by hand-checkable steps: 235959.5 plus 1.5 s is 000001.0 on the next
  // day, and 311299 becomes 010100 as the two-digit year wraps. The number of decimals stays as it
  // was, none included. 28 February 2024 goes to the 29th, 2024 being a leap year.
  const Case cases[] = {
      {"RMC within the day", with_sum("$GPRMC,083000.00,A,4807.038,N,01131.000,E,0.5,54.7,140625,,,A"), 240'000,
       "$GPRMC,083400.00,A,4807.038,N,01131.000,E,0.5,54.7,140625,,,A"},
      {"RMC over midnight and a year's end", with_sum("$GNRMC,235959.5,A,1,N,2,E,0,0,311299,,"), 1'500,
       "$GNRMC,000001.0,A,1,N,2,E,0,0,010100,,"},
      {"RMC over the end of February of a leap year", with_sum("$GPRMC,230000,V,,,,,,,280224,,,N"), 2 * 3'600'000,
       "$GPRMC,010000,V,,,,,,,290224,,,N"},
      {"GGA, time only", with_sum("$GPGGA,235930.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 60'000,
       "$GPGGA,000030.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"},
      {"GLL", with_sum("$GPGLL,4807.038,N,01131.000,E,225444,A"), 1'000, "$GPGLL,4807.038,N,01131.000,E,225445,A"},
      {"ZDA over midnight", with_sum("$GPZDA,235950.00,31,12,2025,00,00"), 20'000,
       "$GPZDA,000010.00,01,01,2026,00,00"},
      {"an empty time stays", with_sum("$GPRMC,,V,,,,,,,,,,N"), 1'000, "$GPRMC,,V,,,,,,,,,,N"},
      {"a sentence without a time", with_sum("$GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99"), 1'000,
       "$GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shifted = nmea_feeder::shift_sentence(c.line, c.shift_ms);
    // Compares the whole line, so the checksum must have been worked out again for the new time
    // and not just the fields changed.
    EXPECT_EQ(shifted, with_sum(c.body));
    EXPECT_TRUE(checksum_ok(shifted));
  }
  // A checksum that was wrong is kept as it was.
  EXPECT_EQ(nmea_feeder::shift_sentence("$GPGGA,083000.00,,,,,0,00,99.99,,M,,M,,*00", 1'000),
            "$GPGGA,083001.00,,,,,0,00,99.99,,M,,M,,*00");
}

// The RMC times and dates a looped replay sends, as seconds since the first.
std::vector<int64_t> rmc_seconds(const std::string& stream) {
  std::vector<int64_t> out;
  int64_t first = -1;
  for (const std::string& line : scan(stream).sentences) {
    if (line.compare(3, 3, "RMC") != 0) continue;
    // Skips the seven characters of "$GPRMC," and takes hhmmss; a fraction of a second is left
    // out.
    const std::string time = line.substr(7, 6);
    size_t date_at = 0;
    // The date follows the ninth comma of an RMC sentence. Each find starts just after the
    // previous comma, so empty fields count too.
    for (int comma = 0; comma < 9; ++comma) date_at = line.find(',', date_at) + 1;
    const std::string date = line.substr(date_at, 6);
    std::tm tm{};
    tm.tm_mday = std::stoi(date.substr(0, 2));
    tm.tm_mon = std::stoi(date.substr(2, 2)) - 1;
    // tm_year counts from 1900, so "25" gives 125, the year 2025; two-digit years are read as
    // 20xx.
    tm.tm_year = 100 + std::stoi(date.substr(4, 2));
    tm.tm_hour = std::stoi(time.substr(0, 2));
    tm.tm_min = std::stoi(time.substr(2, 2));
    tm.tm_sec = std::stoi(time.substr(4, 2));
    // timegm takes the fields as UTC. mktime would apply the machine's time zone, and a clock
    // change there could bend the differences.
    const int64_t t = timegm(&tm);
    if (first < 0) first = t;
    out.push_back(t - first);
  }
  return out;
}

// Collects the replay in memory. The rate 0 means not known, which does no harm as long as
// options.baud is 0 and nothing is gated.
class Capture : public nmea_feeder::Output {
 public:
  bool send(std::string_view octets) override {
    text.append(octets);
    return true;
  }
  int receiver_rate() override { return 0; }
  std::string text;
};

TEST(NmeaFeeder, ALoopGoesOnInTimeAsOneTrackAcrossMidnight) {
  std::vector<nmea_feeder::Second> seconds = nmea_feeder::split_seconds(sample_text());
  ASSERT_EQ(seconds.size(), 240u);
  // Four minutes at one second: each repetition begins a second after the last one ended.
  EXPECT_EQ(nmea_feeder::loop_shift_ms(seconds), 240'000);
  // The sample moved to begin at 23:58 (08:30 + 15:28): its second repetition is on the next day.
  for (auto& second : seconds)
    for (auto& line : second.lines) line = nmea_feeder::shift_sentence(line, (15 * 60 + 28) * 60'000);
  nmea_feeder::Options options;
  options.speed = 0;
  options.loop = true;
  // With loop set and stop left false, this limit is what ends the play call: three repetitions,
  // 720 seconds.
  options.max_seconds = 3 * 240;
  Capture out;
  std::atomic<bool> stop{false};
  EXPECT_EQ(nmea_feeder::play(seconds, options, out, stop), 3 * 240);
  const std::vector<int64_t> times = rmc_seconds(out.text);
  ASSERT_EQ(times.size(), 3u * 240u);
  // The RMC at index i must lie i seconds after the first, so a gap or a repeat at the joins (239
  // to 240, 479 to 480) shows up. If the date did not move at midnight, the value would fall back
  // by 86400.
  for (size_t i = 0; i < times.size(); ++i) ASSERT_EQ(times[i], static_cast<int64_t>(i)) << "at " << i;
  EXPECT_NE(out.text.find(",150625,"), std::string::npos);  // the date went on with the time
}

TEST(NmeaFeeder, SampleRecordingIsAWalkWithValidChecksums) {
  std::vector<nmea_feeder::Second> seconds = nmea_feeder::split_seconds(sample_text());
  ASSERT_GE(seconds.size(), 180u);
  size_t without_fix = 0;
  bool seen_fix = false;
  for (const nmea_feeder::Second& second : seconds) {
    // Guards the indexes 0 to 5 used below; other tests rely on six sentences a second for their
    // counts.
    ASSERT_EQ(second.lines.size(), 6u);
    for (const std::string& line : second.lines) EXPECT_TRUE(checksum_ok(line)) << line;
    EXPECT_EQ(second.lines[0].substr(0, 7), "$GPRMC,");
    EXPECT_EQ(second.lines[1].substr(0, 7), "$GPGGA,");
    EXPECT_EQ(second.lines[2].substr(0, 7), "$GPGSA,");
    for (int g = 3; g < 6; ++g) EXPECT_EQ(second.lines[g].substr(0, 7), "$GPGSV,");
    // RMC status A from the first fix on, V before it.
    bool fixed = second.lines[0].find(",A,") != std::string::npos;
    // Exactly one of the two statuses must be there, so fixed can be trusted to mean that V is
    // absent.
    EXPECT_EQ(fixed, second.lines[0].find(",V,") == std::string::npos);
    if (!fixed) {
      // Once a fix has been seen, no later second may be without one.
      EXPECT_FALSE(seen_fix) << second.lines[0];
      ++without_fix;
    }
    seen_fix = seen_fix || fixed;
  }
  EXPECT_GE(without_fix, 3u);
  EXPECT_TRUE(seen_fix);
}

TEST_F(FeederOnPty, PlaysTheRecordingUnchanged) {
  std::string expected;
  for (int i = 0; i < 20; ++i)
    for (const std::string& line : seconds[i].lines) expected += line + "\r\n";
  {
    // Plays on its own thread while this one reads, since unpaced output could fill the terminal's
    // buffer with nobody emptying it.
    Player player(seconds, {.speed = 0, .max_seconds = 20}, out);
    std::string got;
    char buffer[512];
    while (got.size() < expected.size()) {
      // A failing ASSERT leaves the test from here; the Player's destructor still stops and joins
      // the thread.
      serial::ReadResult r = port.read(buffer, sizeof buffer, 2000);
      ASSERT_EQ(r.status, serial::ReadStatus::data);
      got.append(buffer, r.count);
    }
    EXPECT_EQ(got, expected);
    // 20 seconds of six sentences each.
    EXPECT_EQ(scan(got).sentences.size(), 120u);
  }
}

TEST_F(FeederOnPty, KeepsThePaceOfItsSpeed) {
  std::atomic<bool> stop{false};
  Clock::time_point start = Clock::now();
  // Five seconds at ten times: due at 0, 100, 200, 300 and 400 ms.
  EXPECT_EQ(nmea_feeder::play(seconds, {.speed = 10, .max_seconds = 5}, out, stop), 5);
  long ms =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  // The last second is due at 400 ms, with 10 ms of leeway. The upper bound still tells this speed
  // from real time, where the last would be due after 4 s.
  EXPECT_GE(ms, 390);
  EXPECT_LT(ms, 2000);
  // Looping goes on past the end of the recording.
  std::vector<nmea_feeder::Second> two(seconds.begin(), seconds.begin() + 2);
  // Seven seconds out of a two-second recording: three full passes and the first second of a
  // fourth.
  EXPECT_EQ(nmea_feeder::play(two, {.speed = 0, .loop = true, .max_seconds = 7}, out, stop), 7);
  EXPECT_EQ(nmea_feeder::play(two, {.speed = 0}, out, stop), 2);
}

TEST_F(FeederOnPty, SendsValidSentencesOnlyAtTheReceiversRate) {
  // At speed 50 a second of recording is due every 20 ms.
  Player player(seconds, {.speed = 50, .baud = 4800, .loop = true}, out);
  auto switch_to = [&](int rate) {
    // An ASSERT in a lambda returns from the lambda only, so the loop below goes on to its next
    // step.
    ASSERT_EQ(port.set_line({rate, 8, serial::Parity::none, 1}), serial::SetResult::done);
    port.purge();
  };
  // The matching rate stands in the middle, so sentences must both begin when the rate becomes
  // right and cease when it changes again.
  for (int rate : {57600, 9600, 4800, 2400}) {
    SCOPED_TRACE(rate);
    switch_to(rate);
    read_for(port, 60);  // what was on its way while the rate changed
    // Where sentences are due, waiting for 12 ends early; at a wrong rate there is no count to
    // wait for, so a fixed 250 ms is watched, about 12 seconds of recording.
    Received got = scan(rate == 4800 ? read_until(port, 12) : read_for(port, 250));
    if (rate == 4800) {
      EXPECT_GE(got.sentences.size(), 12u);
    } else {
      // Stricter than counting sentences: garbage holds no "$", so even a fragment of a real
      // sentence would be noticed.
      EXPECT_EQ(got.dollars, 0u);
    }
  }
}

TEST(NmeaFeeder, WritesIntoAGivenFifo) {
  test_support::TempFolder dir("morlenta-feeder-");
  ASSERT_TRUE(dir.ok());
  std::string fifo = (dir / "gps").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  serial::Port port;
  // The reading end is opened first: opening a FIFO for writing without a reader blocks, or fails
  // when non-blocking.
  ASSERT_TRUE(port.open(fifo));
  serial::OutputPort device;
  ASSERT_TRUE(device.open(fifo));
  // A FIFO has no line rate to set, so the rate stays 0, not known.
  EXPECT_FALSE(device.set_line_rate(4800));
  EXPECT_EQ(device.line_rate(), 0);
  nmea_feeder::DeviceOutput out(device);
  std::vector<nmea_feeder::Second> seconds = nmea_feeder::split_seconds(sample_text());
  std::atomic<bool> stop{false};
  // Plays to the end before anything is read, so the three seconds must fit into the FIFO's
  // buffer.
  EXPECT_EQ(nmea_feeder::play(seconds, {.speed = 0, .max_seconds = 3}, out, stop), 3);
  EXPECT_EQ(scan(read_until(port, 18)).sentences.size(), 18u);
}

namespace {

// Runs the feeder program with args; its standard output is read through out_fd.
pid_t start_feeder(std::vector<std::string> args, int& out_fd) {
  args.insert(args.begin(), NMEA_FEEDER_PROGRAM);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until the spawn
  // is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added: standard output becomes the
  // pipe, the unused reading end is closed, and error messages are discarded.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the writing end must go, or read_to_end would never see the end of the
  // stream after the child exits.
  close(pipe_fds[1]);
  out_fd = pipe_fds[0];
  return pid;
}

std::string read_to_end(int fd) {
  std::string got;
  char buffer[256];
  // Blocks until every writing end is closed, which for the feeder means until it has exited; a
  // read error ends the loop as well.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  return got;
}

// Waits for the process and reaps it, so call it once for each pid. Death by a signal gives -1,
// which no exit code can equal.
int exit_code(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(NmeaFeederProgram, PrintsThePortFirstAndFeedsIt) {
  int out = -1;
  pid_t pid = start_feeder(
      {"--speed", "20", "--loop", "--baud", "4800", MORLENTA_SOURCE_DIR "/data/nmea/sample.nmea"}, out);
  ASSERT_GT(pid, 0);
  std::string first;
  // Reads one octet at a time so that nothing after the line end is taken; anything more the
  // program prints is left for the check at the end.
  for (char c; first.find('\n') == std::string::npos && read(out, &c, 1) == 1;) first += c;
  ASSERT_FALSE(first.empty());
  std::string path = first.substr(0, first.size() - 1);
  EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  serial::Port port;
  ASSERT_TRUE(port.open(path));
  ASSERT_EQ(port.set_line({4800, 8, serial::Parity::none, 1}), serial::SetResult::done);
  port.purge();
  read_for(port, 60);
  // At speed 20 a second is due every 50 ms, so 400 ms hold about eight seconds, or 48 sentences;
  // 12 leaves room for a slow machine.
  EXPECT_GE(scan(read_for(port, 400)).sentences.size(), 12u);
  kill(pid, SIGTERM);
  // The loop has no end of its own, so the signal must come first. Code 0 also shows that the
  // program handles SIGTERM itself: the default action would give -1.
  EXPECT_EQ(exit_code(pid), 0);     // a stop request ends it cleanly
  EXPECT_EQ(read_to_end(out), "");  // nothing on standard output but the path
  close(out);
}

TEST(NmeaFeederProgram, RefusesBadArguments) {
  const std::string sample = MORLENTA_SOURCE_DIR "/data/nmea/sample.nmea";
  // Code 2 stands for a wrong command line, 1 for a recording or device that cannot be used. Speed
  // 0 is valid in Options but refused on the command line.
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 2},
      {{"--speed", "0", sample}, 2},
      {{"--speed", "x", sample}, 2},
      {{"--baud", "1234", sample}, 2},
      {{"--unknown", sample}, 2},
      {{sample, sample}, 2},
      {{"/nonexistent/recording.nmea"}, 1},
      {{"--device", "/nonexistent/tty", sample}, 1},
      {{"/dev/null"}, 1},  // no sentences
  };
  for (const Case& c : cases) {
    int out = -1;
    pid_t pid = start_feeder(c.args, out);
    ASSERT_GT(pid, 0);
    // Reading to the end before waiting also proves that a refused run prints no port path.
    EXPECT_EQ(read_to_end(out), "");
    EXPECT_EQ(exit_code(pid), c.code) << (c.args.empty() ? "" : c.args[0]);
    close(out);
  }
}
