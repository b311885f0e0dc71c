// Files in each open mode, inertness after the first error, the integer coding, the text readers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/file.h"
#include "foundation/stream.h"
#include "platform/native_path.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// An in-memory stream with both faces, as the zip and append-read files will have.
class MemoryStream : public liba::ResourceReaderWriterBase {
 public:
  explicit MemoryStream(std::string data = {}) : data_(std::move(data)) {}
  int read(void* buffer, int count) override {
    // An error recorded on the stream stops reading and writing, the same inertness that the tests
    // below expect of os::File.
    if (count <= 0 || has_error()) return 0;
    // Limits the count to what is left: with 3 octets of data and position 2, a request for 4
    // gives 1. At the end this is 0 and nothing is copied.
    int n = std::min<int>(count, static_cast<int>(data_.size()) - pos_);
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }
  // Moves by the whole distance or not at all; a negative count goes back.
  int skip(int count) override { return seek(pos_ + count) ? count : 0; }
  int write(const void* data, int count) override {
    // A full stream takes nothing and records no error itself, which leaves reporting the failure
    // to the caller.
    if (count <= 0 || has_error() || full_) return 0;
    // Overwrites from the position and lengthens the data where the new octets reach past its end.
    // The position must not lie beyond the end, or replace would throw; seek keeps to that.
    data_.replace(static_cast<size_t>(pos_), static_cast<size_t>(count), static_cast<const char*>(data),
                  static_cast<size_t>(count));
    pos_ += count;
    return count;
  }
  int size() override { return static_cast<int>(data_.size()); }
  bool seek(int position) override {
    // The position just behind the last octet is allowed, as that is where appending starts.
    if (position < 0 || position > size()) return false;
    pos_ = position;
    return true;
  }
  int position() override { return pos_; }
  const std::string& data() const { return data_; }
  // Set by a test to make each later write fail.
  bool full_ = false;

 private:
  std::string data_;
  int pos_ = 0;
};

using Files = test_support::TempHomeTest;

}  // namespace

TEST_F(Files, MissingFileInModeZeroIsInert) {
  std::wstring p = path("missing.bin");
  // A failed open does not throw. The object exists with one recorded error, and every call tried
  // below must then be harmless and return zero or false.
  os::File f(p, os::File::mode_read);
  ASSERT_EQ(f.errors().size(), 1u);
  EXPECT_EQ(f.errors()[0], L"can't open file '" + p + L"'");
  char buffer[4];
  EXPECT_EQ(f.read(buffer, 4), 0);
  EXPECT_EQ(f.write("ab", 2), 0);
  EXPECT_EQ(f.skip(1), 0);
  EXPECT_EQ(f.size(), 0);
  EXPECT_FALSE(f.seek(0));
  EXPECT_EQ(f.position(), 0);
  EXPECT_FALSE(f.truncate(0));
  f.flush();
  // Opening for reading must not create the file.
  EXPECT_FALSE(fs::exists(dir_ / "missing.bin"));
}

// Nothing but a regular file is opened, and no open waits: a FIFO in a file's place (a skin, a
// language, a level file) is refused at once in every mode.
TEST_F(Files, OnlyRegularFilesOpenAndNoOpenWaits) {
  // Opening a FIFO normally waits until its other end is opened. Nobody opens it here, so an open
  // that waited would hang the test.
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  for (const char* name : {"pipe", "folder"}) {
    for (int mode : {os::File::mode_read, os::File::mode_write, os::File::mode_append, os::File::mode_read_write}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
      os::File file(path(name), mode);
      EXPECT_TRUE(file.has_error());
    }
  }
  // The writing modes must not have replaced the pipe with a regular file.
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
}

