// File and folder operations on internal paths ("\" separators, UTF-16), turned into native paths
// at each call; errors come back as errno values, never as exceptions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::fs {

// The attribute bits the callers test.
inline constexpr uint32_t kReadOnly = 0x01;   // no write permission bit set at all
inline constexpr uint32_t kDirectory = 0x10;  // a folder
inline constexpr uint32_t kFile = 0x20;       // anything that is not a folder
inline constexpr uint32_t kNotFound = 0xFFFF'FFFF;

// One look-up of a file or folder (symbolic links followed).
struct Info {
  uint32_t attributes = kNotFound;  // kNotFound when nothing was found
  int error = 0;                    // errno of the look-up; 0 when found
  uint64_t size = 0;                // octets of a file; 0 for a folder
  uint64_t created = 0;             // local file time of the birth, or of the last write where the
                                    // file system keeps no birth time; 0 when not found
  uint64_t modified = 0;            // local file time of the last write; 0 when not found
};

Info stat(std::wstring_view path);
// Whether anything (file or folder) exists at the path.
bool exists(std::wstring_view path);
// Whether both paths name one directory entry's file: the same device and inode, links not
// followed (a link is not the file it points to). False when either is missing.
bool same_file(std::wstring_view a, std::wstring_view b);
// Moves (renames) a file or folder; an existing target is never replaced (EEXIST). 0 or errno.
int move_no_replace(std::wstring_view from, std::wstring_view to);
// Creates one folder; true when it was created or already existed as a folder.
bool make_directory(std::wstring_view path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool make_directories(std::wstring_view path);
// Deletes a file (not a folder); true on success.
bool remove_file(std::wstring_view path);
// Deletes an empty folder; true on success.
bool remove_directory(std::wstring_view path);
// Octets free for this user / total octets of the volume that holds the path; a path that does
// not exist yet is measured at its nearest existing parent. 0 when the volume cannot be asked.
uint64_t volume_free_bytes(std::wstring_view path);
uint64_t volume_total_bytes(std::wstring_view path);
// The same for a path already in the native form: one statvfs and no allocation when it exists.
uint64_t volume_free_bytes_native(const std::string& native_path);

// The handheld's file system ignored case. The existing file or folder whose components equal
// those of path when case is ignored (the exact name first, else the first match in name order);
// the path unchanged when it exists as given or nothing matches.
std::wstring resolve_ignoring_case(std::wstring_view path);

namespace testing {
// Makes move_no_replace take the link + unlink road that serves file systems refusing renameat2.
void force_move_fallback(bool on);
}  // namespace testing

}  // namespace platform::fs
