// Registry access by key path: roots, create-on-read, value types and odd sizes, sub keys.
#include "foundation/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/log.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace liba;
namespace reg = platform::registry;

namespace {

// The key the log's switch is read from; several tests here write to it.
const std::wstring kOstrel = L"HKEY_CURRENT_USER\\Software\\Ostrel";

// Points the process-wide store at a temporary file for the test's lifetime.
class Registry : public test_support::TempHomeTest {
 protected:
  // Opens the key without creating it. The reading functions can't be used for this check, since
  // reading a value creates its key.
  bool exists(const std::wstring& key) { return reg::store().open_key(key, false); }
};

}  // namespace

// Whatever single character follows the root's name is dropped unchecked: a backslash, a slash or
// even the x of "HKEY_USERSxDefault". Root names are matched with their case, and an unknown root
// gives an empty sub path.
TEST(RegistryRoots, SplitSkipsTheCharacterAfterTheRoot) {
  struct Case {
    const wchar_t* path;
    RegistryRoot root;
    const wchar_t* sub;
  } cases[] = {
      {L"HKEY_CURRENT_USER\\Software\\Ostrel", RegistryRoot::current_user, L"Software\\Ostrel"},
      {L"HKEY_LOCAL_MACHINE/Drivers", RegistryRoot::local_machine, L"Drivers"},
      {L"HKEY_USERSxDefault", RegistryRoot::users, L"Default"},
      {L"HKEY_CLASSES_ROOT", RegistryRoot::classes_root, L""},
      {L"HKEY_CURRENT_CONFIG\\X", RegistryRoot::none, L""},
      {L"hkey_current_user\\X", RegistryRoot::none, L""},
      {L"", RegistryRoot::none, L""},
  };
  for (const auto& c : cases) {
    // Starts with a real root, so the rows that expect none also prove that the function sets the
    // output when it recognises nothing.
    RegistryRoot root = RegistryRoot::users;
    EXPECT_EQ(registry_split_root(c.path, root), c.sub) << c.path;
    EXPECT_EQ(root, c.root) << c.path;
  }
}

TEST_F(Registry, ReadingCreatesTheKeyAndLeavesMissingValuesAlone) {
  uint32_t log = 77;
  // True here means that the key could be opened, not that the value was found. A caller presets
  // the variable with its default, and a missing value leaves it there.
  EXPECT_TRUE(registry_read_dword(kOstrel, L"Log", log));
  EXPECT_EQ(log, 77u);
  EXPECT_TRUE(exists(kOstrel));
  std::wstring text = L"keep";
  // Reading text differs from reading a number: a missing value gives false, though the output is
  // kept and the key is created in the same way.
  EXPECT_FALSE(registry_read_string(L"HKEY_CURRENT_USER\\Other", L"x", text));
  EXPECT_EQ(text, L"keep");
  EXPECT_TRUE(exists(L"HKEY_CURRENT_USER\\Other"));

  // Listing sub keys does not create the key, unlike reading a value.
  EXPECT_TRUE(registry_sub_keys(L"HKEY_CURRENT_USER\\Nowhere").empty());
  EXPECT_FALSE(exists(L"HKEY_CURRENT_USER\\Nowhere"));

  // With an unknown root nothing can be opened, so even the number reader returns false.
  EXPECT_FALSE(registry_read_dword(L"HKEY_CURRENT_CONFIG\\X", L"Log", log));
  EXPECT_FALSE(registry_write_dword(L"HKEY_CURRENT_CONFIG\\X", L"Log", 1));
  EXPECT_TRUE(registry_sub_keys(L"HKEY_CURRENT_CONFIG").empty());
}

