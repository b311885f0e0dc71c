// The registry store over its text file: parsing, writing, change detection and locking.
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
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/native_path.h"
#include "platform/text.h"

namespace platform::registry {
namespace {

using Path = std::vector<std::wstring>;

// A line of the file kept as it was, placed before the value it preceded when read.
struct Kept {
  static constexpr size_t kTrailing = static_cast<size_t>(-1);  // after every value, new ones too
  size_t before = kTrailing;
  std::string octets;  // without its line end
};

struct Key {
  Path path;
  std::vector<Value> values;
  std::string header;                               // its line as read; empty when made here
  std::vector<std::pair<Value, std::string>> read;  // values as read, with their lines
  std::vector<Kept> kept;
};

struct Model {
  std::vector<Key> keys;              // in order of creation
  std::vector<std::string> preamble;  // lines before the first key
  bool bom = false;
  std::vector<std::string> strange;  // the lines reading did not understand
  std::wstring not_understood;       // the same for the log, by line number; empty when none
};

constexpr const wchar_t* kRoots[] = {L"HKEY_CLASSES_ROOT", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",
                                     L"HKEY_CURRENT_USER"};
constexpr size_t kMaxKeyName = 255;
// The registry holds a few settings and port names: a file this large is damaged, not ours to
// read (it would cost many times its size in memory), and is kept aside unread.
constexpr off_t kMaxFileSize = 4 << 20;

bool same(std::wstring_view a, std::wstring_view b) {
  return text::equal_no_case(a, b);
}

// Splits a key path; none when it has no known root or a name is too long.
std::optional<Path> split_key(std::wstring_view key) {
  Path path;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find(L'\\', start);
    if (end == std::wstring_view::npos) end = key.size();
    if (end > start) {
      if (end - start > kMaxKeyName) return std::nullopt;
      path.emplace_back(key.substr(start, end - start));
    }
    start = end + 1;
  }
  if (path.empty()) return std::nullopt;
  for (const wchar_t* root : kRoots) {
    if (same(path[0], root)) {
      path[0] = root;
      return path;
    }
  }
  return std::nullopt;
}

bool starts_with(const Path& path, const Path& prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (!same(path[i], prefix[i])) return false;
  return true;
}

bool equal_paths(const Path& a, const Path& b) {
  return a.size() == b.size() && starts_with(a, b);
}

const Path& active_drivers() {
  static const Path path{L"HKEY_LOCAL_MACHINE", L"Drivers", L"Active"};
  return path;
}

Key* find_key(Model& model, const Path& path) {
  for (auto& key : model.keys)
    if (equal_paths(key.path, path)) return &key;
  return nullptr;
}

Value* find_value(std::vector<Value>& values, std::wstring_view name) {
  for (auto& v : values)
    if (same(v.name, name)) return &v;
  return nullptr;
}

// Adds the key and its missing parents (roots are implied and need no entry unless they hold
// values); returns the key.
Key& add_key(Model& model, const Path& path) {
  for (size_t n = path.size() == 1 ? 1 : 2; n <= path.size(); ++n) {
    Path prefix(path.begin(), path.begin() + static_cast<long>(n));
    if (!find_key(model, prefix)) model.keys.push_back({prefix, {}, {}, {}, {}});
  }
  return *find_key(model, path);
}

// Names of the direct children of path among the given paths (implied ones included), in order.
std::vector<std::wstring> children(const std::vector<const Path*>& paths, const Path& parent) {
  std::vector<std::wstring> out;
  for (const Path* p : paths) {
    if (p->size() <= parent.size() || !starts_with(*p, parent)) continue;
    const std::wstring& name = (*p)[parent.size()];
    bool seen = false;
    for (const auto& o : out) seen = seen || same(o, name);
    if (!seen) out.push_back(name);
  }
  return out;
}

// --- the text form --------------------------------------------------------------------------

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

std::string text_to_utf16le(std::wstring_view text) {
  return text::wide_to_utf16le(text) + std::string(2, '\0');
}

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

// --- the synthesised drivers key ------------------------------------------------------------

std::mutex g_provider_mutex;
SyntheticProvider g_provider;

struct Synthetic {
  std::vector<Path> paths;  // full paths
  std::vector<std::vector<Value>> values;
};

Synthetic synthesise() {
  SyntheticProvider provider;
  {
    std::lock_guard<std::mutex> lock(g_provider_mutex);
    provider = g_provider;
  }
  Synthetic out;
  if (!provider) return out;
  for (auto& key : provider()) {
    Path path = active_drivers();
    auto rel = split_key(L"HKEY_LOCAL_MACHINE\\" + key.path);
    if (!rel || rel->size() < 2) continue;
    path.insert(path.end(), rel->begin() + 1, rel->end());
    out.paths.push_back(std::move(path));
    out.values.push_back(std::move(key.values));
  }
  return out;
}

// --- change detection -----------------------------------------------------------------------

struct Signature {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long mtime_sec = 0, mtime_nsec = 0;
  bool operator==(const Signature&) const = default;
};

Signature signature_of(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_size, static_cast<long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// Holds an exclusive flock on the lock file beside the registry for as long as it lives.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int r;
    do r = flock(fd_, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

enum class Outcome { failed, unchanged, changed };

}  // namespace

struct Store::Impl {
  std::string path;
  std::mutex mutex;
  Model model;
  Signature signature;
  bool loaded = false;
  bool unreadable = false;
  // The file last read or written stays open: while its inode is in use no new file can get its
  // number, so a replacement by another process always shows as a new inode, however quickly it
  // follows (timestamps are too coarse to tell two quick writes apart).
  int held_fd = -1;
  std::wstring report;                    // not yet taken
  std::vector<std::string> last_strange;  // so one damage is told once, not at every reading

  ~Impl() { hold(-1); }
  void hold(int fd) {
    if (held_fd >= 0) ::close(held_fd);
    held_fd = fd;
  }

  // Re-reads the file when it is not the one last read. Called with the mutex held.
  void refresh() {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      unreadable = errno != ENOENT && errno != ENOTDIR;
      if (!unreadable) model = {};
      signature = {};
      hold(-1);
      loaded = !unreadable;
      return;
    }
    if (loaded && signature == signature_of(st)) return;
    if (S_ISREG(st.st_mode) && st.st_size > kMaxFileSize && keep_aside()) return;
    // Never waits: a FIFO in the file's place is refused, not read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    std::string octets;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
    if (ok) {
      octets.resize(static_cast<size_t>(st.st_size));
      size_t done = 0;
      while (ok && done < octets.size()) {
        ssize_t n = ::read(fd, octets.data() + done, octets.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank: take what is there
        done += static_cast<size_t>(n);
      }
      octets.resize(done);
    }
    unreadable = !ok;
    if (!ok) {
      if (fd >= 0) ::close(fd);
      model = {};
      loaded = false;
      return;
    }
    hold(fd);
    model = parse(octets, path);
    if (model.strange != last_strange) {
      last_strange = model.strange;
      report = model.not_understood;
    }
    signature = signature_of(st);
    loaded = true;
  }

  // Moves a file over the limit to "<path>.damaged" (numbered when taken) and starts afresh, as
  // with no file; false when it could not be moved.
  bool keep_aside() {
    for (int n = 0; n < 100; ++n) {
      const std::string kept = path + ".damaged" + (n ? "-" + std::to_string(n) : "");
      if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
        report = L"registry: " + text::utf8_to_utf16(path) + L" is larger than a registry file can be, kept as " +
                 text::utf8_to_utf16(kept);
        model = {};
        signature = {};
        hold(-1);
        unreadable = false;
        loaded = true;
        return true;
      }
      if (errno != EEXIST) break;
    }
    return false;
  }

  // Applies a change to the file's latest content under the lock file; called with the mutex held.
  bool modify(const std::function<Outcome(Model&)>& change) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FileLock lock(path + ".lock");
    if (!lock.held()) return false;
    loaded = false;
    refresh();
    if (unreadable) return false;
    Model next = model;
    Outcome outcome = change(next);
    if (outcome != Outcome::changed) return outcome == Outcome::unchanged;
    if (!write_file_atomically(path, serialize(next))) {
      loaded = false;
      return false;
    }
    model = std::move(next);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0) {
      signature = signature_of(st);
      hold(fd);
    } else {
      if (fd >= 0) ::close(fd);
      loaded = false;
    }
    return true;
  }
};

