// The per-user instance folder, the instance lock, and the copy-data text layout.
#include "platform/window/instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/text.h"
#include "platform/window/core.h"

namespace platform::window {
namespace {

// Longest file name part we make; keeps socket paths within sun_path with room for the folder.
constexpr size_t kMaxFileNamePart = 64;

// Makes (or accepts) a folder of this user closed to others. A folder that is a symlink, belongs
// to someone else or cannot be closed is refused: another user must not see or plant our sockets.
bool ensure_private_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

namespace core {

std::string instance_file_name(std::wstring_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text::utf16_to_utf8(name)) {
    bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out.size() <= kMaxFileNamePart ? out : std::string();
}

}  // namespace core

std::string instance_folder() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') folder = std::string(runtime) + "/morlenta";
  if (folder.empty() || !ensure_private_folder(folder)) {
    folder = "/tmp/morlenta-" + std::to_string(geteuid());
    if (!ensure_private_folder(folder)) return {};
  }
  const char* space = std::getenv("MORLENTA_INSTANCE_NAMESPACE");
  if (space && *space) {
    std::string part = core::instance_file_name(text::utf8_to_utf16(space));
    if (part.empty()) return {};
    folder += "/" + part;
    if (!ensure_private_folder(folder)) return {};
  }
  return folder;
}

bool InstanceLock::open_and_lock(std::wstring_view name, bool wait) {
  release();
  std::string folder = instance_folder();
  std::string part = core::instance_file_name(name);
  if (folder.empty() || part.empty()) return false;
  std::string path = folder + "/" + part + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  int rc;
  do rc = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool InstanceLock::acquire(std::wstring_view name) {
  return open_and_lock(name, true);
}
bool InstanceLock::try_acquire(std::wstring_view name) {
  return open_and_lock(name, false);
}
bool InstanceLock::acquire_within(std::wstring_view name, uint32_t timeout_ms) {
  // flock has no time limit of its own; a holder that is stopped must not stop the waiter too.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (open_and_lock(name, false)) return true;
    if (instance_folder().empty() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void InstanceLock::release() {
  if (fd_ < 0) return;
  // The file stays: removing it would let a waiter lock a file that a newcomer no longer sees.
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

std::vector<uint8_t> copy_data_from_text(std::wstring_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (wchar_t unit : text) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
  }
  return out;
}

std::wstring text_from_copy_data(const COPYDATASTRUCT& data) {
  std::wstring out;
  if (!data.lpData) return out;
  const auto* bytes = static_cast<const uint8_t*>(data.lpData);
  out.reserve(data.cbData / 2);
  for (uint32_t i = 0; i + 1 < data.cbData; i += 2)
    out += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
  return out;
}

}  // namespace platform::window
