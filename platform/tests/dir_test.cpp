// Wild-card matching and directory listings: order, kinds, links and missing folders.
#include "platform/dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "tests/support/files.h"

namespace stdfs = std::filesystem;

// A pattern must cover the whole name, whatever the case. "?" takes exactly one character, so
// "track.?" refuses both "track." and "track.10", while "track.*" accepts even "track" without its
// dot. The last row has many stars and no "b" to find: a matcher that tried every way to share out
// the letters would practically never finish.
TEST(DirMatches, HandheldWildCards) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    bool match;
  } cases[] = {
      {L"*", L"anything.txt", true},
      {L"*", L"", true},
      {L"*.*", L"a.kmz", true},
      {L"*.*", L"track", true},  // no dot, still every name
      {L"*.*", L".hidden", true},
      {L"*.kmz", L"a.kmz", true},
      {L"*.kmz", L"A.KMZ", true},
      {L"*.KMZ", L"b.kmz", true},
      {L"*.kmz", L"a.kmz.bak", false},
      {L"*.kmz", L"kmz", false},
      {L"*.lng", L"English.lng", true},
      {L"track.?", L"track.0", true},
      {L"track.?", L"track.10", false},
      {L"track.?", L"track.", false},
      {L"t*k.x*", L"track.xml", true},
      {L"a*b*c", L"aXbYbZc", true},
      {L"a*b*c", L"aXbYbZ", false},
      {L"track.*", L"track", true},
      {L"exact.txt", L"EXACT.TXT", true},
      {L"exact.txt", L"exact.txt2", false},
      {L"\u00C9t\u00E9*", L"\u00E9T\u00C9 2006", true},  // case beyond ASCII
      {L"", L"a", false},
      {L"*a*a*a*a*a*a*a*b", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::dir::matches(c.pattern, c.name), c.match)
        << platform::native_path(c.pattern) << " / " << platform::native_path(c.name);
}

// A bare folder, not a home: the walks list everything in it.
class DirFind : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_folder("morlenta-dir-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { test_support::remove_folder(dir_); }
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before a listing looks for it.
  void file(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  // Keeps the order find gives, so comparing lists also tests the sorting. A folder is marked with
  // a trailing "/".
  std::vector<std::string> listing(const std::string& pattern) {
    std::vector<std::string> out;
    for (const auto& e : platform::dir::find(platform::internal_path((dir_ / pattern).string())))
      out.push_back(platform::native_path(e.name) + (e.folder ? "/" : ""));
    return out;
  }
  stdfs::path dir_;
};

// Names sort without regard to case, so "link.kmz" comes before "Tracks", and the accented name
// follows "zeta.kmz". A link to a file is listed as a file; a link to a folder and a link to
// nothing are left out. "A.kmz" and "a.KMZ" need a file system that tells case apart.
TEST_F(DirFind, SortedByNameWithKindsAndNoLinkedFolders) {
  file("b.kmz");
  file("A.kmz");
  file("c.txt");
  file("a.KMZ");
  file("\xC3\xA9t\xC3\xA9.kmz");
  stdfs::create_directory(dir_ / "Tracks");
  stdfs::create_directory(dir_ / "zeta.kmz");
  stdfs::create_directory_symlink(dir_ / "Tracks", dir_ / "linked");
  stdfs::create_symlink(dir_ / "c.txt", dir_ / "link.kmz");
  stdfs::create_symlink(dir_ / "gone", dir_ / "dangling.kmz");
  EXPECT_EQ(listing("*"), (std::vector<std::string>{"A.kmz", "a.KMZ", "b.kmz", "c.txt", "link.kmz", "Tracks/",
                                                    "zeta.kmz/", "\xC3\xA9t\xC3\xA9.kmz"}));
  EXPECT_EQ(listing("*.kmz"), (std::vector<std::string>{"A.kmz", "a.KMZ", "b.kmz", "link.kmz", "zeta.kmz/",
                                                        "\xC3\xA9t\xC3\xA9.kmz"}));
  // A pattern without wild cards finds its entry in any case and returns the name as it is on
  // disk.
  EXPECT_EQ(listing("tracks"), std::vector<std::string>{"Tracks/"});
  EXPECT_TRUE(listing("*.none").empty());
  // A missing folder gives an empty list, just like a pattern without a match.
  EXPECT_TRUE(listing("missing/*").empty());
  // "/" separates like "\".
  EXPECT_EQ(platform::dir::find(platform::internal_path(dir_.string()) + L"/c.*").size(), 1u);
}
