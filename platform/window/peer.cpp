// The hand-over sockets: the frame layout, the listener that serves this process's windows to its
// peers, and the calls a second start makes on a running instance.
//
// A frame is a 12-octet header (magic, type, payload length; 32-bit little-endian each) and the
// payload. Requests: LIST (empty), COPYDATA (window handle u64, dwData u64, the octets), RAISE
// (window handle u64). The answer's type is the request's with kReply set: LIST answers a count
// and per window its handle, flags (1: has a parent or owner), class and title as UTF-16 units with
// a u32 count; COPYDATA and RAISE answer a status u32 and the procedure's result i64. One request
// per connection.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/window/core.h"
#include "platform/window/instance.h"

namespace platform::window {
namespace {

constexpr uint32_t kMagic = 0x4E574C4D;
constexpr uint32_t kList = 1, kCopyData = 2, kRaise = 3, kReply = 0x80;
constexpr size_t kHeaderSize = 12;
constexpr uint32_t kCopyDataHead = 16;
constexpr uint32_t kStatusReplySize = 12;
constexpr uint32_t kMaxListReply = 1 << 20;
constexpr size_t kMaxListed = 256;      // windows in one LIST answer
constexpr size_t kMaxListedText = 260;  // units of a class or title in it
// A connected peer must deliver its whole frame within this, so it cannot hold the listener.
constexpr uint32_t kFrameTimeoutMs = 2000;
constexpr uint32_t kListTimeoutMs = 2000;

constexpr uint32_t kDelivered = 0, kNoWindow = 1, kNotDelivered = 2;

using Steady = std::chrono::steady_clock;
using Deadline = Steady::time_point;

Deadline after_ms(uint32_t ms) {
  return Steady::now() + std::chrono::milliseconds(ms);
}

struct Writer {
  std::vector<uint8_t> bytes;
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  void text(std::wstring_view t) {
    t = t.substr(0, kMaxListedText);
    u32(static_cast<uint32_t>(t.size()));
    for (wchar_t unit : t) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
    }
  }
};

// Reads little-endian fields; any read past the end clears ok and yields zeros.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  bool take(size_t n) {
    if (!ok || left < n) return ok = false;
    return true;
  }
  uint64_t number(int octets) {
    if (!take(octets)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < octets; ++i) v |= uint64_t{p[i]} << (8 * i);
    p += octets, left -= octets;
    return v;
  }
  uint32_t u32() { return static_cast<uint32_t>(number(4)); }
  uint64_t u64() { return number(8); }
  std::wstring text() {
    uint32_t units = u32();
    if (units > kMaxListedText || !take(size_t{units} * 2)) return ok = false, std::wstring();
    std::wstring out;
    for (uint32_t i = 0; i < units; ++i) out += static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
    p += size_t{units} * 2, left -= size_t{units} * 2;
    return out;
  }
};

std::vector<uint8_t> make_frame(uint32_t type, const std::vector<uint8_t>& payload) {
  Writer w;
  w.u32(kMagic);
  w.u32(type);
  w.u32(static_cast<uint32_t>(payload.size()));
  w.raw(payload.data(), payload.size());
  return std::move(w.bytes);
}

// Waits until fd is ready for the events; false on time-out, error, or a signalled stop_fd.
bool wait_ready(int fd, short events, Deadline deadline, int stop_fd) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    int n = poll(fds, stop_fd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    if (stop_fd >= 0 && fds[1].revents) return false;
    if (fds[0].revents & (events | POLLHUP | POLLERR)) return true;
  }
}

bool read_exact(int fd, void* buffer, size_t size, Deadline deadline, int stop_fd) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    ssize_t n = recv(fd, p, size, 0);
    if (n > 0) {
      p += n, size -= static_cast<size_t>(n);
    } else if (n == 0) {
      return false;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_ready(fd, POLLIN, deadline, stop_fd)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool write_all(int fd, const std::vector<uint8_t>& bytes, Deadline deadline, int stop_fd) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_ready(fd, POLLOUT, deadline, stop_fd)) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// True when the process at the other end runs as this user; its pid goes to *pid.
