// os::File over the platform's native file calls.
#include "foundation/file.h"

#include <climits>
#include <cstdint>

#include "foundation/path.h"
#include "platform/file.h"

namespace os {
namespace {

platform::file::OpenMode open_mode(int mode) {
  switch (mode) {
    case File::mode_read:
      return platform::file::OpenMode::read;
    case File::mode_write:
      return platform::file::OpenMode::write_new;
    case File::mode_append:
      return platform::file::OpenMode::append;
    default:
      return platform::file::OpenMode::read_write;
  }
}

// One test covers both a negative answer from a failed call and a value above 2,147,483,647, which
// an int cannot hold.
bool fits(int64_t v) {
  return v >= 0 && v <= INT_MAX;
}

}  // namespace

File::File(const std::wstring& path, int mode) {
  fd_ = platform::file::open(expand_path(path), open_mode(mode));
  // The error also guards the descriptor: the other methods test has_error first, so a negative
  // fd_ is not read, written or moved.
  if (fd_ < 0) add_error(L"can't open file '" + path + L"'");
}

File::~File() {
  platform::file::close(fd_);
}

int File::read(void* buffer, int count) {
  // The count is tested before the cast to size_t, where -1 would become a huge length.
  if (count <= 0 || has_error()) return 0;
  int64_t n = platform::file::read(fd_, buffer, static_cast<size_t>(count));
  // End of file and a failed call both give 0; a short read returns the smaller number.
  return n > 0 ? static_cast<int>(n) : 0;
}

int File::write(const void* data, int count) {
  if (count <= 0 || has_error()) return 0;
  int64_t n = platform::file::write(fd_, data, static_cast<size_t>(count));
  return n > 0 ? static_cast<int>(n) : 0;
}

int File::read_at(int position, void* buffer, int count) {
  // The position is tested here because this path does not go through seek.
  if (count <= 0 || position < 0 || has_error()) return 0;
  int64_t n = platform::file::read_at(fd_, buffer, static_cast<size_t>(count), position);
  return n > 0 ? static_cast<int>(n) : 0;
}

int File::write_at(int position, const void* data, int count) {
  if (count <= 0 || position < 0 || has_error()) return 0;
  int64_t n = platform::file::write_at(fd_, data, static_cast<size_t>(count), position);
  return n > 0 ? static_cast<int>(n) : 0;
}

int File::skip(int count) {
  if (count == 0 || has_error()) return 0;
  int64_t old = platform::file::seek(fd_, 0, platform::file::From::current);
  if (!fits(old)) return 0;
  // The target is computed in 64 bits and checked before anything moves: at position 10 a count of
  // -20 gives -10, so the result is 0 and the position stays 10.
  int64_t target = old + count;
  if (!fits(target)) return 0;  // before the start, or past the 32-bit positions
  int64_t now = platform::file::seek(fd_, target, platform::file::From::start);
  if (now != target) return 0;
  return static_cast<int>(now - old);
}

int File::size() {
  if (has_error()) return 0;
  int64_t n = platform::file::size(fd_);
  return fits(n) ? static_cast<int>(n) : 0;
}

bool File::seek(int position) {
  if (has_error() || position < 0) return false;
  // Success means landing exactly on the requested position.
  return platform::file::seek(fd_, position, platform::file::From::start) == position;
}

int File::position() {
  if (has_error()) return 0;
  int64_t p = platform::file::seek(fd_, 0, platform::file::From::current);
  return fits(p) ? static_cast<int>(p) : 0;
}

bool File::truncate(int position) {
  // seek also rejects a negative position or an earlier error, so neither is tested again. Moving
  // first leaves the position at the new end, where the next write continues; it stays moved even
  // if the truncation fails.
  if (!seek(position)) return false;
  return platform::file::truncate(fd_, position);
}

bool File::lock_exclusive() {
  return !has_error() && platform::file::try_lock_exclusive(fd_);
}

void File::flush() {
  if (has_error()) return;
  platform::file::sync(fd_);
}

}  // namespace os