TEST_F(Registry, ValuesByTypeAndSize) {
  ASSERT_TRUE(registry_write_string(kOstrel, L"port", L"COM1"));
  ASSERT_TRUE(registry_write_dword(kOstrel, L"baudrate", 4800));
  // Text is stored with its closing zero at two octets per character: (4 + 1) * 2 = 10.
  EXPECT_EQ(reg::store().get_value(kOstrel, L"port")->data.size(), 10u);

  // Values of every shape, as another writer or a hand edit may leave them.
  ASSERT_TRUE(reg::store().set_value(kOstrel, {L"empty", reg::REG_SZ, ""}));
  // A number with one octet instead of four. Read as text it counts as empty, because a value this
  // short is accepted whatever its type, while the three octets below are refused.
  ASSERT_TRUE(reg::store().set_value(kOstrel, {L"one", reg::REG_DWORD, "\x05"}));
  ASSERT_TRUE(reg::store().set_value(kOstrel, {L"three", reg::REG_DWORD, "\x01\x02\x03"}));
  ASSERT_TRUE(reg::store().set_value(kOstrel, {L"blob", reg::REG_BINARY, "abc"}));
  // Five octets are two characters and a half; the reader drops the odd octet and gives "AB".
  ASSERT_TRUE(reg::store().set_value(kOstrel, {L"odd", reg::REG_SZ, std::string("A\0B\0C", 5)}));
  // The text ends at the first zero character, so the B behind it is not returned.
  ASSERT_TRUE(reg::store().set_value(kOstrel, {L"cut", reg::REG_SZ, std::string("A\0\0\0B\0", 6)}));

  struct Case {
    const wchar_t* name;
    bool ok;
    const wchar_t* text;
  } strings[] = {
      {L"port", true, L"COM1"},  {L"empty", true, L""},  {L"one", true, L""},  // one octet: empty text
      {L"baudrate", false, L""}, {L"three", false, L""}, {L"blob", false, L""},
      {L"odd", true, L"AB"},     {L"cut", true, L"A"},   {L"missing", false, L""},
  };
  for (const auto& c : strings) {
    // A refused value must leave the caller's text alone, so the preset has to survive each row
    // marked false.
    std::wstring out = L"untouched";
    EXPECT_EQ(registry_read_string(kOstrel, c.name, out), c.ok) << c.name;
    EXPECT_EQ(out, c.ok ? c.text : L"untouched") << c.name;
  }

  struct Number {
    const wchar_t* name;
    uint32_t out;
  } numbers[] = {{L"baudrate", 4800}, {L"port", 9}, {L"one", 9}, {L"three", 9}, {L"missing", 9}};
  // Only a number of exactly four octets replaces the preset 9. Text, a wrong size or a missing
  // value keeps it, and the call still returns true because the key opens.
  for (const auto& c : numbers) {
    int out = 9;
    EXPECT_TRUE(registry_read_dword(kOstrel, c.name, out)) << c.name;
    EXPECT_EQ(static_cast<uint32_t>(out), c.out) << c.name;
  }
  ASSERT_TRUE(registry_write_dword(kOstrel, L"neg", static_cast<uint32_t>(-1)));
  int neg = 0;
  registry_read_dword(kOstrel, L"neg", neg);
  // The 32 bits are taken over unchanged, so FFFFFFFF comes back as -1 in a signed variable.
  EXPECT_EQ(neg, -1);
}

TEST_F(Registry, SubKeysDeletionAndOtherProcesses) {
  for (const wchar_t* port : {L"COM3", L"COM1", L"BTC2"})
    ASSERT_TRUE(
        registry_write_dword(L"HKEY_LOCAL_MACHINE\\Software\\Ports\\" + std::wstring(port), L"rate", 1));
  // The keys are listed in the order of their creation, not sorted, and deleting one leaves the
  // order of the others.
  EXPECT_EQ(registry_sub_keys(L"HKEY_LOCAL_MACHINE\\Software\\Ports"),
            (std::vector<std::wstring>{L"COM3", L"COM1", L"BTC2"}));
  EXPECT_TRUE(registry_delete_value(L"HKEY_LOCAL_MACHINE\\Software\\Ports\\COM1", L"rate"));
  EXPECT_TRUE(registry_delete_key(L"HKEY_LOCAL_MACHINE\\Software\\Ports\\COM1"));
  EXPECT_EQ(registry_sub_keys(L"HKEY_LOCAL_MACHINE\\Software\\Ports"),
            (std::vector<std::wstring>{L"COM3", L"BTC2"}));

  // Another process switches the log on while this one runs.
  uint32_t log = 0;
  // Reads once before the fork, so this process already has the store loaded and must notice the
  // later change by itself.
  ASSERT_TRUE(registry_read_dword(kOstrel, L"Log", log));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit ends the child at once, without running the test framework's remaining work a second
  // time. Code 3 marks a failed write for the parent's check below.
  if (child == 0) _exit(registry_write_dword(kOstrel, L"Log", 1) ? 0 : 3);
  int status = 0;
  // Waiting for the child makes sure that its write is finished before the parent reads again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(registry_read_dword(kOstrel, L"Log", log));
  EXPECT_EQ(log, 1u);
}

// A hand-edited file with a line the store cannot read: the log names it once, however often the
// file is read or rewritten, and the line stays.
TEST_F(Registry, ALineNotUnderstoodIsLoggedOnce) {
  // The name in the third line has no quotes, so the store can't read it. The second line also
  // switches the log on, without which there would be no message to look for.
  put("registry", "[HKEY_CURRENT_USER\\Software\\Ostrel]\n\"Log\"=dword:1\nLog = on\n");
  uint32_t log = 0;
  ASSERT_TRUE(registry_read_dword(kOstrel, L"Log", log));
  EXPECT_EQ(log, 1u);
  // Writing another value makes the store rewrite the file, and the read after it is one more
  // chance for a repeated message.
  ASSERT_TRUE(registry_write_dword(kOstrel, L"other", 2));
  ASSERT_TRUE(registry_read_dword(kOstrel, L"Log", log));
  const std::wstring text = test_support::log_text();
  const std::wstring said = L"line 3 not understood, kept as written\n";
  const size_t first = text.find(said);
  ASSERT_NE(first, std::wstring::npos) << platform::text::utf16_to_utf8(text);
  // Searches on behind the first message for the shorter wording, so a repeat that names another
  // line number would be found too.
  EXPECT_EQ(text.find(L"not understood", first + said.size()), std::wstring::npos) << "once";
  // The unread line must survive the rewrite exactly as it was typed.
  EXPECT_NE(get("registry").find("\nLog = on\n"), std::string::npos);
  test_support::set_log(false);
}
