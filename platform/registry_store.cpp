// The registry store over its text file: change detection, locking, and the keys' operations.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/native_path.h"
#include "platform/registry.h"
#include "platform/registry_model.h"
#include "platform/text.h"

namespace platform::registry {
namespace detail {
namespace {

constexpr const wchar_t* kRoots[] = {L"HKEY_CLASSES_ROOT", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS",
                                     L"HKEY_CURRENT_USER"};
constexpr size_t kMaxKeyName = 255;
// The registry holds a few settings and port names: a file this large is damaged, not ours to
// read (it would cost many times its size in memory), and is kept aside unread.
constexpr off_t kMaxFileSize = 4 << 20;

}  // namespace

bool same(std::wstring_view a, std::wstring_view b) {
  return text::equal_no_case(a, b);
}

// Splits a key path; none when it has no known root or a name is too long.
std::optional<Path> split_key(std::wstring_view key) {
  Path path;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find(L'\\', start);
    if (end == std::wstring_view::npos) end = key.size();
    if (end > start) {
      if (end - start > kMaxKeyName) return std::nullopt;
      path.emplace_back(key.substr(start, end - start));
    }
    start = end + 1;
  }
  if (path.empty()) return std::nullopt;
  for (const wchar_t* root : kRoots) {
    if (same(path[0], root)) {
      path[0] = root;
      return path;
    }
  }
  return std::nullopt;
}

bool starts_with(const Path& path, const Path& prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (!same(path[i], prefix[i])) return false;
  return true;
}

bool equal_paths(const Path& a, const Path& b) {
  return a.size() == b.size() && starts_with(a, b);
}

const Path& active_drivers() {
  static const Path path{L"HKEY_LOCAL_MACHINE", L"Drivers", L"Active"};
  return path;
}

Key* find_key(Model& model, const Path& path) {
  for (auto& key : model.keys)
    if (equal_paths(key.path, path)) return &key;
  return nullptr;
}

Value* find_value(std::vector<Value>& values, std::wstring_view name) {
  for (auto& v : values)
    if (same(v.name, name)) return &v;
  return nullptr;
}

// Adds the key and its missing parents (roots are implied and need no entry unless they hold
// values); returns the key.
Key& add_key(Model& model, const Path& path) {
  for (size_t n = path.size() == 1 ? 1 : 2; n <= path.size(); ++n) {
    Path prefix(path.begin(), path.begin() + static_cast<long>(n));
    if (!find_key(model, prefix)) model.keys.push_back({prefix, {}, {}, {}, {}});
  }
  return *find_key(model, path);
}

// Names of the direct children of path among the given paths (implied ones included), in order.
std::vector<std::wstring> children(const std::vector<const Path*>& paths, const Path& parent) {
  std::vector<std::wstring> out;
  for (const Path* p : paths) {
    if (p->size() <= parent.size() || !starts_with(*p, parent)) continue;
    const std::wstring& name = (*p)[parent.size()];
    bool seen = false;
    for (const auto& o : out) seen = seen || same(o, name);
    if (!seen) out.push_back(name);
  }
  return out;
}

}  // namespace detail

using namespace detail;

