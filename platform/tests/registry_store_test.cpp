// The registry store: typed values through the text file, names without case, order, changes by
// other writers, damaged files, the synthesised drivers key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using namespace platform::registry;

namespace {

// Runs the registry store against a real text file in a temporary folder that is new for each
// test. Stores built on the same path have only that file in common, so a second Store serves as
// the check of what the first one wrote, and raw text is put in or read back to test the parser
// and the rewriting. Tests that use the process-wide store or the environment must reset both, as
// these outlive a test.
class RegistryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_folder("morlenta-reg-");
    ASSERT_FALSE(dir_.empty());
    // Only the path is set here; neither the config folder nor the file is made, so a test starts
    // without a registry.
    file_ = (dir_ / "config" / "registry").string();
  }
  void TearDown() override { test_support::remove_folder(dir_); }
  std::string text() const { return test_support::read_file(file_); }
  // Tests call this before the config folder exists, so write_file has to make missing parent
  // folders.
  void put(const std::string& content) const { test_support::write_file(file_, content); }

  fs::path dir_;
  std::string file_;
};

const wchar_t* kKey = L"HKEY_CURRENT_USER\\Software\\Ostrel";

}  // namespace

TEST_F(RegistryStore, TypedValuesSurviveTheFile) {
  // Characters that a line-based, quoted format has to escape, then a surrogate pair, then a low
  // surrogate on its own, which has no valid UTF-8 form and must still come back unchanged.
  std::wstring odd_text{L'%',
                        L'"',
                        L'\n',
                        L'\\',
                        L'\u00e9',
                        static_cast<wchar_t>(0xD83D),
                        static_cast<wchar_t>(0xDE00),
                        static_cast<wchar_t>(0xDC00),
                        L'x'};
  // Several entries have data that does not fit their type, such as a REG_DWORD of one octet or a
  // REG_SZ of three without a terminator. They must come back octet for octet, neither padded nor
  // cut.
  std::vector<Value> values = {
      string_value(L"port", L"COM3:"),
      dword_value(L"baudrate", 4800),
      dword_value(L"max", 0xFFFFFFFFu),
      string_value(L"odd \"name\" %", odd_text),
      string_value(L"", L""),                                  // the default value, empty text
      {L"three", REG_BINARY, std::string("\x01\x00\xff", 3)},  // odd size
      {L"none", REG_BINARY, ""},
      {L"short dword", REG_DWORD, std::string("\x07", 1)},
      {L"unterminated", REG_SZ, std::string("A\0B", 3)},
      {L"custom", 0x12345678u, "zz"},
  };
  {
    Store s(file_);  // the folder does not exist yet
    for (const auto& v : values) ASSERT_TRUE(s.set_value(kKey, v)) << platform::text::utf16_to_utf8(v.name);
  }
  // This store has nothing but the file to go by. Comparing by index also proves that the values
  // keep the order in which they were set.
  Store again(file_);
  auto read = again.values(kKey);
  ASSERT_EQ(read.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(read[i].name, values[i].name) << i;
    EXPECT_EQ(read[i].type, values[i].type) << i;
    EXPECT_EQ(read[i].data, values[i].data) << i;
  }
  // Text is stored in units of two octets with its terminator: (4 + 1) * 2 = 10.
  EXPECT_EQ(string_value(L"x", L"COM1").data.size(), 10u);
  // Readable by a person.
  std::string t = text();
  EXPECT_NE(t.find("[HKEY_CURRENT_USER\\Software\\Ostrel]\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\"port\"=string:\"COM3:\"\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\"baudrate\"=dword:4800\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\"three\"=hex(3):01,00,ff\n"), std::string::npos) << t;
}

