// The recorder against a full volume, kills at random moments, and the damage a power loss or a
// kill leaves in today's folder: garbage at the end of level 0, marks ahead of their points, a
// marks file without its Track_begin, temporary files of interrupted saves.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "gps/track.h"
#include "model/tests/helpers/document_fixture.h"
#include "tests/support/receiver.h"

namespace document_testing {
namespace {

namespace fs = std::filesystem;

class CrashTest : public DocumentEnvironment {
 protected:
  void feed(const gps::Point& p) { document_->on_point(nullptr, p, p.time); }
  int points() const { return document_->track()->track().count(0); }
  static size_t occurrences(const std::wstring& text, const std::wstring& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(CrashTest, AFullVolumeRefusesPointsWithOneLogLineAndRecordingResumes) {
  set_log(true);
  double free = 1e6;  // little room: the track looks at every second
  Document::Seams s = seams();
  s.free_space = [&](const std::wstring&) { return free; };
  document_ = std::make_unique<Document>(s);
  document_->add_view(&view_);
  for (int i = 0; i < 3; ++i) feed(fix(i * 1000, i * 10.0));
  const double distance = document_->start_mark().value;
  EXPECT_NEAR(distance, 20.0, 0.01);

  free = 100.0;
  for (int i = 3; i < 8; ++i) {
    view_.take();
    feed(fix(i * 1000, i * 10.0));
    // The fix is announced; nothing went into the track, so no TrackChanged.
    EXPECT_THAT(view_.take(), ::testing::ElementsAre(Hint::Point)) << i;
  }
  EXPECT_EQ(points(), 3);
  EXPECT_DOUBLE_EQ(document_->start_mark().value, distance);
  EXPECT_EQ(occurrences(log_text(), L"Document::on_point: the volume is full, points are not recorded\n"),
            1u);

  free = 1e12;
  view_.take();
  feed(fix(8000, 80.0));
  EXPECT_THAT(view_.take(), ::testing::Contains(Hint::TrackChanged));
  EXPECT_EQ(points(), 4);
  EXPECT_NEAR(document_->start_mark().value, 80.0, 0.01);  // from the last point stored
  feed(fix(9000, 90.0));
  EXPECT_EQ(occurrences(log_text(), L"Document::on_point: the track takes points again\n"), 1u);
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CrashTest, ReopeningRepairsWhatAPowerLossOrAKillLeft) {
  make_document();
  for (int i = 0; i < 5; ++i) feed(fix(i * 1000, i * 10.0));
  document_.reset();

  // Zeros after the points, as some file systems show after a power loss; then a dated marks
  // file without Track_begin whose pushpin lies past the points; stale temporary files.
  std::ofstream(today("track.0"), std::ios::binary | std::ios::app) << std::string(4096, '\0');
  std::ofstream(today("track.xml"), std::ios::binary | std::ios::trunc)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Track date=\"20080517T120000\"><Marks>"
         "<Mark name=\"\" index=\"2\" type=\"3\" value=\"0\" checked=\"true\"/>"
         "<Mark name=\"pin\" index=\"60\" type=\"5\" value=\"0\" checked=\"true\"/></Marks></Track>\n";
  std::ofstream(today("track.xml.tmp-a1B2c3d4")) << "<Track";
  const fs::path exports = dir_ / "docs" / "Morlenta";
  fs::create_directories(exports);
  std::ofstream(exports / "2008-05-17.kmz.tmp-QWErtyui") << "PK";
  std::ofstream(exports / "2008-05-17.kmz.tmp-QWErtyui.tmp-zxcvbnm0") << "PK";
  std::ofstream(exports / "notes.txt") << "mine";

  make_document();
  document_->open_today_track();
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(points(), 5);
  EXPECT_EQ(fs::file_size(today("track.0")), 5u * 32);
  EXPECT_TRUE(document_->track()->track().check());
  std::vector<std::pair<int, int32_t>> marks;
  for (const Mark& m : document_->track()->marks) marks.emplace_back(m.index, m.type);
  EXPECT_THAT(marks,
              ::testing::ElementsAre(std::pair{0, MarkType::Track_begin}, std::pair{2, MarkType::Disconnect},
                                     std::pair{5, MarkType::Pushpin}, std::pair{5, MarkType::Disconnect}));
  EXPECT_FALSE(fs::exists(today("track.xml.tmp-a1B2c3d4")));
  // The documents folder is swept at start-up too, not only at the next export.
  EXPECT_FALSE(fs::exists(exports / "2008-05-17.kmz.tmp-QWErtyui"));
  EXPECT_FALSE(fs::exists(exports / "2008-05-17.kmz.tmp-QWErtyui.tmp-zxcvbnm0"));
  EXPECT_EQ(read_all(today("track.0.damaged")), std::string(4096, '\0')) << "what was cut is kept";

  ASSERT_TRUE(document_->shut_down());
  EXPECT_TRUE(fs::exists(exports / "2008-05-17.kmz"));
  EXPECT_FALSE(fs::exists(exports / "2008-05-17.kmz.tmp-QWErtyui"));
  EXPECT_FALSE(fs::exists(exports / "2008-05-17.kmz.tmp-QWErtyui.tmp-zxcvbnm0"));
  EXPECT_TRUE(fs::exists(exports / "notes.txt"));
}

TEST_F(CrashTest, GarbageRecordsAtTheEndOfLevelZeroAreCut) {
  struct Case {
    const char* what;
    std::function<void(unsigned char*, const unsigned char* last)> make;
  } cases[] = {
      {"zeros", [](unsigned char* r, const unsigned char*) { std::memset(r, 0, 32); }},
      {"a time before the previous record",
       [](unsigned char* r, const unsigned char* last) {
         std::memcpy(r, last, 32);
         r[24] = static_cast<unsigned char>(r[24] - 1);  // the file time's high word: 429 s earlier
       }},
      {"a latitude beyond the pole",
       [](unsigned char* r, const unsigned char* last) {
         std::memcpy(r, last, 32);
         r[7] = 0x7F;  // about +179 degrees
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "tracks");
    make_document();
    for (int i = 0; i < 4; ++i) feed(fix(i * 1000, i * 10.0));
    document_.reset();
    std::string level0 = read_all(today("track.0"));
    ASSERT_EQ(level0.size(), 4u * 32);
    unsigned char record[32];
    c.make(record, reinterpret_cast<const unsigned char*>(level0.data()) + 3 * 32);
    std::ofstream(today("track.0"), std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(record), 32);
    make_document();
    document_->open_today_track();
    EXPECT_EQ(points(), 4);
  }
}

// The marks file is derived from the points: a wrong date in it costs no point, it is repaired.
TEST_F(CrashTest, AMarksDateThatDisagreesWithThePointsIsRepairedNotObeyed) {
  set_log(true);
  make_document();
  for (int i = 0; i < 5; ++i) feed(fix(i * 1000, i * 10.0));
  const DateTime recorded = document_->track()->date;
  document_.reset();
  std::string xml = read_all(today("track.xml"));
  const size_t at = xml.find("date=\"2008");
  ASSERT_NE(at, std::string::npos);
  xml.replace(at, 10, "date=\"2009");
  std::ofstream(today("track.xml"), std::ios::binary | std::ios::trunc) << xml;
  make_document();
  document_->open_today_track();
  ASSERT_NE(document_->track(), nullptr);
  EXPECT_EQ(points(), 5);
  EXPECT_FALSE(dates_differ(document_->track()->date, recorded));
  EXPECT_THAT(log_text(), ::testing::HasSubstr(L"the marks date 2009-05-17 repaired from the first point to "
                                               L"2008-05-17"));
  EXPECT_FALSE(fs::exists(today("track.0.damaged")));
}

// Garbage after the points goes whole, however plausible its last record looks on its own.
TEST_F(CrashTest, ARandomTailIsCutBackToTheLastRecordedFix) {
  std::mt19937 random(33);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(dir_ / "tracks");
    make_document();
    for (int i = 0; i < 4; ++i) feed(fix(i * 1000, i * 10.0));
    document_.reset();
    const std::string points4 = read_all(today("track.0"));
    std::string tail(1000 - 1000 % 32, '\0');
    for (char& c : tail) c = static_cast<char>(random());
    // The last record a copy of a real one, at a time shortly after: alone it looks recorded.
    std::memcpy(tail.data() + tail.size() - 32, points4.data() + 3 * 32, 32);
    tail[tail.size() - 32 + 24]++;
    std::ofstream(today("track.0"), std::ios::binary | std::ios::app) << tail;
    make_document();
    document_->open_today_track();
    ASSERT_EQ(points(), 4);
    EXPECT_EQ(read_all(today("track.0")), points4);
    EXPECT_EQ(read_all(today("track.0.damaged")), tail);
  }
}

// The crash campaign: a recorder fed a 1 Hz stream far faster than real time is killed at random
// moments and started again on the same folders; every point it reported stored must be in the
// track at the end. MORLENTA_CRASH_KILLS sets the number of kills (10 by default),
// MORLENTA_CRASH_RECORDER the recorder program.
using test_support::sentence;

// Second s of a walk north at 1 m/s from 01:00:00 UTC on 2008-05-17.
std::string second_of_walk(int s) {
  const int t = 3600 + s;
  char time[16], lat[32];
  std::snprintf(time, sizeof time, "%02d%02d%02d.00", t / 3600 % 24, t / 60 % 60, t % 60);
  const double minutes = 30.0 + s * 60.0 / 111134.86;
  std::snprintf(lat, sizeof lat, "47%09.6f", minutes);
  return sentence(std::string("GPRMC,") + time + ",A," + lat + ",N,00830.000000,E,1.944,0.0,170508") +
         sentence(std::string("GPGGA,") + time + "," + lat + ",N,00830.000000,E,1,08,0.9,420.0,M,47.0,M,,");
}

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

Child start_recorder() {
  int to[2], from[2];
  if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) return {};
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(to[0], 0);
    dup2(from[1], 1);
    // Another build's recorder may stand in, to measure that build (MORLENTA_CRASH_RECORDER).
    const char* recorder = std::getenv("MORLENTA_CRASH_RECORDER");
    if (recorder == nullptr) recorder = CRASH_RECORDER;
    execl(recorder, recorder, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to[0]);
  close(from[1]);
  c.in = to[1];
  c.out = from[0];
  fcntl(c.in, F_SETFL, O_NONBLOCK);
  fcntl(c.out, F_SETFL, O_NONBLOCK);
  return c;
}

// Reads the file times the recorder reported, keeping a partial line for the next call.
void take_acks(int fd, std::string& partial, std::set<uint64_t>& acked) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    partial.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = partial.find('\n')) != std::string::npos) {
      acked.insert(std::stoull(partial.substr(0, end)));
      partial.erase(0, end + 1);
    }
  }
}

