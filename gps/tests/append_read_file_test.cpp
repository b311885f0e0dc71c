// The append-and-read file: reads across file and buffer, buffer hand-over, truncation, and what
// happens when the file cannot be opened or takes fewer octets than it is given.
#include "gps/append_read_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "gps/tests/track_fixture.h"
#include "platform/native_path.h"

namespace fs = std::filesystem;

namespace {

class AppendReadFileTest : public track_test::TrackFolder {
 protected:
  std::wstring path(const char* name) const { return platform::internal_path((dir_ / name).string()); }
  std::string on_disk(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void put(const char* name, const std::string& octets) const {
    std::ofstream(dir_ / name, std::ios::binary) << octets;
  }
  static std::string read_at(AppendReadFile& f, int position, int count) {
    std::string out(static_cast<size_t>(count), '\0');
    if (!f.seek(position)) return "<seek failed>";
    out.resize(static_cast<size_t>(f.read(out.data(), count)));
    return out;
  }
  static int write(AppendReadFile& f, const std::string& octets) {
    return f.write(octets.data(), static_cast<int>(octets.size()));
  }
};

std::string digits(int n, char first = '0') {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(first + i % 10);
  return s;
}

TEST_F(AppendReadFileTest, ReadSpansFilePartAndPendingPart) {
  const std::string old = digits(100);
  put("f", old);
  AppendReadFile f(path("f"), 64);
  EXPECT_EQ(f.size(), 100);
  EXPECT_EQ(f.position(), 0);
  EXPECT_EQ(write(f, "abcdefghij"), 10);
  EXPECT_EQ(f.size(), 110);
  EXPECT_EQ(f.position(), 110);
  EXPECT_EQ(f.pending(), 10);
  EXPECT_EQ(on_disk("f"), old);  // nothing reached the file yet

  // 5 from the file, then 10 from the buffer, in order; then nothing past the end.
  EXPECT_EQ(read_at(f, 95, 20), "56789abcdefghij");
  EXPECT_EQ(f.position(), 110);
  EXPECT_EQ(read_at(f, 110, 5), "");
  EXPECT_EQ(read_at(f, 103, 4), "defg");  // wholly inside the buffer
  EXPECT_EQ(read_at(f, 2, 3), "234");     // wholly inside the file

  EXPECT_TRUE(f.flush());
  EXPECT_EQ(f.pending(), 0);
  EXPECT_EQ(on_disk("f"), old + "abcdefghij");
  EXPECT_EQ(read_at(f, 95, 20), "56789abcdefghij");
}

TEST_F(AppendReadFileTest, FullBufferGoesToTheFile) {
  AppendReadFile f(path("f"), 8);
  EXPECT_EQ(write(f, "ABCDEFGH"), 8);  // exactly the capacity
  EXPECT_EQ(f.pending(), 0);
  EXPECT_EQ(on_disk("f"), "ABCDEFGH");

  EXPECT_EQ(write(f, digits(20)), 20);  // two and a half buffers in one call
  EXPECT_EQ(f.pending(), 4);
  EXPECT_EQ(f.size(), 28);
  EXPECT_EQ(on_disk("f"), "ABCDEFGH" + digits(16));
  EXPECT_EQ(read_at(f, 0, 28), "ABCDEFGH" + digits(20));
}

TEST_F(AppendReadFileTest, SeekAndSkip) {
  AppendReadFile f(path("f"), 16);
  write(f, "0123456789");
  EXPECT_FALSE(f.seek(-1));
  EXPECT_FALSE(f.seek(11));
  EXPECT_EQ(f.position(), 10);
  EXPECT_TRUE(f.seek(10));
  ASSERT_TRUE(f.seek(2));
  EXPECT_EQ(f.skip(3), 3);
  EXPECT_EQ(f.position(), 5);
  EXPECT_EQ(f.skip(100), 100);  // unchecked; reading from there gives nothing
  char c;
  EXPECT_EQ(f.read(&c, 1), 0);
  EXPECT_EQ(f.skip(-103), -103);
  EXPECT_EQ(f.read(&c, 1), 1);
  EXPECT_EQ(c, '2');
}

TEST_F(AppendReadFileTest, Truncate) {
  AppendReadFile f(path("f"), 8);
  write(f, digits(12));  // 8 in the file, 4 pending
  EXPECT_FALSE(f.truncate(13));
  EXPECT_FALSE(f.truncate(-1));
  EXPECT_EQ(f.size(), 12);
  EXPECT_EQ(f.pending(), 4);
  EXPECT_TRUE(f.truncate(12));  // nothing to do: the pending octets stay pending
  EXPECT_EQ(f.pending(), 4);

  EXPECT_TRUE(f.truncate(5));
  EXPECT_EQ(f.size(), 5);
  EXPECT_EQ(f.position(), 0);
  EXPECT_EQ(on_disk("f"), "01234");
  write(f, "xy");
  EXPECT_EQ(read_at(f, 0, 10), "01234xy");

  EXPECT_TRUE(f.truncate(0));
  EXPECT_EQ(f.size(), 0);
  EXPECT_EQ(on_disk("f"), "");
}

TEST_F(AppendReadFileTest, DestructorWritesOutPendingOctets) {
  {
    AppendReadFile f(path("f"), 64);
    write(f, "kept");
  }
  EXPECT_EQ(on_disk("f"), "kept");
  AppendReadFile again(path("f"), 64);
  EXPECT_EQ(again.size(), 4);
}

TEST_F(AppendReadFileTest, UnopenableFileTakesOneBufferThenNothing) {
  AppendReadFile f(path("missing/f"), 4);
  ASSERT_EQ(f.errors().size(), 1u);
  EXPECT_EQ(f.size(), 0);
  EXPECT_EQ(write(f, "ab"), 2);
  EXPECT_EQ(write(f, "cdef"), 2);  // the buffer is full and cannot go anywhere
  EXPECT_EQ(write(f, "g"), 0);
  EXPECT_EQ(f.size(), 4);
  EXPECT_FALSE(f.flush());
  EXPECT_EQ(read_at(f, 0, 8), "abcd");  // still readable from the buffer
  EXPECT_TRUE(f.truncate(0));
  EXPECT_EQ(write(f, "z"), 1);
}

// The buffer keeps the newest octets (read into it on opening too), the first ones and the last
// short reads are kept: every span reads as the file holds it, whatever the buffer's size, after
// writes that fill, straddle and overrun it, after cuts inside and below what is kept, and after
// reopening.
TEST_F(AppendReadFileTest, ReadsFromMemoryAgreeWithTheFile) {
  for (const int capacity : {1, 5, 8, 64}) {
    SCOPED_TRACE(capacity);
    const std::string name = "f" + std::to_string(capacity);
    auto f = std::make_unique<AppendReadFile>(path(name.c_str()), capacity);
    std::string content;
    const auto agree = [&] {
      ASSERT_TRUE(f->hand_off());
      ASSERT_EQ(on_disk(name.c_str()), content);
      const int size = static_cast<int>(content.size());
      for (int from = 0; from < size; ++from)
        for (int count = 1; from + count <= size + 1; ++count)
          ASSERT_EQ(read_at(*f, from, count), content.substr(size_t(from), size_t(count)))
              << from << " " << count;
    };
    char next = 'a';
    for (const int step : {-1, -1, -1, 70, -1, 30, -1, 3, -1, -2, -1, 40}) {
      if (step >= 0) {
        ASSERT_TRUE(f->truncate(step));
        content.resize(size_t(step));
      } else if (step == -2) {
        f.reset();
        f = std::make_unique<AppendReadFile>(path(name.c_str()), capacity);
      } else {
        for (const int chunk : {3, 1, 8, 13}) {
          const std::string octets = digits(chunk, next);
          next = next == 'z' ? 'a' : static_cast<char>(next + 1);
          ASSERT_EQ(write(*f, octets), chunk);
          content += octets;
        }
      }
      agree();
    }
  }
}

// A file size limit makes the file take fewer octets than it is given, as a full volume does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = saved_;
    l.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(AppendReadFileTest, ShortWriteKeepsTheTailPendingUntilALaterTry) {
  AppendReadFile f(path("f"), 8);
  {
    FileSizeLimit limit(5);
    EXPECT_EQ(write(f, digits(10)), 8);  // the buffer filled, 5 reached the file, the write stopped
    EXPECT_EQ(f.pending(), 3);
    EXPECT_EQ(f.size(), 8);
    EXPECT_EQ(on_disk("f"), "01234");
    EXPECT_EQ(read_at(f, 0, 8), "01234567");

    EXPECT_FALSE(f.flush());  // nothing more fits: the tail stays pending
    EXPECT_EQ(f.pending(), 3);
    EXPECT_EQ(f.size() - f.pending(), static_cast<int>(on_disk("f").size()));
    EXPECT_EQ(write(f, "ab"), 2);  // room in the buffer still takes data
    EXPECT_FALSE(f.make_room(4));
    EXPECT_TRUE(f.make_room(3));
  }
  EXPECT_TRUE(f.flush());
  EXPECT_EQ(f.pending(), 0);
  EXPECT_EQ(on_disk("f"), "01234567ab");
  EXPECT_EQ(read_at(f, 0, 20), "01234567ab");
}

TEST_F(AppendReadFileTest, TruncateInsideUnwrittenTailKeepsTheRightOctets) {
  AppendReadFile f(path("f"), 8);
  FileSizeLimit limit(4);
  write(f, digits(8));  // 4 in the file, 4 stuck in the buffer
  ASSERT_EQ(f.pending(), 4);
  EXPECT_TRUE(f.truncate(6));
  EXPECT_EQ(f.size(), 6);
  EXPECT_EQ(read_at(f, 0, 10), "012345");
  EXPECT_EQ(on_disk("f"), "0123");  // not padded with zeros up to the cut
  EXPECT_TRUE(f.truncate(2));
  EXPECT_EQ(f.pending(), 0);
  EXPECT_EQ(on_disk("f"), "01");
}

}  // namespace