TEST_F(RegistryStore, NamesWithoutCaseKeptAsWrittenInCreationOrder) {
  Store s(file_);
  // The three keys are made in an order that is not alphabetical, so a sorted listing would fail
  // below. Their parents are spelled in different case, and the third path has a doubled and a
  // trailing backslash, yet all must end up under one key.
  ASSERT_TRUE(s.open_key(L"HKEY_CURRENT_USER\\Software\\Ostrel\\Zeta", true));
  ASSERT_TRUE(s.open_key(L"hkey_current_user\\SOFTWARE\\ostrel\\Alpha", true));
  ASSERT_TRUE(s.open_key(L"HKEY_CURRENT_USER\\\\Software\\Ostrel\\Mid\\", true));
  ASSERT_TRUE(s.set_value(L"HKEY_CURRENT_USER\\software\\OSTREL", dword_value(L"Log", 1)));
  // Finds the value written as "Log" and replaces its data only: the name keeps its first
  // spelling, while the number becomes 2.
  ASSERT_TRUE(s.set_value(kKey, dword_value(L"LOG", 2)));
  auto v = s.get_value(L"HKEY_CURRENT_USER\\SOFTWARE\\Ostrel", L"log");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->name, L"Log");
  EXPECT_EQ(v->data, dword_value(L"", 2).data);
  std::vector<std::wstring> expected{L"Zeta", L"Alpha", L"Mid"};
  EXPECT_EQ(s.sub_keys(kKey), expected);
  // A new store must find the same order in the file, not just in the memory of the store that
  // made the keys.
  EXPECT_EQ(Store(file_).sub_keys(L"HKEY_CURRENT_USER\\software\\ostrel"), expected);
  EXPECT_EQ(s.sub_keys(L"HKEY_CURRENT_USER"), std::vector<std::wstring>{L"Software"});

  EXPECT_FALSE(s.open_key(L"HKEY_CURRENT_USER\\Missing", false));
  // The create flag makes keys below a known root, never a new root.
  EXPECT_FALSE(s.open_key(L"HKEY_CURRENT_CONFIG\\X", true));
  // A single key name of 256 characters is too long, even when creating.
  EXPECT_FALSE(s.open_key(L"HKEY_CURRENT_USER\\" + std::wstring(256, L'k'), true));
  EXPECT_TRUE(s.open_key(L"HKEY_USERS", false));  // roots always exist

  EXPECT_TRUE(s.delete_value(kKey, L"LOG"));
  EXPECT_FALSE(s.delete_value(kKey, L"Log"));
  // Deleting a key takes everything below it along, so kKey is gone too and the root has no
  // sub-keys left.
  EXPECT_TRUE(s.delete_key(L"HKEY_CURRENT_USER\\Software"));
  EXPECT_FALSE(s.open_key(kKey, false));
  EXPECT_TRUE(s.sub_keys(L"HKEY_CURRENT_USER").empty());
}

TEST_F(RegistryStore, ChangesByAnotherStoreAndAnotherProcessAreSeen) {
  Store mine(file_);
  Store other(file_);
  ASSERT_TRUE(mine.set_value(kKey, dword_value(L"n", 1)));
  // Both stores have now used the file, so the loop tests whether each notices later changes, not
  // whether it can load.
  ASSERT_TRUE(other.get_value(kKey, L"n"));
  // Same size, written at once: only the inode tells these files apart.
  for (uint32_t i = 2; i < 6; ++i) {
    ASSERT_TRUE(other.set_value(kKey, dword_value(L"n", i)));
    ASSERT_EQ(mine.get_value(kKey, L"n")->data, dword_value(L"", i).data);
    // Writing from an outdated view would put the old "n" back. The read through the other store
    // on the next line would then show i - 1.
    ASSERT_TRUE(mine.set_value(kKey, dword_value(L"m", i)));  // must not lose "n"
    ASSERT_EQ(other.get_value(kKey, L"n")->data, dword_value(L"", i).data);
  }

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Store s(file_);
    bool ok = s.set_value(L"HKEY_LOCAL_MACHINE\\Software\\Child", string_value(L"from", L"child"));
    // Leaves at once, so the child neither returns into the test runner, where it would run
    // TearDown on the shared folder, nor runs the exit handlers it inherited. The exit status
    // carries the result to the parent.
    _exit(ok ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto v = mine.get_value(L"HKEY_LOCAL_MACHINE\\Software\\Child", L"from");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, string_value(L"", L"child").data);
  EXPECT_TRUE(mine.get_value(kKey, L"m"));
}