bool same_user(int fd, int* pid) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != geteuid()) return false;
  if (pid) *pid = cred.pid;
  return true;
}

// Reads one frame whose payload may be at most limit(type) octets (a negative limit refuses the
// type); false for a bad magic, an unknown type, a payload too long or too short, or a time-out.
template <typename Limit>
bool read_frame(int fd, Deadline deadline, int stop_fd, Limit limit, uint32_t* type,
                std::vector<uint8_t>* payload) {
  uint8_t header[kHeaderSize];
  if (!read_exact(fd, header, sizeof header, deadline, stop_fd)) return false;
  Reader r{header, sizeof header};
  uint32_t magic = r.u32();
  *type = r.u32();
  uint32_t length = r.u32();
  if (magic != kMagic) return false;
  auto [least, most] = limit(*type);
  if (least < 0 || length < static_cast<uint32_t>(least) || length > static_cast<uint32_t>(most))
    return false;
  payload->resize(length);
  return read_exact(fd, payload->data(), length, deadline, stop_fd);
}

struct Range {
  long least, most;
};

Range request_limit(uint32_t type) {
  switch (type) {
    case kList:
      return {0, 0};
    case kCopyData:
      return {kCopyDataHead, kCopyDataHead + kMaxCopyDataBytes};
    case kRaise:
      return {8, 8};
    default:
      return {-1, 0};
  }
}

