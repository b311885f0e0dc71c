// ZipWriter -> ZipReader round trips, checked also by unzip and Python's zipfile; failures by result.
#include "foundation/zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/temp_home.h"
#include "tests/support/zip_files.h"

namespace {

using test_support::run_command;

// One line per member as Python's zipfile sees it, then the archive comment and the CRC check.
const char* kDescribe = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    print("%s|%d|%s|%d|%#x|%04d-%02d-%02d %02d:%02d:%02d|%d" % ((i.filename, i.compress_type,
          i.comment.decode('latin-1'), i.internal_attr, i.external_attr) + i.date_time + (i.file_size,)))
print("comment=" + z.comment.decode('latin-1'))
print("bad=" + str(z.testzip()))
)";

// Writes the script next to the archive, runs it with the archive as its argument and returns what
// it printed. A failing run is reported together with that output, so a Python error shows up in
// the test log.
std::string describe(const std::filesystem::path& archive) {
  std::filesystem::path script = archive.parent_path() / "describe.py";
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before Python starts.
  std::ofstream(script) << kDescribe;
  int status = 0;
  std::string out = run_command("python3 '" + script.string() + "' '" + archive.string() + "'", status);
  std::filesystem::remove(script);
  EXPECT_EQ(status, 0) << out;
  return out;
}

std::string pattern(size_t n) {
  std::string s;
  // Repeats twelve characters and shifts them by 0, 1 or 2 in blocks of 97, which compresses well
  // without being one plain repetition. At i = 97 the letter is "r" and the shift 1, giving "s".
  for (size_t i = 0; i < n; ++i) s += static_cast<char>("track point "[i % 12] + (i / 97) % 3);
  return s;
}

