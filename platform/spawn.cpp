// posix_spawn with an argument array, a background reaper, xdg-open, and the parameter split.
#include "platform/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/service_hooks.h"
#include "platform/text.h"

extern char** environ;

namespace platform::spawn {
namespace {

// Starts the child; 0 or the errno of the failure (glibc reports a failed exec here too).
int spawn_child(const std::string& program, const std::vector<std::string>& arguments, pid_t& pid) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child starts clean: no inherited descriptors beyond the standard three (a port or a lock
  // file of ours must not stay open in it), no blocked signals, SIGPIPE at its default.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, pipe;
  sigemptyset(&none);
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipe);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int error = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

int wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::vector<std::wstring> split_parameters(std::wstring_view p) {
  std::vector<std::wstring> out;
  size_t i = 0;
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  for (;;) {
    while (i < p.size() && blank(p[i])) ++i;
    if (i == p.size()) return out;
    std::wstring arg;
    bool quoted = false;
    while (i < p.size() && (quoted || !blank(p[i]))) {
      if (p[i] == L'\\') {
        size_t n = 0;
        while (i < p.size() && p[i] == L'\\') ++n, ++i;
        if (i < p.size() && p[i] == L'"') {
          arg.append(n / 2, L'\\');
          if (n % 2) {
            arg += L'"';
            ++i;
          }
        } else {
          arg.append(n, L'\\');
        }
      } else if (p[i] == L'"') {
        if (quoted && i + 1 < p.size() && p[i + 1] == L'"') {
          arg += L'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += p[i++];
      }
    }
    out.push_back(std::move(arg));
  }
}

std::wstring join_parameters(const std::vector<std::wstring>& arguments) {
  std::wstring out;
  for (const std::wstring& a : arguments) {
    if (!out.empty()) out += L' ';
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) {
      out += a;  // backslashes not before a " stay literal
      continue;
    }
    out += L'"';
    size_t backslashes = 0;
    for (wchar_t c : a) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a " are doubled and the " escaped; elsewhere they stay as they are.
      out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
      backslashes = 0;
      out += c;
    }
    out.append(2 * backslashes, L'\\');  // they stand before the closing "
    out += L'"';
  }
  return out;
}

bool start(const std::string& program, const std::vector<std::string>& arguments, std::string* reason) {
  if (const auto recorder = service_hooks().start_program) {
    bool started = recorder(Request{program, arguments});
    if (!started && reason) *reason = "refused";
    return started;
  }
  pid_t pid;
  if (int error = spawn_child(program, arguments, pid); error != 0) {
    if (reason) *reason = std::strerror(error);
    return false;
  }
  std::thread([pid] { wait_child(pid); }).detach();
  return true;
}

int run_and_wait(const std::string& program, const std::vector<std::string>& arguments) {
  pid_t pid;
  if (spawn_child(program, arguments, pid) != 0) return -1;
  return wait_child(pid);
}

bool open_document(const std::string& target) {
  if (target.empty() || target[0] == '-') return false;
  return start("xdg-open", {target});
}

bool open_file(const std::string& native_file, std::wstring_view parameters) {
  struct stat st;
  if (::stat(native_file.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode) && ::access(native_file.c_str(), X_OK) == 0) {
    std::vector<std::string> arguments;
    for (const auto& a : split_parameters(parameters)) arguments.push_back(text::utf16_to_utf8(a));
    // A name without "/" would be looked up in PATH instead of the file meant.
    return start(native_file.find('/') == std::string::npos ? "./" + native_file : native_file, arguments);
  }
  return open_document(native_file);
}

}  // namespace platform::spawn
