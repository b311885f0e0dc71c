// Pseudo-terminal pairs and output devices for feeders that stand in for a GPS receiver.
#include "platform/serial/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/serial/rates.h"

namespace platform::serial {
namespace {

void set_flags(int fd, bool nonblocking) {
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  if (nonblocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int rate_on(int fd) {
  termios t;
  if (fd < 0 || tcgetattr(fd, &t) != 0) return 0;
  return detail::rate_of(cfgetospeed(&t));
}

// Writes all it can within the time-out: a full buffer (nobody reading the slave) is waited for,
// and what still does not fit is left unwritten, as a receiver's octets are lost on an unread line.
size_t write_within(int fd, const void* data, size_t size, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (fd >= 0 && done < size) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd out{fd, POLLOUT, 0};
    if (poll(&out, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
  }
  return done;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
  close();
}

bool PseudoTerminal::open() {
  close();
  int master = -1, slave = -1;
  char name[256];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
  set_flags(master, true);
  set_flags(slave, false);
  master_ = master;
  slave_ = slave;
  slave_path_ = name;
  return true;
}

int PseudoTerminal::slave_rate() const {
  return rate_on(master_);
}

bool PseudoTerminal::slave_raw() const {
  termios t;
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return false;
  return !(t.c_lflag & (ICANON | ECHO)) && !(t.c_iflag & (ICRNL | IGNCR | INLCR));
}

size_t PseudoTerminal::write(const void* data, size_t size, int timeout_ms) {
  // A slave still in cooked mode echoes what it receives; nobody else reads the master.
  char echo[1024];
  for (int i = 0; i < 64 && ::read(master_, echo, sizeof echo) > 0; ++i) {
  }
  return write_within(master_, data, size, timeout_ms);
}

void PseudoTerminal::close() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = master_ = -1;
  slave_path_.clear();
}

OutputPort::~OutputPort() {
  close();
}

bool OutputPort::open(const std::string& path) {
  close();
  // Read-write, so that opening a FIFO needs no reader yet; appending, so a regular file grows.
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &t);
  }
  fd_ = fd;
  return true;
}

int OutputPort::line_rate() const {
  return rate_on(fd_);
}

bool OutputPort::set_line_rate(int rate) {
  termios t;
  std::optional<speed_t> speed = detail::speed_of(rate);
  if (fd_ < 0 || !speed || tcgetattr(fd_, &t) != 0) return false;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8;
  cfsetispeed(&t, *speed);
  cfsetospeed(&t, *speed);
  return tcsetattr(fd_, TCSANOW, &t) == 0 && rate_on(fd_) == rate;
}

size_t OutputPort::write(const void* data, size_t size, int timeout_ms) {
  return write_within(fd_, data, size, timeout_ms);
}

void OutputPort::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform::serial
