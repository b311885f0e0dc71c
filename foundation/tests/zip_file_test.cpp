// Stored zip archives built octet by octet: the member walk, its ends, and bounded member reads.
#include "foundation/zip_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace {

// Builds archives as strings of little-endian fields, writes them into a temporary home folder and
// runs liba::ZipFile over them, so headers can carry sizes that do not fit their data. Members are
// reached by walking with next_entry or by name with find_entry; reads, skips and seeks then work
// on the selected member. Selection and position belong to the ZipFile object, so the order of
// calls inside a test matters.
std::string le(uint32_t value, int octets) {
  std::string out;
  for (int i = 0; i < octets; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// One local header and its data. The sizes default to those of a stored member.
std::string member(const std::string& name, const std::string& data, int64_t compressed = -1,
                   int64_t uncompressed = -1, const std::string& extra = "") {
  // A negative argument selects the real data size. The parameters have 64 bits so that -1 stays
  // distinct from a size such as 0xFFFFFFF0, which is cast to the 32-bit field.
  uint32_t c = compressed < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(compressed);
  uint32_t u = uncompressed < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(uncompressed);
  // The fixed part adds up to 30 octets: signature, version, flags, method, time and date, CRC,
  // two sizes and two lengths. Equal sizes give method 0, stored; different ones give 8, deflate.
  // The CRC field stays zero, so the reads in these tests work without a matching checksum.
  return le(0x04034B50, 4) + le(20, 2) + le(0, 2) + le(c == u ? 0 : 8, 2) + le(0, 4) + le(0, 4) + le(c, 4) +
         le(u, 4) + le(static_cast<uint32_t>(name.size()), 2) + le(static_cast<uint32_t>(extra.size()), 2) +
         name + extra + data;
}

// A deflated member: compressed and uncompressed sizes differ.
std::string deflated(const std::string& name, const std::string& data) {
  // The data is not really compressed. The seven extra octets make the sizes differ, which makes
  // member write method 8 into the header.
  return member(name, data, static_cast<int64_t>(data.size()), static_cast<int64_t>(data.size()) + 7);
}

// What follows the members in a real archive; the walk must stop at it.
std::string central_directory() {
  // The signature and 42 zero octets make 46, the length of the fixed part of a central directory
  // header.
  return le(0x02014B50, 4) + std::string(42, '\0');
}

std::vector<std::wstring> walk(liba::ZipFile& zip) {
  std::vector<std::wstring> names;
  std::wstring name;
  while (zip.next_entry(name)) names.push_back(name);
  // The call that ends the walk must also clear the name, so a caller cannot take the last
  // member's name for a new one.
  EXPECT_TRUE(name.empty());
  return names;
}

std::string read_all(liba::ZipFile& zip) {
  // Asks for 16 octets more than the member holds, so a read that ran into the next header would
  // return a longer text. Reading starts at the current position, which lets a test fetch just the
  // rest.
  std::string out(static_cast<size_t>(zip.size()) + 16, '\0');
  out.resize(static_cast<size_t>(zip.read(out.data(), static_cast<int>(out.size()))));
  return out;
}

class ZipFileTest : public test_support::TempHomeTest {};

}  // namespace

TEST_F(ZipFileTest, WalksTheLeadingStoredMembersAndReadsEach) {
  put("a.zip", member("skin.skin", "SKIN", -1, -1, "xtra") + member("skins/pic.bmp", "BMPDATA") +
                   member("empty.txt", "") + central_directory());
  liba::ZipFile zip(path("a.zip"));
  EXPECT_EQ(walk(zip), (std::vector<std::wstring>{L"skin.skin", L"skins/pic.bmp", L"empty.txt"}));
  // The last member stays selected after the walk ends.
  EXPECT_EQ(zip.size(), 0);
  EXPECT_EQ(read_all(zip), "");

  // The walk has already reached the end, so finding the first member requires a fresh start from
  // the beginning of the archive.
  ASSERT_TRUE(zip.find_entry(L"skin.skin"));
  // 30 octets of fixed header, 9 of name and 4 of extra field put the data at 43. Leaving out the
  // extra field would make the read start at "xtra".
  EXPECT_EQ(zip.data_offset(), 30 + 9 + 4);
  EXPECT_EQ(read_all(zip), "SKIN");
  ASSERT_TRUE(zip.find_entry(L"Skins\\Pic.BMP"));  // case and separators are not significant
  EXPECT_EQ(zip.size(), 7);
  EXPECT_EQ(read_all(zip), "BMPDATA");
  EXPECT_FALSE(zip.find_entry(L"missing.bmp"));
  EXPECT_TRUE(zip.errors().empty());
}

TEST_F(ZipFileTest, UpperCaseNameInTheArchiveIsFoundByLowerCase) {
  // Here the archive holds the capitals and the backslash, so the comparison has to even out both
  // names and not just the requested one.
  put("a.zip", member("SKINS\\PIC.BMP", "X"));
  liba::ZipFile zip(path("a.zip"));
  EXPECT_TRUE(zip.find_entry(L"skins/pic.bmp"));
  EXPECT_EQ(read_all(zip), "X");
}

// A member is reported when it is stored and lies whole inside the file; the first that fails
// either test ends the walk, even if a good one such as c.txt follows. The size 0xFFFFFFF0 would
// be -16 as a signed 32-bit number, so it must not pass as small. The cut at 32 octets leaves two
// of the five octets of a name.
TEST_F(ZipFileTest, WalkEndsAtTheFirstMemberThatIsNotStoredOrNotWhole) {
  struct Case {
    const char* what;
    std::string archive;
    std::vector<std::wstring> names;
  } cases[] = {
      {"deflated first", deflated("a.txt", "zz") + member("b.txt", "B"), {}},
      {"stored then deflated",
       member("a.txt", "A") + deflated("b.txt", "zz") + member("c.txt", "C"),
       {L"a.txt"}},
      {"size past the end", member("a.txt", "A") + member("b.txt", "BBBB", 4000, 4000), {L"a.txt"}},
      {"size near 4 GB", member("a.txt", "A") + member("b.txt", "BBBB", 0xFFFFFFF0, 0xFFFFFFF0), {L"a.txt"}},
      {"header cut short", member("a.txt", "A") + le(0x04034B50, 4) + "\1\2\3", {L"a.txt"}},
      {"name past the end", member("a.txt", "A") + member("b.txt", "").substr(0, 32), {L"a.txt"}},
      {"not a header", "PK\5\6" + std::string(40, '\0'), {}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    put("a.zip", c.archive);
    // A new reader for each row, since the file under the same path has just been replaced.
    liba::ZipFile zip(path("a.zip"));
    EXPECT_EQ(walk(zip), c.names) << c.what;
    // A second walk sees the same: a failed header leaves the archive readable.
    EXPECT_EQ(zip.find_entry(L"a.txt"), !c.names.empty()) << c.what;
  }
}

TEST_F(ZipFileTest, FailedHeaderKeepsTheSelectedMemberReadable) {
  put("a.zip", member("a.txt", "0123456789") + deflated("b.txt", "zz"));
  liba::ZipFile zip(path("a.zip"));
  std::wstring name;
  ASSERT_TRUE(zip.next_entry(name));
  char two[2];
  ASSERT_EQ(zip.read(two, 2), 2);
  EXPECT_FALSE(zip.next_entry(name));  // moves the archive file into the next header
  EXPECT_EQ(zip.position(), 2);
  // The read has to go back to the member's own place first. Two of ten octets were taken, so the
  // other eight must follow.
  EXPECT_EQ(read_all(zip), "23456789");
}

TEST_F(ZipFileTest, ReadsSkipsAndSeeksStayInsideTheMember) {
  std::string data(95, 'd');
  // A single different octet at index 90 shows whether a seek or skip landed exactly there.
  data[90] = 'X';
  put("a.zip", member("a.bin", data) + member("b.bin", "NEXT"));
  liba::ZipFile zip(path("a.zip"));
  ASSERT_TRUE(zip.find_entry(L"a.bin"));
  char buffer[100];

  ASSERT_TRUE(zip.seek(90));
  // 100 octets are asked for, but 95 - 90 leaves 5.
  EXPECT_EQ(zip.read(buffer, 100), 5);
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(zip.read(buffer, 100), 0);  // the next member is not reached
  EXPECT_EQ(zip.position(), 95);

  // Seeking too far succeeds and stops at the end, while a negative target is refused and leaves
  // the position alone.
  EXPECT_TRUE(zip.seek(500));
  EXPECT_EQ(zip.position(), 95);
  EXPECT_EQ(zip.read(buffer, 1), 0);
  EXPECT_FALSE(zip.seek(-1));
  EXPECT_EQ(zip.position(), 95);

  // The result is the signed distance really moved, here from 95 back to 0.
  EXPECT_EQ(zip.skip(-200), -95);  // not before the member's first octet
  EXPECT_EQ(zip.position(), 0);
  EXPECT_EQ(zip.skip(90), 90);
  EXPECT_EQ(zip.read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 'X');
  // After skipping 90 and reading 1 the position is 91, so 4 octets are left to skip.
  EXPECT_EQ(zip.skip(1000), 4);
  EXPECT_EQ(zip.read(buffer, -3), 0);
}

TEST_F(ZipFileTest, NoMemberSelectedReadsAsEmpty) {
  put("a.zip", member("a.txt", "A"));
  liba::ZipFile zip(path("a.zip"));
  char buffer[4];
  EXPECT_EQ(zip.size(), 0);
  EXPECT_EQ(zip.read(buffer, 4), 0);
  EXPECT_EQ(zip.skip(3), 0);
  EXPECT_EQ(zip.position(), 0);
  EXPECT_EQ(zip.write("ab", 2), 0);
}

TEST_F(ZipFileTest, MissingArchiveHasNoMembersAndNoErrorOfItsOwn) {
  liba::ZipFile zip(path("missing.zip"));
  // Starts with a text so that the check below can show that the failed call cleared it.
  std::wstring name = L"x";
  EXPECT_FALSE(zip.next_entry(name));
  EXPECT_TRUE(name.empty());
  EXPECT_FALSE(zip.find_entry(L"a.txt"));
  EXPECT_TRUE(zip.errors().empty());
}

TEST_F(ZipFileTest, NamesComeFromTheAnsiCodePage) {
  // In the Windows-1252 code page E9 is the accented e and 80 the euro sign. The second octet
  // tells this page from Latin-1, where 80 is a control character.
  put("a.zip", member("caf\xE9\x80.txt", "A"));
  liba::ZipFile zip(path("a.zip"));
  std::wstring name;
  ASSERT_TRUE(zip.next_entry(name));
  EXPECT_EQ(name, L"caf\u00E9\u20AC.txt");
}
