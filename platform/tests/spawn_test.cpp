// Parameter splitting, real starts without a shell, and the recorder seam.
#include "platform/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/service_hooks.h"
#include "tests/support/files.h"

namespace spawn = platform::spawn;
namespace stdfs = std::filesystem;

using Args = std::vector<std::wstring>;

// Each text is split and compared with the whole argument list, so a lost empty argument fails
// too. In the Program Files case the two backslashes before the second quote become one and that
// quote closes the quoted part; the space after it then separates "next".
TEST(SplitParameters, CommandLineRules) {
  struct Case {
    const wchar_t* text;
    Args args;
  } cases[] = {
      {L"", {}},
      {L"  \t ", {}},
      {L"a b\tc", {L"a", L"b", L"c"}},
      {L"  lead trail  ", {L"lead", L"trail"}},
      {L"\"a b\" c", {L"a b", L"c"}},
      {L"x\"a b\"y", {L"xa by"}},
      {L"\"\"", {L""}},
      {L"a \"\" b", {L"a", L"", L"b"}},
      {L"a\"b\"\" c d", {L"ab\" c d"}},                // "" inside quotes: one " and still quoted
      {L"\\\\server\\share", {L"\\\\server\\share"}},  // backslashes not before " are literal
      {L"a\\\"b", {L"a\"b"}},                          // \" is a literal "
      {L"a\\\\\"b c\"", {L"a\\b c"}},                  // \\" is one \ and a quote
      {L"a\\\\\\\"b", {L"a\\\"b"}},                    // \\\" is \ and a literal "
      {L"\"C:\\Program Files\\\\\" next", {L"C:\\Program Files\\", L"next"}},
      {L"\"unclosed tail", {L"unclosed tail"}},
      {L"end\\", {L"end\\"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(spawn::split_parameters(c.text), c.args) << testing::PrintToString(std::wstring(c.text));
}

// Most cases check only that splitting undoes joining, leaving the exact quoting free.
TEST(JoinParameters, SplitGivesTheArgumentsBack) {
  const Args cases[] = {
      {},
      {L""},
      {L"a b", L"$(touch x)", L";"},
      {L"", L"", L"x"},
      {L"\t", L"  "},
      {L"\"", L"\"\"", L"a\"b", L"\"quoted\""},
      {L"end\\", L"end \\", L"end\\\\ x"},               // backslashes before the closing "
      {L"a\\\"b", L"a\\\\\"b c", L"\\\\server\\share"},  // and before an inner "
      {L"C:\\Program Files\\", L"next"},
      {L"Gr\u00FC\u00DFe \u65E5\u672C", L"*", L"`id`", L"'q'", L"|&<>"},
  };
  for (const Args& args : cases) {
    std::wstring joined = spawn::join_parameters(args);
    EXPECT_EQ(spawn::split_parameters(joined), args) << testing::PrintToString(joined);
  }
  // No arguments join to nothing, but one empty argument must be written as a pair of quotes, or
  // splitting would drop it.
  EXPECT_EQ(spawn::join_parameters({}), L"");
  EXPECT_EQ(spawn::join_parameters({L"plain", L"a b", L""}), L"plain \"a b\" \"\"");
}

// The result is the child's exit status, or -1 when the program could not be started. In the last
// call the shell takes "sh" as $0 and the odd string as $1, so $# is 1 only if it arrived in one
// piece.
TEST(Spawn, StartsProgramsWithoutAShell) {
  EXPECT_EQ(spawn::run_and_wait("/bin/true", {}), 0);
  EXPECT_EQ(spawn::run_and_wait("false", {}), 1);  // looked up in PATH
  EXPECT_EQ(spawn::run_and_wait("/nonexistent/program", {}), -1);
  std::string reason;
  EXPECT_FALSE(spawn::start("/nonexistent/program", {}, &reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_TRUE(spawn::start("/bin/true", {}));
  // Arguments arrive exactly as given: no word splitting, globbing or expansion on the way.
  EXPECT_EQ(spawn::run_and_wait("/bin/sh",
                                {"-c", "test \"$1\" = 'a b;$HOME *' && test $# = 1", "sh", "a b;$HOME *"}),
            0);
}

TEST(Spawn, ChildInheritsNoDescriptorsOfOurs) {
  int fd = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  // Descriptors 0 to 2 are the standard streams, which the child may have itself; only a number
  // above them shows a leak.
  ASSERT_GE(fd, 3);
  // The path is looked up in the child, where /proc/self means the process doing the test, not
  // this one.
  std::string check = "test ! -e /proc/self/fd/" + std::to_string(fd);
  EXPECT_EQ(spawn::run_and_wait("/bin/sh", {"-c", check}), 0);
  close(fd);
}

namespace {

// Records every request instead of starting it.
class RecordedSpawn : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::change_service_hooks([this](platform::ServiceHooks& hooks) {
      // The hook holds a pointer to this fixture, so TearDown has to remove it before the fixture
      // is destroyed. Returning true makes the caller see a successful start.
      hooks.start_program = [this](const spawn::Request& r) {
        requests_.push_back(r);
        return true;
      };
    });
    ASSERT_TRUE(folder_.ok());
  }
  void TearDown() override {
    platform::change_service_hooks([](platform::ServiceHooks& hooks) { hooks.start_program = {}; });
  }
  std::vector<spawn::Request> requests_;
  const test_support::TempFolder folder_{"morlenta-spawn-"};
  // A reference into folder_, which must therefore stay declared before it.
  const stdfs::path& dir_ = folder_.dir();
};

}  // namespace

TEST_F(RecordedSpawn, DocumentsAndAddressesGoToTheOpener) {
  EXPECT_TRUE(spawn::open_document("https://example.org/a b"));
  EXPECT_FALSE(spawn::open_document("--help"));  // never an option of the opener
  EXPECT_FALSE(spawn::open_document(""));
  // One request after three calls: the two refused ones never reached the hook.
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].program, "xdg-open");
  EXPECT_EQ(requests_[0].arguments, std::vector<std::string>{"https://example.org/a b"});
}

TEST_F(RecordedSpawn, OpenFileRunsProgramsAndOpensDocuments) {
  std::string program = (dir_ / "tool").string();
  std::ofstream(program) << "#!/bin/sh\n";
  // Only the tool gets execute permission. Neither file is ever run or opened, since the hook just
  // records the request.
  chmod(program.c_str(), 0755);
  std::string document = (dir_ / "Help.htm").string();
  std::ofstream(document) << "<html/>";

  // The wide parameter text is split, then handed over as UTF-8: U+00E9 becomes the bytes C3 A9.
  EXPECT_TRUE(spawn::open_file(program, L"-v \"two words\" \u00e9"));
  // For a document the parameters are dropped, and its path is the opener's only argument.
  EXPECT_TRUE(spawn::open_file(document, L"ignored"));
  EXPECT_FALSE(spawn::open_file((dir_ / "missing").string(), L""));
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0].program, program);
  EXPECT_EQ(requests_[0].arguments, (std::vector<std::string>{"-v", "two words", "\xC3\xA9"}));
  EXPECT_EQ(requests_[1].program, "xdg-open");
  EXPECT_EQ(requests_[1].arguments, std::vector<std::string>{document});
}
