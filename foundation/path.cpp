// Path macro expansion, the special folders behind it, and the pure path helpers.
#include "foundation/path.h"

#include "foundation/text.h"
#include "platform/folders.h"

namespace os {
namespace {

// Expands a leading macro through a table of value functions, and takes paths apart or compares
// them as plain text. Comparisons go through one canonical form, so spelling differences in case,
// slashes and one trailing separator drop out before strings are matched. The splitting helpers
// build on the position of the last separator or dot and leave macros as they stand. No helper
// here checks that a path exists.
bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

size_t last_separator(const std::wstring& path) {
  return path.find_last_of(L"\\/");
}

std::wstring app_name() {
  return path_file_name(module_file_name());
}

// The macros in the order they are tried. The special folders come from the platform layer, which
// reads its overrides (MORLENTA_APP_PATH, MORLENTA_STATE_PATH, MORLENTA_DOCUMENTS) once and keeps
// what it found. "%app_path%" names the program's read-only data beside it; "%state_path%" the
// folder where the program writes for this user.
struct Macro {
  // A function and not a stored string, so a value is asked for only when its macro is met in a
  // path.
  const wchar_t* name;
  std::wstring (*value)();
};
// Each name has "%" only at its two ends, so none is a prefix of another and at most one row can
// match a path. A new name should keep to that, or the order of the rows starts to matter.
const Macro kMacros[] = {
    {L"%app_full_name%", module_file_name},
    {L"%app_path%", platform::folders::app_path},
    {L"%app_name%", app_name},
    {L"%state_path%", platform::folders::state_path},
    {L"%my_documents%", [] { return special_folder_path(CSIDL_PERSONAL); }},
    {L"%windows%", [] { return special_folder_path(CSIDL_WINDOWS); }},
    {L"%startup%", [] { return special_folder_path(CSIDL_STARTUP); }},
    {L"%programs%", [] { return special_folder_path(CSIDL_PROGRAMS); }},
    {L"%start_menu%", [] { return special_folder_path(CSIDL_STARTMENU); }},
    {L"%program_files%", [] { return special_folder_path(CSIDL_PROGRAM_FILES); }},
};

}  // namespace

std::wstring module_file_name() {
  return platform::folders::app_full_name();
}

std::wstring special_folder_path(int folder) {
  switch (folder) {
    case CSIDL_PERSONAL:
      return platform::folders::documents();
    case CSIDL_WINDOWS:
      return platform::folders::windows();
    case CSIDL_STARTUP:
      return platform::folders::startup();
    case CSIDL_PROGRAMS:
      return platform::folders::programs();
    case CSIDL_STARTMENU:
      return platform::folders::start_menu();
    case CSIDL_PROGRAM_FILES:
      return platform::folders::program_files();
    default:
      return {};
  }
}

// Only the text after the macro has its slashes turned; the value goes in as its function gives
// it. For "%windows%/a/b" rest is 9, so "\a\b" is appended to the Windows folder. With no macro
// rest stays 0 and the whole path is converted.
std::wstring expand_path_macros(const std::wstring& path) {
  std::wstring out;
  size_t rest = 0;
  for (const auto& macro : kMacros) {
    std::wstring_view name = macro.name;
    if (path.compare(0, name.size(), name) == 0) {
      out = macro.value();
      rest = name.size();
      break;
    }
  }
  out.reserve(out.size() + path.size() - rest);
  for (size_t i = rest; i < path.size(); ++i) out += path[i] == L'/' ? L'\\' : path[i];
  return out;
}

std::string path_expand_narrow(const std::wstring& path) {
  return liba::to_narrow(expand_path_macros(path));
}

// The separator test keeps a dot in a folder name from counting: in "a.b\c" the dot is at 1 and
// the separator at 3, so the answer is -1. A leading dot counts, so ".txt" gives 0 and has an
// empty stem.
int path_extension_dot(const std::wstring& path) {
  size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos) return -1;
  size_t sep = last_separator(path);
  if (sep != std::wstring::npos && sep > dot) return -1;
  return static_cast<int>(dot);
}

std::wstring path_extension(const std::wstring& path) {
  int dot = path_extension_dot(path);
  return dot < 0 ? std::wstring() : path.substr(static_cast<size_t>(dot) + 1);
}

std::wstring path_without_extension(const std::wstring& path) {
  int dot = path_extension_dot(path);
  return dot < 0 ? path : path.substr(0, static_cast<size_t>(dot));
}

// Only the last extension goes: "a.tar.gz" with "zip" becomes "a.tar.zip".
std::wstring path_replace_extension(const std::wstring& path, const std::wstring& extension) {
  return path_without_extension(path) + L"." + extension;
}

std::wstring path_directory(const std::wstring& path) {
  size_t sep = last_separator(path);
  return sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
}

std::wstring path_file_name(const std::wstring& path) {
  size_t sep = last_separator(path);
  return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

std::wstring path_stem(const std::wstring& path) {
  return path_without_extension(path_file_name(path));
}

std::wstring path_trim_separator(const std::wstring& path) {
  if (!path.empty() && is_separator(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

// Trimming comes first because path_directory would hand "\a\b\" back unchanged; trimmed to "\a\b"
// it gives "\a\".
std::wstring path_parent(const std::wstring& path) {
  return path_directory(path_trim_separator(path));
}

std::wstring path_join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  // A folder of "\" trims to nothing and gets its separator back here, so joining "x" gives "\x".
  return path_trim_separator(folder) + L"\\" + name;
}

std::wstring path_to_slashes(const std::wstring& path) {
  std::wstring out = path;
  for (auto& c : out)
    if (c == L'\\') c = L'/';
  return out;
}

std::wstring path_canonical(const std::wstring& path) {
  // Expansion has to come first: macro names match by exact case, and the value put in needs
  // trimming and lowering as well.
  return liba::to_lower(path_trim_separator(expand_path_macros(path)));
}

bool path_equal(const std::wstring& a, const std::wstring& b) {
  return path_canonical(a) == path_canonical(b);
}

bool path_is_prefix(const std::wstring& prefix, const std::wstring& path) {
  if (path.size() < prefix.size()) return false;
  return path_equal(prefix, path.substr(0, prefix.size()));
}

bool path_is_under(const std::wstring& folder, const std::wstring& path) {
  // Both sides expanded, so only "\" separates; the folder without its trailing separator.
  std::wstring f = path_canonical(folder);
  std::wstring p = liba::to_lower(expand_path_macros(path));
  if (p.size() < f.size() || p.compare(0, f.size(), f) != 0) return false;
  // The size test guards the index. With folder "\a", the path "\a\b" has "\" at index 2 and
  // passes, while "\ab" has "b" there and fails.
  return p.size() == f.size() || p[f.size()] == L'\\';
}

std::wstring path_root(const std::wstring& path) {
  std::wstring expanded = expand_path_macros(path);
  // The first separator may be the first character: "\x\y" gives "\", while "C:\x" gives "C:\".
  size_t sep = expanded.find(L'\\');
  return sep == std::wstring::npos ? std::wstring() : expanded.substr(0, sep + 1);
}

bool path_is_component(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring::npos &&
         name.find(L'\0') == std::wstring::npos;
}

bool path_is_in_folder(const std::wstring& folder, const std::wstring& path) {
  // The name test turns down "\a\" (empty name) and "\a\..", whose directory part would equal the
  // folder "\a".
  return path_is_component(path_file_name(path)) && path_equal(path_directory(path), folder);
}

}  // namespace os