// However a person or another program edits the file, the next read sees it: also written in
// place with its size and time kept, through a link to another folder, or with its folder moved.
TEST_F(RegistryStore, EveryWayOfEditingTheFileIsSeenAtTheNextRead) {
  auto text_with = [](int n) {
    return "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"n\"=dword:" + std::to_string(n) + "\n";
  };
  // Overwrites the octets without truncating or replacing the file, so the inode stays. The
  // numbers used have one digit each, which keeps the size, and the access and modification times
  // are put back afterwards.
  auto in_place = [](const fs::path& file, const std::string& octets) {
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    std::ofstream(file, std::ios::in | std::ios::out | std::ios::binary) << octets;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& file, const std::string& octets)> edit;
  } cases[] = {
      {"in place, size and time kept", in_place},
      {"renamed over",
       [](const fs::path& file, const std::string& octets) {
         test_support::write_file(file.string() + ".new", octets);
         fs::rename(file.string() + ".new", file);
       }},
      {"deleted, then written anew",
       [](const fs::path& file, const std::string& octets) {
         fs::remove(file);
         test_support::write_file(file, octets);
       }},
      {"its folder moved away and another put in its place",
       [](const fs::path& file, const std::string& octets) {
         // From the second round on an ".old" folder is left from the round before, and a folder
         // cannot be renamed over one that is not empty.
         fs::remove_all(file.parent_path().string() + ".old");
         fs::rename(file.parent_path(), file.parent_path().string() + ".old");
         test_support::write_file(file, octets);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(text_with(1));
    Store store(file_);
    // From n = 3 on the store has already answered from an earlier text, so a copy kept too long
    // would show as the previous number.
    for (int n = 2; n < 5; ++n) {
      c.edit(file_, text_with(n));
      auto v = store.get_value(kKey, L"n");
      ASSERT_TRUE(v);
      EXPECT_EQ(v->data, dword_value(L"", n).data) << n;
    }
    // Clears both folders so that the next case starts without a file, and so that the link made
    // after the loop finds its place free.
    fs::remove_all(dir_ / "config");
    fs::remove_all(dir_ / "config.old");
  }

  // Through a link, the file that changes lies in a folder nobody watches.
  const fs::path target = dir_ / "elsewhere" / "registry";
  test_support::write_file(target, text_with(1));
  // The last case removed the config folder, and a link cannot be made in a folder that does not
  // exist.
  fs::create_directories(fs::path(file_).parent_path());
  fs::create_symlink(target, file_);
  Store linked(file_);
  ASSERT_TRUE(linked.get_value(kKey, L"n"));
  // Only the target is written; the link itself stays as it was.
  test_support::write_file(target, text_with(12));
  auto v = linked.get_value(kKey, L"n");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, dword_value(L"", 12).data);
}

TEST_F(RegistryStore, ConcurrentWritersLoseNothing) {
  // Even threads share one store and odd threads the other, so the test covers both threads
  // competing inside a store and two stores competing for the file.
  Store shared(file_);
  Store second(file_);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      Store& s = t % 2 ? second : shared;
      for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(s.set_value(kKey, dword_value(L"v" + std::to_wstring(t) + L"_" + std::to_wstring(i),
                                                  static_cast<uint32_t>(i))));
    });
  }
  for (auto& th : threads) th.join();
  // Each thread writes ten names of its own, so 4 * 10 = 40 values must be there. A write based on
  // an outdated copy would drop some.
  EXPECT_EQ(Store(file_).values(kKey).size(), 40u);
}