namespace {

// ---- Change detection -----------------------------------------------------------------------

struct Signature {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long mtime_sec = 0, mtime_nsec = 0;
  bool operator==(const Signature&) const = default;
};

Signature signature_of(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_size, static_cast<long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

// Holds an exclusive flock on the lock file beside the registry for as long as it lives.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int r;
    do r = flock(fd_, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

enum class Outcome { failed, unchanged, changed };

// Tells what changed in the registry file's folder since the last look, without a look at the
// path itself: a settings read as often as every second then costs one read of the notification
// queue, not a walk of the path. Events are queued by the writing call itself, so a change another
// process has made is never missed, and one written to the file in place is seen even when it
// leaves its size and time as they were. Knows nothing (the file may have changed) while it has no
// watch: no folder yet, no notification instance left, or the folder itself moved.
class FolderWatch {
 public:
  enum class Change { none, beside, file };
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Before the file is looked at, so a change between the look and the watch is never lost.
  void arm(const std::string& file) {
    if (wd_ >= 0) return;
    if (fd_ < 0) fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    const std::filesystem::path p(file);
    name_ = p.filename().string();
    const std::string folder = p.parent_path().string();
    wd_ = inotify_add_watch(fd_, folder.empty() ? "." : folder.c_str(),
                            IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  }
  bool armed() const { return wd_ >= 0; }
  // What may have changed, draining the queue: the file (by its name, or anything when events
  // were dropped), something beside it (also: unknown, without a watch), or nothing.
  Change take() {
    if (wd_ < 0) return Change::beside;
    Change change = Change::none;
    bool lost = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) lost = true;
        if (event->mask & IN_Q_OVERFLOW) {
          change = Change::file;
        } else if (event->len == 0 || name_ != event->name) {
          if (change == Change::none) change = Change::beside;
        } else {
          change = Change::file;
        }
      }
    }
    if (lost) {
      // The folder went or moved: watch it again by its name; the look at the path decides.
      inotify_rm_watch(fd_, wd_);
      wd_ = -1;
      if (change == Change::none) change = Change::beside;
    }
    return change;
  }

 private:
  int fd_ = -1, wd_ = -1;
  std::string name_;
};

}  // namespace

struct Store::Impl {
  std::string path;
  // Its own lock: the provider runs outside the store's.
  std::mutex provider_mutex;
  SyntheticProvider provider;
  std::mutex mutex;
  Model model;
  Signature signature;

  Synthetic synthetic() {
    SyntheticProvider p;
    {
      std::lock_guard<std::mutex> lock(provider_mutex);
      p = provider;
    }
    return synthesise(p);
  }
  bool loaded = false;
  bool unreadable = false;
  // The file last read or written stays open: while its inode is in use no new file can get its
  // number, so a replacement by another process always shows as a new inode, however quickly it
  // follows (timestamps are too coarse to tell two quick writes apart).
  int held_fd = -1;
  FolderWatch watch;
  bool followed_link = false;             // the file's name is a symbolic link: the watch cannot vouch for it
  std::wstring report;                    // not yet taken
  std::vector<std::string> last_strange;  // so one damage is told once, not at every reading

  ~Impl() { hold(-1); }
  void hold(int fd) {
    if (held_fd >= 0) ::close(held_fd);
    held_fd = fd;
  }

  // Re-reads the file when it is not the one last read. Called with the mutex held.
  void refresh() {
    const FolderWatch::Change change = watch.take();
    if (loaded && !followed_link && change == FolderWatch::Change::none) return;
    // Written in place under its name: read again whatever its size and time say.
    if (change == FolderWatch::Change::file) signature = {};
    watch.arm(path);
    struct stat st;
    followed_link = watch.armed() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (::stat(path.c_str(), &st) != 0) {
      unreadable = errno != ENOENT && errno != ENOTDIR;
      if (!unreadable) model = {};
      signature = {};
      hold(-1);
      loaded = !unreadable;
      return;
    }
    if (loaded && signature == signature_of(st)) return;
    if (S_ISREG(st.st_mode) && st.st_size > kMaxFileSize && keep_aside()) return;
    // Never waits: a FIFO in the file's place is refused, not read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    std::string octets;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
    if (ok) {
      octets.resize(static_cast<size_t>(st.st_size));
      size_t done = 0;
      while (ok && done < octets.size()) {
        ssize_t n = ::read(fd, octets.data() + done, octets.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank: take what is there
        done += static_cast<size_t>(n);
      }
      octets.resize(done);
    }
    unreadable = !ok;
    if (!ok) {
      if (fd >= 0) ::close(fd);
      model = {};
      loaded = false;
      return;
    }
    hold(fd);
    model = parse(octets, path);
    if (model.strange != last_strange) {
      last_strange = model.strange;
      report = model.not_understood;
    }
    signature = signature_of(st);
    loaded = true;
  }

  // Moves a file over the limit to "<path>.damaged" (numbered when taken) and starts afresh, as
  // with no file; false when it could not be moved.
  bool keep_aside() {
    for (int n = 0; n < 100; ++n) {
      const std::string kept = path + ".damaged" + (n ? "-" + std::to_string(n) : "");
      if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
        report = L"registry: " + text::utf8_to_utf16(path) + L" is larger than a registry file can be, kept as " +
                 text::utf8_to_utf16(kept);
        model = {};
        signature = {};
        hold(-1);
        unreadable = false;
        loaded = true;
        return true;
      }
      if (errno != EEXIST) break;
    }
    return false;
  }

