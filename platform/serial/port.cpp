// Serial port on termios: exclusive by flock, raw mode, reads by poll that an eventfd can wake.
#include "platform/serial/port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/serial/rates.h"

namespace platform::serial {
namespace {

int data_bits_of(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

tcflag_t size_flag(int data_bits) {
  switch (data_bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

LineSettings settings_of(const termios& t) {
  LineSettings s;
  s.rate = detail::rate_of(cfgetispeed(&t));
  s.data_bits = data_bits_of(t.c_cflag);
  s.parity = !(t.c_cflag & PARENB) ? Parity::none : (t.c_cflag & PARODD) ? Parity::odd : Parity::even;
  s.stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
  return s;
}

// Raw input: every octet (a CR above all) reaches the reader unchanged; no modem control
// (CLOCAL), so a missing carrier neither blocks nor hangs up the line.
void make_raw(termios& t) {
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

constexpr int kCancelPollMs = 100;

}  // namespace

Port::Port() {
  cancel_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Port::~Port() {
  close();
  if (cancel_fd_ >= 0) ::close(cancel_fd_);
}

bool Port::open(const std::string& path) {
  close();
  path_ = path;
  state_readable_ = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  auto fail = [&](int code) {
    ::close(fd);
    error_ = code;
    return false;
  };
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  // flock is the exclusion that holds for root too. Where the file system or device cannot lock
  // at all, the port is still usable (and then counts as virtual).
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return fail(EBUSY);
    if (errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) return fail(errno);
  }
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    // TIOCEXCL keeps other users' opens out as well (root bypasses it, hence the flock).
    ioctl(fd, TIOCEXCL);
    make_raw(t);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
      int code = errno;
      ioctl(fd, TIOCNXCL);
      return fail(code);
    }
    state_readable_ = true;
  }
  std::lock_guard lock(mutex_);
  fd_ = fd;
  error_ = 0;
  return true;
}

void Port::close() {
  std::lock_guard lock(mutex_);
  int fd = fd_.exchange(-1);
  if (fd < 0) return;
  // Another opener of a pseudo-terminal slave (a test feeder) keeps the terminal alive; leave it
  // open to others again (ENOTTY for a FIFO is harmless).
  ioctl(fd, TIOCNXCL);
  ::close(fd);
}

Port::StateRead Port::read_state(termios& t, int& fd) const {
  fd = fd_;
  if (fd < 0) {
    error_ = EBADF;
    return StateRead::closed;
  }
  bool ok = tcgetattr(fd, &t) == 0;
  if (!ok) error_ = errno;
  state_readable_ = ok;
  return ok ? StateRead::read : StateRead::not_readable;
}

std::optional<LineSettings> Port::line_settings() const {
  std::lock_guard lock(mutex_);
  termios t;
  int fd;
  if (read_state(t, fd) != StateRead::read) return std::nullopt;
  return settings_of(t);
}

SetResult Port::set_line(const LineSettings& settings) {
  std::lock_guard lock(mutex_);
  termios t;
  int fd;
  switch (read_state(t, fd)) {
    case StateRead::closed:
      return SetResult::failed;
    case StateRead::not_readable:
      return SetResult::state_not_readable;
    case StateRead::read:
      break;
  }
  std::optional<speed_t> speed = detail::speed_of(settings.rate);
  if (!speed || settings.data_bits < 5 || settings.data_bits > 8 ||
      (settings.stop_bits != 1 && settings.stop_bits != 2)) {
    error_ = EINVAL;
    return SetResult::failed;
  }
  const termios before = t;
  make_raw(t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  t.c_cflag |= size_flag(settings.data_bits);
  if (settings.parity != Parity::none) t.c_cflag |= PARENB;
  if (settings.parity == Parity::odd) t.c_cflag |= PARODD;
  if (settings.stop_bits == 2) t.c_cflag |= CSTOPB;
  cfsetispeed(&t, *speed);
  cfsetospeed(&t, *speed);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    error_ = errno;
    return SetResult::failed;
  }
  // tcsetattr succeeds when any part was taken: a UART that cannot do the rate keeps its own, and
  // a pseudo-terminal is always 8 bits without parity.
  termios check;
  if (tcgetattr(fd, &check) != 0 || !(settings_of(check) == settings)) {
    tcsetattr(fd, TCSANOW, &before);
    error_ = EINVAL;
    return SetResult::failed;
  }
  return SetResult::done;
}

bool Port::purge() {
  std::lock_guard lock(mutex_);
  int fd = fd_;
  if (fd < 0 || tcflush(fd, TCIOFLUSH) != 0) {
    error_ = fd < 0 ? EBADF : errno;
    return false;
  }
  return true;
}

ReadResult Port::read(void* buffer, size_t max, int timeout_ms) {
  if (cancelled_) return {0, ReadStatus::cancelled};
  int fd = fd_;  // only this thread closes, so fd stays valid for the call
  if (fd < 0) {
    error_ = EBADF;
    return {0, ReadStatus::failed};
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {cancel_fd_, POLLIN, 0}};
    int wait = -1;
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // Without the event (no descriptor was left for it) the flag is looked at every 100 ms.
    bool sliced = cancel_fd_ < 0 && (wait < 0 || wait > kCancelPollMs);
    int r = poll(p, cancel_fd_ >= 0 ? 2 : 1, sliced ? kCancelPollMs : wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return {0, ReadStatus::failed};
    }
    if (cancelled_ || (cancel_fd_ >= 0 && p[1].revents)) return {0, ReadStatus::cancelled};
    if (r == 0) {
      if (sliced) continue;
      return {0, ReadStatus::timed_out};
    }
    if (p[0].revents & POLLNVAL) {
      error_ = EBADF;
      return {0, ReadStatus::failed};
    }
    ssize_t n = ::read(fd, buffer, max);
    if (n > 0) return {static_cast<size_t>(n), ReadStatus::data};
    if (n == 0) return {0, ReadStatus::hung_up};
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (p[0].revents & (POLLHUP | POLLERR)) return {0, ReadStatus::hung_up};
      // Readable but nothing there (another reader took it): wait out the rest of the time-out.
      if (timeout_ms >= 0 && Clock::now() >= deadline) return {0, ReadStatus::timed_out};
      continue;
    }
    error_ = errno;
    return {0, errno == EIO ? ReadStatus::hung_up : ReadStatus::failed};
  }
}

void Port::request_cancel() {
  cancelled_ = true;
  if (cancel_fd_ >= 0) {
    uint64_t one = 1;
    ssize_t ignored = ::write(cancel_fd_, &one, sizeof one);
    (void)ignored;
  }
}

bool can_open_again(const std::string& path) {
  Port second;
  return second.open(path);
}

}  // namespace platform::serial
