// Directory listing with the handheld's wild cards, over readdir, on internal paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::dir {

struct Entry {
  std::wstring name;
  bool folder = false;
};

// Whether name matches pattern: "*" stands for any run of characters, "?" for exactly one, letter
// case is ignored, and a pattern ending in ".*" also matches a name without that part, so "*.*"
// matches every name, also one without a dot.
bool matches(std::wstring_view pattern, std::wstring_view name);

// The entries of a search path "folder\pattern" (the pattern is the part after the last "\" or
// "/"), sorted by name without regard to case. "." and ".." are left out, and so are symbolic
// links to folders (a walk never follows them) and entries whose kind cannot be told. A folder
// that cannot be read gives nothing.
std::vector<Entry> find(std::wstring_view search_path);

}  // namespace platform::dir
