// Directory listing: readdir, a kind for each entry without following links to folders, sorting.
#include "platform/dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/native_path.h"
#include "platform/text.h"

namespace platform::dir {
namespace {

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Greedy match with one backtrack point, the last "*" seen: linear in practice and never
// exponential, whatever the pattern.
bool glob(std::wstring_view pattern, std::wstring_view name) {
  size_t p = 0, n = 0;
  size_t star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && text::to_lower(pattern[p]) ==
                                                                                text::to_lower(name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// Sets folder to the entry's kind; false when the kind cannot be told (a dangling link) or the
// entry is a link to a folder.
bool kind_of(int dir_fd, const dirent* e, bool& folder) {
  if (e->d_type == DT_DIR) {
    folder = true;
    return true;
  }
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) {
    folder = false;
    return true;
  }
  struct stat st;
  if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool link = S_ISLNK(st.st_mode);
  if (link && fstatat(dir_fd, e->d_name, &st, 0) != 0) return false;  // a dangling link
  folder = S_ISDIR(st.st_mode);
  return !(link && folder);
}

}  // namespace

bool matches(std::wstring_view pattern, std::wstring_view name) {
  if (glob(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
         glob(pattern.substr(0, pattern.size() - 2), name);
}

std::vector<Entry> find(std::wstring_view search_path) {
  std::vector<Entry> entries;
  size_t cut = search_path.size();
  while (cut > 0 && !is_separator(search_path[cut - 1])) --cut;
  std::wstring_view pattern = search_path.substr(cut);
  std::string folder = native_path(search_path.substr(0, cut));
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return entries;
  while (const dirent* e = readdir(d)) {
    std::string_view raw = e->d_name;
    if (raw == "." || raw == "..") continue;
    std::wstring name = internal_name(raw);
    if (!matches(pattern, name)) continue;
    bool folder_kind = false;
    if (!kind_of(dirfd(d), e, folder_kind)) continue;
    entries.push_back({std::move(name), folder_kind});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    int c = text::compare_no_case(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return entries;
}

}  // namespace platform::dir