TEST_F(RegistryStore, DamagedFileKeepsWhatStillParses) {
  // Three values survive: "good", "text" and "later". The others fail for one reason each, for
  // example a value before any key, a number above 32 bits, a digit that is not hexadecimal or
  // text after the closing quote. The unknown root takes "lost" with it, and repeating the Ostrel
  // header goes on with the same key.
  std::string junk =
      "# comment\n"
      "\"orphan\"=dword:1\n"
      "[HKEY_CURRENT_USER\\Software\\Ostrel]\r\n"
      "\"good\"=dword:0x10\r\n"
      "\"bad number\"=dword:99999999999\n"
      "\"bad hex\"=hex(3):0g\n"
      "\"unterminated=string:\"x\n"
      "\"trailing\"=string:\"x\" junk\n"
      "\"text\" = string:\"caf\xC3\xA9 100%\"\n"
      "garbage \xFF\xFE\x01 line\n"
      "[HKEY_NOWHERE\\X]\n"
      "\"lost\"=dword:1\n"
      "[HKEY_CURRENT_USER\\Software\\Ostrel]\n"
      "\"later\"=hex(3):\n"
      "[unclosed\n";
  put(junk);
  Store s(file_);
  auto values = s.values(kKey);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].name, L"good");
  // The file has 0x10, so numbers may be written in hexadecimal; the line's carriage return is not
  // part of the value.
  EXPECT_EQ(values[0].data, dword_value(L"", 16).data);
  // The percent sign at the end begins no escape and is kept as it is. The spaces around the
  // equals sign do no harm.
  EXPECT_EQ(values[1].data, string_value(L"", L"caf\u00e9 100%").data);
  EXPECT_EQ(values[2].name, L"later");
  EXPECT_TRUE(values[2].data.empty());
  EXPECT_EQ(s.sub_keys(L"HKEY_CURRENT_USER"), std::vector<std::wstring>{L"Software"});
  ASSERT_TRUE(s.set_value(kKey, dword_value(L"new", 1)));
  // The three survivors and the new value: a damaged file can still be written to without losing
  // what was read.
  EXPECT_EQ(Store(file_).values(kKey).size(), 4u);
}

TEST_F(RegistryStore, UnreadableFileIsNeverOverwritten) {
  fs::create_directories(file_);  // a folder where the file should be
  Store s(file_);
  EXPECT_FALSE(s.open_key(kKey, false));
  // Taking an unreadable file for an empty registry would let this write replace it, so both
  // writing and creating must fail.
  EXPECT_FALSE(s.set_value(kKey, dword_value(L"x", 1)));
  EXPECT_FALSE(s.open_key(kKey, true));
  EXPECT_TRUE(fs::is_directory(file_));
}

// A FIFO in the file's place is refused at once; a file larger than a registry can be is kept
// aside unread and said once, and the store starts afresh.
TEST_F(RegistryStore, AFifoOrAnOversizedFileIsNotRead) {
  fs::create_directories(fs::path(file_).parent_path());
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  {
    Store s(file_);
    // A plain open for reading would wait for a writer, and none ever comes here, so a store that
    // opened the FIFO that way would hang the test.
    EXPECT_FALSE(s.open_key(kKey, false));
    EXPECT_FALSE(s.set_value(kKey, dword_value(L"x", 1)));
  }
  fs::remove(file_);
  put("[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"x\"=dword:1\n");
  // One octet above 4 MiB. The text at the front is still valid, so an empty listing below proves
  // that the file was refused for its size and not for its content.
  fs::resize_file(file_, (4u << 20) + 1);  // sparse
  Store s(file_);
  EXPECT_TRUE(s.values(kKey).empty());
  EXPECT_EQ(s.take_report(), L"registry: " + platform::text::utf8_to_utf16(file_) +
                                 L" is larger than a registry file can be, kept as " +
                                 platform::text::utf8_to_utf16(file_) + L".damaged");
  // The full size shows that the file was set aside whole, not cut to the limit.
  EXPECT_EQ(fs::file_size(file_ + ".damaged"), (4u << 20) + 1);
  ASSERT_TRUE(s.set_value(kKey, dword_value(L"y", 2)));
  // Only "y" is there: "x" from the file set aside must not come back.
  EXPECT_EQ(Store(file_).values(kKey).size(), 1u);
}

