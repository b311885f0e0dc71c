// UTF-16/UTF-8 and Windows-1252 conversion, locale-free character classes and case mapping.
#include "platform/text.h"

#include <locale.h>
#include <wctype.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cwctype>

namespace platform::text {
namespace {

// Converts text between UTF-16 units, UTF-8, UTF-16LE octets and Windows-1252, and classifies,
// cases, compares and formats it without changing the process locale. The UTF-8 converters meet at
// the code point: next_code_point feeds append_utf8 one way, utf8_to_utf16 decodes into
// append_utf16 the other. Malformed Unicode turns into this character there, so neither direction
// reports failure. Case mapping and formatting use two locale objects, each made on first use and
// then kept.
constexpr char32_t kReplacement = 0xFFFD;

// Picks the shortest form by range and does not check the top, so callers pass at most U+10FFFF.
// U+20AC takes three octets: 0xE0|0x02, 0x80|0x02, 0x80|0x2C, which is E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_utf16(std::wstring& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
  } else {
    // Taking 0x10000 off leaves 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which
    // gives D83D and DE00.
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 | (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 | (cp & 0x3FF));
  }
}

// Windows-1252 octets 0x80-0x9F; the rest of the table is Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A locale with Unicode case tables, used only for towlower_l/towupper_l: the process locale is
// never changed, so this is the one place that needs one.
locale_t unicode_ctype() {
  // A local static is initialised once even when threads race here; if C.UTF-8 cannot be made, the
  // "C" locale stands in.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

// A high surrogate with no low one behind it uses up only itself, so the unit after it is read
// afresh by the next call.
char32_t next_code_point(std::wstring_view text, size_t& i) {
  char32_t u = static_cast<char16_t>(text[i++]);
  if (u >= 0xD800 && u <= 0xDBFF && i < text.size()) {
    char32_t v = static_cast<char16_t>(text[i]);
    if (v >= 0xDC00 && v <= 0xDFFF) {
      ++i;
      return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
    }
  }
  return (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u;
}

std::string utf16_to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) append_utf8(out, next_code_point(text, i));
  return out;
}

std::wstring utf8_to_utf16(std::string_view text) {
  std::wstring out;
  // Enough for any input: no sequence gives more units than it has octets (four octets give two
  // units).
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. Anything below it is an overlong form: C0 80
    // decodes to 0, under 0x80, and is refused.
    char32_t min = 0;
    if (c < 0x80) {
      out += static_cast<wchar_t>(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      append_utf16(out, kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    int k = 0;
    for (; k < extra && j < text.size(); ++k, ++j) {
      unsigned char d = static_cast<unsigned char>(text[j]);
      if ((d & 0xC0) != 0x80) break;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses sequences that are cut short, overlong, past U+10FFFF or that encode a surrogate.
    // For E2 82 41, k stops at 1 of 2, so E2 and then 82 each give U+FFFD, and 41 is still read as
    // A.
    if (k < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Resynchronise on the next octet: stray continuation octets each become one U+FFFD.
      append_utf16(out, kReplacement);
      ++i;
      continue;
    }
    append_utf16(out, cp);
    i = j;
  }
  return out;
}

std::wstring utf16le_to_wide(std::string_view octets) {
  std::wstring out(octets.size() / 2, L'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<wchar_t>(static_cast<unsigned char>(octets[2 * i]) |
                                  (static_cast<unsigned char>(octets[2 * i + 1]) << 8));
  return out;
}

std::string wide_to_utf16le(std::wstring_view text) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<char>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>((text[i] >> 8) & 0xFF);
  }
  return out;
}

wchar_t ansi_char_to_wide(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return static_cast<wchar_t>(kHigh[c - 0x80]);
  return static_cast<wchar_t>(c);
}

// The table search also takes the undefined octets back, so unit 0x81 returns to octet 0x81; unit
// 0x80 is not in the table and becomes '?'.
bool wide_char_to_ansi(wchar_t c, char& out) {
  char16_t u = static_cast<char16_t>(c);
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    out = static_cast<char>(u);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == u) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  out = '?';
  return false;
}

std::wstring ansi_to_wide(std::string_view octets) {
  std::wstring out(octets.size(), L'\0');
  for (size_t i = 0; i < octets.size(); ++i)
    out[i] = ansi_char_to_wide(static_cast<unsigned char>(octets[i]));
  return out;
}

std::string wide_to_ansi(std::wstring_view text) {
  std::string out(text.size(), '\0');
  // Units are converted one by one, so the length stays the same and a surrogate pair becomes two
  // question marks.
  for (size_t i = 0; i < text.size(); ++i) wide_char_to_ansi(text[i], out[i]);
  return out;
}

bool is_digit(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

bool is_space(wchar_t c) {
  switch (static_cast<char16_t>(c)) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_alpha(wchar_t c) {
  char16_t u = static_cast<char16_t>(c);
  if (u >= 0xD800 && u <= 0xDFFF) return false;
  return iswalpha_l(static_cast<wint_t>(u), unicode_ctype()) != 0;
}

wchar_t to_lower(wchar_t c) {
  char16_t u = static_cast<char16_t>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 32) : c;
  if (u >= 0xD800 && u <= 0xDFFF) return c;
  wint_t r = towlower_l(static_cast<wint_t>(u), unicode_ctype());
  // A result that does not fit one unit leaves the character as it was, so mapping a text never
  // changes its length.
  return r <= 0xFFFF ? static_cast<wchar_t>(r) : c;
}

wchar_t to_upper(wchar_t c) {
  char16_t u = static_cast<char16_t>(c);
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<wchar_t>(u - 32) : c;
  if (u >= 0xD800 && u <= 0xDFFF) return c;
  wint_t r = towupper_l(static_cast<wint_t>(u), unicode_ctype());
  return r <= 0xFFFF ? static_cast<wchar_t>(r) : c;
}

std::wstring to_lower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = to_lower(c);
  return out;
}

std::wstring to_upper(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = to_upper(c);
  return out;
}

// Orders by lower-cased code unit, not by code point or language: a surrogate pair sorts before
// U+FF01. When one text is a prefix of the other, the shorter comes first.
int compare_no_case(std::wstring_view a, std::wstring_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = static_cast<char16_t>(to_lower(a[i]));
    char16_t y = static_cast<char16_t>(to_lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool equal_no_case(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && compare_no_case(a, b) == 0;
}

std::string format(const char* fmt, ...) {
  // uselocale affects the calling thread only; the previous locale must be put back before
  // returning, or the caller's later output would change.
  locale_t previous = uselocale(c_locale());
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    // One more for the zero that vsnprintf writes, cut off again below. An empty or failed result
    // (n of 0 or less) skips this and returns an empty string.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  uselocale(previous);
  return out;
}

}  // namespace platform::text
