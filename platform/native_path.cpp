// Conversion between the internal and the system's path form, and the safe-replace write.
#include "platform/native_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/text.h"

namespace platform {

namespace {

// An octet of a system name that has no character of its own internally ("\" and octets that
// are not UTF-8) travels as a lone low surrogate, which no UTF-8 text can decode to: a name read
// from the system comes back to the same octets, and stays one component.
constexpr wchar_t kEscapeBase = 0xDC00;

bool is_escape(wchar_t c) {
  return c >= kEscapeBase && c <= kEscapeBase + 0xFF;
}

// The length of the well-formed UTF-8 sequence at i (no overlong form, no surrogate, nothing over
// U+10FFFF), or 0.
size_t utf8_sequence(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  size_t n;
  char32_t cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(i + k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

std::wstring from_native(std::string_view native, bool slash_separates) {
  std::wstring out;
  out.reserve(native.size());
  size_t run = 0, i = 0;
  const auto flush = [&](size_t end) {
    if (end > run) out += text::utf8_to_utf16(native.substr(run, end - run));
  };
  while (i < native.size()) {
    const char c = native[i];
    const size_t n = c == '\\' ? 0 : utf8_sequence(native, i);
    if (n > 0 && c != '/') {
      i += n;
      continue;
    }
    flush(i);
    out += slash_separates && c == '/' ? L'\\' : static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(c));
    run = ++i;
  }
  flush(i);
  return out;
}

}  // namespace

std::string native_path(std::wstring_view internal) {
  std::string out;
  out.reserve(internal.size());
  size_t run = 0, i = 0;
  while (i < internal.size()) {
    const wchar_t c = internal[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < internal.size() && internal[i + 1] >= 0xDC00 &&
        internal[i + 1] <= 0xDFFF) {
      i += 2;  // a pair, one character
      continue;
    }
    if (c != L'\\' && !is_escape(c)) {
      ++i;
      continue;
    }
    out += text::utf16_to_utf8(internal.substr(run, i - run));
    out += c == L'\\' ? '/' : static_cast<char>(c - kEscapeBase);
    run = ++i;
  }
  out += text::utf16_to_utf8(internal.substr(run));
  return out;
}

std::wstring internal_path(std::string_view native) {
  return from_native(native, true);
}

std::wstring internal_name(std::string_view native) {
  return from_native(native, false);
}

std::wstring temporary_file_pattern() {
  return L"*" + std::wstring(kTemporaryMark) + std::wstring(kTemporaryLetters, L'?');
}

bool write_file_atomically(const std::string& native_target, std::string_view octets) {
  ReplacingFile file(native_target);
  if (file.temp_path().empty()) return false;
  int fd = ::open(file.temp_path().c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < octets.size()) {
    ssize_t n = ::write(fd, octets.data() + done, octets.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  return ok && file.commit();
}

namespace {

// A name for the temporary file beside the target that nothing else uses yet.
std::string temp_name(const std::string& target) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(getpid()));
  std::string name = target + text::utf16_to_utf8(kTemporaryMark);
  for (int i = 0; i < kTemporaryLetters; ++i) name += letters[random() % (sizeof letters - 1)];
  return name;
}

// fsync on the folder holding a path, so a rename in it survives a power loss. Some file systems
// cannot sync a folder; the rename has happened all the same, so that is no failure.
void sync_folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string native_target) : target_(std::move(native_target)) {
  // The temporary file is born with the mode it will keep: the replaced file's, else what the
  // umask leaves of 0666, which the system applies itself. The umask is never changed, not even
  // for a moment: another thread's file could be created in that moment with 0666.
  struct stat st;
  bool replacing = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  mode_t mode = replacing ? st.st_mode & 07777 : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temp_name(target_);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    // The umask may have taken bits the replaced file had; give them back (never more).
    bool ok = !replacing || fchmod(fd, mode) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok)
      temp_ = std::move(temp);
    else
      ::unlink(temp.c_str());
    return;
  }
}

ReplacingFile::~ReplacingFile() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool ReplacingFile::commit() {
  if (temp_.empty()) return false;
  int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) return false;
  temp_.clear();  // renamed: nothing left to delete
  sync_folder_of(target_);
  return true;
}

}  // namespace platform
