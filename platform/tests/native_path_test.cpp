// Path form conversion and the safe-replace write.
#include "platform/native_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(NativePath, SeparatorsAndEncoding) {
  EXPECT_EQ(platform::native_path(L"\\tmp\\a/b\u00e9"), "/tmp/a/b\xC3\xA9");
  EXPECT_EQ(platform::internal_path("/tmp/a\xC3\xA9"), L"\\tmp\\a\u00e9");
}

TEST(WriteFileAtomically, ReplacesAndLeavesNoTemporary) {
  fs::path dir = fs::temp_directory_path() / ("morlenta-aw-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string target = (dir / "Settings.xml").string();
  ASSERT_TRUE(platform::write_file_atomically(target, "one"));
  chmod(target.c_str(), 0600);
  ASSERT_TRUE(platform::write_file_atomically(target, "two"));
  std::ifstream in(target);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "two");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // A folder that does not exist: failure, nothing created.
  EXPECT_FALSE(platform::write_file_atomically((dir / "missing" / "x").string(), "x"));
  fs::remove_all(dir);
}

TEST(ReplacingFile, TakesTheTargetsPlaceOnlyWhenCommitted) {
  fs::path dir = fs::temp_directory_path() / ("morlenta-rf-" + std::to_string(getpid()));
  fs::create_directories(dir);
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
  std::ifstream in(target);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}
