// Number, truth-value and code-page conversions and the character-range scanners.
#include "foundation/text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "platform/text.h"

namespace liba {

namespace detail {
// Converts numbers, truth values and code-page text between narrow and wide strings. The parsers
// and scanners work on a range from first up to but not including last, store their result through
// a reference and return where they stopped, with null for failure, so they can be chained. The
// char and wchar_t overloads are thin fronts for shared templates, and the text_to functions
// reduce the returned position to a bool. The stream operators at the end append to a string
// through the same formatting and conversion calls.
bool is_space_c(wchar_t c) {
  return platform::text::is_space(c);
}
bool is_digit_c(wchar_t c) {
  return platform::text::is_digit(c);
}
}  // namespace detail

namespace {

using detail::is_digit_c;
using detail::is_space_c;
using detail::parse_double_t;
using detail::parse_int_t;
using detail::skip_spaces_t;

// The lengths are compared first, so memcmp stays inside the range and a longer text such as
// "truex" does not match by its beginning.
bool name_matches(const char* name, const char* first, const char* last) {
  size_t n = std::strlen(name);
  return static_cast<size_t>(last - first) == n && std::memcmp(name, first, n) == 0;
}

bool name_matches(const char* name, const wchar_t* first, const wchar_t* last) {
  size_t n = std::strlen(name);
  if (static_cast<size_t>(last - first) != n) return false;
  // Widens each octet through unsigned char, since a plain char may be signed and would turn an
  // octet above 127 into a negative value.
  for (size_t i = 0; i < n; ++i)
    if (first[i] != static_cast<wchar_t>(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The whole range has to be one of the spellings in bool_names: "TRUE" matches, "tRUE" and " true"
// do not. On failure out keeps its value.
template <class C>
const C* parse_bool_t(bool& out, const C* first, const C* last) {
  if (!first) return nullptr;
  for (const BoolName* row = bool_names; row->name; ++row) {
    if (name_matches(row->name, first, last)) {
      out = row->value != 0;
      return last;
    }
  }
  return nullptr;
}

// Does not skip blanks in front: a range that starts with one gives an empty token and returns
// first, so callers skip spaces before. For "ab cd" the token is "ab" and the result points at the
// blank.
template <class C, class S>
const C* read_token_t(S& out, const C* first, const C* last) {
  const C* end = first;
  while (end != last && !is_space_c(*end)) ++end;
  out.assign(first, end);
  return end;
}

}  // namespace

// The range points into the caller's text, which must be zero-terminated, not null, and live as
// long as the range is used. The terminator is not part of the range.
CharRange<char> char_range(const char* text) {
  return {text, text + std::strlen(text)};
}
CharRange<wchar_t> wchar_range(const wchar_t* text) {
  return {text, text + std::wcslen(text)};
}

std::string format_int(int value) {
  return platform::text::format("%d", value);
}
std::string format_long(long value) {
  return platform::text::format("%ld", value);
}
// Writes six decimals: 1.5 becomes "1.500000", and a value as small as 0.0000001 becomes
// "0.000000".
std::string format_double(double value) {
  return platform::text::format("%f", value);
}

bool int_to_text(int value, std::wstring& out) {
  out = platform::text::ansi_to_wide(format_int(value));
  return true;
}

// The order matters: find_bool_name returns the first row with a given value, so 1 is written as
// "true" and 0 as "false". The row with the null name ends the loops over this table and must stay
// last.
const BoolName bool_names[] = {
    {1, "true", L""},  {0, "false", L""}, {1, "True", L""}, {0, "False", L""},     {1, "TRUE", L""},
    {0, "FALSE", L""}, {1, "1", L""},     {0, "0", L""},    {0, nullptr, nullptr},
};

const BoolName* find_bool_name(int value) {
  for (const BoolName* row = bool_names; row->name; ++row)
    if (row->value == value) return row;
  return nullptr;
}

// Values other than 0 and 1 have no row: the call returns false and leaves out as it was.
bool bool_to_text(int value, std::wstring& out) {
  const BoolName* row = find_bool_name(value);
  if (!row) return false;
  out = platform::text::ansi_to_wide(row->name);
  return true;
}

const wchar_t* parse_int(int& out, const wchar_t* first, const wchar_t* last) {
  return parse_int_t(out, first, last);
}
const char* parse_int(int& out, const char* first, const char* last) {
  return parse_int_t(out, first, last);
}

const wchar_t* parse_double(double& out, const wchar_t* first, const wchar_t* last) {
  return parse_double_t(out, first, last);
}
const char* parse_double(double& out, const char* first, const char* last) {
  return parse_double_t(out, first, last);
}

const wchar_t* parse_bool(bool& out, const wchar_t* first, const wchar_t* last) {
  return parse_bool_t(out, first, last);
}
const char* parse_bool(bool& out, const char* first, const char* last) {
  return parse_bool_t(out, first, last);
}

// The position where parsing stopped is dropped, so text after the number does not by itself make
// the call fail.
bool text_to_int(const std::wstring& text, int& out) {
  return parse_int(out, text.data(), text.data() + text.size()) != nullptr;
}

// Unlike text_to_int, this fails on trailing text, because parse_bool matches the range as a
// whole. An empty text matches no name and fails too.
bool text_to_bool(const std::wstring& text, bool& out) {
  return parse_bool(out, text.data(), text.data() + text.size()) != nullptr;
}

const wchar_t* skip_spaces(const wchar_t* first, const wchar_t* last) {
  return skip_spaces_t(first, last);
}
const char* skip_spaces(const char* first, const char* last) {
  return skip_spaces_t(first, last);
}

const wchar_t* read_token(std::wstring& out, const wchar_t* first, const wchar_t* last) {
  return read_token_t(out, first, last);
}
const char* read_token(std::string& out, const char* first, const char* last) {
  return read_token_t(out, first, last);
}

double scale_by_power_of_ten(double x, int n) {
  return x * std::pow(10.0, n);
}

// A null pointer is accepted together with a count of 0 and gives an empty text. A negative count,
// or null with a positive count, fails without touching out.
bool ansi_to_wide(const char* octets, int count, std::wstring& out) {
  if (count < 0 || (count > 0 && !octets)) return false;
  out = platform::text::ansi_to_wide(std::string_view(octets ? octets : "", static_cast<size_t>(count)));
  return true;
}

// Follows the same rules for null and count as ansi_to_wide.
bool wide_to_ansi(const wchar_t* characters, int count, std::string& out) {
  if (count < 0 || (count > 0 && !characters)) return false;
  out = platform::text::wide_to_ansi(
      std::wstring_view(characters ? characters : L"", static_cast<size_t>(count)));
  return true;
}

// Converts the range as a whole, so success returns last. The length is passed on as an int and
// must fit into one.
const char* widen_text(std::wstring& out, const char* first, const char* last) {
  return ansi_to_wide(first, static_cast<int>(last - first), out) ? last : nullptr;
}

const wchar_t* narrow_text(std::string& out, const wchar_t* first, const wchar_t* last) {
  return wide_to_ansi(first, static_cast<int>(last - first), out) ? last : nullptr;
}

bool convert_to_wide(const std::string& narrow, std::wstring& out) {
  out = platform::text::ansi_to_wide(narrow);
  return true;
}

std::string to_narrow(const std::wstring& wide) {
  return platform::text::wide_to_ansi(wide);
}

void assign_chars(std::string& out, const char* first, const char* last) {
  out.assign(first, last);
}
void assign_wchars(std::wstring& out, const wchar_t* first, const wchar_t* last) {
  out.assign(first, last);
}

std::wstring to_lower(const std::wstring& text) {
  return platform::text::to_lower(std::wstring_view(text));
}

// A NaN fails both comparisons and comes back unchanged, so the result is inside the limits just
// for real numbers.
double clamp(double x, double low, double high) {
  if (x < low) return low;
  if (x > high) return high;
  return x;
}

}  // namespace liba

std::wstring& operator<<(std::wstring& s, const wchar_t* text) {
  if (text) s += text;
  return s;
}

std::wstring& operator<<(std::wstring& s, const std::wstring& text) {
  s += text;
  return s;
}

// Narrow text is read in the ANSI code page, not as UTF-8. Null appends nothing.
std::wstring& operator<<(std::wstring& s, const char* text) {
  if (text) s += platform::text::ansi_to_wide(text);
  return s;
}

// Without this overload an int would convert to wchar_t and be appended as the one character with
// that code.
std::wstring& operator<<(std::wstring& s, int value) {
  s += platform::text::ansi_to_wide(liba::format_int(value));
  return s;
}

// Without this overload a wchar_t would be promoted to int and appended as digits: L'A' would give
// "65".
std::wstring& operator<<(std::wstring& s, wchar_t c) {
  s += c;
  return s;
}

std::string& operator<<(std::string& s, int value) {
  s += liba::format_int(value);
  return s;
}

// Null appends nothing; other text goes through the ANSI code page, so it comes out in the
// encoding that to_narrow uses.
std::string& operator<<(std::string& s, const wchar_t* text) {
  if (text) s += platform::text::wide_to_ansi(text);
  return s;
}