bool fill_address(sockaddr_un* address, const std::string& path) {
  if (path.size() >= sizeof address->sun_path) return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A connected socket to the listener at path, checked to run as this user; -1 on failure.
int connect_to(const std::string& path, int* pid) {
  sockaddr_un address;
  if (!fill_address(&address, path)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !same_user(fd, pid)) {
    close(fd);
    return -1;
  }
  return fd;
}

// One request and its answer; the answer's pid is the listener's, as the kernel reports it.
bool request(const std::string& path, uint32_t type, const std::vector<uint8_t>& payload, long reply_least,
             long reply_most, uint32_t timeout_ms, std::vector<uint8_t>* reply, int* pid) {
  int fd = connect_to(path, pid);
  if (fd < 0) return false;
  Deadline deadline = after_ms(timeout_ms);
  uint32_t type_back = 0;
  bool ok = write_all(fd, make_frame(type, payload), deadline, -1) &&
            read_frame(
                fd, deadline, -1,
                [&](uint32_t t) {
                  return t == (type | kReply) ? Range{reply_least, reply_most} : Range{-1, 0};
                },
                &type_back, reply);
  close(fd);
  return ok;
}

// What a listener hands the UI thread; shared, so a listener that stops may leave it behind.
struct Delivery {
  HWND window;
  COPYDATASTRUCT data;
  std::vector<uint8_t> octets;
  uint8_t none = 0;  // lpData for an empty record, so receivers never see a null pointer
  uint32_t status = kNotDelivered;
  LRESULT result = 0;
};

bool is_peer_target(HWND window) {
  return is_window(window) && !is_message_only(window) && !(get_style(window) & WS_CHILD);
}

class Listener {
 public:
  static std::unique_ptr<Listener> start(const std::wstring& class_name);
  ~Listener();

 private:
  Listener() = default;
  void run();
  void serve(int connection);
  std::vector<uint8_t> answer(uint32_t type, const std::vector<uint8_t>& payload);

  int listen_fd_ = -1;
  int stop_fd_ = -1;
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::thread thread_;
};

bool someone_listens(const std::string& path) {
  int fd = connect_to(path, nullptr);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::unique_ptr<Listener> Listener::start(const std::wstring& class_name) {
  std::string folder = instance_folder();
  std::string part = core::instance_file_name(class_name);
  if (folder.empty() || part.empty()) return nullptr;
  std::unique_ptr<Listener> self(new Listener);
  self->path_ = folder + "/" + part + ".sock";
  // Bound and listening under a private name first, then renamed into place, so a peer never
  // finds the name without a listener behind it.
  std::string temporary = folder + "/." + part + "." + std::to_string(getpid()) + ".tmp";
  sockaddr_un address;
  if (!fill_address(&address, temporary) || self->path_.size() >= sizeof address.sun_path) return nullptr;
  self->listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (self->listen_fd_ < 0) return nullptr;
  unlink(temporary.c_str());
  if (bind(self->listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return nullptr;
  struct stat st {};
  // Another live process serving this class keeps it; a name left by a dead one is taken over.
  if (listen(self->listen_fd_, 16) != 0 || someone_listens(self->path_) ||
      rename(temporary.c_str(), self->path_.c_str()) != 0 || lstat(self->path_.c_str(), &st) != 0) {
    unlink(temporary.c_str());
    return nullptr;
  }
  self->device_ = st.st_dev;
  self->inode_ = st.st_ino;
  self->stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (self->stop_fd_ < 0) return nullptr;
  core::allow_calls(self.get());
  self->thread_ = std::thread(&Listener::run, self.get());
  return self;
}

Listener::~Listener() {
  core::stop_calls(this);
  if (thread_.joinable()) {
    uint64_t one = 1;
    (void)!write(stop_fd_, &one, sizeof one);
    thread_.join();
  }
  if (listen_fd_ >= 0) close(listen_fd_);
  if (stop_fd_ >= 0) close(stop_fd_);
  // Remove the name only while it is still ours, not a successor's.
  struct stat st {};
  if (inode_ && lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
    unlink(path_.c_str());
}

void Listener::run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int connection = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) continue;
    serve(connection);
    close(connection);
  }
}

void Listener::serve(int connection) {
  if (!same_user(connection, nullptr)) return;
  Deadline deadline = after_ms(kFrameTimeoutMs);
  uint32_t type = 0;
  std::vector<uint8_t> payload;
  // A malformed or oversized frame is dropped: the connection closes without an answer.
  if (!read_frame(connection, deadline, stop_fd_, request_limit, &type, &payload)) return;
  std::vector<uint8_t> reply = answer(type, payload);
  write_all(connection, make_frame(type | kReply, reply), after_ms(kFrameTimeoutMs), stop_fd_);
}

std::vector<uint8_t> Listener::answer(uint32_t type, const std::vector<uint8_t>& payload) {
  Writer w;
  if (type == kList) {
    auto windows = core::snapshot_top_level();
    if (windows.size() > kMaxListed) windows.resize(kMaxListed);
    w.u32(static_cast<uint32_t>(windows.size()));
    for (auto& t : windows) {
      w.u64(reinterpret_cast<uintptr_t>(t.window));
      w.u32(t.has_parent ? 1 : 0);
      w.text(t.class_name);
      w.text(t.title);
    }
    return std::move(w.bytes);
  }
  Reader r{payload.data(), payload.size()};
  auto delivery = std::make_shared<Delivery>();
  delivery->window = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.u64()));
  std::function<LRESULT()> task;
  if (type == kCopyData) {
    delivery->data.dwData = static_cast<uintptr_t>(r.u64());
    delivery->octets.assign(r.p, r.p + r.left);
    delivery->data.cbData = static_cast<uint32_t>(delivery->octets.size());
    delivery->data.lpData = delivery->octets.empty() ? &delivery->none : delivery->octets.data();
    task = [delivery]() -> LRESULT {
      if (!is_peer_target(delivery->window)) return delivery->status = kNoWindow, 0;
      delivery->result =
          send_message(delivery->window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&delivery->data));
      delivery->status = kDelivered;
      return 0;
    };
  } else {
    task = [delivery]() -> LRESULT {
      delivery->status = is_peer_target(delivery->window) && set_foreground_window(delivery->window)
                             ? kDelivered
                             : kNoWindow;
      return 0;
    };
  }
  // When this listener is stopped meanwhile the task may still be running: leave its fields alone.
  bool ran = core::call_on_ui_thread(std::move(task), this, kHandOverTimeoutMs, nullptr);
  w.u32(ran ? delivery->status : kNotDelivered);
  w.u64(ran ? static_cast<uint64_t>(delivery->result) : 0);
  return std::move(w.bytes);
}

