// Special folders: the program's own, the overrides, the XDG documents folder and storage cards.
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "platform/native_path.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace folders = platform::folders;
namespace stdfs = std::filesystem;

namespace {

// Sets environment variables for one test (none of them reaching the real home) and puts the
// old values back afterwards.
class FoldersTest : public ::testing::Test {
 protected:
  // HOME points to a fresh folder and the variables that would override it are removed, so the
  // defaults are built from home_. The reset comes last: folders looked up by an earlier test
  // would otherwise still be returned.
  void SetUp() override {
    home_ = test_support::make_temp_folder("morlenta-home-");
    ASSERT_FALSE(home_.empty());
    stdfs::create_directories(home_ / ".config");
    set("HOME", home_.string());
    unset("XDG_CONFIG_HOME");
    unset("XDG_DATA_HOME");
    unset("MORLENTA_APP_PATH");
    unset("MORLENTA_DOCUMENTS");
    unset("MORLENTA_STATE_PATH");
    unset("XDG_STATE_HOME");
    folders::reset_for_tests();
  }
  void TearDown() override {
    // The environment goes back before the reset, so nothing looked up afterwards can come from
    // this test's variables, and the temporary home is deleted last.
    env_.restore();
    folders::reset_for_tests();
    test_support::remove_folder(home_);
  }
  void set(const std::string& name, const std::string& value) { env_.set(name, value); }
  void unset(const std::string& name) { env_.unset(name); }
  // Expected paths in the form the folder functions return, with "\" as separator: "/opt/run"
  // becomes "\opt\run".
  std::wstring internal(const stdfs::path& p) const { return platform::internal_path(p.string()); }

  stdfs::path home_;
  test_support::ScopedEnvironment env_;
};

}  // namespace

TEST_F(FoldersTest, ProgramFromProcSelfExe) {
  std::wstring full = folders::app_full_name();
  // The kernel's link to the running program gives the expected path independently of the code
  // under test.
  std::wstring expected = internal(stdfs::read_symlink("/proc/self/exe"));
  EXPECT_EQ(full, expected);
  // Relies on the test program being called platform_tests, as does the override test below;
  // renaming the executable breaks both.
  EXPECT_EQ(folders::app_path() + L"\\platform_tests", full);
}

TEST_F(FoldersTest, OverridesTakeEffectAtFirstUse) {
  set("MORLENTA_APP_PATH", "/opt/run/");
  set("MORLENTA_DOCUMENTS", "/srv/docs");
  // The trailing "/" of the override is dropped, so a name can be appended with a single
  // separator. The override moves the folder, but the program keeps its own file name.
  EXPECT_EQ(folders::app_path(), L"\\opt\\run");
  EXPECT_EQ(folders::app_full_name(), L"\\opt\\run\\platform_tests");
  EXPECT_EQ(folders::documents(), L"\\srv\\docs");
  // Looked up once: later changes count only after a reset.
  set("MORLENTA_DOCUMENTS", "/elsewhere");
  EXPECT_EQ(folders::documents(), L"\\srv\\docs");
  folders::reset_for_tests();
  EXPECT_EQ(folders::documents(), L"\\elsewhere");
}

TEST_F(FoldersTest, TheStateFolderIsPerUserAndMadeOnRequest) {
  // Without any override the state folder lies under the home. XDG_STATE_HOME replaces the part
  // before "morlenta", unless it is relative, and MORLENTA_STATE_PATH is taken as it stands with
  // nothing appended. Each step resets first, so that the changed variable is looked up.
  EXPECT_EQ(folders::state_path(), internal(home_ / ".local/state/morlenta"));
  set("XDG_STATE_HOME", (home_ / "xdg").string());
  folders::reset_for_tests();
  EXPECT_EQ(folders::state_path(), internal(home_ / "xdg/morlenta"));
  set("XDG_STATE_HOME", "relative/ignored");
  folders::reset_for_tests();
  EXPECT_EQ(folders::state_path(), internal(home_ / ".local/state/morlenta"));
  set("MORLENTA_STATE_PATH", (home_ / "tests").string());
  folders::reset_for_tests();
  EXPECT_EQ(folders::state_path(), internal(home_ / "tests"));

  // Made with its parents, private; then again, it is fine as it is.
  EXPECT_EQ(folders::prepare_folder(internal(home_ / "a/b/c")), L"");
  EXPECT_TRUE(stdfs::is_directory(home_ / "a/b/c"));
  // Owner access and nothing for group or others, which is mode 0700. The mask keeps just the
  // ordinary permission bits for the comparison.
  EXPECT_EQ(stdfs::status(home_ / "a/b/c").permissions() & stdfs::perms::all, stdfs::perms::owner_all);
  EXPECT_EQ(folders::prepare_folder(internal(home_ / "a/b/c")), L"");
  EXPECT_TRUE(stdfs::is_empty(home_ / "a/b/c")) << "the check leaves nothing behind";
  // A file where a folder must be: the system's reason, for any user.
  std::ofstream(home_ / "file") << "x";
  // An empty text means success, anything else is the reason. The file stands first as a parent of
  // the wanted folder, then in its very place. Missing permissions would not do for this test,
  // because root is not stopped by them.
  EXPECT_EQ(folders::prepare_folder(internal(home_ / "file/state")), L"Not a directory");
  EXPECT_EQ(folders::prepare_folder(internal(home_ / "file")), L"Not a directory");
}

