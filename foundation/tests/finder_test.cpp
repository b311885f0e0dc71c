// Directory walks over a temporary tree: patterns, order, recursion and stopping; storage cards.
#include "foundation/finder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/temp_home.h"

namespace {

// Records every callback as "file <path>" or "folder <path>" (paths relative to the tree) and
// answers false for the paths it is told to stop at.
class Recorder : public os::Finder {
 public:
  explicit Recorder(std::wstring base) : base_(std::move(base)) {}
  // Both callbacks go through note(), which puts files and folders into one list, so the tests can
  // check how the two kinds interleave.
  bool on_file(const std::wstring& path) override { return note("file ", path); }
  bool on_folder(const std::wstring& path) override { return note("folder ", path); }

  std::vector<std::string> events;
  // Compared with the relative path in UTF-8, so entries inside the tree begin with a backslash,
  // as in "\a.kmz".
  std::vector<std::string> stop_at;

 private:
  // The event is recorded before the answer is worked out, so a path that stops the walk is itself
  // the last event of that walk.
  bool note(const char* kind, const std::wstring& path) {
    // Strips the base only where the path starts with it. With base <dir>\root, <dir>\root\a.kmz
    // becomes \a.kmz; an empty base leaves the path whole, which the storage card test relies on.
    std::string rel = platform::text::utf16_to_utf8(
        path.substr(0, base_.size()) == base_ ? path.substr(base_.size()) : path);
    events.push_back(kind + rel);
    return std::find(stop_at.begin(), stop_at.end(), rel) == stop_at.end();
  }
  std::wstring base_;
};

// The tree every walk runs over; sub-folders are created in an order other than their names'.
class FinderTest : public test_support::TempHomeTest {
 protected:
  void SetUp() override {
    // The base class goes first: put() and dir_ need the temporary folder it prepares.
    TempHomeTest::SetUp();
    for (const char* f :
         {"root/b.txt", "root/C.KMZ", "root/a.kmz", "root/track", "root/sub2/z.kmz", "root/sub1/x.kmz",
          "root/sub1/deep2/w.kmz", "root/sub1/deep/y.kmz", "root/sub1/deep/v.txt"})
      put(f, "x");
    std::filesystem::create_directory(dir_ / "root/empty");
    // A link to a folder inside the tree. It appears in none of the expected walks, not even under
    // the pattern "*", so a walk that followed it would show up as extra events.
    std::filesystem::create_directory_symlink(dir_ / "root/sub1", dir_ / "root/linked");
  }
  std::vector<std::string> walk(const std::string& folder, const wchar_t* files, const wchar_t* folders,
                                bool recursive, std::vector<std::string> stop_at = {}) {
    // The base is the tree's root whatever folder is walked, so events from root/sub1 would still
    // start with \sub1.
    Recorder r(path("root"));
    r.stop_at = std::move(stop_at);
    // find() is expected to return true even when a callback stopped the walk or the folder does
    // not exist; the result does not tell a caller that the walk was cut short.
    EXPECT_TRUE(r.find(path(folder), files, folders, recursive));
    return r.events;
  }
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(FinderTest, FilesThenFoldersEachInNameOrder) {
  // Case is ignored both in matching, as *.kmz takes C.KMZ, and in ordering, as a comes before C.
  EXPECT_EQ(walk("root", L"*.kmz", L"*", false),
            (Events{"file \\a.kmz", "file \\C.KMZ", "folder \\empty", "folder \\sub1", "folder \\sub2"}));
  // "*.*" takes "track" too, although that name has no dot.
  EXPECT_EQ(walk("root", L"*.*", L"sub?", false), (Events{"file \\a.kmz", "file \\b.txt", "file \\C.KMZ",
                                                          "file \\track", "folder \\sub1", "folder \\sub2"}));
  EXPECT_EQ(walk("root/empty", L"*.kmz", L"*", true), Events{});
  EXPECT_EQ(walk("root/missing", L"*", L"*", true), Events{});
}

TEST_F(FinderTest, RecursionWalksEachFolderRightAfterItsCallback) {
  // Within a folder the files come first; then each sub-folder is announced and walked to its end
  // before the next one, so everything below sub1 precedes sub2.
  EXPECT_EQ(walk("root", L"*.kmz", L"*", true),
            (Events{"file \\a.kmz", "file \\C.KMZ", "folder \\empty", "folder \\sub1", "file \\sub1\\x.kmz",
                    "folder \\sub1\\deep", "file \\sub1\\deep\\y.kmz", "folder \\sub1\\deep2",
                    "file \\sub1\\deep2\\w.kmz", "folder \\sub2", "file \\sub2\\z.kmz"}));
}

TEST_F(FinderTest, FalseEndsOnlyTheWalkItCameFrom) {
  struct Case {
    const char* what;
    std::vector<std::string> stop_at;
    Events events;
  } cases[] = {
      {"a file: the rest and the folder pass are skipped", {"\\a.kmz"}, {"file \\a.kmz"}},
      {"a folder: its walk and the later folders are skipped",
       {"\\sub1"},
       {"file \\a.kmz", "file \\C.KMZ", "folder \\empty", "folder \\sub1"}},
      {"a nested folder: the parent goes on",
       {"\\sub1\\deep"},
       {"file \\a.kmz", "file \\C.KMZ", "folder \\empty", "folder \\sub1", "file \\sub1\\x.kmz",
        "folder \\sub1\\deep", "folder \\sub2", "file \\sub2\\z.kmz"}},
      {"a nested file: its folders are skipped, the parent goes on",
       {"\\sub1\\x.kmz"},
       {"file \\a.kmz", "file \\C.KMZ", "folder \\empty", "folder \\sub1", "file \\sub1\\x.kmz",
        "folder \\sub2", "file \\sub2\\z.kmz"}},
  };
  // In the third row, false for sub1\deep keeps that folder from being entered and ends the walk
  // of sub1, so deep2 is missing; the walk of the root carries on with sub2.
  for (const auto& c : cases) EXPECT_EQ(walk("root", L"*.kmz", L"*", true, c.stop_at), c.events) << c.what;
}

TEST_F(FinderTest, KindsDeleteOrCollect) {
  os::FileFinder files;
  files.find(path("root"), L"*.kmz", L"*", false);
  // The folder pattern matches sub-folders here, yet only files are collected.
  EXPECT_EQ(files.paths(), (std::vector<std::wstring>{path("root/a.kmz"), path("root/C.KMZ")}));

  os::FolderFinder folders;
  folders.find(path("root") + L"\\", L"*", L"sub*", true);  // a trailing separator is dropped
  // The walk is recursive, but deep and deep2 do not match "sub*", so the folder pattern holds at
  // the nested levels as well.
  EXPECT_EQ(folders.paths(), (std::vector<std::wstring>{path("root/sub1"), path("root/sub2")}));

  os::FileRemover remover;
  remover.find(path("root/sub1"), L"*.*", L"*", false);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "root/sub1/x.kmz"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "root/sub1/deep/y.kmz"));  // sub-folders stay
  // "*.*" clears out every file directly in the root, "track" included, and leaves the folders and
  // the link.
  remover.find(path("root"), L"*.*", L"*", false);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "root"))
    left.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"empty", "linked", "sub1", "sub2"}));
}

