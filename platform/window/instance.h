// Single instance across processes: a per-user lock that orders the programs' starts, and the
// hand-over sockets through which a second start finds a running instance's windows and gives them
// its command line (WM_COPYDATA) or brings one of them to the foreground.
//
// A process publishes itself while it has a top-level window of a class that begins with
// kInstanceClassPrefix: that window's class names a Unix socket in the instance folder, served by a
// small listener thread. A peer asks over it for the process's top-level windows (class, title,
// whether it has a parent or owner, topmost first), hands a window a copy-data record (delivered to
// its procedure on the UI thread as a sent message; the peer waits for the answer), or raises a
// window. Both ends check that the other runs as the same user; frames are capped and a malformed
// one is dropped without an answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/messages.h"

namespace platform::window {

inline constexpr std::wstring_view kInstanceClassPrefix = L"SkinnerClass_";
// The most octets one copy-data record may carry between processes.
inline constexpr uint32_t kMaxCopyDataBytes = 64 * 1024;
// How long a sender waits, by default, for the receiving procedure's answer.
inline constexpr uint32_t kHandOverTimeoutMs = 5000;

// The per-user folder of locks and sockets: $XDG_RUNTIME_DIR/morlenta, else (unset, or that
// cannot be had) /tmp/morlenta-<uid>,
// then the sub-folder MORLENTA_INSTANCE_NAMESPACE names when that is set (so parallel tests stay
// apart). Each level is made 0700 and refused unless it is a real folder of this user closed to
// others. Empty when no such folder can be had.
std::string instance_folder();

// A lock that holds across processes: flock on "<name>.lock" in the instance folder, opened
// O_CLOEXEC. The kernel frees it when the process dies; two objects in one process exclude each
// other like two processes do.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Waits without time limit until this object holds the lock; false when the lock file cannot be
  // opened (nothing is held then).
  bool acquire(std::wstring_view name);
  // Takes the lock only when nobody holds it.
  bool try_acquire(std::wstring_view name);
  // Waits at most timeout_ms for the lock; false when it stayed held (or cannot be opened).
  bool acquire_within(std::wstring_view name, uint32_t timeout_ms);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  bool open_and_lock(std::wstring_view name, bool wait);
  int fd_ = -1;
};

// UTF-16 text as copy-data octets (each unit little-endian, no terminator: cbData = 2 x units),
// and back (an odd last octet is dropped).
std::vector<uint8_t> copy_data_from_text(std::wstring_view text);
std::wstring text_from_copy_data(const COPYDATASTRUCT& data);

// A top-level window of another running process of this user.
struct PeerWindow {
  uint64_t handle = 0;  // its handle in that process
  int pid = 0;
  bool has_parent = false;  // it has a parent or an owner
  std::wstring class_name;
  std::wstring title;
  std::string socket;  // where that process listens
};

// The top-level windows of every other publishing process, each process's topmost first.
std::vector<PeerWindow> list_peer_windows();
// Delivers WM_COPYDATA (wParam 0, lParam the record) to the peer's window and waits for its
// procedure's answer; false when it was not delivered in time, the window is gone, or the record
// is longer than kMaxCopyDataBytes.
bool send_copy_data(const PeerWindow& window, const COPYDATASTRUCT& data, LRESULT* result = nullptr,
                    uint32_t timeout_ms = kHandOverTimeoutMs);
// Brings the peer's window to the foreground; false when that did not happen in time.
bool raise_peer_window(const PeerWindow& window, uint32_t timeout_ms = kHandOverTimeoutMs);

}  // namespace platform::window
