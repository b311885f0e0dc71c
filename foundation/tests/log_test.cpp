// The log's file form, its switching by the registry value "Log", and the fatal report.
#include "foundation/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/report.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;

using LogTest = test_support::TempHomeTest;

}  // namespace

// Each character is stored as two octets, low octet first, after the mark FF FE. The 13 characters
// are A, the line feed, "-5" (2), 0.1 as "0.100000" (8) and the E9 character (1), so the file
// holds 2 + 2 * 13 = 28 octets.
TEST_F(LogTest, FileHoldsByteOrderMarkAndTwoOctetsPerCharacter) {
  fs::path p = dir_ / "x.txt";
  {
    os::Log<wchar_t> log(p.wstring());
    // The number 0.1 comes out with six decimals, and the narrow text "\xE9" is widened to one
    // character with that code.
    log << L"A\n" << -5 << 0.1 << "\xE9";
    log.flush();
  }
  // The literal is cut into pieces because a digit right after \0 would be read as part of the
  // octal escape: "-\05" would hold one octet 05 instead of 00 and "5". The explicit length is
  // needed because the text contains zero octets.
  EXPECT_EQ(read_file(p), std::string("\xFF\xFE"
                                      "A\0\n\0"
                                      "-\0"
                                      "5\0"
                                      "0\0.\0"
                                      "1\0"
                                      "0\0"
                                      "0\0"
                                      "0\0"
                                      "0\0"
                                      "0\0"
                                      "\xE9\0",
                                      2 + 2 * 13));
}

// Both halves of the test close the log before the files are read, so nothing depends on a flush
// here.
TEST_F(LogTest, FileIsRotatedAtItsLimitKeepingOneOlderFile) {
  fs::path p = dir_ / "Big.txt";
  fs::path old = dir_ / "Big.old.txt";
  // The older file's name gets ".old" in front of the extension, so it keeps its type and folder.
  EXPECT_EQ(os::Log<wchar_t>::old_path_of(p.wstring()), old.wstring());
  {
    // FF FE and 4 lines of 8 octets fill 34 octets; the fifth line starts a new file.
    os::Log<wchar_t> log(p.wstring(), 36);
    // A fifth line would bring the file to 34 + 8 = 42 octets, over the limit of 36. The first
    // four lines therefore move to Big.old.txt and "ab4" begins the new file after a fresh mark.
    for (int i = 0; i < 5; ++i) log << L"ab" << i << L"\n";
  }
  // Builds the expected file content: the mark, then a zero octet after each character. This holds
  // for plain ASCII text only.
  auto utf16 = [](const std::string& text) {
    std::string out("\xFF\xFE", 2);
    for (char c : text) out += std::string{c, '\0'};
    return out;
  };
  EXPECT_EQ(read_file(old), utf16("ab0\nab1\nab2\nab3\n"));
  EXPECT_EQ(read_file(p), utf16("ab4\n"));
  {
    // The next rotation replaces the older file; a piece larger than the limit goes in whole.
    os::Log<wchar_t> log(p.wstring(), 10);
    // "first" with its line feed takes 12 octets, more than the limit of 10 by itself, and is
    // still written unsplit. The second piece then pushes it into Big.old.txt, where it replaces
    // the lines ab0 to ab3.
    log << L"first\n" << L"second line\n";
  }
  EXPECT_EQ(read_file(old), utf16("first\n"));
  EXPECT_EQ(read_file(p), utf16("second line\n"));
}

// The stream is retired while another thread is still writing to it, as can happen at program end.
// The writer must be able to go on calling it without effect and without a crash.
TEST_F(LogTest, RetiredStreamWritesNothingAndStaysUsable) {
  fs::path p = dir_ / "y.txt";
  os::Log<wchar_t> log(p.wstring());
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop.load()) log << L"line\n";
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Once retire() returns, no write may reach the file, so the size taken on the next line is
  // final although the writer's loop is still running.
  log.retire();
  size_t after_retire = fs::file_size(p);
  // The pause gives the running writer time to make the file grow, should retire() let anything
  // through.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The flag must be set before the join, since the writer's loop has no other end.
  stop = true;
  writer.join();
  EXPECT_EQ(fs::file_size(p), after_retire);
  // An even size shows that the cut did not fall between the two octets of a character.
  EXPECT_EQ(after_retire % 2, 0u);
}

// Two threads logging lines made of several pieces: every line in the file is whole, and a line
// still unfinished is there once its thread flushes.
TEST_F(LogTest, ThreadsWriteWholeLines) {
  fs::path p = dir_ / "lines.txt";
  {
    os::Log<wchar_t> log(p.wstring());
    auto lines = [&log](const wchar_t* who) {
      // Each line is made by five separate output calls after one another, so whole lines come out
      // only if the log keeps the pieces of different threads apart until the line feed.
      for (int i = 0; i < 2000; ++i) log << who << L" " << i << L" " << who << L"\n";
    };
    std::thread a(lines, L"aaaa");
    std::thread b(lines, L"bbbb");
    a.join();
    b.join();
    // There is no line feed here on purpose: the flush has to bring out a line that is still being
    // put together.
    log << L"end";
    log.flush();
  }
  const std::string raw = read_file(p);
  std::string text;
  // Skips the two octets of the mark and takes the low octet of each pair, which is enough because
  // the lines are ASCII.
  for (size_t i = 2; i + 1 < raw.size(); i += 2) text += raw[i];
  std::istringstream in(text);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    // getline meets the end of the input only on the last line, the one without a line feed. That
    // line must be "end", and it is left out of the count.
    if (in.eof()) {
      EXPECT_EQ(line, "end");
      break;
    }
    const std::string who = line.substr(0, 4);
    ASSERT_TRUE(who == "aaaa" || who == "bbbb") << line;
    // A line starts and ends with its thread's name, so a mixed one such as "aaaa 7 bbbb" is
    // caught by comparing its two ends.
    EXPECT_EQ(line.substr(line.size() - 4), who) << line;
    ++count;
  }
  EXPECT_EQ(count, 4000);
}