TEST_F(RegistryStore, ActiveDriversAreSynthesisedAndReadOnly) {
  const wchar_t* active = L"HKEY_LOCAL_MACHINE\\Drivers\\Active";
  Store s(file_);
  // The key is there without a file, without being created and before any provider is set.
  EXPECT_TRUE(s.open_key(active, false));
  EXPECT_TRUE(s.sub_keys(active).empty());
  EXPECT_EQ(s.sub_keys(L"HKEY_LOCAL_MACHINE\\Drivers"), std::vector<std::wstring>{L"Active"});
  EXPECT_EQ(s.sub_keys(L"HKEY_LOCAL_MACHINE"), std::vector<std::wstring>{L"Drivers"});
  EXPECT_FALSE(s.set_value(active, dword_value(L"x", 1)));

  // The second name has two levels and "02" itself is not listed, yet it must appear as a sub-key
  // and be open to reading, since "02\Sub" lies below it.
  s.set_active_drivers([] {
    return std::vector<SyntheticKey>{{L"01", {string_value(L"Name", L"COM3:")}}, {L"02\\Sub", {}}};
  });
  EXPECT_EQ(s.sub_keys(L"HKEY_LOCAL_MACHINE\\drivers\\active"), (std::vector<std::wstring>{L"01", L"02"}));
  EXPECT_TRUE(s.open_key(L"HKEY_LOCAL_MACHINE\\Drivers\\Active\\02", false));
  auto name = s.get_value(L"HKEY_LOCAL_MACHINE\\Drivers\\Active\\01", L"name");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->data, string_value(L"", L"COM3:").data);
  // Creating is refused below the synthesised key, just as setting a value on it is.
  EXPECT_FALSE(s.open_key(L"HKEY_LOCAL_MACHINE\\Drivers\\Active\\03", true));
  EXPECT_FALSE(fs::exists(file_));  // nothing of it reaches the file

  // The machine's keys outlive the process-wide store a test forgets.
  store().set_active_drivers(s.active_drivers_provider());
  // Drops the process-wide store; the next call of store() makes a new one, which must still know
  // the provider set on the old one.
  reset_store();
  EXPECT_EQ(store().sub_keys(active), (std::vector<std::wstring>{L"01", L"02"}));
  // Clearing the provider also outlives a reset, which leaves later tests without these drivers.
  store().set_active_drivers(nullptr);
  reset_store();
  EXPECT_TRUE(store().sub_keys(active).empty());
}

