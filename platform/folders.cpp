// Special folders from /proc/self/exe, the XDG settings and the environment overrides; storage
// cards from the mount table.
#include "platform/folders.h"

#include <errno.h>
#include <mntent.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/native_path.h"
#include "platform/text.h"

namespace platform::folders {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The variable when set, else the field of the user's own account entry.
std::string env_or_account(const char* variable, char* passwd::*field) {
  std::string v = env(variable);
  if (!v.empty()) return v;
  passwd pw;
  passwd* found = nullptr;
  std::string buffer(16384, '\0');
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found || !(pw.*field))
    return {};
  return pw.*field;
}

std::string home() {
  return env_or_account("HOME", &passwd::pw_dir);
}
std::string user_name() {
  return env_or_account("USER", &passwd::pw_name);
}

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
std::string xdg_base(const char* variable, const char* under_home) {
  std::string v = env(variable);
  if (!v.empty() && v[0] == '/') return v;
  return home() + under_home;
}

// The internal form without a trailing separator (the root stays "\").
std::wstring internal_folder(std::string native) {
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return internal_path(native);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Name" or "/absolute",
// written with shell quoting.
std::optional<std::string> xdg_documents_dir() {
  // Through the program's own read: a FIFO or a huge file in its place is refused, not waited on.
  std::string octets;
  file::read_whole(internal_path(xdg_base("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs"), 64 * 1024, octets);
  std::istringstream in(octets);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value;
    bool closed = false;
    for (size_t i = start + key.size(); i < line.size() && !closed; ++i) {
      if (line[i] == '"')
        closed = true;
      else if (line[i] == '\\' && i + 1 < line.size())
        value += line[++i];
      else
        value += line[i];
    }
    if (!closed) continue;
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      return home() + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return std::nullopt;
}

std::string executable_file() {
  // The name may be longer than any first guess: grow until it fits.
  std::string buffer(1024, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return buffer.substr(0, static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

struct Cache {
  bool loaded = false;
  std::optional<std::string> app_folder;  // MORLENTA_APP_PATH
  std::wstring state;
  std::wstring documents;
};

std::mutex g_mutex;
Cache g_cache;

Cache& cache() {
  if (!g_cache.loaded) {
    std::string app = env("MORLENTA_APP_PATH");
    if (!app.empty()) g_cache.app_folder = app;
    std::string state = env("MORLENTA_STATE_PATH");
    if (state.empty()) state = xdg_base("XDG_STATE_HOME", "/.local/state") + "/morlenta";
    g_cache.state = internal_folder(state);
    std::string docs = env("MORLENTA_DOCUMENTS");
    if (docs.empty()) docs = xdg_documents_dir().value_or(home() + "/Documents");
    g_cache.documents = internal_folder(docs);
    g_cache.loaded = true;
  }
  return g_cache;
}

}  // namespace

std::wstring app_full_name() {
  std::optional<std::string> folder;
  {
    std::lock_guard lock(g_mutex);
    folder = cache().app_folder;
  }
  std::string exe = executable_file();
  if (!folder) return internal_path(exe);
  std::string name = exe.substr(exe.find_last_of('/') + 1);
  return internal_folder(*folder) + L"\\" + internal_path(name);
}

std::wstring app_path() {
  std::wstring full = app_full_name();
  size_t cut = full.find_last_of(L'\\');
  if (cut == std::wstring::npos) return {};
  return cut == 0 ? L"\\" : full.substr(0, cut);
}

std::wstring documents() {
  std::lock_guard lock(g_mutex);
  return cache().documents;
}

std::wstring state_path() {
  std::lock_guard lock(g_mutex);
  return cache().state;
}

std::wstring prepare_folder(const std::wstring& folder) {
  std::string native = native_path(folder);
  if (native.empty()) return L"No such file or directory";
  // Outermost first; an existing part is fine, the first real failure is the reason.
  for (size_t slash = native.find('/', 1);; slash = native.find('/', slash + 1)) {
    const std::string part = native.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      const int error = errno;
      struct stat st {};
      if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return text::utf8_to_utf16(::strerror(error));
    }
    if (slash == std::string::npos) break;
  }
  // A folder that exists may still refuse files (read-only, another owner's, a full volume).
  std::string probe = native + "/.write-check-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return text::utf8_to_utf16(::strerror(errno));
  // One octet, so a full volume answers too.
  const int error = ::write(fd, "x", 1) == 1 ? 0 : errno;
  ::close(fd);
  ::unlink(probe.c_str());
  return error == 0 ? std::wstring() : text::utf8_to_utf16(::strerror(error));
}

std::wstring windows() {
  return L"\\usr\\share";
}
std::wstring startup() {
  return internal_folder(xdg_base("XDG_CONFIG_HOME", "/.config") + "/autostart");
}
std::wstring programs() {
  return internal_folder(xdg_base("XDG_DATA_HOME", "/.local/share") + "/applications");
}
std::wstring start_menu() {
  return programs();
}
std::wstring program_files() {
  return L"\\opt";
}

std::vector<std::wstring> storage_cards() {
  std::vector<std::wstring> cards;
  auto add = [&cards](const std::string& native) {
    std::wstring card = internal_folder(native);
    for (const auto& c : cards)
      if (c == card) return;
    cards.push_back(card);
  };
  if (const char* list = std::getenv("MORLENTA_STORAGE_CARDS")) {
    std::string all = list;
    size_t from = 0;
    while (from <= all.size()) {
      size_t to = all.find(':', from);
      if (to == std::string::npos) to = all.size();
      if (to > from) add(all.substr(from, to - from));
      from = to + 1;
    }
    return cards;
  }
  std::string user = user_name();
  if (user.empty()) return cards;
  const std::string parents[] = {"/media/" + user + "/", "/run/media/" + user + "/"};
  FILE* table = setmntent("/proc/self/mounts", "r");
  if (!table) return cards;
  mntent entry;
  char buffer[4096];
  while (getmntent_r(table, &entry, buffer, sizeof buffer)) {
    std::string dir = entry.mnt_dir;
    for (const auto& parent : parents) {
      // Only mounts directly under the parent: a card, not a folder inside one.
      if (dir.size() > parent.size() && dir.compare(0, parent.size(), parent) == 0 &&
          dir.find('/', parent.size()) == std::string::npos)
        add(dir);
    }
  }
  endmntent(table);
  return cards;
}

void reset_for_tests() {
  std::lock_guard lock(g_mutex);
  g_cache = Cache{};
}

}  // namespace platform::folders
