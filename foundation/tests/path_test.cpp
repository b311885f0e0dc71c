// Path macros and the pure path helpers, with the program in \Program Files\X and the documents
// folder \My Documents.
#include "foundation/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/native_path.h"
#include "tests/support/environment.h"

namespace {

// Gives the path functions fixed folders through environment variables, so that the expected texts
// do not depend on the machine. The folders are reset after each change of the environment, both
// before and after a test, so none worked out from earlier values stays in use.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("MORLENTA_APP_PATH", "/Program Files/X");
    env_.set("MORLENTA_DOCUMENTS", "/My Documents");
    platform::folders::reset_for_tests();
  }
  void TearDown() override {
    // Restored by hand, because the member itself ends only after TearDown, when the reset below
    // would already have run.
    env_.restore();
    platform::folders::reset_for_tests();
  }

  test_support::ScopedEnvironment env_;
};

using Helper = std::wstring (*)(const std::wstring&, const std::wstring&);

// One row of the table. Helpers with one argument leave b empty, and numbers and truth values are
// compared as text so that one row type serves them all.
struct Case {
  const char* what;
  Helper helper;
  std::wstring a, b, expected;
};

// Turns a yes or no answer into the text the table's expected column uses.
std::wstring truth(bool b) {
  return b ? L"true" : L"false";
}

// The program's own file name as the override gives it: the test binary's name.
std::wstring exe_name() {
  // The environment sets only the program's folder, so the name part has to come from the running
  // binary itself.
  return platform::internal_path(std::filesystem::read_symlink("/proc/self/exe").filename().string());
}