TEST_F(FoldersTest, DocumentsFromTheXdgSettings) {
  EXPECT_EQ(folders::documents(), internal(home_ / "Documents"));  // no settings file

  // The reader has to pass over a comment and another key, accept blanks before the name, replace
  // $HOME and turn \" into a plain quote. The result is the folder My "Docs" in the home.
  std::ofstream(home_ / ".config" / "user-dirs.dirs") << "# written by the desktop\n"
                                                      << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                      << "  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n";
  folders::reset_for_tests();
  EXPECT_EQ(folders::documents(), internal(home_ / "My \"Docs\""));

  stdfs::create_directories(home_ / "cfg");
  // The first settings file still exists under .config, so getting "\data\papers" shows that
  // XDG_CONFIG_HOME decides which file is read. The trailing "/" is dropped here too.
  std::ofstream(home_ / "cfg" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/data/papers/\"\n";
  set("XDG_CONFIG_HOME", (home_ / "cfg").string());
  folders::reset_for_tests();
  EXPECT_EQ(folders::documents(), L"\\data\\papers");
  EXPECT_EQ(folders::startup(), internal(home_ / "cfg" / "autostart"));

  // A relative value is not a folder the settings may name.
  std::ofstream(home_ / "cfg" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"papers\"\n";
  folders::reset_for_tests();
  // Falls back to the default in the home, not to the older file under .config, which still names
  // another folder.
  EXPECT_EQ(folders::documents(), internal(home_ / "Documents"));
}

TEST_F(FoldersTest, OtherSpecialFolders) {
  EXPECT_EQ(folders::windows(), L"\\usr\\share");
  EXPECT_EQ(folders::program_files(), L"\\opt");
  EXPECT_EQ(folders::startup(), internal(home_ / ".config" / "autostart"));
  EXPECT_EQ(folders::programs(), internal(home_ / ".local" / "share" / "applications"));
  EXPECT_EQ(folders::start_menu(), folders::programs());
  set("XDG_DATA_HOME", "/xdg/data");
  // There is no reset before this call: unlike documents(), programs() follows a changed variable
  // at once.
  EXPECT_EQ(folders::programs(), L"\\xdg\\data\\applications");
}

TEST_F(FoldersTest, StorageCardsFromTheEnvironment) {
  set("MORLENTA_STORAGE_CARDS", "/media/u/CARD:/media/u/Card 2/::/media/u/CARD");
  // The list is split at ":". The empty entry and the second CARD disappear, the order stays, a
  // trailing "/" is cut and a blank inside a name is kept.
  EXPECT_EQ(folders::storage_cards(),
            (std::vector<std::wstring>{L"\\media\\u\\CARD", L"\\media\\u\\Card 2"}));
  set("MORLENTA_STORAGE_CARDS", "");
  EXPECT_TRUE(folders::storage_cards().empty());
}

TEST_F(FoldersTest, StorageCardsFromTheMountTable) {
  // Whatever this machine has mounted, only direct children of the user's media folders count.
  unset("MORLENTA_STORAGE_CARDS");
  set("USER", "morlenta-test-nobody");
  // The made-up user should have no media folder, so the result is empty whatever cards the real
  // user has mounted.
  EXPECT_TRUE(folders::storage_cards().empty());
}
