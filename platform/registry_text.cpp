// The registry file's text form: parsing and writing.
//
// The file, UTF-8:
//   # comment lines start with "#" or ";"
//   [HKEY_CURRENT_USER\Software\Ostrel]
//   "Log"=dword:1
//   "port"=string:"COM3:"
//   "blob"=hex(3):01,ff,20
// In names and texts, "%XXXX" stands for the UTF-16 unit XXXX; it is written for "%", the double
// quote, control characters and lone surrogates. A value or key line may end in a "; comment".
// Users edit this file by hand, so a rewrite keeps what it did not change as it was: the lines
// it read (comments, a leading byte-order mark, the spelling of values it did not touch) and,
// in their places, every line it could not understand, octet for octet.
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_model.h"
#include "platform/text.h"

namespace platform::registry::detail {
namespace {

bool is_high(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void escape_into(std::wstring& out, std::wstring_view s) {
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = static_cast<wchar_t>(static_cast<char16_t>(s[i]));
    bool pair = is_high(c) && i + 1 < s.size() && is_low(s[i + 1]);
    if (pair) {
      out += c;
      out += s[++i];
    } else if (c < 0x20 || c == 0x7F || c == L'%' || c == L'"' || is_high(c) || is_low(c)) {
      out += L'%';
      for (int shift = 12; shift >= 0; shift -= 4) out += static_cast<wchar_t>(hex[(c >> shift) & 0xF]);
    } else {
      out += c;
    }
  }
}

int hex_digit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// A "%" not followed by four hex digits stays as it is: hand-edited files are forgiven.
std::wstring unescape(std::wstring_view s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'%' && i + 4 < s.size()) {
      int v = 0;
      bool ok = true;
      for (size_t k = 1; ok && k <= 4; ++k) {
        int d = hex_digit(s[i + k]);
        ok = d >= 0;
        v = v * 16 + d;
      }
      if (ok) {
        out += static_cast<wchar_t>(v);
        i += 4;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool is_clean_string(const Value& v) {
  if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2 != 0) return false;
  size_t units = v.data.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    bool zero = v.data[2 * i] == 0 && v.data[2 * i + 1] == 0;
    if (zero != (i + 1 == units)) return false;
  }
  return true;
}

}  // namespace

std::string text_to_utf16le(std::wstring_view text) {
  return text::wide_to_utf16le(text) + std::string(2, '\0');
}

namespace {

std::wstring key_line(const Path& path) {
  std::wstring out = L"[";
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += L'\\';
    escape_into(out, path[i]);
  }
  return out + L"]";
}

std::wstring value_line(const Value& v) {
  std::wstring out = L"\"";
  escape_into(out, v.name);
  out += L"\"=";
  if (auto n = dword_of(v)) {
    out += L"dword:" + std::to_wstring(*n);
  } else if (is_clean_string(v)) {
    out += L"string:\"";
    escape_into(out, text::utf16le_to_wide(std::string_view(v.data).substr(0, v.data.size() - 2)));
    out += L'"';
  } else {
    static const wchar_t hex[] = L"0123456789abcdef";
    out += L"hex(" + std::to_wstring(v.type) + L"):";
    for (size_t i = 0; i < v.data.size(); ++i) {
      if (i) out += L',';
      unsigned char o = static_cast<unsigned char>(v.data[i]);
      out += hex[o >> 4];
      out += hex[o & 0xF];
    }
  }
  return out;
}

// The line a value was read from while it is unchanged, else its line written anew.
std::string line_of(const Key& key, const Value& v) {
  for (const auto& [was, line] : key.read)
    if (was.name == v.name && was.type == v.type && was.data == v.data) return line;
  return text::utf16_to_utf8(value_line(v));
}

}  // namespace

