// Number and truth-value conversions, the scanners' exact rules, code-page texts and appends.
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>

using namespace liba;

namespace {

struct IntScan {
  const wchar_t* text;
  std::optional<size_t> stop;  // position after the number, or none for null
  int out;                     // value of out afterwards (starts at 99)
};

}  // namespace

TEST(ParseInt, SignsSpacesAndFailures) {
  const IntScan cases[] = {
      {L" -42x", 4, -42},
      {L"+7", 2, 7},
      {L"\t\u3000 12 3", 5, 12},  // Unicode space separators count as white space
      {L"", std::nullopt, 99},
      {L"   ", std::nullopt, 99},
      {L"+", std::nullopt, 99},  // lone sign: out untouched
      {L" -", std::nullopt, 99},
      {L"x", std::nullopt, 0},  // no digit where digits start: out = 0
      {L"-x", std::nullopt, 0},
      {L"+-1", std::nullopt, 0},
      {L"\u0663", std::nullopt, 0},  // Arabic-Indic digit is not a digit
      {L"4294967295", 10, -1},       // wraps in 32 bits
      {L"2147483648", 10, INT_MIN},
      {L"-2147483648", 11, INT_MIN},
      {L"99999999999", 11, static_cast<int>(99999999999ULL & 0xFFFFFFFFu)},
  };
  for (const auto& c : cases) {
    std::wstring t = c.text;
    int out = 99;
    const wchar_t* r = parse_int(out, t.data(), t.data() + t.size());
    if (c.stop) {
      ASSERT_NE(r, nullptr) << t;
      EXPECT_EQ(static_cast<size_t>(r - t.data()), *c.stop) << t;
    } else {
      EXPECT_EQ(r, nullptr) << t;
    }
    EXPECT_EQ(out, c.out) << t;

    std::string n(t.begin(), t.end());
    if (t.find_first_not_of(L" \t+-0123456789x") != std::wstring::npos) continue;
    int narrow = 99;
    const char* rn = parse_int_narrow(narrow, n.data(), n.data() + n.size());
    EXPECT_EQ(rn == nullptr, r == nullptr) << n;
    EXPECT_EQ(narrow, c.out) << n;
  }
}

TEST(ParseDouble, DigitSumsExponentsAndFailures) {
  struct Case {
    const wchar_t* text;
    std::optional<size_t> stop;
    double out;  // NAN: out untouched (starts NaN)
  } cases[] = {
      {L"12.5", 4, 12.5},
      {L".5", 2, 0.5},
      {L"5.", 2, 5.0},
      {L"1e3", 3, 1000.0},
      {L"-2.5E-1x", 7, -0.25},
      {L" +3e +2", 7, 300.0},  // white space and sign allowed after "e"
      {L"5.e1", 4, 50.0},
      {L"1e", std::nullopt, NAN},  // a failed exponent fails the number, out untouched
      {L"1ex", std::nullopt, NAN},
      {L"", std::nullopt, NAN},
      {L"  ", std::nullopt, NAN},
      {L"-", std::nullopt, NAN},
      {L".", std::nullopt, 0.0},  // no digit: null, but out is set
      {L"-x", std::nullopt, -0.0},
  };
  for (const auto& c : cases) {
    std::wstring t = c.text;
    double out = NAN;
    const wchar_t* r = parse_double(out, t.data(), t.data() + t.size());
    if (c.stop) {
      ASSERT_NE(r, nullptr) << t;
      EXPECT_EQ(static_cast<size_t>(r - t.data()), *c.stop) << t;
    } else {
      EXPECT_EQ(r, nullptr) << t;
    }
    if (std::isnan(c.out)) {
      EXPECT_TRUE(std::isnan(out)) << t;
    } else {
      EXPECT_EQ(out, c.out) << t;
    }
  }
}

TEST(ParseDouble, FollowsTheRepeatedTenthSums) {
  // Each fraction digit is added times its own power of one tenth: "0.3" is 3 x 0.1, one bit above
  // the double nearest 0.3; stored values depend on these exact sums.
  double out = 0;
  const char* text = "0.3";
  ASSERT_NE(parse_double_narrow(out, text, text + 3), nullptr);
  EXPECT_EQ(out, 3 * 0.1);
  EXPECT_NE(out, 0.3);
  const char* more = "52.123456";
  ASSERT_NE(parse_double(out, more, more + 9), nullptr);
  EXPECT_EQ(out, 52.123456000000004);
  EXPECT_EQ(scale_by_power_of_ten(2.0, -3), 2.0 * std::pow(10.0, -3));
}

