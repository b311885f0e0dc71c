// Encoding edges: surrogates, malformed UTF-8, the ANSI table both ways, locale-free formatting.
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace platform::text;

// Feeds fixed strings and single characters to the conversion, classification and formatting
// functions and compares the exact bytes or code units that come back. The tests share no state
// and can run in any order. Escapes spell out the non-ASCII input, so the source file's encoding
// cannot alter it.
TEST(Utf, RoundTripsAndSurrogates) {
  std::wstring pair{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};  // U+1F600
  EXPECT_EQ(utf16_to_utf8(pair), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80"), pair);
  EXPECT_EQ(utf16_to_utf8(L"A\u00e9\u20ac"), "A\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(utf8_to_utf16("A\xC3\xA9\xE2\x82\xAC"), L"A\u00e9\u20ac");
  // 0xD800 is followed by a plain letter and 0xDC00 has no high half before it, so each becomes
  // U+FFFD, EF BF BD in UTF-8.
  std::wstring lone{L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0xDC00)};
  // The literal is split because a hex escape takes every hex digit after it, and the b would be
  // read as part of \xBD.
  EXPECT_EQ(utf16_to_utf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(Utf, MalformedUtf8BecomesReplacement) {
  struct Case { std::string in; std::wstring out; } cases[] = {
      {"\x80", L"\uFFFD"},
      {"a\xC3", L"a\uFFFD"},
      {"\xC3(", L"\uFFFD("},
      {"\xC0\xAF", L"\uFFFD\uFFFD"},             // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},   // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_utf16(c.in), c.out) << c.in;
}

TEST(Ansi, Windows1252BothWays) {
  EXPECT_EQ(ansi_to_wide("\x80\xE9\x9F"), L"\u20ac\u00e9\u0178");
  EXPECT_EQ(wide_to_ansi(L"\u20ac\u00e9\u0178"), "\x80\xE9\x9F");
  EXPECT_EQ(wide_to_ansi(L"\u0416x"), "?x");
  // Starting from 0 shows that the '?' is written even when the conversion reports failure.
  char c = 0;
  EXPECT_FALSE(wide_char_to_ansi(L'\u4e2d', c));
  EXPECT_EQ(c, '?');
  for (int i = 0; i < 256; ++i) {
    ASSERT_TRUE(wide_char_to_ansi(ansi_char_to_wide(static_cast<unsigned char>(i)), c));
    EXPECT_EQ(static_cast<unsigned char>(c), i);
  }
}

TEST(Classes, DigitsAreAsciiAndCaseIsUnicode) {
  EXPECT_TRUE(is_digit(L'7'));
  EXPECT_FALSE(is_digit(L'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(is_space(L'\t'));
  EXPECT_TRUE(is_space(L'\u3000'));
  EXPECT_FALSE(is_space(L'x'));
  EXPECT_EQ(to_lower(std::wstring_view(L"\u00c9T\u00c9 \u0416")), L"\u00e9t\u00e9 \u0436");
  EXPECT_TRUE(equal_no_case(L"Storage Card", L"STORAGE card"));
  EXPECT_LT(compare_no_case(L"abc", L"ABD"), 0);
}

TEST(Format, AlwaysCLocaleAndSizedToTheResult) {
  EXPECT_EQ(format("%f", 2.5), "2.500000");
  std::string huge = format("%f", 1e200);
  // Just below 1e200 the integer part has 200 digits, not 201; the point and six decimals add 7.
  EXPECT_EQ(huge.size(), 200u + 7u);  // the double nearest 1e200 lies just below it
  EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
}
