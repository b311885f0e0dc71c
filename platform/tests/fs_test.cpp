// File operations in a temporary folder: look-ups, the no-replace move, folders and volume sizes.
#include "platform/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/calendar.h"
#include "tests/support/files.h"

namespace pfs = platform::fs;
namespace stdfs = std::filesystem;

namespace {

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }
  void TearDown() override { pfs::testing::force_move_fallback(false); }
  // The internal form of a name in the folder.
  // name's "\" separates here, as it does in the internal form.
  std::wstring at(std::string name) const {
    std::replace(name.begin(), name.end(), '\\', '/');
    return test_support::internal(dir_ / name);
  }
  void write(const std::string& name, const std::string& octets) const {
    test_support::write_file(dir_ / name, octets);
  }
  std::string read(const std::string& name) const { return test_support::read_file(dir_ / name); }
  const test_support::TempFolder folder_{"morlenta-fs-"};
  const stdfs::path& dir_ = folder_.dir();
};

}  // namespace

TEST_F(FsTest, LooksUpFilesAndFolders) {
  write("a.txt", "12345");
  pfs::Info file = pfs::stat(at("a.txt"));
  EXPECT_EQ(file.attributes, pfs::kFile);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.error, 0);

  stdfs::create_directory(dir_ / "sub");
  pfs::Info folder = pfs::stat(at("sub"));
  EXPECT_EQ(folder.attributes, pfs::kDirectory);
  EXPECT_EQ(folder.size, 0u);
  EXPECT_EQ(pfs::stat(at("sub") + L"\\").attributes, pfs::kDirectory);

  // Read-only is a property of the file (no write bit), so it shows even for root.
  chmod((dir_ / "a.txt").c_str(), 0444);
  EXPECT_EQ(pfs::stat(at("a.txt")).attributes, pfs::kFile | pfs::kReadOnly);

  pfs::Info missing = pfs::stat(at("missing"));
  EXPECT_EQ(missing.attributes, pfs::kNotFound);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(missing.size, 0u);
  EXPECT_EQ(missing.created, 0u);
  EXPECT_EQ(missing.modified, 0u);
  EXPECT_TRUE(pfs::exists(at("a.txt")));
  EXPECT_TRUE(pfs::exists(at("sub")));
  EXPECT_FALSE(pfs::exists(at("missing")));
}