// The listeners of this process, one per instance class that has top-level windows here.
struct Published {
  int windows = 0;
  std::unique_ptr<Listener> listener;  // null when another process serves the class
};

std::mutex& published_lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<std::wstring, Published>& published() {
  static auto* map = new std::map<std::wstring, Published>;
  return *map;
}

// Sends a COPYDATA or RAISE frame and reads its status answer.
bool status_request(const PeerWindow& window, uint32_t type, const std::vector<uint8_t>& payload,
                    uint32_t timeout_ms, LRESULT* result) {
  std::vector<uint8_t> reply;
  int pid = 0;
  if (!request(window.socket, type, payload, kStatusReplySize, kStatusReplySize, timeout_ms, &reply, &pid))
    return false;
  // The name may have passed to another process whose handles mean nothing to us.
  if (pid != window.pid) return false;
  Reader r{reply.data(), reply.size()};
  uint32_t status = r.u32();
  auto value = static_cast<LRESULT>(r.u64());
  if (status != kDelivered) return false;
  if (result) *result = value;
  return true;
}

}  // namespace

namespace core {

void instance_window_created(const std::wstring& class_name) {
  std::lock_guard<std::mutex> hold(published_lock());
  Published& entry = published()[class_name];
  if (entry.windows++ == 0) entry.listener = Listener::start(class_name);
}

void instance_window_destroyed(const std::wstring& class_name) {
  std::unique_ptr<Listener> stopping;
  {
    std::lock_guard<std::mutex> hold(published_lock());
    auto it = published().find(class_name);
    if (it == published().end() || --it->second.windows > 0) return;
    stopping = std::move(it->second.listener);
    published().erase(it);
  }
}

void stop_instance_listener() {
  std::map<std::wstring, Published> stopping;
  std::lock_guard<std::mutex> hold(published_lock());
  stopping.swap(published());
}

}  // namespace core

std::vector<PeerWindow> list_peer_windows() {
  std::vector<PeerWindow> out;
  std::string folder = instance_folder();
  if (folder.empty()) return out;
  std::vector<std::string> sockets;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string_view name = entry->d_name;
      if (!name.starts_with('.') && name.ends_with(".sock"))
        sockets.push_back(folder + "/" + std::string(name));
    }
    closedir(dir);
  }
  std::sort(sockets.begin(), sockets.end());
  for (const auto& path : sockets) {
    std::vector<uint8_t> reply;
    int pid = 0;
    if (!request(path, kList, {}, 4, kMaxListReply, kListTimeoutMs, &reply, &pid) || pid == getpid())
      continue;
    Reader r{reply.data(), reply.size()};
    uint32_t count = r.u32();
    std::vector<PeerWindow> found;
    for (uint32_t i = 0; i < count && r.ok && i < kMaxListed; ++i) {
      PeerWindow w;
      w.handle = r.u64();
      w.has_parent = (r.u32() & 1) != 0;
      w.class_name = r.text();
      w.title = r.text();
      w.pid = pid;
      w.socket = path;
      found.push_back(std::move(w));
    }
    // A malformed answer tells nothing reliable: that peer is left out.
    if (r.ok && count <= kMaxListed) out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

bool send_copy_data(const PeerWindow& window, const COPYDATASTRUCT& data, LRESULT* result,
                    uint32_t timeout_ms) {
  if (data.cbData > kMaxCopyDataBytes || (data.cbData && !data.lpData)) return false;
  Writer w;
  w.u64(window.handle);
  w.u64(data.dwData);
  if (data.cbData) w.raw(data.lpData, data.cbData);
  return status_request(window, kCopyData, w.bytes, timeout_ms, result);
}

bool raise_peer_window(const PeerWindow& window, uint32_t timeout_ms) {
  Writer w;
  w.u64(window.handle);
  return status_request(window, kRaise, w.bytes, timeout_ms, nullptr);
}

}  // namespace platform::window
