// Text encodings at the edges: UTF-16 in std::wstring <-> UTF-8, the single-octet ANSI code page
// (Windows-1252), and character classes and case mapping that never depend on the C locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// One UTF-16 code unit per wchar_t element. A lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::wstring_view text);
// Malformed UTF-8 becomes U+FFFD; code points above U+FFFF become surrogate pairs.
std::wstring utf8_to_utf16(std::string_view text);
// The code point of the UTF-16 units at text[i] (i < size), moving i past them; a surrogate pair
// is joined, a lone surrogate becomes U+FFFD.
char32_t next_code_point(std::wstring_view text, size_t& i);

// UTF-16LE octets (the stored form of wide text) <-> one unit per element. An odd last octet is
// dropped.
std::wstring utf16le_to_wide(std::string_view octets);
std::string wide_to_utf16le(std::wstring_view text);

// Windows-1252. Every octet maps to one unit (the five undefined octets map to the C1 controls of
// the same value, as the handheld's table did), so decoding never fails.
wchar_t ansi_char_to_wide(unsigned char c);
// Characters the code page cannot hold become '?'; returns false when any did.
bool wide_char_to_ansi(wchar_t c, char& out);
std::wstring ansi_to_wide(std::string_view octets);
std::string wide_to_ansi(std::wstring_view text);

// Character classes: ASCII digits only; white space is the ASCII set plus the Unicode space
// separators.
bool is_digit(wchar_t c);
bool is_space(wchar_t c);
bool is_alpha(wchar_t c);
inline bool is_digit_narrow(char c) {
  return c >= '0' && c <= '9';
}
inline bool is_space_narrow(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Unicode simple case mapping of one UTF-16 unit (surrogates unchanged).
wchar_t to_lower(wchar_t c);
wchar_t to_upper(wchar_t c);
std::wstring to_lower(std::wstring_view text);
std::wstring to_upper(std::wstring_view text);

// Case-insensitive comparison of UTF-16 texts by the simple lower-case mapping.
int compare_no_case(std::wstring_view a, std::wstring_view b);
bool equal_no_case(std::wstring_view a, std::wstring_view b);

// printf formatting in the "C" locale ("." as decimal point), sized to the result.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform::text