// Puts the caller's zone back however the test ends.
struct ZoneGuard {
  explicit ZoneGuard(const char* rule) {
    if (const char* tz = std::getenv("TZ")) old = tz;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (old)
      setenv("TZ", old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> old;
};

TEST_F(FsTest, TimesAreLocalFileTimes) {
  ZoneGuard zone("XST-3");
  write("t", "x");
  // 2006-07-04 09:05:03 UTC as the last write.
  struct timespec times[2] = {{1'152'003'903, 0}, {1'152'003'903, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "t").c_str(), times, 0), 0);
  pfs::Info info = pfs::stat(at("t"));
  platform::calendar::Fields f;
  ASSERT_TRUE(platform::calendar::from_file_time(info.modified, f));
  EXPECT_EQ(f.year, 2006);
  EXPECT_EQ(f.hour, 12);  // three hours east
  EXPECT_EQ(f.minute, 5);
  EXPECT_EQ(f.second, 3);
  // Birth time where the file system keeps it (made just now), else the last write.
  EXPECT_NE(info.created, 0u);
  EXPECT_TRUE(info.created == info.modified || info.created > info.modified);
}

TEST_F(FsTest, MoveNeverReplacesAnExistingTarget) {
  for (bool fallback : {false, true}) {
    SCOPED_TRACE(fallback ? "link and unlink" : "renameat2");
    pfs::testing::force_move_fallback(fallback);
    write("old", "old");
    write("taken", "keep");
    EXPECT_EQ(pfs::move_no_replace(at("old"), at("taken")), EEXIST);
    EXPECT_EQ(read("old"), "old");
    EXPECT_EQ(read("taken"), "keep");

    EXPECT_EQ(pfs::move_no_replace(at("old"), at("new")), 0);
    EXPECT_FALSE(stdfs::exists(dir_ / "old"));
    EXPECT_EQ(read("new"), "old");

    stdfs::create_directory(dir_ / "folder");
    write("folder/inner", "i");
    stdfs::create_directory(dir_ / "other");
    EXPECT_EQ(pfs::move_no_replace(at("folder"), at("other")), EEXIST);
    EXPECT_EQ(pfs::move_no_replace(at("folder"), at("moved")), 0);
    EXPECT_EQ(read("moved/inner"), "i");

    EXPECT_EQ(pfs::move_no_replace(at("missing"), at("x")), ENOENT);
    folder_.clear();
  }
}

TEST_F(FsTest, SameFileIsOneEntryByDeviceAndInode) {
  write("a", "a");
  write("b", "a");
  stdfs::create_hard_link(dir_ / "a", dir_ / "hard");
  stdfs::create_symlink(dir_ / "a", dir_ / "link");
  EXPECT_TRUE(pfs::same_file(at("a"), at("a")));
  EXPECT_TRUE(pfs::same_file(at("a"), at("hard")));
  EXPECT_FALSE(pfs::same_file(at("a"), at("b"))) << "equal content is not the same file";
  EXPECT_FALSE(pfs::same_file(at("a"), at("link"))) << "a link is an entry of its own";
  EXPECT_FALSE(pfs::same_file(at("a"), at("missing")));
  EXPECT_FALSE(pfs::same_file(at("missing"), at("missing")));
}

TEST_F(FsTest, FoldersMadeAndRemoved) {
  EXPECT_TRUE(pfs::make_directory(at("one")));
  EXPECT_TRUE(pfs::make_directory(at("one")));    // existing: fine
  EXPECT_FALSE(pfs::make_directory(at("x\\y")));  // parent missing
  write("file", "");
  EXPECT_FALSE(pfs::make_directory(at("file")));  // a file is in the way

  EXPECT_TRUE(pfs::make_directories(at("a\\b/c\\")));
  EXPECT_TRUE(stdfs::is_directory(dir_ / "a" / "b" / "c"));
  EXPECT_FALSE(pfs::make_directories(at("file\\below")));

  EXPECT_FALSE(pfs::remove_directory(at("a")));  // not empty
  EXPECT_FALSE(pfs::remove_file(at("a")));       // not a file
  EXPECT_TRUE(pfs::remove_file(at("file")));
  EXPECT_FALSE(pfs::remove_file(at("file")));
  EXPECT_TRUE(pfs::remove_directory(at("a\\b\\c")));
  EXPECT_FALSE(stdfs::exists(dir_ / "a" / "b" / "c"));
}

TEST_F(FsTest, VolumeSizesOfThePathsOwnVolume) {
  struct statvfs v;
  ASSERT_EQ(statvfs(dir_.c_str(), &v), 0);
  uint64_t total = static_cast<uint64_t>(v.f_blocks) * v.f_frsize;
  EXPECT_EQ(pfs::volume_total_bytes(at("")), total);
  // A path still to be made is measured where it will be.
  EXPECT_EQ(pfs::volume_total_bytes(at("not\\yet\\there.kmz")), total);
  uint64_t free_bytes = pfs::volume_free_bytes(at("not\\yet"));
  EXPECT_GT(free_bytes, 0u);
  EXPECT_LE(free_bytes, total);

  // Another volume answers for itself.
  if (statvfs("/dev/shm", &v) == 0 && stdfs::is_directory("/dev/shm")) {
    EXPECT_EQ(pfs::volume_total_bytes(L"\\dev\\shm\\missing\\x"),
              static_cast<uint64_t>(v.f_blocks) * v.f_frsize);
  }
  write("file", "");
  EXPECT_EQ(pfs::volume_total_bytes(at("file\\below")), total);  // ENOTDIR walks up too
}

TEST_F(FsTest, ResolvesNamesIgnoringCase) {
  stdfs::create_directory(dir_ / "Skins");
  write("Skins/Back.PNG", "x");
  write("Skins/icon.bmp", "exact");
  write("Skins/ICON.bmp", "upper");
  // Each component is matched on its own; the exact name wins over another case.
  EXPECT_EQ(pfs::resolve_ignoring_case(at("skins/back.png")), at("Skins/Back.PNG"));
  EXPECT_EQ(pfs::resolve_ignoring_case(at("SKINS\\icon.bmp")), at("Skins/icon.bmp"));
  EXPECT_EQ(pfs::resolve_ignoring_case(at("skins/Icon.BMP")), at("Skins/ICON.bmp"));  // first in name order
  EXPECT_EQ(pfs::resolve_ignoring_case(at("skins/missing.png")), at("skins/missing.png"));
  EXPECT_EQ(pfs::resolve_ignoring_case(L""), L"");
}
