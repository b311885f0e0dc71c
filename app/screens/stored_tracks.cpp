// The file rules of the stored-track list: new names for archives, and unpacking an archive.
#include "app/screens/stored_tracks.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "foundation/file_ops.h"
#include "foundation/finder.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "gps/kmz.h"
#include "gps/track_store.h"
#include "model/document.h"
#include "model/marks.h"
#include "platform/native_path.h"
#include "platform/text.h"

namespace {

// Every entry of a folder whose name equals the given one when case is ignored (the finder's
// patterns ignore case, and a name without wildcards matches only itself).
class NameFinder : public os::Finder {
 public:
  bool on_file(const std::wstring& path) override {
    paths.push_back(path);
    return true;
  }
  bool on_folder(const std::wstring& path) override {
    paths.push_back(path);
    return true;
  }
  std::vector<std::wstring> paths;
};

bool taken_by_another(const std::wstring& old_path, const std::wstring& new_path) {
  NameFinder finder;
  const std::wstring name = os::path_file_name(new_path);
  finder.find(os::path_directory(new_path), name, name, false);
  if (os::FileInfo(new_path).exists()) finder.paths.push_back(new_path);
  for (const std::wstring& path : finder.paths)
    if (!os::same_file(path, old_path)) return true;
  return false;
}

bool empty_folder(const std::wstring& folder) {
  os::FileRemover remover;
  remover.find(folder, L"*.*", L"*", false);
  os::FileFinder left;
  left.find(folder, L"*.*", L"*", false);
  return left.paths().empty();
}

}  // namespace

RenameCheck check_new_name(const std::wstring& old_path, const std::wstring& typed,
                           const std::wstring& reserved_path) {
  RenameCheck check;
  if (typed.empty()) {
    check.problem = NameProblem::Empty;
    return check;
  }
  // Control characters as well: a NUL would cut the name short on its way to the file system.
  const bool control =
      std::any_of(typed.begin(), typed.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
  if (control || typed.find_first_of(L":/\\><+*?") != std::wstring::npos) {
    check.problem = NameProblem::BadCharacter;
    return check;
  }
  if (typed[0] == L'.') {
    check.problem = NameProblem::LeadingDot;
    return check;
  }
  check.new_path = os::path_replace_extension(os::path_join(os::path_parent(old_path), typed),
                                              os::path_extension(old_path));
  const std::wstring expanded = os::path_expand(check.new_path);
  if (platform::text::utf16_to_utf8(os::path_file_name(expanded)).size() > kMaxNameOctets ||
      platform::native_path(expanded).size() > kMaxPathOctets) {
    check.problem = NameProblem::TooLong;
    return check;
  }
  if (expanded == os::path_expand(old_path)) {
    check.problem = NameProblem::Unchanged;
    return check;
  }
  if (taken_by_another(old_path, check.new_path)) {
    check.problem = NameProblem::Exists;
    return check;
  }
  if (!reserved_path.empty() && os::path_equal(check.new_path, reserved_path))
    check.problem = NameProblem::Reserved;
  return check;
}

const wchar_t* name_problem_key(NameProblem problem) {
  switch (problem) {
    case NameProblem::Empty:
      return L"Empty_name";
    case NameProblem::TooLong:
      return L"Too_long_name";
    case NameProblem::BadCharacter:
      return L"Bad_name";
    case NameProblem::LeadingDot:
      return L"Hidden_name";
    case NameProblem::Exists:
      return L"Sorry_file_exists";
    case NameProblem::Reserved:
      return L"Reserved_name";
    case NameProblem::None:
    case NameProblem::Unchanged:
      break;
  }
  return L"";
}

void remove_track_files(const std::wstring& folder) {
  empty_folder(folder);
}

bool extract_track_files(const std::wstring& archive, const std::wstring& folder) {
  os::create_directories(folder);
  // Files of the track opened before would otherwise join this one (and its next archive).
  if (!empty_folder(folder)) {
    log_stream() << L"extract_track_files: the folder " << os::path_expand(folder)
                 << L" could not be emptied\n";
    return false;
  }
  gps::GoogleEarthKMZ kmz(archive, gps::GoogleEarthKMZ::mode_read);
  if (!kmz.is_reading()) return false;
  // Only what the viewer reads, the marks file and the ten levels of the one base name, each
  // bounded by what such a file of ours can be; every other member is ignored, however many.
  using gps::track_store::File;
  const std::wstring base = os::path_file_name(kImportedBasePath);
  std::vector<std::pair<std::wstring, uint64_t>> members;
  int required = 0;  // the distinct files a reader needs that the archive holds
  for (const std::wstring& name : kmz.list()) {
    const std::optional<File> file = gps::track_store::file_of(name, base);
    if (!file) continue;
    if (std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.first == name; })) continue;
    const uint64_t limit = file->kind == File::marks
                               ? kMaxMarksFileSize
                               : static_cast<uint64_t>(gps::track_store::max_level_size(file->level_index));
    members.emplace_back(name, limit);
    if (file->required()) ++required;
  }
  if (required < gps::track_store::required_file_count) return false;
  for (const auto& [name, limit] : members) {
    if (kmz.extract(name, folder, limit)) continue;
    log_stream() << L"extract_track_files: the member " << name << L" of " << os::path_expand(archive)
                 << L" did not arrive whole, or is larger than such a file can be or than the room left\n";
    empty_folder(folder);
    return false;
  }
  return true;
}