TEST_F(Files, ModesEmptyAppendAndKeep) {
  struct Case {
    int mode;
    std::string after_write;  // file content after writing "XY" right after opening
    int position_at_open;
  } cases[] = {
      {os::File::mode_write, "XY", 0},
      {os::File::mode_append, "abcdXY", 4},
      {os::File::mode_read_write, "XYcd", 0},
      {7, "XYcd", 0},  // any other value reads and writes
  };
  // The file is filled anew for each mode, and the inner block closes it before its content is
  // compared. From "abcd", mode_write empties first, mode_append starts at 4, and the others
  // overwrite the first two octets.
  for (const auto& c : cases) {
    put("f.bin", "abcd");
    {
      os::File f(path("f.bin"), c.mode);
      ASSERT_FALSE(f.has_error()) << c.mode;
      EXPECT_EQ(f.position(), c.position_at_open) << c.mode;
      EXPECT_EQ(f.write("XY", 2), 2) << c.mode;
    }
    EXPECT_EQ(get("f.bin"), c.after_write) << c.mode;
  }
  // Each mode other than reading creates a missing file, so it is removed before every round.
  for (int mode : {1, 2, 3}) {
    fs::remove(dir_ / "new.bin");
    os::File f(path("new.bin"), mode);
    EXPECT_FALSE(f.has_error()) << mode;
    EXPECT_TRUE(fs::exists(dir_ / "new.bin")) << mode;
  }
  // Reading only: writing fails without an error, and the file stays as it was.
  put("f.bin", "abcd");
  os::File r(path("f.bin"), os::File::mode_read);
  // Writing to a file opened for reading returns 0 and leaves the file usable. Only a caller such
  // as Stream::write_integer turns that 0 into an error.
  EXPECT_EQ(r.write("Z", 1), 0);
  EXPECT_FALSE(r.has_error());
  char b[8] = {};
  // The buffer is zeroed and longer than the file, so the four octets read are followed by a zero
  // and can be compared as text.
  EXPECT_EQ(r.read(b, 8), 4);
  EXPECT_EQ(std::string(b), "abcd");
  // A folder is not a file.
  os::File d(platform::internal_path(dir_.string()), os::File::mode_read);
  EXPECT_TRUE(d.has_error());
}