  // Applies a change to the file's latest content under the lock file; called with the mutex held.
  bool modify(const std::function<Outcome(Model&)>& change) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FileLock lock(path + ".lock");
    if (!lock.held()) return false;
    loaded = false;
    refresh();
    if (unreadable) return false;
    Model next = model;
    Outcome outcome = change(next);
    if (outcome != Outcome::changed) return outcome == Outcome::unchanged;
    if (!write_file_atomically(path, serialize(next))) {
      loaded = false;
      return false;
    }
    model = std::move(next);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0) {
      signature = signature_of(st);
      hold(fd);
    } else {
      if (fd >= 0) ::close(fd);
      loaded = false;
    }
    return true;
  }
};

Store::Store(std::string native_path, SyntheticProvider active_drivers) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(native_path);
  impl_->provider = std::move(active_drivers);
}
Store::~Store() = default;

const std::string& Store::path() const {
  return impl_->path;
}

std::wstring Store::take_report() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return std::exchange(impl_->report, {});
}

bool Store::open_key(std::wstring_view key, bool create) {
  auto path = split_key(key);
  if (!path) return false;
  if (path->size() == 1) return true;
  if (starts_with(*path, active_drivers())) {
    if (path->size() == active_drivers().size()) return true;
    for (const auto& p : impl_->synthetic().paths)
      if (starts_with(p, *path)) return true;
    return false;
  }
  bool implied = starts_with(active_drivers(), *path);  // the parents of the synthesised key
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->refresh();
  if (find_key(impl_->model, *path)) return true;
  if (!create) return implied;
  return impl_->modify([&](Model& m) {
    if (find_key(m, *path)) return Outcome::unchanged;
    add_key(m, *path);
    return Outcome::changed;
  });
}

std::optional<Value> Store::get_value(std::wstring_view key, std::wstring_view name) {
  auto path = split_key(key);
  if (!path) return std::nullopt;
  if (starts_with(*path, active_drivers())) {
    Synthetic s = impl_->synthetic();
    for (size_t i = 0; i < s.paths.size(); ++i)
      if (equal_paths(s.paths[i], *path))
        if (Value* v = find_value(s.values[i], name)) return *v;
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->refresh();
  Key* k = find_key(impl_->model, *path);
  if (!k) return std::nullopt;
  if (Value* v = find_value(k->values, name)) return *v;
  return std::nullopt;
}

std::vector<Value> Store::values(std::wstring_view key) {
  auto path = split_key(key);
  if (!path) return {};
  if (starts_with(*path, active_drivers())) {
    Synthetic s = impl_->synthetic();
    for (size_t i = 0; i < s.paths.size(); ++i)
      if (equal_paths(s.paths[i], *path)) return s.values[i];
    return {};
  }
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->refresh();
  Key* k = find_key(impl_->model, *path);
  return k ? k->values : std::vector<Value>{};
}

bool Store::set_value(std::wstring_view key, const Value& value) {
  auto path = split_key(key);
  if (!path || starts_with(*path, active_drivers())) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->modify([&](Model& m) {
    Key& k = add_key(m, *path);
    if (Value* old = find_value(k.values, value.name)) {
      if (old->type == value.type && old->data == value.data) return Outcome::unchanged;
      old->type = value.type;
      old->data = value.data;
    } else {
      k.values.push_back(value);
    }
    return Outcome::changed;
  });
}

bool Store::delete_value(std::wstring_view key, std::wstring_view name) {
  auto path = split_key(key);
  if (!path || starts_with(*path, active_drivers())) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  bool existed = false;
  bool ok = impl_->modify([&](Model& m) {
    Key* k = find_key(m, *path);
    if (!k) return Outcome::unchanged;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (same(it->name, name)) {
        k->values.erase(it);
        existed = true;
        return Outcome::changed;
      }
    }
    return Outcome::unchanged;
  });
  return ok && existed;
}

