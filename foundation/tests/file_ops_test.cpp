// File information, moves that never replace, volume sizes, folder creation, deletion, and the
// starts of files and addresses seen through the spawn recorder, in a temporary program folder.
#include "foundation/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "platform/folders.h"
#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/service_hooks.h"
#include "platform/spawn.h"
#include "tests/support/temp_home.h"

namespace stdfs = std::filesystem;

namespace {

// The program's folder, its documents and its registry all live in one temporary folder.
class FileOps : public test_support::TempHomeTest {
 protected:
  void TearDown() override {
    platform::change_service_hooks([](platform::ServiceHooks& hooks) { hooks.start_program = {}; });
    TempHomeTest::TearDown();
  }
  std::string get(const stdfs::path& p) const { return test_support::read_file(p); }
  std::wstring internal(const stdfs::path& p) const { return test_support::internal(p); }
};

TEST_F(FileOps, InformationOfFilesFoldersAndNothing) {
  DateTime before = DateTime::now();
  put("a.kmz", "12345");
  stdfs::create_directory(dir_ / "sub");

  os::FileInfo file(L"%app_path%/a.kmz");
  EXPECT_TRUE(file.exists());
  EXPECT_EQ(file.path(), L"%app_path%/a.kmz");
  EXPECT_EQ(file.attributes(), os::FileInfo::attribute_file);
  EXPECT_EQ(file.size(), 5u);
  EXPECT_EQ(file.last_error(), 0);
  // Local times of a file made just now (file systems keep whole or coarse seconds).
  EXPECT_LT(std::abs(file.modified().seconds_since(before)), 5.0);
  EXPECT_LT(std::abs(file.created().seconds_since(before)), 5.0);

  // A folder given with a trailing separator is found all the same.
  os::FileInfo folder(L"%app_path%/sub/");
  EXPECT_EQ(folder.attributes(), os::FileInfo::attribute_directory);
  EXPECT_EQ(folder.size(), 0u);

  chmod((dir_ / "a.kmz").c_str(), 0444);
  EXPECT_EQ(os::FileInfo(L"%app_path%/a.kmz").attributes(),
            os::FileInfo::attribute_file | os::FileInfo::attribute_read_only);

  os::FileInfo missing(L"%app_path%/none.kmz");
  EXPECT_FALSE(missing.exists());
  EXPECT_EQ(missing.attributes(), 0xFFFF'FFFFu);
  EXPECT_EQ(missing.size(), 0u);
  EXPECT_EQ(missing.last_error(), ENOENT);
  EXPECT_TRUE(missing.created().empty());
  EXPECT_TRUE(missing.modified().empty());
}

TEST_F(FileOps, MoveNeverReplacesAnExistingTarget) {
  put("old.kmz", "old");
  put("taken.kmz", "taken");
  os::FileInfo info(L"%app_path%/old.kmz");

  EXPECT_FALSE(info.move_to(L"%app_path%/taken.kmz"));
  EXPECT_EQ(info.last_error(), EEXIST);
  EXPECT_EQ(get(dir_ / "old.kmz"), "old");
  EXPECT_EQ(get(dir_ / "taken.kmz"), "taken");

  EXPECT_TRUE(info.move_to(L"%app_path%/new.kmz"));
  EXPECT_EQ(info.last_error(), 0);
  EXPECT_FALSE(stdfs::exists(dir_ / "old.kmz"));
  EXPECT_EQ(get(dir_ / "new.kmz"), "old");
  EXPECT_TRUE(info.exists());  // the fields tell the look-up, not the move

  EXPECT_FALSE(info.move_to(L"%app_path%/newer.kmz"));  // nothing is at the old path now
  EXPECT_EQ(info.last_error(), ENOENT);

  // A folder moves too, given with its trailing separator.
  stdfs::create_directory(dir_ / "f");
  EXPECT_TRUE(os::FileInfo(L"%app_path%/f/").move_to(L"%app_path%/g"));
  EXPECT_TRUE(stdfs::is_directory(dir_ / "g"));
}

TEST_F(FileOps, SpaceIsThatOfThePathsOwnVolume) {
  struct statvfs v;
  ASSERT_EQ(statvfs(dir_.c_str(), &v), 0);
  EXPECT_EQ(os::disk_size(L"%app_path%"), static_cast<double>(v.f_blocks) * v.f_frsize);
  double free = os::free_disk_space(L"%app_path%/not/yet/made");  // measured where it would live
  EXPECT_GT(free, 0.0);
  EXPECT_LE(free, os::disk_size(L"%app_path%"));
  // A volume of its own below the root: the root's sizes would not be 0.
  if (statvfs("/proc", &v) == 0 && v.f_blocks == 0) {
    EXPECT_EQ(os::disk_size(L"\\proc"), 0.0);
    EXPECT_EQ(os::free_disk_space(L"\\proc"), 0.0);
    EXPECT_GT(os::disk_size(L"\\"), 0.0);
  }
}

TEST_F(FileOps, CreateDirectoriesAndDeleteFile) {
  os::create_directories(L"%my_documents%/Morlenta/tracks/");
  EXPECT_TRUE(stdfs::is_directory(dir_ / "docs" / "Morlenta" / "tracks"));
  os::create_directories(L"%my_documents%/Morlenta/tracks");  // all there already: harmless
  EXPECT_TRUE(stdfs::is_directory(dir_ / "docs" / "Morlenta" / "tracks"));

  put("gone.txt", "x");
  os::delete_file(L"%app_path%/gone.txt");
  EXPECT_FALSE(stdfs::exists(dir_ / "gone.txt"));
  os::delete_file(L"%my_documents%/Morlenta");  // a folder is not a file
  EXPECT_TRUE(stdfs::exists(dir_ / "docs" / "Morlenta"));
  os::delete_file(L"%app_path%/gone.txt");  // nothing there: nothing happens
}

TEST_F(FileOps, ExecuteFileLogsAndStartsWithoutAShell) {
  liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", 1);
  std::vector<platform::spawn::Request> seen;
  platform::change_service_hooks([&](platform::ServiceHooks& hooks) {
    hooks.start_program = [&](const platform::spawn::Request& r) {
      seen.push_back(r);
      return true;
    };
  });
  put("tool", "#!/bin/sh\n");
  chmod((dir_ / "tool").c_str(), 0755);
  put("help.html", "<html/>");

  EXPECT_TRUE(os::execute_file(L"%app_path%/tool", L"\"a b\" c;$HOME"));
  EXPECT_TRUE(os::execute_file(L"%app_path%/help.html", L""));
  EXPECT_FALSE(os::execute_file(L"%app_path%/missing", L""));
  os::open_url(L"http://example.org/a?b=1");
  os::open_url(L"-x");  // never taken for an option of the opener

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].program, (dir_ / "tool").string());
  EXPECT_EQ(seen[0].arguments, (std::vector<std::string>{"a b", "c;$HOME"}));
  EXPECT_EQ(seen[1].program, "xdg-open");
  EXPECT_EQ(seen[1].arguments, std::vector<std::string>{(dir_ / "help.html").string()});
  EXPECT_EQ(seen[2].program, "xdg-open");
  EXPECT_EQ(seen[2].arguments, std::vector<std::string>{"http://example.org/a?b=1"});

  // Every attempt is logged with both texts expanded, the missing file too.
  std::wstring app = internal(dir_);
  std::wstring expected = L"execute_file(" + app + L"\\tool, \"a b\" c;$HOME)\n" + L"execute_file(" + app +
                          L"\\help.html, )\n" + L"execute_file(" + app + L"\\missing, )\n";
  std::string octets = "\xFF\xFE";
  for (wchar_t c : expected) octets += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  EXPECT_EQ(get(platform::native_path(os::path_expand(L"%app_full_name%.txt"))), octets);

  liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", 0);
  log_stream();  // closes the file before the folder goes
}

}  // namespace
