// POSIX file calls on the native form of internal paths.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_path.h"

namespace platform::file {

// Opens regular files without blocking and moves octets in loops that hide interrupted calls and
// short transfers. The opening functions share one order: open, then fstat on the descriptor, so
// the file checked is the very one used. open() leaves the descriptor to its caller, while
// read_whole() closes its own. read() and write() advance the position that seek() sets; the _at
// forms leave it alone. When an error follows partial progress, the transfer loops return the
// count so far, so callers must compare it with what they asked for.
int open(const std::wstring& internal_path, OpenMode mode) {
  // Never waits: a FIFO or a device in a file's place would block the open (or the first read)
  // for ever. Only a regular file is kept open.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case OpenMode::read:
      flags |= O_RDONLY;
      break;
    case OpenMode::write_new:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::append:
      flags |= O_WRONLY | O_CREAT;
      break;
    case OpenMode::read_write:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  std::string path = native_path(internal_path);
  if (path.empty()) return -1;
  int fd;
  do fd = ::open(path.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Only a hint, so its result is ignored: it tells the kernel to expect scattered access rather
  // than a front-to-back read.
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  // O_APPEND is not set, so the position goes to the end just this once; a later seek can still
  // move writes elsewhere.
  if (mode == OpenMode::append && ::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::FILE* open_stream(const std::string& native_path, bool write) {
  int fd;
  do fd = ::open(native_path.c_str(),
                 (write ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st;
  std::FILE* stream = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, write ? "r+b" : "rb") : nullptr;
  // Once fdopen succeeds the stream owns the descriptor and fclose releases it, so it is closed
  // here only when there is no stream.
  if (!stream) ::close(fd);
  return stream;
}

void close(int fd) {
  // Ignores the -1 of a failed open.
  if (fd >= 0) ::close(fd);
}

bool read_whole(const std::wstring& internal_path, uint64_t max_size, std::string& out) {
  out.clear();
  std::string path = native_path(internal_path);
  if (path.empty()) return false;
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= max_size;
  // Read to the end, not to the size seen: the file may grow meanwhile, past the bound too.
  if (ok) out.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  while (ok) {
    // This is the read() of this namespace, not the system call, so EINTR is already dealt with
    // and 0 means the end.
    int64_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    out.append(chunk, static_cast<size_t>(n));
    // Checked after the append, so out can pass the bound by up to one chunk before it is cleared:
    // with max_size 100000, a file that grows meanwhile fails at 131072.
    ok = out.size() <= max_size;
  }
  if (!ok) out.clear();
  ::close(fd);
  return ok;
}

int64_t read(int fd, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? static_cast<int64_t>(done) : -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t read_at(int fd, void* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    // Buffer and offset advance together: if 100 octets are wanted at offset 50 and 30 arrive, the
    // next call asks for 70 at offset 80.
    ssize_t n =
        ::pread(fd, static_cast<char*>(buffer) + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? static_cast<int64_t>(done) : -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t write_at(int fd, const void* data, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t n =
        ::pwrite(fd, static_cast<const char*>(data) + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Unlike in the read loops, 0 counts as failure here, since repeating a write that makes no
    // progress could loop for ever.
    if (n <= 0) return done ? static_cast<int64_t>(done) : -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t write(int fd, const void* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, static_cast<const char*>(data) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done ? static_cast<int64_t>(done) : -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t seek(int fd, int64_t offset, From from) {
  int whence = from == From::start ? SEEK_SET : from == From::current ? SEEK_CUR : SEEK_END;
  return ::lseek(fd, static_cast<off_t>(offset), whence);
}

int64_t size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool truncate(int fd, int64_t length) {
  if (length < 0) return false;
  int r;
  // Also lengthens a shorter file with zeros. The file position stays put, so after a cut below it
  // the next write() leaves a gap.
  do r = ::ftruncate(fd, static_cast<off_t>(length));
  while (r != 0 && errno == EINTR);
  return r == 0;
}

bool sync(int fd) {
  return ::fsync(fd) == 0;
}

bool try_lock_exclusive(int fd) {
  int r;
  // Only EINTR is retried; a lock held elsewhere fails at once and gives false, as other errors
  // do.
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace platform::file
