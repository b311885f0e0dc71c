// Language files in both encodings: the line rules, comments, replacement and fall-back texts.
#include "foundation/translator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/text.h"
#include "tests/support/temp_home.h"

namespace {

using Table = std::map<std::wstring, std::wstring>;

// Writes small language files into a temporary home, loads them and compares the resulting table
// or the looked-up texts. Both writers take the same wide text, so one expectation can serve both
// encodings.
class TranslatorTest : public test_support::TempHomeTest {
 protected:
  // The same text as an 8-bit file and as a UTF-16LE file.
  std::string ansi_file(const std::wstring& text) { return platform::text::wide_to_ansi(text); }
  // The two mark octets plus two per code unit keep the length even, which the loader requires
  // before it reads UTF-16.
  std::string utf16_file(const std::wstring& text) {
    return "\xFF\xFE" + platform::text::wide_to_utf16le(text);
  }
};

}  // namespace

TEST_F(TranslatorTest, LineRulesInBothEncodings) {
  // An "=" ends a key only where white space or the line end follows: "Key= Hello" gives Key, but
  // "Key=Hello" is a key as a whole and takes its text from the next line. "Empty=" gets an empty
  // text and leaves the next line alone.
  struct Case {
    const wchar_t* text;
    Table table;
  } cases[] = {
      {L"Hello Bonjour", {{L"Hello", L"Bonjour"}}},
      {L"Key= Hello\n", {{L"Key", L" Hello"}}},  // after "=" the white space belongs to the text
      {L"Empty=\nB c", {{L"Empty", L""}, {L"B", L"c"}}},
      {L"Key=Hello\nNext line\n", {{L"Key=Hello", L"Next line"}}},  // a key alone takes the next line
      {L"Alone\r\n\r\n  whole next line  \r\n", {{L"Alone", L"whole next line  "}}},
      {L" \t Indented   text with  spaces\r\nB c\r\n", {{L"Indented", L"text with  spaces"}, {L"B", L"c"}}},
      {L"A b\rC d\nE f\r\nG h", {{L"A", L"b"}, {L"C", L"d"}, {L"E", L"f"}, {L"G", L"h"}}},
      {L"// Exit = Quit\nA b\n//=x y\n", {{L"A", L"b"}}},
      {L"Exit Quit\nExit Leave", {{L"Exit", L"Leave"}}},
      {L"=\nA b\n= lone text\n", {{L"A", L"b"}}},  // a lone "=" has no key
      {L"Last", {{L"Last", L""}}},
      {L"Caf\u00E9 \u20ACuro\n", {{L"Caf\u00E9", L"\u20ACuro"}}},
      {L"", {}},
      {L"\n\n  \r\n", {}},
  };
  for (const auto& c : cases) {
    for (bool wide : {false, true}) {
      put("x.lng", wide ? utf16_file(c.text) : ansi_file(c.text));
      // A new translator for each pass, because load adds to the table and would carry over
      // earlier entries.
      liba::StringTranslator t;
      ASSERT_TRUE(t.load(path("x.lng")));
      EXPECT_EQ(t.table(), c.table) << (wide ? "UTF-16: " : "8-bit: ")
                                    << platform::text::utf16_to_utf8(c.text);
    }
  }
}

TEST_F(TranslatorTest, EncodingIsUtf16OnlyForAnEvenFileWithTheMark) {
  // Two plus three octets make 5. The literal is split because a hex escape would otherwise
  // swallow the A as another digit.
  put("odd.lng",
      "\xFF\xFE"
      "A B");  // odd length: 8-bit, the mark's octets are characters
  put("high.lng", "Menu \xC4nderung\n");
  liba::StringTranslator t;
  ASSERT_TRUE(t.load(path("odd.lng")));
  // Loaded into the same translator, so the table below holds the entries of both files.
  ASSERT_TRUE(t.load(path("high.lng")));
  EXPECT_EQ(t.table(), (Table{{L"\u00FF\u00FE"
                               L"A",
                               L"B"},
                              {L"Menu", L"\u00C4nderung"}}));
}

TEST_F(TranslatorTest, LaterFilesAddAndReplaceAndTheLastNameIsKept) {
  put("en.lng", "Exit Quit\nOK OK\n");
  put("fr.lng", utf16_file(L"Exit Quitter\n"));
  // The constructor loads the file as well; the second file then replaces Exit and leaves OK as it
  // was.
  liba::StringTranslator t(path("en.lng"));
  EXPECT_EQ(t.file_name(), path("en.lng"));
  ASSERT_TRUE(t.load(path("fr.lng")));
  EXPECT_EQ(t.file_name(), path("fr.lng"));
  EXPECT_EQ(t.translate(L"Exit", L"?"), L"Quitter");
  EXPECT_EQ(t.translate(L"OK", L"?"), L"OK");
  EXPECT_EQ(t.translate(L"exit", L"Fallback "), L"Fallback ");  // keys match exactly
  EXPECT_EQ(t.translate(L"", L""), L"");

  // A failed load changes neither the name nor the two entries.
  EXPECT_FALSE(t.load(path("missing.lng")));
  EXPECT_EQ(t.file_name(), path("fr.lng"));
  EXPECT_EQ(t.table().size(), 2u);
}

TEST_F(TranslatorTest, MissingFileLeavesAnEmptyTableWithItsName) {
  // Unlike a failed load, the constructor keeps the name of a file it could not read, and lookups
  // then return the fall-back text.
  liba::StringTranslator t(path("missing.lng"));
  EXPECT_EQ(t.file_name(), path("missing.lng"));
  EXPECT_TRUE(t.table().empty());
  EXPECT_EQ(t.translate(L"Warning", L"Warning"), L"Warning");
  liba::StringTranslator empty;
  EXPECT_TRUE(empty.file_name().empty());
}
