// Paths: the macro expansion every file operation applies, the special folders behind the macros,
// and the pure helpers over the parts of a path.
#pragma once

#include <string>

namespace os {

// Special folder numbers as the shell knows them; special_folder_path answers these six.
inline constexpr int CSIDL_PROGRAMS = 2;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_STARTUP = 7;
inline constexpr int CSIDL_STARTMENU = 11;
inline constexpr int CSIDL_WINDOWS = 36;
inline constexpr int CSIDL_PROGRAM_FILES = 38;

// The running program's full file name in the internal "\" form (asked afresh at each call).
std::wstring module_file_name();
// One of the six special folders above, without a trailing separator; empty for any other number
// or a folder the system cannot give.
std::wstring special_folder_path(int folder);

// A macro counts only at the very start of path and only in its exact, case-sensitive form:
// "%app_full_name%", "%app_path%", "%app_name%", "%state_path%", "%my_documents%", "%windows%",
// "%startup%", "%programs%", "%start_menu%", "%program_files%". Its value is inserted in the
// internal "\" form; after it every "/" of the path becomes "\". "%app_path%" is the program's
// folder, which holds its read-only data; "%state_path%" is the per-user folder for everything the
// program writes (settings, today's track, the logs).
std::wstring expand_path_macros(const std::wstring& path);
// The expansion used by every file operation.
inline std::wstring path_expand(const std::wstring& path) {
  return expand_path_macros(path);
}
// The name os::File calls the expansion by.
inline std::wstring expand_path(const std::wstring& path) {
  return expand_path_macros(path);
}
// The expansion in the ANSI code page; characters it cannot hold become "?". Names handed to the
// file system go through platform::native_path of path_expand instead, which keeps them all.
std::string path_expand_narrow(const std::wstring& path);

// Pure helpers. "\" and "/" both separate; none of them expands macros unless said.

// Index of the last "." when it lies after the last separator (or there is none); -1 otherwise.
int path_extension_dot(const std::wstring& path);
// The part after that "."; empty when there is none.
std::wstring path_extension(const std::wstring& path);
// The part before that "."; the whole path when there is none.
std::wstring path_without_extension(const std::wstring& path);
// path_without_extension + "." + extension.
std::wstring path_replace_extension(const std::wstring& path, const std::wstring& extension);
// Up to and including the last separator; empty when there is none.
std::wstring path_directory(const std::wstring& path);
// After the last separator; the whole path when there is none.
std::wstring path_file_name(const std::wstring& path);
// The file name without its extension.
std::wstring path_stem(const std::wstring& path);
// The path without one trailing separator.
std::wstring path_trim_separator(const std::wstring& path);
// The parent folder with its trailing separator: path_directory of path_trim_separator.
std::wstring path_parent(const std::wstring& path);
// name alone when folder is empty, else folder (one trailing separator dropped) + "\" + name.
std::wstring path_join(const std::wstring& folder, const std::wstring& name);
// Every "\" turned into "/".
std::wstring path_to_slashes(const std::wstring& path);
// Expanded, one trailing separator dropped, lower case: the form paths are compared in.
std::wstring path_canonical(const std::wstring& path);
// Whether two paths name the same thing: macros expanded, case ignored, "/" and "\" alike, one
// trailing separator ignored.
bool path_equal(const std::wstring& a, const std::wstring& b);
// Whether the first prefix.size() characters of path (both counted before expansion) are
// path_equal to prefix. A text prefix: "\Storage Card" is a prefix of "\Storage Card2\x".
bool path_is_prefix(const std::wstring& prefix, const std::wstring& path);
// Whether path is folder itself or lies inside it, compared like path_equal; the match must end
// at a separator, so "\Storage Card2\x" does not lie under "\Storage Card".
bool path_is_under(const std::wstring& folder, const std::wstring& path);
// The expanded path up to and including its first separator; empty when it has none.
std::wstring path_root(const std::wstring& path);
// Whether name is one path component that names an entry of its folder: not empty, not "." or
// "..", no separator, no NUL. Names from a folder walk, an archive or the user must be one.
bool path_is_component(const std::wstring& name);
// Whether path names an entry lying directly in folder (compared like path_equal), by a name that
// is one component.
bool path_is_in_folder(const std::wstring& folder, const std::wstring& path);

}  // namespace os
