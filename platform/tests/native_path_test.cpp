// Path form conversion and the safe-replace write.
#include "platform/native_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/files.h"

namespace fs = std::filesystem;

TEST(NativePath, SeparatorsAndEncoding) {
  EXPECT_EQ(platform::native_path(L"\\tmp\\a/b\u00e9"), "/tmp/a/b\xC3\xA9");
  EXPECT_EQ(platform::internal_path("/tmp/a\xC3\xA9"), L"\\tmp\\a\u00e9");
}

// A system name holding "\\" or octets that are not UTF-8 is one component internally and comes
// back to the same octets.
TEST(NativePath, NamesThatAreNotTextComeBackWhole) {
  const char* names[] = {"..\\..\\victim.kmz", "bad\xff\xfename.kmz", "\xc3", "\xed\xa0\x80", "\xc0\xaf",
                         "\xf4\x90\x80\x80", "ok\xc3\xa9\xf0\x9f\x98\x80", "\\"};
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    const std::wstring internal = platform::internal_name(name);
    EXPECT_EQ(internal.find_first_of(L"\\/"), std::wstring::npos);
    EXPECT_EQ(platform::native_path(L"\\d\\" + internal), "/d/" + name);
    EXPECT_EQ(platform::internal_path("/d/" + name), L"\\d\\" + internal);
  }
  EXPECT_EQ(platform::internal_name("a/b").find(L'\\'), std::wstring::npos);
  EXPECT_EQ(platform::internal_name("ok\xc3\xa9"), L"ok\u00e9");
}

TEST(WriteFileAtomically, ReplacesAndLeavesNoTemporary) {
  const test_support::TempFolder folder("morlenta-aw-");
  ASSERT_TRUE(folder.ok());
  const fs::path& dir = folder.dir();
  std::string target = (dir / "Settings.xml").string();
  ASSERT_TRUE(platform::write_file_atomically(target, "one"));
  chmod(target.c_str(), 0600);
  ASSERT_TRUE(platform::write_file_atomically(target, "two"));
  EXPECT_EQ(test_support::read_file(target), "two");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // A folder that does not exist: failure, nothing created.
  EXPECT_FALSE(platform::write_file_atomically((dir / "missing" / "x").string(), "x"));
}

TEST(ReplacingFile, TakesTheTargetsPlaceOnlyWhenCommitted) {
  const test_support::TempFolder folder("morlenta-rf-");
  ASSERT_TRUE(folder.ok());
  const fs::path& dir = folder.dir();
  std::string target = (dir / "a.kmz").string();
  std::ofstream(target) << "old";
  {
    platform::ReplacingFile file(target);
    ASSERT_FALSE(file.temp_path().empty());
    std::ofstream(file.temp_path()) << "new";
  }  // dropped without commit
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  {
    platform::ReplacingFile file(target);
    std::ofstream(file.temp_path()) << "new";
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(test_support::read_file(target), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Sets the process's umask for one test.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

}  // namespace

TEST(WriteFileAtomically, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
  Umask mask(027);
  fs::path dir = test_support::make_temp_folder("morlenta-mode-");
  const std::string fresh = (dir / "fresh").string(), kept = (dir / "kept").string();
  ASSERT_TRUE(platform::write_file_atomically(fresh, "x"));
  EXPECT_EQ(mode_of(fresh), 0640u);
  test_support::write_file(kept, "old");
  chmod(kept.c_str(), 0664);  // wider than the umask lets a new file be
  ASSERT_TRUE(platform::write_file_atomically(kept, "new"));
  EXPECT_EQ(mode_of(kept), 0664u);
  EXPECT_EQ(test_support::read_file(kept), "new");
  test_support::remove_folder(dir);
}

// One thread replaces files while another creates its own under the same umask: the umask is the
// process's, so a replace that changed it even for a moment would let the other's file be born
// wider than its mode.
TEST(WriteFileAtomically, NeverWidensAnotherThreadsNewFile) {
  Umask mask(077);
  fs::path dir = test_support::make_temp_folder("morlenta-umask-");
  std::atomic<bool> stop{false};
  std::atomic<int> replaced{0};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      std::string target = (dir / ("w" + std::to_string(i % 50))).string();
      if (platform::write_file_atomically(target, "x") && mode_of(target) == 0600u) ++replaced;
    }
  });
  int wider = 0, created = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    std::string mine = (dir / ("c" + std::to_string(created++ % 50))).string();
    unlink(mine.c_str());
    int fd = open(mine.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    if (st.st_mode & 077) ++wider;
    close(fd);
  }
  stop = true;
  writer.join();
  EXPECT_EQ(wider, 0) << "of " << created;
  EXPECT_GT(replaced, 0);
  test_support::remove_folder(dir);
}
