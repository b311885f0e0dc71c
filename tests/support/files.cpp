// File helpers for tests.
#include "tests/support/files.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "platform/native_path.h"

namespace stdfs = std::filesystem;

namespace test_support {

stdfs::path make_temp_folder(const std::string& prefix) {
  std::string pattern = (stdfs::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp fills in the X's inside pattern itself; on failure the empty path makes remove_folder
  // do nothing.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

void remove_folder(const stdfs::path& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  stdfs::permissions(folder, stdfs::perms::owner_all, stdfs::perm_options::add, ignored);
  // Each folder gets its rights back before the iterator's next step descends into it, so locked
  // nested folders can be emptied too; links are skipped because permissions would follow them to
  // their targets.
  for (const auto& entry : stdfs::recursive_directory_iterator(folder, ignored))
    if (!entry.is_symlink(ignored))
      stdfs::permissions(entry.path(), stdfs::perms::owner_all, stdfs::perm_options::add, ignored);
  stdfs::remove_all(folder, ignored);
}

void TempFolder::clear() const {
  if (dir_.empty()) return;
  remove_folder(dir_);
  stdfs::create_directory(dir_);
  // Exactly 0700 whatever the umask, as mkdtemp gives.
  stdfs::permissions(dir_, stdfs::perms::owner_all, stdfs::perm_options::replace);
}

std::string read_file(const stdfs::path& file) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const stdfs::path& file, const std::string& octets) {
  if (file.has_parent_path()) stdfs::create_directories(file.parent_path());
  // The temporary stream closes with this statement, so a read_file right after sees the octets.
  std::ofstream(file, std::ios::binary) << octets;
}

std::wstring internal(const stdfs::path& path) {
  return platform::internal_path(path.string());
}

}  // namespace test_support
