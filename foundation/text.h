// Exact conversions between numbers, truth values and text, narrow/wide text in the ANSI code
// page, scanners over character ranges, and the append operators that compose messages.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace liba {

double scale_by_power_of_ten(double x, int n);

// The scanners' bodies, here so that the parsers of outside input (NMEA) inline them.
namespace detail {

inline bool is_space_c(char c) {
  return platform::text::is_space_narrow(c);
}
bool is_space_c(wchar_t c);
inline bool is_digit_c(char c) {
  return platform::text::is_digit_narrow(c);
}
bool is_digit_c(wchar_t c);

template <class C>
const C* skip_spaces_t(const C* first, const C* last) {
  while (first != last && is_space_c(*first)) ++first;
  return first;
}

// The common start of both number scanners: white space and one optional sign. False when the
// range ends before anything else follows (the scanners then fail with out untouched).
template <class C>
bool scan_sign(const C*& first, const C* last, bool& negative) {
  if (!first || first == last) return false;
  first = skip_spaces_t(first, last);
  if (first == last) return false;
  negative = false;
  if (*first == C('+') || *first == C('-')) {
    negative = *first == C('-');
    if (++first == last) return false;
  }
  return true;
}

template <class C>
const C* parse_int_t(int& out, const C* first, const C* last) {
  bool negative;
  if (!scan_sign(first, last, negative)) return nullptr;
  if (!is_digit_c(*first)) {
    out = 0;
    return nullptr;
  }
  // Unsigned arithmetic: the stored texts may overflow, and the value wraps by design.
  uint32_t value = 0;
  for (; first != last && is_digit_c(*first); ++first)
    value = value * 10u + static_cast<uint32_t>(*first - C('0'));
  out = static_cast<int>(negative ? 0u - value : value);
  return first;
}

template <class C>
const C* parse_double_t(double& out, const C* first, const C* last) {
  bool negative;
  if (!scan_sign(first, last, negative)) return nullptr;
  bool any_digit = false;
  double value = 0.0;
  for (; first != last && is_digit_c(*first); ++first) {
    value = static_cast<double>(*first - C('0')) + value * 10.0;
    any_digit = true;
  }
  if (first != last && *first == C('.')) {
    ++first;
    double scale = 0.1;
    for (; first != last && is_digit_c(*first); ++first) {
      value = static_cast<double>(*first - C('0')) * scale + value;
      scale *= 0.1;
      any_digit = true;
    }
  }
  if (first != last && (*first == C('e') || *first == C('E'))) {
    int exponent = 0;
    const C* after = parse_int_t(exponent, first + 1, last);
    if (!after) return nullptr;
    value = scale_by_power_of_ten(value, exponent);
    first = after;
  }
  if (negative) value = -value;
  out = value;
  return any_digit ? first : nullptr;
}

}  // namespace detail

// A view of a zero-terminated text as a range [first, last).
template <class C>
struct CharRange {
  const C* first;
  const C* last;
  const C* begin() const { return first; }
  const C* end() const { return last; }
};
CharRange<char> char_range(const char* text);
CharRange<wchar_t> wchar_range(const wchar_t* text);

// Numbers to text in the C locale ("%d", "%ld", "%f"), sized to the result so that no magnitude
// overflows a buffer.
std::string format_int(int value);
std::string format_long(long value);
std::string format_double(double value);
bool int_to_text(int value, std::wstring& out);  // always true

// Truth-value names: reading accepts every row, writing uses the first row of a value. The table
// ends with a row whose name is null.
struct BoolName {
  unsigned char value;
  const char* name;
  const wchar_t* wide_name;  // empty in every row: the narrow name is converted
};
extern const BoolName bool_names[];
const BoolName* find_bool_name(int value);  // null for values other than 0 and 1
bool bool_to_text(int value, std::wstring& out);

// Scanners: each returns the position after what it read, or null when it read no number.
// Digits are ASCII only; white space is that of platform::text.
//
// parse_int: white space, one optional sign, decimal digits. The value wraps in 32 bits (done in
// unsigned arithmetic). Null and out untouched for an empty or blank range or a lone sign; null
// with out = 0 when no digit follows.
const wchar_t* parse_int(int& out, const wchar_t* first, const wchar_t* last);
const char* parse_int(int& out, const char* first, const char* last);
// The narrow names are the same parsers, inline for the parsers of outside input.
inline const char* parse_int_narrow(int& out, const char* first, const char* last) {
  return detail::parse_int_t(out, first, last);
}
// parse_double sums the digits as the stored texts were written (each fraction digit times its
// own repeated power of one tenth), so results may differ in the last bit from strtod. A failed
// exponent ("1e") fails the whole number.
const wchar_t* parse_double(double& out, const wchar_t* first, const wchar_t* last);
const char* parse_double(double& out, const char* first, const char* last);
inline const char* parse_double_narrow(double& out, const char* first, const char* last) {
  return detail::parse_double_t(out, first, last);
}
// The whole range must be one name of the truth-value table, exactly.
const wchar_t* parse_bool(bool& out, const wchar_t* first, const wchar_t* last);
const char* parse_bool(bool& out, const char* first, const char* last);

bool text_to_int(const std::wstring& text, int& out);    // trailing characters allowed
bool text_to_bool(const std::wstring& text, bool& out);  // the whole text must match

const wchar_t* skip_spaces(const wchar_t* first, const wchar_t* last);
const char* skip_spaces(const char* first, const char* last);
// out = the characters up to the next white space (or last); returns the position after them.
const wchar_t* read_token(std::wstring& out, const wchar_t* first, const wchar_t* last);
const char* read_token(std::string& out, const char* first, const char* last);

double scale_by_power_of_ten(double x, int n);

// The ANSI code page (Windows-1252, one octet per character). Characters it cannot hold become
// "?". A negative count fails with out untouched.
bool ansi_to_wide(const char* octets, int count, std::wstring& out);
bool wide_to_ansi(const wchar_t* characters, int count, std::string& out);
const char* widen_text(std::wstring& out, const char* first, const char* last);  // last or null
const wchar_t* narrow_text(std::string& out, const wchar_t* first, const wchar_t* last);
bool convert_to_wide(const std::string& narrow, std::wstring& out);
std::string to_narrow(const std::wstring& wide);
void assign_chars(std::string& out, const char* first, const char* last);
void assign_wchars(std::wstring& out, const wchar_t* first, const wchar_t* last);

std::wstring to_lower(const std::wstring& text);
// low when x < low (tested first), else high when x > high, else x.
double clamp(double x, double low, double high);

}  // namespace liba

// Append operators for composing messages: text << L"port " << 3 << "\n". They live in the
// global namespace; a namespace that declares operator<< of its own needs `using ::operator<<;`.
std::wstring& operator<<(std::wstring& s, const wchar_t* text);
std::wstring& operator<<(std::wstring& s, const std::wstring& text);
std::wstring& operator<<(std::wstring& s, const char* text);  // from the ANSI code page
std::wstring& operator<<(std::wstring& s, int value);         // "%d"
// A character appends itself; without this overload it would promote to int and append digits.
std::wstring& operator<<(std::wstring& s, wchar_t c);
std::string& operator<<(std::string& s, int value);            // "%d"
std::string& operator<<(std::string& s, const wchar_t* text);  // to the ANSI code page

namespace liba {
using ::operator<<;
}
namespace os {
using ::operator<<;
}