Store::Store(std::string native_path) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(native_path);
}
Store::~Store() = default;

const std::string& Store::path() const {
  return impl_->path;
}

std::wstring Store::take_report() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return std::exchange(impl_->report, {});
}

bool Store::open_key(std::wstring_view key, bool create) {
  auto path = split_key(key);
  if (!path) return false;
  if (path->size() == 1) return true;
  if (starts_with(*path, active_drivers())) {
    if (path->size() == active_drivers().size()) return true;
    for (const auto& p : synthesise().paths)
      if (starts_with(p, *path)) return true;
    return false;
  }
  bool implied = starts_with(active_drivers(), *path);  // the parents of the synthesised key
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->refresh();
  if (find_key(impl_->model, *path)) return true;
  if (!create) return implied;
  return impl_->modify([&](Model& m) {
    if (find_key(m, *path)) return Outcome::unchanged;
    add_key(m, *path);
    return Outcome::changed;
  });
}

std::optional<Value> Store::get_value(std::wstring_view key, std::wstring_view name) {
  auto path = split_key(key);
  if (!path) return std::nullopt;
  if (starts_with(*path, active_drivers())) {
    Synthetic s = synthesise();
    for (size_t i = 0; i < s.paths.size(); ++i)
      if (equal_paths(s.paths[i], *path))
        if (Value* v = find_value(s.values[i], name)) return *v;
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->refresh();
  Key* k = find_key(impl_->model, *path);
  if (!k) return std::nullopt;
  if (Value* v = find_value(k->values, name)) return *v;
  return std::nullopt;
}

std::vector<Value> Store::values(std::wstring_view key) {
  auto path = split_key(key);
  if (!path) return {};
  if (starts_with(*path, active_drivers())) {
    Synthetic s = synthesise();
    for (size_t i = 0; i < s.paths.size(); ++i)
      if (equal_paths(s.paths[i], *path)) return s.values[i];
    return {};
  }
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->refresh();
  Key* k = find_key(impl_->model, *path);
  return k ? k->values : std::vector<Value>{};
}

bool Store::set_value(std::wstring_view key, const Value& value) {
  auto path = split_key(key);
  if (!path || starts_with(*path, active_drivers())) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->modify([&](Model& m) {
    Key& k = add_key(m, *path);
    if (Value* old = find_value(k.values, value.name)) {
      if (old->type == value.type && old->data == value.data) return Outcome::unchanged;
      old->type = value.type;
      old->data = value.data;
    } else {
      k.values.push_back(value);
    }
    return Outcome::changed;
  });
}

bool Store::delete_value(std::wstring_view key, std::wstring_view name) {
  auto path = split_key(key);
  if (!path || starts_with(*path, active_drivers())) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  bool existed = false;
  bool ok = impl_->modify([&](Model& m) {
    Key* k = find_key(m, *path);
    if (!k) return Outcome::unchanged;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (same(it->name, name)) {
        k->values.erase(it);
        existed = true;
        return Outcome::changed;
      }
    }
    return Outcome::unchanged;
  });
  return ok && existed;
}