TEST_F(Files, PositionsSkipTruncateAndNegativeCounts) {
  put("f.bin", "0123456789");
  os::File f(path("f.bin"), os::File::mode_read_write);
  EXPECT_EQ(f.size(), 10);
  // skip returns the signed distance really moved: 6, then -4 leads to position 2. A further -3
  // would lead to -1, so it is refused as a whole and the position stays.
  EXPECT_EQ(f.skip(6), 6);
  EXPECT_EQ(f.skip(-4), -4);
  EXPECT_EQ(f.position(), 2);
  EXPECT_EQ(f.skip(-3), 0);  // never before the start
  EXPECT_EQ(f.position(), 2);
  // A crafted count must not become a huge system count.
  char b[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(f.read(b, -1), 0);
  EXPECT_EQ(f.write(b, -5), 0);
  EXPECT_EQ(f.read(b, 0), 0);
  EXPECT_EQ(f.position(), 2);
  // Refused counts and positions are no errors, so the file remains usable after them.
  EXPECT_FALSE(f.has_error());
  EXPECT_FALSE(f.seek(-1));
  EXPECT_TRUE(f.truncate(4));
  EXPECT_EQ(f.size(), 4);
  // Truncating also moves the position to the new end, here from 2 to 4.
  EXPECT_EQ(f.position(), 4);
  f.flush();
  EXPECT_EQ(get("f.bin"), "0123");
}

TEST_F(Files, ShortIntegerReadMakesTheFileInert) {
  put("f.bin", "\x01\x02\x03");
  os::File f(path("f.bin"), os::File::mode_read);
  // The low octet comes first: 01 02 is 0x0201. One octet is left, too few for the next four.
  EXPECT_EQ(Stream::read_integer(f, 2), 0x0201);
  EXPECT_EQ(Stream::read_integer(f, 4), 0);
  ASSERT_EQ(f.errors().size(), 1u);
  EXPECT_EQ(f.errors()[0], L"Stream::read_integer - can't read some octets");
  // An inert file reports position 0, although all three octets may have been taken by then. It
  // can't be revived by seeking.
  EXPECT_EQ(f.position(), 0);
  EXPECT_FALSE(f.seek(0));
  char b;
  EXPECT_EQ(f.read(&b, 1), 0);
}

TEST_F(Files, FailedWriteIsSeenThroughBothFaces) {
  put("f.bin", "abcd");
  os::File f(path("f.bin"), os::File::mode_read);
  // The same object is seen as a writer and as a reader. Both must share one list of errors, or a
  // failed write would go unnoticed by code that holds only the reader.
  liba::StreamWriter& writer = f;
  liba::StreamReader& reader = f;
  Stream::write_integer(writer, 7, 2);
  ASSERT_TRUE(writer.has_error());
  EXPECT_EQ(writer.errors(), reader.errors());
  EXPECT_EQ(writer.errors()[0], L"Stream::write_integer - can't read some octets");
  char b;
  EXPECT_EQ(reader.read(&b, 1), 0);  // inert for reading too

  MemoryStream m;
  // The casts pick the face through which the error goes in and a different one through which it
  // must be seen.
  static_cast<liba::StreamReader&>(m).add_error(L"broken");
  EXPECT_EQ(static_cast<liba::ResourceWriter&>(m).errors().size(), 1u);
}

// The low octet comes first and the top bit of the last octet gives the sign: FF FF 7F is
// 0x7FFFFF, while 00 00 80 is -0x800000. Rows with a zero octet state their length, since the
// literal would otherwise end there.
TEST(IntegerCoding, OneToFourOctetsSignExtended) {
  struct Case {
    std::string octets;
    int value;
  } cases[] = {
      {"\xFE\xFF", -2},
      {std::string("\x80", 1), -128},
      {"\x7F", 127},
      {"\x2C\x01", 300},
      {"\xFF\xFF\xFF", -1},
      {"\xFF\xFF\x7F", 0x7FFFFF},
      {std::string("\x00\x00\x80", 3), -0x800000},
      {"\x78\x56\x34\x12", 0x12345678},
      {"\xFF\xFF\xFF\xFF", -1},
      {std::string("\x00\x00\x00\x80", 4), INT32_MIN},
  };
  for (const auto& c : cases) {
    int n = static_cast<int>(c.octets.size());
    MemoryStream in(c.octets);
    EXPECT_EQ(Stream::read_integer(in, n), c.value) << c.value;
    EXPECT_FALSE(in.has_error());
    // Writing the value back with the same number of octets must give the same octets again.
    MemoryStream out;
    Stream::write_integer(out, c.value, n);
    EXPECT_EQ(out.data(), in.data()) << c.value;
  }
  MemoryStream m("\x01\x02");
  // Zero octets give 0, with nothing read and no error.
  EXPECT_EQ(Stream::read_integer(m, 0), 0);
  EXPECT_EQ(m.position(), 0);
  // Five octets are refused before anything is read, so the position stays 0 and one error is
  // recorded.
  EXPECT_EQ(Stream::read_integer(m, 5), 0);
  EXPECT_EQ(m.position(), 0);
  ASSERT_EQ(m.errors().size(), 1u);
  EXPECT_EQ(m.errors()[0], L"Stream::read_integer - asked too much");

  MemoryStream full;
  full.full_ = true;
  Stream::write_integer(full, 1, 4);
  // The stream took none of the octets without complaint, so this one error comes from
  // write_integer.
  EXPECT_EQ(static_cast<liba::StreamWriter&>(full).errors().size(), 1u);
}

// Too large a count ends the program when writing, while the same count when reading only makes
// the stream inert.
TEST(IntegerCoding, MoreThanFourOctetsEndsTheProgram) {
  // This style starts the test program afresh for the child instead of only forking, so the child
  // does not depend on threads of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MemoryStream m;
  EXPECT_EXIT(Stream::write_integer(m, 1, 5), ::testing::ExitedWithCode(1),
              "OctetStreamOut::write - octets > 4");
}

// Text is wide only if the octets read are even in number and begin with FF FE, which is then left
// out of the result. Anything else is returned as narrow octets, the mark included.
TEST(ReadText, EncodingIsChosenByLengthAndMark) {
  struct Case {
    std::string octets;
    int max;
    bool wide;
    std::string narrow;
    std::wstring text;
  } cases[] = {
      {std::string("\xFF\xFE\x41\x00", 4), 100, true, "", L"A"},
      {"\xFF\xFE\x41", 100, false, "\xFF\xFE\x41", L""},
      {"", 100, false, "", L""},
      {"x", 100, false, "x", L""},
      {"ab", 100, false, "ab", L""},
      {std::string("\xFF\xFE\x41\x00", 4), 3, false, "\xFF\xFE\x41", L""},  // max cuts it to odd
      {std::string("\xFF\xFE\x41\x00\x16\x04", 6), 100, true, "", L"A\u0416"},
      {"\xFF\xFE", 100, true, "", L""},
  };
  for (const auto& c : cases) {
    MemoryStream m(c.octets);
    // Only the output that matches the returned flag is written, so a caller has to look at the
    // flag before using either one.
    std::string narrow = "untouched";
    std::wstring wide = L"untouched";
    EXPECT_EQ(liba::read_text(m, narrow, wide, c.max), c.wide) << c.octets;
    if (c.wide) {
      EXPECT_EQ(wide, c.text) << c.octets;
      EXPECT_EQ(narrow, "untouched");
    } else {
      EXPECT_EQ(narrow, c.narrow) << c.octets;
      EXPECT_EQ(wide, L"untouched");
    }
  }
  MemoryStream ansi("caf\xE9");
  // Octets without a mark are converted from the ANSI code page, where E9 is the e with acute
  // accent.
  EXPECT_EQ(liba::read_wide_text(ansi, 1000), L"caf\u00e9");
  MemoryStream rest(std::string("xx\xFF\xFE\x41\x00", 6));
  // The mark is looked for at the current position, not at the start of the stream: behind "xx"
  // the remaining four octets are FF FE 41 00, which read as "A".
  rest.seek(2);  // reads from the current position
  EXPECT_EQ(liba::read_wide_text(rest, 1000), L"A");
}