// A second writer of the same log (a second start) neither empties the file nor writes into it.
TEST_F(LogTest, ASecondWriterLeavesTheFileToTheFirst) {
  fs::path p = dir_ / "one.txt";
  os::Log<wchar_t> first(p.wstring());
  first << L"A\n";
  {
    // The second writer opens the same path while the first still has it open. Its line is
    // dropped, and opening it must not cut off the "A" already logged.
    os::Log<wchar_t> second(p.wstring());
    second << L"B\n";
    second.flush();
  }
  first << L"C\n";
  first.flush();
  EXPECT_EQ(read_file(p), std::string("\xFF\xFE"
                                      "A\0\n\0C\0\n\0",
                                      10));
}

// The first call meets a registry without the value, the later one a value of 0. Both must give
// the same discarding stream, which is why the addresses are compared.
TEST_F(LogTest, MissingOrZeroValueDiscards) {
  liba::TextOStream<wchar_t>& s = log_stream();
  s << L"nothing";  // must not crash, must not create a file
  liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", 0);
  EXPECT_EQ(&log_stream(), &s);
  // Reading the value created the key.
  EXPECT_FALSE(liba::registry_sub_keys(L"HKEY_CURRENT_USER\\Software").empty());
}

// The death test runs the call in a child process and looks for the text in what the child writes
// to standard error.
TEST(ReportDeathTest, EndsWithNonZeroCodeAfterTheMessageBox) {
  EXPECT_EXIT(report(L"Place::here", L"what broke"), ::testing::ExitedWithCode(1), "Place::here: what broke");
}

TEST_F(LogTest, SwitchedOnAndOffByTheRegistryValue) {
  const wchar_t* key = L"HKEY_CURRENT_USER\\Software\\Ostrel";
  fs::path file = fs::path(platform::native_path(os::path_expand(L"%app_full_name%"))).string() + ".txt";
  // Stops the test before it logs anything if the log's path does not lead into the temporary
  // folder.
  ASSERT_EQ(file.parent_path(), dir_);

  log_stream() << L"off";
  EXPECT_FALSE(fs::exists(file));
  liba::registry_write_dword(key, L"Log", 1);
  // The value is looked at when log_stream() is called, so each switch takes effect at the next
  // call and no stream reference should be kept across one.
  log_stream() << L"A\n";
  EXPECT_EQ(read_file(file), std::string("\xFF\xFE"
                                         "A\0\n\0",
                                         6));
  liba::registry_write_dword(key, L"Log", 0);
  log_stream() << L"dropped";
  EXPECT_EQ(read_file(file), std::string("\xFF\xFE"
                                         "A\0\n\0",
                                         6));
  liba::registry_write_dword(key, L"Log", 1);
  log_stream() << L"B\n";
  EXPECT_EQ(read_file(file), std::string("\xFF\xFE"
                                         "B\0\n\0",
                                         6));  // created anew
  liba::registry_write_dword(key, L"Log", 0);
  // The last call lets the log act on the value 0 just written, so the file is not left open for
  // the tests that follow.
  log_stream();
}

TEST_F(LogTest, AnotherProcessSwitchingTheLogIsSeenWithinASecondNotAtEveryCall) {
  // With the virtual clock the second passes exactly: the value is looked at on tick 5000, not
  // again on tick 5999, and once more on tick 6000.
  platform::clock::use_virtual_clock(true, 5000);
  const wchar_t* key = L"HKEY_CURRENT_USER\\Software\\Ostrel";
  liba::registry_write_dword(key, L"Log", 0);
  liba::TextOStream<wchar_t>* off = &log_stream();
  // Written from outside: this process's change count does not move.
  put("registry", "; written by another process\n[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:1\n");
  platform::clock::advance(999);
  EXPECT_EQ(&log_stream(), off) << "looked at once a second only";
  platform::clock::advance(1);
  EXPECT_NE(&log_stream(), off) << "the new value after a second";
  EXPECT_TRUE(log_enabled());
  // A write from this process is noticed without the clock moving, unlike the change made directly
  // in the file.
  liba::registry_write_dword(key, L"Log", 0);
  EXPECT_FALSE(log_enabled()) << "a change made here is seen at once";
  log_stream();
  platform::clock::use_virtual_clock(false);
}

TEST_F(LogTest, ReportWritesTheLineToTheLogBeforeEnding) {
  // Forked, so the child writes into this fixture's folder and registry.
  GTEST_FLAG_SET(death_test_style, "fast");
  liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", 1);
  fs::path file = fs::path(platform::native_path(os::path_expand(L"%app_full_name%"))).string() + ".txt";
  EXPECT_EXIT(report(L"X", L"Y"), ::testing::ExitedWithCode(1), "X: Y");
  // The child's log line is read back by the parent. The log puts the message before the place, "Y
  // @ X", while standard error has "X: Y".
  EXPECT_EQ(read_file(file), platform::text::wide_to_utf16le(L"\uFEFFGluck: Y @ X\n"));
  liba::registry_write_dword(L"HKEY_CURRENT_USER\\Software\\Ostrel", L"Log", 0);
}