TEST(TruthValues, WholeTextMustMatchTheTable) {
  struct Case {
    const wchar_t* text;
    bool ok, value;
  } cases[] = {
      {L"true", true, true},    {L"True", true, true},    {L"TRUE", true, true},   {L"1", true, true},
      {L"false", true, false},  {L"FALSE", true, false},  {L"0", true, false},     {L"yes", false, false},
      {L" true", false, false}, {L"true ", false, false}, {L"tRue", false, false}, {L"", false, false},
  };
  for (const auto& c : cases) {
    bool out = !c.value;
    EXPECT_EQ(text_to_bool(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.value) << c.text;
    }
  }
  std::wstring s = L"keep";
  EXPECT_TRUE(bool_to_text(1, s));
  EXPECT_EQ(s, L"true");
  EXPECT_TRUE(bool_to_text(0, s));
  EXPECT_EQ(s, L"false");
  s = L"keep";
  EXPECT_FALSE(bool_to_text(2, s));
  EXPECT_EQ(s, L"keep");
}

TEST(Formatting, CFormatsAndHugeValues) {
  EXPECT_EQ(format_int(-7), "-7");
  EXPECT_EQ(format_long(-9000000000L), "-9000000000");
  EXPECT_EQ(format_double(0.1), "0.100000");
  EXPECT_EQ(format_double(2.5), "2.500000");
  // Magnitudes of 1e111 and more come from outside text; they must not overflow anything.
  std::string huge = format_double(-1e300);
  EXPECT_EQ(huge.size(), 1u + 301u + 7u);
  EXPECT_EQ(huge.front(), '-');
  std::wstring s;
  EXPECT_TRUE(int_to_text(INT_MIN, s));
  EXPECT_EQ(s, L"-2147483648");
  int n = 0;
  EXPECT_TRUE(text_to_int(L"12abc", n));
  EXPECT_EQ(n, 12);
  EXPECT_FALSE(text_to_int(L"abc", n));
}

TEST(CodePage, ConversionsBothWays) {
  std::wstring w = L"keep";
  EXPECT_TRUE(ansi_to_wide("\x80\xE9x", 3, w));
  EXPECT_EQ(w, L"\u20ac\u00e9x");
  EXPECT_TRUE(ansi_to_wide("", 0, w));
  EXPECT_EQ(w, L"");
  w = L"keep";
  EXPECT_FALSE(ansi_to_wide("abc", -1, w));
  EXPECT_EQ(w, L"keep");
  std::string n;
  EXPECT_TRUE(wide_to_ansi(L"\u20ac\u0416", 2, n));
  EXPECT_EQ(n, "\x80?");
  EXPECT_EQ(to_narrow(L"caf\u00e9"), "caf\xE9");
  EXPECT_TRUE(convert_to_wide("caf\xE9", w));
  EXPECT_EQ(w, L"caf\u00e9");
  const char* text = "ab";
  EXPECT_EQ(widen_text(w, text, text + 2), text + 2);
  EXPECT_EQ(w, L"ab");
}

TEST(Scanners, TokensAndSpaces) {
  std::wstring t = L"  COM3: 4800";
  const wchar_t* p = skip_spaces(t.data(), t.data() + t.size());
  EXPECT_EQ(p - t.data(), 2);
  std::wstring token;
  p = read_token(token, p, t.data() + t.size());
  EXPECT_EQ(token, L"COM3:");
  EXPECT_EQ(*p, L' ');
  auto r = wchar_range(L"abc");
  EXPECT_EQ(r.last - r.first, 3);
}

TEST(Appends, ComposeMessages) {
  std::wstring s;
  s << L"port " << 3 << " at " << -7 << L'\n' << std::wstring(L"\u00e9") << "\xE9";
  EXPECT_EQ(s, L"port 3 at -7\n\u00e9\u00e9");
  std::string n;
  n << 42 << L"\u00e9\u0416";
  EXPECT_EQ(n, "42\xE9?");
}

TEST(Helpers, ClampAndLower) {
  EXPECT_EQ(clamp(5, 0, 3), 3);
  EXPECT_EQ(clamp(-1, 0, 3), 0);
  EXPECT_EQ(clamp(2, 0, 3), 2);
  EXPECT_EQ(clamp(1, 2, 0), 2);  // low is tested first
  EXPECT_EQ(liba::to_lower(L"\u00c9T\u00c9"), L"\u00e9t\u00e9");
}