// Sets a file's modification time to a local calendar time (even seconds: the zip date has two).
void set_local_mtime(const std::filesystem::path& p, int year, int month, int day, int hour, int minute,
                     int second) {
  struct tm t = {};
  // The struct tm counts years from 1900 and months from 0, so July 2006 is stored as 106 and 6.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applied on that date.
  t.tm_isdst = -1;
  struct timespec times[2];
  // The first element is the access time and the second the modification time; both get the same
  // value.
  times[0].tv_sec = times[1].tv_sec = mktime(&t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

std::string read_member(ZipReader& reader) {
  std::string out;
  char buffer[1000];
  for (;;) {
    int n = reader.read(buffer, sizeof buffer);
    // Stops at the end of the member as well as on a negative error result. A damaged member
    // therefore gives a shorter text, and the callers notice it by comparing the contents.
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

class ZipTest : public test_support::TempHomeTest {};

}  // namespace

TEST_F(ZipTest, WrittenArchiveReadsBackAndPassesOtherReaders) {
  std::string big = pattern(10000);  // more than two copy chunks
  put("track/track.0", big);
  put("track/track.xml", "<marks/>");
  put("Doc.kml", "<kml/>");
  // The folder's time is set after its files exist, because creating a file in a folder changes
  // the folder's own modification time.
  set_local_mtime(dir_ / "track", 2006, 7, 4, 9, 30, 0);
  set_local_mtime(dir_ / "track/track.0", 2006, 7, 4, 10, 15, 42);
  set_local_mtime(dir_ / "track/track.xml", 2006, 7, 4, 10, 16, 0);
  set_local_mtime(dir_ / "Doc.kml", 1999, 12, 31, 23, 59, 58);
  {
    ZipWriter writer(path("out.kmz"));
    // The second argument names the folder inside the archive. The first file added there also
    // brings in the entry "track/", which stands before it in the listing.
    EXPECT_TRUE(writer.add_file(path("track/track.0"), L"track"));
    EXPECT_TRUE(writer.add_file(path("track/track.xml"), L"track\\"));  // the same folder: no second entry
    EXPECT_TRUE(writer.add_file(path("Doc.kml"), L""));
    EXPECT_TRUE(writer.close());
    EXPECT_FALSE(writer.add_file(path("Doc.kml"), L""));  // closed
  }
  // Internal attributes 2, which minizip turns into 1 (text) for members its deflate took for text.
  EXPECT_EQ(describe(dir_ / "out.kmz"),
            "track/|8|no comment|2|0x10|2006-07-04 09:30:00|0\n"
            "track/track.0|8|no comment|1|0x20|2006-07-04 10:15:42|10000\n"
            "track/track.xml|8|no comment|1|0x20|2006-07-04 10:16:00|8\n"
            "Doc.kml|8|no comment|1|0x20|1999-12-31 23:59:58|6\n"
            "comment=comment\nbad=None\n");
  int status = 0;
  // The -t option makes unzip unpack each member in memory and compare its checksum; a mismatch
  // gives a non-zero exit status.
  std::string out = run_command("unzip -tq '" + (dir_ / "out.kmz").string() + "'", status);
  EXPECT_EQ(status, 0) << out;

  ZipReader reader(path("out.kmz"));
  EXPECT_EQ(reader.entry_names(),
            (std::vector<std::wstring>{L"track/", L"track/track.0", L"track/track.xml", L"Doc.kml"}));
  EXPECT_FALSE(reader.open_entry(L"doc.kml"));  // names match exactly
  ASSERT_TRUE(reader.open_entry(L"track/track.0"));
  EXPECT_EQ(reader.size(), 10000);
  EXPECT_EQ(read_member(reader), big);
  // The position counts unpacked octets, so it ends at the full 10000 and not at the compressed
  // size.
  EXPECT_EQ(reader.position(), 10000);
  ASSERT_TRUE(reader.open_entry(L"Doc.kml"));
  EXPECT_EQ(read_member(reader), "<kml/>");
  // Seeking is refused even to the start. The way back is to open the member again, and the
  // refusal is not recorded as an error, as the next line checks.
  EXPECT_FALSE(reader.seek(0));
  EXPECT_TRUE(reader.errors().empty());
}

TEST_F(ZipTest, ReaderWithoutAnOpenMemberAnswersNothing) {
  put("a.txt", "abc");
  {
    ZipWriter writer(path("a.zip"));
    ASSERT_TRUE(writer.add_file(path("a.txt"), L""));
  }  // the destructor closes
  ZipReader reader(path("a.zip"));
  char buffer[8];
  EXPECT_EQ(reader.read(buffer, 8), 0);
  EXPECT_EQ(reader.skip(8), 0);
  EXPECT_EQ(reader.size(), 0);
  EXPECT_EQ(reader.position(), 0);
  EXPECT_FALSE(reader.open_entry(L"b.txt"));
  // The failed open_entry before this line must leave no member open, so reading still gives 0
  // octets and no error.
  EXPECT_EQ(reader.read(buffer, 8), 0);
}

TEST_F(ZipTest, SkipDropsForwardOnlyAndNeverPastTheEnd) {
  std::string data = pattern(5000);
  put("a.bin", data);
  ZipWriter writer(path("a.zip"));
  ASSERT_TRUE(writer.add_file(path("a.bin"), L""));
  ASSERT_TRUE(writer.close());
  ZipReader reader(path("a.zip"));
  ASSERT_TRUE(reader.open_entry(L"a.bin"));
  EXPECT_EQ(reader.skip(0), 0);
  // Unpacking runs forward, so a negative count moves nothing and returns 0.
  EXPECT_EQ(reader.skip(-100), 0);
  EXPECT_EQ(reader.skip(4500), 4500);
  char c;
  ASSERT_EQ(reader.read(&c, 1), 1);
  // After 4500 skipped octets the next one must be the octet at index 4500, so the skip was
  // neither short nor long by one.
  EXPECT_EQ(c, data[4500]);
  // 4500 skipped and 1 read leave 499 of the 5000 octets.
  EXPECT_EQ(reader.skip(0x7FFFFFFF), 499);  // a huge count is not an allocation
  EXPECT_EQ(reader.read(&c, 1), 0);
}

TEST_F(ZipTest, DamagedMemberReadsAsAnError) {
  put("a.bin", pattern(5000));
  ZipWriter writer(path("a.zip"));
  ASSERT_TRUE(writer.add_file(path("a.bin"), L""));
  ASSERT_TRUE(writer.close());
  // Give the first deflate block the reserved block type.
  std::string archive = get("a.zip");
  // The data follows the 30 fixed octets, the name and the extra field. The two lengths are 16-bit
  // numbers at offsets 26 and 28; reading the low octet is enough for lengths below 256, and the
  // name here has 5.
  size_t data = 30 + static_cast<unsigned char>(archive[26]) + static_cast<unsigned char>(archive[28]);
  // The block type sits in bits 1 and 2 of the first octet. Setting all bits makes it 3, which
  // deflate reserves, so unpacking fails at once.
  archive[data] = static_cast<char>(0xFF);
  put("a.zip", archive);

  ZipReader reader(path("a.zip"));
  // The headers are untouched, so opening still succeeds and the damage comes to light with the
  // first read.
  ASSERT_TRUE(reader.open_entry(L"a.bin"));
  char buffer[100];
  EXPECT_LT(reader.read(buffer, 100), 0);
  // Opened again so that skip meets the damage from a fresh start. It has to unpack what it drops,
  // so it must report the error as well.
  ASSERT_TRUE(reader.open_entry(L"a.bin"));
  EXPECT_LT(reader.skip(100), 0);
}

TEST_F(ZipTest, SourcesThatCannotBeReadAddNothing) {
  put("ok.txt", "fine");
  std::filesystem::create_directories(dir_ / "sub");
  ZipWriter writer(path("a.zip"));
  EXPECT_FALSE(writer.add_file(path("missing.txt"), L""));
  EXPECT_FALSE(writer.add_file(path("gone/missing.txt"), L"gone"));  // no folder entry either
  EXPECT_FALSE(writer.add_file(path("sub"), L""));                   // a folder has no content
  EXPECT_TRUE(writer.add_file(path("ok.txt"), L""));
  // The refused sources do not spoil the archive: the writer stays usable after them and closes
  // well.
  EXPECT_TRUE(writer.close());
  ZipReader reader(path("a.zip"));
  EXPECT_EQ(reader.entry_names(), std::vector<std::wstring>{L"ok.txt"});
}

TEST_F(ZipTest, OneStreamAtATime) {
  put("a.txt", "a");
  put("b.txt", "b");
  ZipWriter writer(path("a.zip"));
  // The path supplies the member's name, while the content is whatever is written to the stream:
  // the member ends up holding "hello", not the "a" in the file.
  ZipWriter::ZipStream* stream = writer.open_stream(path("a.txt"), L"x");
  ASSERT_NE(stream, nullptr);
  // The stream's write reports success as 0, not as the number of octets written.
  EXPECT_EQ(stream->write("hello", 5), 0);
  EXPECT_EQ(writer.open_stream(path("b.txt"), L""), nullptr);
  // add_file is refused as well while a stream is open, and works again after close_stream.
  EXPECT_FALSE(writer.add_file(path("b.txt"), L""));
  EXPECT_TRUE(writer.close_stream());
  EXPECT_TRUE(writer.add_file(path("b.txt"), L""));
  EXPECT_TRUE(writer.close());
  ZipReader reader(path("a.zip"));
  // The listing has no "x/" entry: open_stream writes just the member, unlike add_file, which adds
  // the folder too.
  EXPECT_EQ(reader.entry_names(), (std::vector<std::wstring>{L"x/a.txt", L"b.txt"}));
  ASSERT_TRUE(reader.open_entry(L"x/a.txt"));
  EXPECT_EQ(read_member(reader), "hello");
}

TEST_F(ZipTest, ArchiveReplacesItsPathOnlyWhenClosedWhole) {
  put("a.txt", "new");
  put("a.zip", "the old archive");
  {
    ZipWriter writer(path("a.zip"));
    ASSERT_TRUE(writer.add_file(path("a.txt"), L""));
    EXPECT_EQ(get("a.zip"), "the old archive");  // still there while the new one is written
    EXPECT_TRUE(writer.close());
  }
  ZipReader reader(path("a.zip"));
  EXPECT_EQ(reader.entry_names(), std::vector<std::wstring>{L"a.txt"});
  // Nothing else was left beside it.
  std::vector<std::string> names;
  // Lists the folder to catch a temporary file that closing should have renamed or removed.
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    names.push_back(e.path().filename().string());
  // The order of a directory listing is not specified, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "a.zip"}));
}

TEST_F(ZipTest, ArchivesThatCannotBeOpenedOrCreatedFailByResult) {
  put("a.txt", "a");
  // The folder does not exist. The constructor gives no sign of that; the calls that follow report
  // it through their results.
  ZipWriter writer(path("missing/a.zip"));
  EXPECT_EQ(writer.open_stream(path("a.txt"), L""), nullptr);
  EXPECT_FALSE(writer.add_file(path("a.txt"), L""));
  EXPECT_FALSE(writer.close());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));

  put("garbage.zip", "not an archive at all");
  for (const char* name : {"garbage.zip", "missing.zip"}) {
    ZipReader reader(path(name));
    EXPECT_TRUE(reader.entry_names().empty()) << name;
    EXPECT_FALSE(reader.open_entry(L"a.txt")) << name;
    // The failure shows in the empty listing and the false result, while the error list stays
    // empty.
    EXPECT_TRUE(reader.errors().empty()) << name;
  }
}

// A FIFO named like an archive is refused at once, not waited on.
TEST_F(ZipTest, AFifoIsNoArchive) {
  ASSERT_EQ(mkfifo((dir_ / "pipe.zip").c_str(), 0600), 0);
  // Opening a FIFO for reading can block until someone writes to it, so the reader has to look at
  // the file type first.
  ZipReader reader(path("pipe.zip"));
  EXPECT_TRUE(reader.entry_names().empty());
}

// Members are found again by where the listing saw them: the first of a name, as before.
TEST_F(ZipTest, ManyMembersOpenInAnyOrder) {
  std::vector<std::pair<std::string, std::string>> members;
  // Each member's content is its own number, so opening the wrong one shows at once.
  for (int i = 0; i < 3000; ++i) members.emplace_back("m" + std::to_string(i), std::to_string(i));
  // A later duplicate of m7 with other content. It counts in the listing, which makes 3001 names,
  // but opening m7 must give "7".
  members.emplace_back("m7", "second m7");
  test_support::write_raw_archive(dir_ / "many.zip", members);
  ZipReader reader(path("many.zip"));
  EXPECT_EQ(reader.entry_names().size(), 3001u);
  // Jumps from the last number to the first and then into the middle, so a reader that could just
  // move on from its current member would fail.
  for (int i : {2999, 0, 7, 1500}) {
    ASSERT_TRUE(reader.open_entry(L"m" + std::to_wstring(i)));
    EXPECT_EQ(read_member(reader), std::to_string(i));
    // The declared size is the unpacked length, for example 4 for the member holding "2999".
    EXPECT_EQ(reader.declared_size(), std::to_string(i).size());
  }
  EXPECT_FALSE(reader.open_entry(L"m3000"));
}

TEST_F(ZipTest, NamesGoThroughTheAnsiCodePage) {
  put("caf\xC3\xA9.txt", "x");  // the file system's UTF-8 name
  ZipWriter writer(path("a.zip"));
  ASSERT_TRUE(writer.add_file(path("caf\xC3\xA9.txt"), L""));
  ASSERT_TRUE(writer.close());
  std::string archive = get("a.zip");
  // The name starts right after the 30 fixed octets of the first local header. The two UTF-8
  // octets C3 A9 have become the single octet E9, so the whole name takes 8.
  EXPECT_EQ(archive.substr(30, 8), "caf\xE9.txt");
  ZipReader reader(path("a.zip"));
  EXPECT_EQ(reader.entry_names(), std::vector<std::wstring>{L"caf\u00E9.txt"});
}

TEST(ZipWriterDeathTest, WriteThroughTheWriterFaceEndsTheProgram) {
  // The statement runs in a child process, so the exit ends that process and not the test run.
  // Both the exit code and the message on standard error must match.
  EXPECT_EXIT(
      {
        ZipWriter writer(L"/nonexistent/a.zip");
        writer.write("x", 1);
      },
      ::testing::ExitedWithCode(1), "write method don't defined");
}