bool Store::delete_key(std::wstring_view key) {
  auto path = split_key(key);
  if (!path || path->size() == 1 || starts_with(*path, active_drivers())) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  bool existed = false;
  bool ok = impl_->modify([&](Model& m) {
    // The lines kept in a deleted key were never understood, so they are not the user's to lose:
    // they move to the key before it.
    std::vector<Key> left;
    for (auto& k : m.keys) {
      if (!starts_with(k.path, *path)) {
        left.push_back(std::move(k));
        continue;
      }
      existed = true;
      for (auto& kept : k.kept) {
        if (left.empty())
          m.preamble.push_back(std::move(kept.octets));
        else
          left.back().kept.push_back({Kept::kTrailing, std::move(kept.octets)});
      }
    }
    m.keys = std::move(left);
    return existed ? Outcome::changed : Outcome::unchanged;
  });
  return ok && existed;
}

std::vector<std::wstring> Store::sub_keys(std::wstring_view key) {
  auto path = split_key(key);
  if (!path) return {};
  if (starts_with(*path, active_drivers())) {
    Synthetic s = impl_->synthetic();
    std::vector<const Path*> paths;
    for (const auto& p : s.paths) paths.push_back(&p);
    return children(paths, *path);
  }
  std::vector<std::wstring> out;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->refresh();
    if (path->size() > 1 && !find_key(impl_->model, *path) && !starts_with(active_drivers(), *path))
      return {};
    std::vector<const Path*> paths;
    for (const auto& k : impl_->model.keys) paths.push_back(&k.path);
    out = children(paths, *path);
  }
  // The parents of the synthesised key list it although the file does not hold it.
  if (starts_with(active_drivers(), *path)) {
    const std::wstring& next = active_drivers()[path->size()];
    bool seen = false;
    for (const auto& o : out) seen = seen || same(o, next);
    if (!seen) out.push_back(next);
  }
  return out;
}

std::string default_path() {
  if (const char* p = std::getenv("MORLENTA_REGISTRY"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
    return std::string(x) + "/morlenta/registry";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    struct passwd pw, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) home = found->pw_dir;
  }
  if (home.empty()) return {};
  return home + "/.config/morlenta/registry";
}

namespace {
std::mutex g_store_mutex;
std::unique_ptr<Store> g_store;
// The drivers key's provider of a store that was forgotten, for the next one.
SyntheticProvider g_carried_provider;
}  // namespace

Store& store() {
  std::lock_guard<std::mutex> lock(g_store_mutex);
  if (!g_store) g_store = std::make_unique<Store>(default_path(), std::exchange(g_carried_provider, {}));
  return *g_store;
}

void reset_store() {
  std::lock_guard<std::mutex> lock(g_store_mutex);
  if (g_store) g_carried_provider = g_store->active_drivers_provider();
  g_store.reset();
}

SyntheticProvider Store::active_drivers_provider() const {
  std::lock_guard<std::mutex> lock(impl_->provider_mutex);
  return impl_->provider;
}

void Store::set_active_drivers(SyntheticProvider provider) {
  std::lock_guard<std::mutex> lock(impl_->provider_mutex);
  impl_->provider = std::move(provider);
}

Value string_value(std::wstring name, std::wstring_view text) {
  return {std::move(name), REG_SZ, text_to_utf16le(text)};
}

Value dword_value(std::wstring name, uint32_t number) {
  std::string data;
  for (int k = 0; k < 4; ++k) data += static_cast<char>((number >> (8 * k)) & 0xFF);
  return {std::move(name), REG_DWORD, data};
}

std::optional<uint32_t> dword_of(const Value& value) {
  if (value.type != REG_DWORD || value.data.size() != 4) return std::nullopt;
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
  return n;
}

}  // namespace platform::registry