bool Store::delete_key(std::wstring_view key) {
  auto path = split_key(key);
  if (!path || path->size() == 1 || starts_with(*path, active_drivers())) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  bool existed = false;
  bool ok = impl_->modify([&](Model& m) {
    // The lines kept in a deleted key were never understood, so they are not the user's to lose:
    // they move to the key before it.
    std::vector<Key> left;
    for (auto& k : m.keys) {
      if (!starts_with(k.path, *path)) {
        left.push_back(std::move(k));
        continue;
      }
      existed = true;
      for (auto& kept : k.kept) {
        if (left.empty())
          m.preamble.push_back(std::move(kept.octets));
        else
          left.back().kept.push_back({Kept::kTrailing, std::move(kept.octets)});
      }
    }
    m.keys = std::move(left);
    return existed ? Outcome::changed : Outcome::unchanged;
  });
  return ok && existed;
}

std::vector<std::wstring> Store::sub_keys(std::wstring_view key) {
  auto path = split_key(key);
  if (!path) return {};
  if (starts_with(*path, active_drivers())) {
    Synthetic s = synthesise();
    std::vector<const Path*> paths;
    for (const auto& p : s.paths) paths.push_back(&p);
    return children(paths, *path);
  }
  std::vector<std::wstring> out;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->refresh();
    if (path->size() > 1 && !find_key(impl_->model, *path) && !starts_with(active_drivers(), *path))
      return {};
    std::vector<const Path*> paths;
    for (const auto& k : impl_->model.keys) paths.push_back(&k.path);
    out = children(paths, *path);
  }
  // The parents of the synthesised key list it although the file does not hold it.
  if (starts_with(active_drivers(), *path)) {
    const std::wstring& next = active_drivers()[path->size()];
    bool seen = false;
    for (const auto& o : out) seen = seen || same(o, next);
    if (!seen) out.push_back(next);
  }
  return out;
}

std::string default_path() {
  if (const char* p = std::getenv("MORLENTA_REGISTRY"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
    return std::string(x) + "/morlenta/registry";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    struct passwd pw, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) home = found->pw_dir;
  }
  if (home.empty()) return {};
  return home + "/.config/morlenta/registry";
}

namespace {
std::mutex g_store_mutex;
std::unique_ptr<Store> g_store;
}  // namespace

Store& store() {
  std::lock_guard<std::mutex> lock(g_store_mutex);
  if (!g_store) g_store = std::make_unique<Store>(default_path());
  return *g_store;
}

void reset_store() {
  std::lock_guard<std::mutex> lock(g_store_mutex);
  g_store.reset();
}

void set_active_drivers_provider(SyntheticProvider provider) {
  std::lock_guard<std::mutex> lock(g_provider_mutex);
  g_provider = std::move(provider);
}

Value string_value(std::wstring name, std::wstring_view text) {
  return {std::move(name), REG_SZ, text_to_utf16le(text)};
}

Value dword_value(std::wstring name, uint32_t number) {
  std::string data;
  for (int k = 0; k < 4; ++k) data += static_cast<char>((number >> (8 * k)) & 0xFF);
  return {std::move(name), REG_DWORD, data};
}

std::optional<uint32_t> dword_of(const Value& value) {
  if (value.type != REG_DWORD || value.data.size() != 4) return std::nullopt;
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
  return n;
}

}  // namespace platform::registry