TEST_F(FinderTest, PathsKeepTheFolderAsGiven) {
  set("MORLENTA_APP_PATH", (dir_ / "root").string());
  os::FileFinder files;
  files.find(L"%app_path%/sub2", L"*.kmz", L"*", true);
  // The variable is expanded to find the folder but stays unexpanded in the result; the file's
  // name is joined on with a backslash, whichever separator the caller used.
  EXPECT_EQ(files.paths(), std::vector<std::wstring>{L"%app_path%/sub2\\z.kmz"});
}

namespace {

// Storage cards and the documents folder from the environment, with the log switched on into the
// temporary folder; everything is put back afterwards.
class DrivesTest : public test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", 1);
  }
  void TearDown() override {
    // Logging must be off before log_stream() is called, since that call then closes the file, and
    // both must come before the base class gives up the temporary folder.
    liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", 0);
    log_stream();  // closes the log file
    TempHomeTest::TearDown();
  }
  // The cards, colon-separated, and the documents folder, all inside the temporary folder.
  void devices(const std::vector<std::string>& cards, const std::string& documents) {
    // Replaces the whole list of cards, so a test may call this again to change the devices
    // midway.
    std::string list;
    for (const auto& c : cards) list += (list.empty() ? "" : ":") + (dir_ / c).string();
    set("MORLENTA_STORAGE_CARDS", list);
    set("MORLENTA_DOCUMENTS", (dir_ / documents).string());
  }
  std::wstring log_text() {
    std::string octets;
    // Looks only at the top level of the temporary folder, where the log is the one .txt file
    // expected.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().extension() == ".txt") octets = get(e.path().filename().string());
    // The first two octets are the byte order mark; with no log, or one shorter than that, the
    // text is empty.
    return octets.size() >= 2 ? platform::text::utf16le_to_wide(octets.substr(2)) : std::wstring();
  }
};

}  // namespace

TEST_F(DrivesTest, CardsExceptTheOneHoldingTheDocuments) {
  devices({"Storage Card", "Storage Card2", "SD"}, "Storage Card2/My Documents");
  os::FolderFinder cards;
  // Cards are reported in the order listed, not by name: sorting would put SD before Storage Card.
  EXPECT_TRUE(cards.find_drives());
  // "Storage Card" is a text prefix of the documents path but does not hold it.
  EXPECT_EQ(cards.paths(), (std::vector<std::wstring>{path("Storage Card"), path("SD")}));
  // The log is read while still open, so its lines must have reached the file by the time
  // find_drives() returns.
  EXPECT_EQ(log_text(), L"find_drives: mydoc={" + path("Storage Card2/My Documents") + L"}\n" +
                            L"returning result={" + path("Storage Card") + L"}\n" + L"skipping result={" +
                            path("Storage Card2") + L"}\n" + L"returning result={" + path("SD") + L"}\n");
}

TEST_F(DrivesTest, DocumentsInMainMemoryAndAStopAfterTheFirstCard) {
  devices({"Storage Card", "SD"}, "My Documents");
  Recorder r(L"");
  r.stop_at = {platform::text::utf16_to_utf8(path("Storage Card"))};
  // As with find(), the result is true although the first card's callback answered false and SD
  // was never reported.
  EXPECT_TRUE(r.find_drives());
  EXPECT_EQ(r.events, Events{"folder " + platform::text::utf16_to_utf8(path("Storage Card"))});

  devices({"My Documents"}, "My Documents");  // the documents folder is a card itself
  os::FolderFinder none;
  // The environment is read at each call, so this walk sees the new list. A card equal to the
  // documents folder counts as holding it and is left out.
  none.find_drives();
  EXPECT_TRUE(none.paths().empty());
}