// The lambdas below capture nothing, so they convert to the plain function pointer that a row
// holds, and they bring helpers with different parameters and results to one shape.
TEST_F(PathTest, HelpersFollowTheirTable) {
  const Helper expand = [](const std::wstring& a, const std::wstring&) { return os::expand_path_macros(a); };
  // The result is the index of the last dot, or -1 if there is none after the last separator: 5
  // for "c.tar.gz", -1 for "a.b\\c".
  const Helper dot = [](const std::wstring& a, const std::wstring&) {
    return std::to_wstring(os::path_extension_dot(a));
  };
  const Helper extension = [](const std::wstring& a, const std::wstring&) { return os::path_extension(a); };
  const Helper without = [](const std::wstring& a, const std::wstring&) {
    return os::path_without_extension(a);
  };
  // The new extension is given without its dot. A name that has none gets one added: "track" with
  // "kmz" becomes "track.kmz".
  const Helper replace = [](const std::wstring& a, const std::wstring& b) {
    return os::path_replace_extension(a, b);
  };
  // The result keeps its closing separator, whichever of the two kinds it is, so directory and
  // file name put together give the path again.
  const Helper directory = [](const std::wstring& a, const std::wstring&) { return os::path_directory(a); };
  const Helper file_name = [](const std::wstring& a, const std::wstring&) { return os::path_file_name(a); };
  const Helper stem = [](const std::wstring& a, const std::wstring&) { return os::path_stem(a); };
  // Removes one separator at most: a path ending in two still ends in one.
  const Helper trim = [](const std::wstring& a, const std::wstring&) { return os::path_trim_separator(a); };
  // A closing separator does not count as a level, so "\\a\\b\\" and "\\a\\b" have the same parent
  // "\\a\\".
  const Helper parent = [](const std::wstring& a, const std::wstring&) { return os::path_parent(a); };
  // A separator is put in only when the left part is not empty and does not end in one already.
  const Helper join = [](const std::wstring& a, const std::wstring& b) { return os::path_join(a, b); };
  const Helper slashes = [](const std::wstring& a, const std::wstring&) { return os::path_to_slashes(a); };
  // The form for comparisons: macro expanded, slashes turned into backslashes, closing separator
  // removed and letters made small. It is not meant for display, as the original case is lost.
  const Helper canonical = [](const std::wstring& a, const std::wstring&) { return os::path_canonical(a); };
  const Helper equal = [](const std::wstring& a, const std::wstring& b) {
    return truth(os::path_equal(a, b));
  };
  // The first argument is the prefix, the second the path. The comparison is of text only, so
  // "\\Storage Card" is a prefix of "\\Storage Card2\\x"; use the next helper to ask about
  // folders.
  const Helper prefix = [](const std::wstring& a, const std::wstring& b) {
    return truth(os::path_is_prefix(a, b));
  };
  // Compares whole names regardless of case, so "\\Storage Card2" is not under "\\Storage Card",
  // while a folder does count as under itself.
  const Helper under = [](const std::wstring& a, const std::wstring& b) {
    return truth(os::path_is_under(a, b));
  };
  // Everything up to and including the first separator: "\\" for an absolute path, "a\\" for
  // "a/b", and nothing if there is no separator.
  const Helper root = [](const std::wstring& a, const std::wstring&) { return os::path_root(a); };

  // A macro is recognised only at the very start and in small letters. Anywhere else its text
  // stays as it is, and only the slashes are changed.
  const Case cases[] = {
      {"macro and slashes", expand, L"%app_path%/skins/default/default.skin", L"",
       L"\\Program Files\\X\\skins\\default\\default.skin"},
      {"macro alone has no trailing separator", expand, L"%app_path%", L"", L"\\Program Files\\X"},
      {"macro in capitals is text", expand, L"%APP_PATH%/x", L"", L"%APP_PATH%\\x"},
      {"macro after the start is text", expand, L"x/%app_path%", L"", L"x\\%app_path%"},
      {"full name", expand, L"%app_full_name%.txt", L"", L"\\Program Files\\X\\" + exe_name() + L".txt"},
      {"program name", expand, L"%app_name%", L"", exe_name()},
      {"documents", expand, L"%my_documents%/Morlenta", L"", L"\\My Documents\\Morlenta"},
      {"shared data", expand, L"%windows%/fonts", L"", L"\\usr\\share\\fonts"},
      {"program files", expand, L"%program_files%", L"", L"\\opt"},
      {"no macro", expand, L"a/b\\c", L"", L"a\\b\\c"},
      {"dot before the separator", dot, L"a.b\\c", L"", L"-1"},
      {"last dot", dot, L"c.tar.gz", L"", L"5"},
      {"no extension after a dotted folder", extension, L"a.b\\c", L"", L""},
      {"last extension", extension, L"c.tar.gz", L"", L"gz"},
      {"without extension", without, L"\\x\\c.tar.gz", L"", L"\\x\\c.tar"},
      {"without extension of a dotted folder", without, L"a.b/c", L"", L"a.b/c"},
      {"replace extension", replace, L"\\t\\Doc.kml", L"kmz", L"\\t\\Doc.kmz"},
      {"add extension", replace, L"track", L"kmz", L"track.kmz"},
      {"directory of a bare name", directory, L"name", L"", L""},
      {"later separator counts", directory, L"\\a/b", L"", L"\\a/"},
      {"file name of a bare name", file_name, L"name", L"", L"name"},
      {"file name", file_name, L"\\a\\b/c.kmz", L"", L"c.kmz"},
      {"stem", stem, L"\\x\\c.tar.gz", L"", L"c.tar"},
      {"one separator trimmed", trim, L"\\a\\\\", L"", L"\\a\\"},
      {"nothing to trim", trim, L"\\a", L"", L"\\a"},
      {"parent of a folder", parent, L"\\a\\b\\", L"", L"\\a\\"},
      {"parent of a file", parent, L"\\a\\b", L"", L"\\a\\"},
      {"join to nothing", join, L"", L"n", L"n"},
      {"join after a separator", join, L"\\a\\", L"n", L"\\a\\n"},
      {"join", join, L"\\a", L"n", L"\\a\\n"},
      {"slashes", slashes, L"\\a\\b/c", L"", L"/a/b/c"},
      {"canonical", canonical, L"%app_path%/Skins/", L"", L"\\program files\\x\\skins"},
      {"equal through the macro", equal, L"%app_path%/Skins/", L"\\Program Files\\X\\skins", L"true"},
      {"different names", equal, L"\\a\\b", L"\\a\\c", L"false"},
      {"prefix counted before expansion", prefix, L"%my_documents%", L"\\My Documents\\x", L"true"},
      {"path shorter than prefix", prefix, L"\\a\\b", L"\\a", L"false"},
      {"text prefix", prefix, L"\\Storage Card", L"\\Storage Card2\\x", L"true"},
      {"under: not across a name", under, L"\\Storage Card", L"\\Storage Card2\\x", L"false"},
      {"under: inside", under, L"\\Storage Card", L"\\storage card\\Morlenta\\a.kmz", L"true"},
      {"under: the folder itself", under, L"\\Storage Card\\", L"/Storage Card", L"true"},
      {"under: through the macro", under, L"%my_documents%", L"\\My Documents\\Morlenta", L"true"},
      {"under: the shorter path", under, L"\\a\\b", L"\\a", L"false"},
      {"root of the documents", root, L"%my_documents%/x", L"", L"\\"},
      {"root of a relative path", root, L"a/b", L"", L"a\\"},
      {"no root", root, L"name", L"", L""},
  };
  // A failed row is reported by its description and the loop goes on, so one run shows all wrong
  // rows.
  for (const auto& c : cases) EXPECT_EQ(c.helper(c.a, c.b), c.expected) << c.what;
}

TEST_F(PathTest, SpecialFoldersAndNarrowForm) {
  EXPECT_EQ(os::special_folder_path(os::CSIDL_PERSONAL), L"\\My Documents");
  // An unknown folder number gives an empty path, not an error, so callers have to check for it.
  EXPECT_EQ(os::special_folder_path(99), L"");
  EXPECT_EQ(os::module_file_name(), L"\\Program Files\\X\\" + exe_name());
  // The ANSI code page holds the e with acute accent in one octet; a character outside it is "?".
  EXPECT_EQ(os::path_expand_narrow(L"%my_documents%/caf\u00e9\u4e00"), "\\My Documents\\caf\xe9?");
  // The two functions must stay interchangeable.
  EXPECT_EQ(os::expand_path(L"%app_path%/a"), os::path_expand(L"%app_path%/a"));
}

}  // namespace