std::string serialize(const Model& model) {
  std::string out = model.bom ? "\xEF\xBB\xBF" : "";
  if (model.preamble.empty())
    out +=
        "# Morlenta registry. Each [key] line is followed by its values: \"name\"=dword:<number>,\n"
        "# \"name\"=string:\"<text>\" or \"name\"=hex(<type>):<octets>. In names and texts %XXXX is\n"
        "# the UTF-16 unit XXXX. Edit it while no Morlenta program runs.\n";
  for (const auto& line : model.preamble) out += line + "\n";
  for (const auto& key : model.keys) {
    out += "\n";
    out += key.header.empty() ? text::utf16_to_utf8(key_line(key.path)) : key.header;
    out += "\n";
    auto kept = key.kept.begin();
    for (size_t i = 0; i < key.values.size(); ++i) {
      for (; kept != key.kept.end() && kept->before <= i; ++kept) out += kept->octets + "\n";
      out += line_of(key, key.values[i]) + "\n";
    }
    for (; kept != key.kept.end(); ++kept) out += kept->octets + "\n";
  }
  return out;
}

namespace {

// A cursor over one line of the file.
struct Cursor {
  std::wstring_view s;
  size_t i = 0;
  void spaces() {
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
  }
  bool take(std::wstring_view word) {
    if (s.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
  }
  bool at_end() {
    spaces();
    return i == s.size();
  }
  // The end of the line or a "; comment" (or "# comment") up to it.
  bool at_end_or_comment() {
    spaces();
    return i == s.size() || s[i] == L';' || s[i] == L'#';
  }
  // A quoted text; the quote cannot occur inside, it is always escaped.
  bool quoted(std::wstring& out) {
    if (i >= s.size() || s[i] != L'"') return false;
    size_t end = s.find(L'"', i + 1);
    if (end == std::wstring_view::npos) return false;
    out = unescape(s.substr(i + 1, end - i - 1));
    i = end + 1;
    return true;
  }
  bool number(uint32_t& out) {
    uint64_t v = 0;
    size_t start = i;
    if (take(L"0x") || take(L"0X")) {
      start = i;
      while (i < s.size() && hex_digit(s[i]) >= 0 && v <= 0xFFFFFFFFu)
        v = v * 16 + static_cast<uint64_t>(hex_digit(s[i++]));
    } else {
      while (i < s.size() && s[i] >= L'0' && s[i] <= L'9' && v <= 0xFFFFFFFFu)
        v = v * 10 + static_cast<uint64_t>(s[i++] - L'0');
    }
    if (i == start || v > 0xFFFFFFFFu) return false;
    out = static_cast<uint32_t>(v);
    return true;
  }
};

bool parse_value(std::wstring_view line, Value& v) {
  Cursor c{line};
  if (!c.quoted(v.name)) return false;
  c.spaces();
  if (!c.take(L"=")) return false;
  c.spaces();
  if (c.take(L"dword:")) {
    uint32_t n;
    c.spaces();
    if (!c.number(n)) return false;
    v.type = REG_DWORD;
    v.data = dword_value({}, n).data;
  } else if (c.take(L"string:")) {
    std::wstring text;
    c.spaces();
    if (!c.quoted(text)) return false;
    v.type = REG_SZ;
    v.data = text_to_utf16le(text);
  } else if (c.take(L"hex(")) {
    if (!c.number(v.type) || !c.take(L"):")) return false;
    v.data.clear();
    c.spaces();
    while (!c.at_end_or_comment()) {
      int hi = hex_digit(c.s[c.i]);
      int lo = c.i + 1 < c.s.size() ? hex_digit(c.s[c.i + 1]) : -1;
      if (hi < 0 || lo < 0) return false;
      v.data += static_cast<char>(hi * 16 + lo);
      c.i += 2;
      c.spaces();
      if (!c.at_end_or_comment() && !c.take(L",")) return false;
      c.spaces();
    }
  } else {
    return false;
  }
  return c.at_end_or_comment();
}

// The path of a "[key]" line (a trailing comment allowed); none when it is not one we can keep.
std::optional<Path> parse_key_line(std::wstring_view line) {
  size_t close = line.size() - 1;
  if (line.back() != L']') {
    close = line.rfind(L']');
    if (close == std::wstring_view::npos) return std::nullopt;
    Cursor rest{line, close + 1};
    if (!rest.at_end_or_comment()) return std::nullopt;
  }
  // Unescape each name separately: an escaped "\" must not split a name.
  std::wstring_view inner = line.substr(1, close - 1);
  Path names;
  size_t start = 0;
  while (start <= inner.size()) {
    size_t end = inner.find(L'\\', start);
    if (end == std::wstring_view::npos) end = inner.size();
    std::wstring name = unescape(inner.substr(start, end - start));
    if (name.find(L'\\') != std::wstring::npos) return std::nullopt;
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  std::wstring joined;
  for (const auto& n : names) joined += (joined.empty() ? L"" : L"\\") + n;
  auto path = split_key(joined);
  if (!path || path->size() != names.size() || starts_with(*path, active_drivers())) return std::nullopt;
  return path;
}

// Whether octets are well-formed UTF-8 (they come back the same through UTF-16).
bool is_utf8(std::string_view octets) {
  return text::utf16_to_utf8(text::utf8_to_utf16(octets)) == octets;
}

}  // namespace

Model parse(std::string_view octets, const std::string& file) {
  Model model;
  if (octets.substr(0, 3) == "\xEF\xBB\xBF") {
    model.bom = true;
    octets.remove_prefix(3);
  }
  std::vector<size_t> strange;       // numbers of the lines not understood
  size_t current = Kept::kTrailing;  // the key whose values follow, by index
  size_t anchor = Kept::kTrailing;   // the key that keeps the lines that follow; none: the preamble
  auto end_section = [&] {
    if (anchor == Kept::kTrailing) return;
    Key& k = model.keys[anchor];
    for (auto& kept : k.kept)
      if (kept.before == k.values.size()) kept.before = Kept::kTrailing;
  };
  auto keep = [&](std::string_view raw) {
    if (anchor == Kept::kTrailing) {
      model.preamble.emplace_back(raw);
    } else {
      Key& k = model.keys[anchor];
      k.kept.push_back({k.values.size(), std::string(raw)});
    }
  };
  size_t number = 0;
  while (!octets.empty()) {
    size_t nl = octets.find('\n');
    std::string_view raw = octets.substr(0, nl);
    octets = nl == std::string_view::npos ? std::string_view() : octets.substr(nl + 1);
    ++number;
    auto not_understood = [&] {
      keep(raw);
      strange.push_back(number);
      model.strange.emplace_back(raw);
    };
    if (!is_utf8(raw)) {
      not_understood();
      continue;
    }
    std::wstring wide = text::utf8_to_utf16(raw);
    std::wstring_view line = wide;
    while (!line.empty() && (line.back() == L'\r' || line.back() == L' ' || line.back() == L'\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == L' ' || line.front() == L'\t')) line.remove_prefix(1);
    if (line.empty()) continue;  // blank lines are layout: one is written before each key
    if (line[0] == L'#' || line[0] == L';') {
      keep(raw);
      continue;
    }
    if (line.front() == L'[') {
      end_section();
      if (auto path = parse_key_line(line)) {
        add_key(model, *path);
        for (size_t i = 0; i < model.keys.size(); ++i)
          if (equal_paths(model.keys[i].path, *path)) current = anchor = i;
        if (model.keys[current].header.empty()) model.keys[current].header = raw;
        continue;
      }
      // Its values cannot be read either; they stay with it, in place.
      current = Kept::kTrailing;
      not_understood();
      continue;
    }
    Value v;
    if (current != Kept::kTrailing && line.front() == L'"' && parse_value(line, v)) {
      Key& k = model.keys[current];
      k.read.emplace_back(v, std::string(raw));
      if (Value* old = find_value(k.values, v.name))
        *old = std::move(v);
      else
        k.values.push_back(std::move(v));
      continue;
    }
    not_understood();
  }
  end_section();
  if (!strange.empty()) {
    std::wstring list;
    for (size_t i = 0; i < strange.size() && i < 10; ++i)
      list += (i ? L", " : L"") + std::to_wstring(strange[i]);
    if (strange.size() > 10) list += L", ...";
    model.not_understood = L"registry: " + text::utf8_to_utf16(file) + L": line" +
                           (strange.size() > 1 ? L"s " : L" ") + list + L" not understood, kept as written";
  }
  return model;
}

}  // namespace platform::registry::detail
