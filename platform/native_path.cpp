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

std::string native_path(std::wstring_view internal) {
  std::string out = text::utf16_to_utf8(internal);
  for (auto& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::wstring internal_path(std::string_view native) {
  std::wstring out = text::utf8_to_utf16(native);
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  return out;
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
  std::string name = target + ".tmp-";
  for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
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