TEST_F(CrashTest, KillsAtRandomMomentsLoseNoStoredPoint) {
  const char* asked = std::getenv("MORLENTA_CRASH_KILLS");
  const int kills = asked ? std::atoi(asked) : 10;
  setenv("MORLENTA_STORAGE_CARDS", "", 1);
  setenv("TZ", "UTC", 1);
  signal(SIGPIPE, SIG_IGN);
  std::mt19937 random(20260515);
  std::set<uint64_t> acked;
  int second = 0;
  for (int k = 0; k <= kills; ++k) {
    Child child = start_recorder();
    ASSERT_GT(child.pid, 0);
    std::string partial, pending;
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 400000 + 20000);
    // The last run is not killed: it reopens the track and ends at the end of its input.
    while (k == kills || std::chrono::steady_clock::now() < end) {
      if (k == kills) break;
      if (pending.empty()) pending = second_of_walk(second++);
      const ssize_t n = write(child.in, pending.data(), pending.size());
      if (n > 0) pending.erase(0, static_cast<size_t>(n));
      take_acks(child.out, partial, acked);
      usleep(1000);  // up to 1000 seconds of recording a second, with the reads in between
    }
    if (k < kills) kill(child.pid, SIGKILL);
    close(child.in);
    int status = 0;
    waitpid(child.pid, &status, 0);
    fcntl(child.out, F_SETFL, 0);
    take_acks(child.out, partial, acked);
    close(child.out);
    if (k == kills) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }

  std::set<uint64_t> stored;
  {
    gps::Track track(platform::internal_path(today("track").string()));
    for (int i = 0; i < track.count(0); ++i) stored.insert(track.get_point(i).time.file_time());
  }
  size_t lost = 0;
  for (uint64_t t : acked) lost += stored.count(t) == 0;
  std::printf("crash campaign: %d kills, %zu points reported stored, %zu in the track, %zu lost\n", kills,
              acked.size(), stored.size(), lost);
  EXPECT_GT(acked.size(), static_cast<size_t>(kills));
  EXPECT_EQ(lost, 0u);
}

}  // namespace
}  // namespace document_testing
