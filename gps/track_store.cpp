// Telling a stored track's files by name.
#include "gps/track_store.h"

namespace gps::track_store {

// Strips the base name and its dot, then tells the file's kind from what remains.
std::optional<File> file_of(const std::wstring& name, const std::wstring& base_name) {
  // The length test comes first: it keeps the dot's index in range and refuses "track." with
  // nothing after it.
  if (name.size() <= base_name.size() + 1 || name.compare(0, base_name.size(), base_name) != 0 ||
      name[base_name.size()] != L'.')
    return std::nullopt;
  const std::wstring extension = name.substr(base_name.size() + 1);
  if (extension == marks_extension) return File{File::marks, 0};
  // One character only, so "track.10" is no level.
  if (extension.size() == 1 && extension[0] >= L'0' && extension[0] < L'0' + level_count)
    return File{File::level, extension[0] - L'0'};
  return std::nullopt;
}

}  // namespace gps::track_store