TEST(RegistryPath, EnvironmentChoosesTheFile) {
  const char* saved = std::getenv("MORLENTA_REGISTRY");
  // Copied because the pointer from getenv may no longer be valid once setenv or unsetenv has run.
  std::string keep = saved ? saved : "";
  setenv("MORLENTA_REGISTRY", "/tmp/some/registry", 1);
  EXPECT_EQ(default_path(), "/tmp/some/registry");
  // The path is chosen when the process-wide store is made, so a store from an earlier test has to
  // go first.
  reset_store();
  EXPECT_EQ(store().path(), "/tmp/some/registry");
  // Without its own variable the path falls back to XDG_CONFIG_HOME, with morlenta/registry added.
  unsetenv("MORLENTA_REGISTRY");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string keep_xdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(default_path(), "/tmp/xdg/morlenta/registry");
  if (xdg)
    setenv("XDG_CONFIG_HOME", keep_xdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (saved) setenv("MORLENTA_REGISTRY", keep.c_str(), 1);
  // Comes after the environment is restored, so that the next store() does not keep the path used
  // here.
  reset_store();
}

// Files as users leave them after editing by hand, each written back after one change elsewhere:
// every line is still there, in its place, and what could be understood is read.
TEST_F(RegistryStore, HandEditedFilesKeepEveryLineThroughARewrite) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::pair<const wchar_t*, uint32_t>> numbers;  // values of kKey read as numbers
    std::vector<std::string> in_order;                         // lines that must keep their order
  } cases[] = {
      {"byte-order mark",
       "\xEF\xBB\xBF[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:1\n",
       {{L"Log", 1}},
       {}},
      {"trailing comments",
       "[HKEY_CURRENT_USER\\Software\\Ostrel] ; mine\n"
       "\"Log\"=dword:1 ; logs on\n"
       "\"port\"=string:\"COM3:\" # the receiver\n"
       "\"blob\"=hex(4):02,00,00,00 ; two\n",
       {{L"Log", 1}, {L"blob", 2}},
       {}},
      {"Latin-1 octets",
       "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:1\n\"name\"=string:\"caf\xE9\"\n\"after\"=dword:"
       "3\n",
       {{L"Log", 1}, {L"after", 3}},
       {"\"Log\"=dword:1", "\"name\"=string:\"caf\xE9\"", "\"after\"=dword:3"}},
      {"a line of garbage",
       "# my settings\n[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"a\"=dword:1\nthis is "
       "garbage\n\"b\"=dword:2\n",
       {{L"a", 1}, {L"b", 2}},
       {"# my settings", "\"a\"=dword:1", "this is garbage", "\"b\"=dword:2"}},
      {"a key of no known root",
       "[HKEY_NOWHERE\\X]\n\"lost\"=dword:1\n[HKEY_CURRENT_USER\\Software\\Ostrel]\r\n\"a\"=dword:4\r\n",
       {{L"a", 4}},
       {"[HKEY_NOWHERE\\X]", "\"lost\"=dword:1", "[HKEY_CURRENT_USER\\Software\\Ostrel]\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.file);
    {
      Store s(file_);
      // Changing an unrelated key forces the whole file to be written again while the lines under
      // test have no reason to change.
      ASSERT_TRUE(s.set_value(L"HKEY_CURRENT_USER\\Software\\Other", dword_value(L"x", 5)));
    }
    const std::string after = text();
    if (c.file.rfind("\xEF\xBB\xBF", 0) == 0) {
      EXPECT_EQ(after.rfind("\xEF\xBB\xBF", 0), 0u);
    }
    std::vector<std::string> lines;
    // Splits at newlines only, so a carriage return stays part of its line and its loss would be
    // noticed. A last line without a newline is taken up to the end of the text.
    for (size_t start = 0, end; start < after.size(); start = end + 1) {
      end = after.find('\n', start);
      if (end == std::string::npos) end = after.size();
      lines.push_back(after.substr(start, end - start));
    }
    size_t from = 0;
    for (size_t start = 0, end; start < c.file.size(); start = end + 1) {
      end = c.file.find('\n', start);
      std::string line = c.file.substr(start, end - start);
      if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    // Each search starts at the line found before, so a line that has moved above its predecessor
    // is not found.
    for (const auto& line : c.in_order) {
      auto at = std::find(lines.begin() + static_cast<long>(from), lines.end(), line);
      ASSERT_NE(at, lines.end()) << "out of order: " << line;
      from = static_cast<size_t>(at - lines.begin());
    }
    Store s(file_);
    for (const auto& [name, number] : c.numbers) {
      auto v = s.get_value(kKey, name);
      ASSERT_TRUE(v) << platform::text::utf16_to_utf8(name);
      // Also covers "blob": hex(4) is the type number of REG_DWORD, and the octets 02,00,00,00 are
      // read lowest first, giving 2.
      EXPECT_EQ(dword_of(*v), number);
    }
    EXPECT_EQ(dword_of(*s.get_value(L"HKEY_CURRENT_USER\\Software\\Other", L"x")), 5u);
    // A second rewrite changes nothing more.
    ASSERT_TRUE(s.set_value(L"HKEY_CURRENT_USER\\Software\\Other", dword_value(L"x", 6)));
    // Back at 5 after two more rewrites, the file must equal the first result octet for octet, so
    // nothing such as blank lines or comments may pile up.
    ASSERT_TRUE(s.set_value(L"HKEY_CURRENT_USER\\Software\\Other", dword_value(L"x", 5)));
    EXPECT_EQ(text(), after);
  }
}

TEST_F(RegistryStore, WhatIsNotUnderstoodIsToldOnceAndSurvivesItsKeysDeletion) {
  put("[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"a\"=dword:1\n???\n[HKEY_CURRENT_USER\\Software\\Gone]\n!!!"
      "\n");
  Store s(file_);
  EXPECT_TRUE(s.open_key(kKey, false));
  std::wstring report = s.take_report();
  EXPECT_NE(report.find(L"lines 3, 5 not understood"), std::wstring::npos)
      << platform::text::utf16_to_utf8(report);
  // Taking the report empties it.
  EXPECT_EQ(s.take_report(), L"");
  ASSERT_TRUE(s.delete_key(L"HKEY_CURRENT_USER\\Software\\Gone"));
  EXPECT_EQ(s.take_report(), L"");  // the same damage, read again after the rewrite
  const std::string after = text();
  EXPECT_NE(after.find("\n???\n"), std::string::npos);
  // This line stood under the deleted key. The key's header goes, but text that was not understood
  // stays.
  EXPECT_NE(after.find("\n!!!\n"), std::string::npos);
  EXPECT_EQ(after.find("Gone"), std::string::npos);
  EXPECT_FALSE(s.open_key(L"HKEY_CURRENT_USER\\Software\\Gone", false));
}
