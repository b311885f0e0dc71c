// Conversion between the internal and the system's path form, and the safe-replace write.
#include "platform/native_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  return ok && file.commit();
}

ReplacingFile::ReplacingFile(std::string native_target) : target_(std::move(native_target)) {
  std::string temp = target_ + ".tmp-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  // Keep the permissions of the file being replaced, else the usual 0644 under the umask.
  mode_t mode = 0666;
  mode_t mask = umask(0);
  umask(mask);
  mode &= ~mask;
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) mode = st.st_mode & 07777;
  bool ok = fchmod(fd, mode) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok)
    temp_ = std::move(temp);
  else
    ::unlink(temp.c_str());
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
  if (ok) temp_.clear();  // renamed: nothing left to delete
  return ok;
}

}  // namespace platform
