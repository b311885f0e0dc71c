// File and folder operations over POSIX calls.
#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/dir.h"
#include "platform/native_path.h"
#include "platform/text.h"

namespace platform::fs {
namespace {

std::atomic<bool> g_force_fallback{false};

uint64_t local_file_time(int64_t seconds, uint32_t nanoseconds) {
  uint64_t utc = 0, local = 0;
  if (!calendar::from_unix(seconds, nanoseconds, utc)) return 0;
  return calendar::utc_to_local(utc, local) ? local : 0;
}

// For file systems without renameat2's no-replace flag. A hard link fails on an existing target,
// so files keep the guarantee; folders (and file systems without hard links) fall back to a check
// before the rename, which leaves only a race with another writer.
int move_by_link(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  if (errno == EEXIST) return EEXIST;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The nearest existing folder or file on the path, so a folder still to be made is measured on
// the volume it will live on.
bool volume_of(std::wstring_view path, struct statvfs& out) {
  std::string p = native_path(path);
  for (;;) {
    if (::statvfs(p.empty() ? "." : p.c_str(), &out) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) return false;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t cut = p.find_last_of('/');
    if (p.empty() || p == "/") return false;
    p = cut == std::string::npos ? std::string() : p.substr(0, cut == 0 ? 1 : cut);
  }
}

// folder + "\\" + name, without doubling a separator; name alone when folder is empty.
std::wstring join(const std::wstring& folder, std::wstring_view name) {
  if (folder.empty()) return std::wstring(name);
  const wchar_t last = folder.back();
  return folder + (last == L'\\' || last == L'/' ? L"" : L"\\") + std::wstring(name);
}

}  // namespace

Info stat(std::wstring_view path) {
  Info info;
  std::string p = native_path(path);
  struct statx sx;
  if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    info.error = errno;
    return info;
  }
  bool folder = S_ISDIR(sx.stx_mode);
  info.attributes = folder ? kDirectory : kFile;
  if ((sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) info.attributes |= kReadOnly;
  info.size = folder ? 0 : sx.stx_size;
  info.modified = local_file_time(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  info.created = (sx.stx_mask & STATX_BTIME) ? local_file_time(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                             : info.modified;
  return info;
}

bool exists(std::wstring_view path) {
  struct stat st;
  return ::stat(native_path(path).c_str(), &st) == 0;
}

bool same_file(std::wstring_view a, std::wstring_view b) {
  struct stat sa, sb;
  if (::lstat(native_path(a).c_str(), &sa) != 0 || ::lstat(native_path(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int move_no_replace(std::wstring_view from, std::wstring_view to) {
  std::string f = native_path(from), t = native_path(to);
  if (!g_force_fallback.load()) {
    if (::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  }
  return move_by_link(f, t);
}

bool make_directory(std::wstring_view path) {
  std::string p = native_path(path);
  if (::mkdir(p.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directories(std::wstring_view path) {
  // Outermost first; each step may fail harmlessly on a folder that exists.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      if (path[i - 1] != L'\\' && path[i - 1] != L'/') make_directory(path.substr(0, i));
    }
  }
  struct stat st;
  return ::stat(native_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(std::wstring_view path) {
  return ::unlink(native_path(path).c_str()) == 0;
}

bool remove_directory(std::wstring_view path) {
  return ::rmdir(native_path(path).c_str()) == 0;
}

uint64_t volume_free_bytes(std::wstring_view path) {
  struct statvfs v;
  return volume_of(path, v) ? static_cast<uint64_t>(v.f_bavail) * v.f_frsize : 0;
}

uint64_t volume_free_bytes_native(const std::string& native) {
  struct statvfs v;
  if (::statvfs(native.empty() ? "." : native.c_str(), &v) == 0)
    return static_cast<uint64_t>(v.f_bavail) * v.f_frsize;
  return volume_of(internal_path(native), v) ? static_cast<uint64_t>(v.f_bavail) * v.f_frsize : 0;
}

uint64_t volume_total_bytes(std::wstring_view path) {
  struct statvfs v;
  return volume_of(path, v) ? static_cast<uint64_t>(v.f_blocks) * v.f_frsize : 0;
}

std::wstring resolve_ignoring_case(std::wstring_view path) {
  if (path.empty() || exists(path)) return std::wstring(path);
  std::wstring resolved;
  size_t at = 0;
  if (path[0] == L'\\' || path[0] == L'/') {
    resolved = L"\\";
    at = 1;
  }
  while (at < path.size()) {
    size_t end = path.find_first_of(L"\\/", at);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    std::wstring next = join(resolved, part);
    if (part != L"." && part != L".." && !exists(next)) {
      // The listing is sorted by name without regard to case, so the first match is taken.
      const std::vector<dir::Entry> entries = dir::find(join(resolved.empty() ? L"." : resolved, L"*"));
      auto match = std::find_if(entries.begin(), entries.end(),
                                [&](const dir::Entry& e) { return text::equal_no_case(e.name, part); });
      if (match == entries.end()) return std::wstring(path);
      next = join(resolved, match->name);
    }
    resolved = std::move(next);
  }
  return resolved;
}

namespace testing {
void force_move_fallback(bool on) {
  g_force_fallback.store(on);
}
}  // namespace testing

}  // namespace platform::fs
