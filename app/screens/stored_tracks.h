// The file rules of the stored-track list: judging a new name for an archive, and unpacking an
// archive's track files into the working folder, whole and checked, or not at all.
#pragma once

#include <string>

// The working folder an archive is unpacked into, and the base path of its track there.
inline constexpr wchar_t kImportedFolder[] = L"%state_path%/tracks/imported";
inline constexpr wchar_t kImportedBasePath[] = L"%state_path%/tracks/imported/track";

// What stands against a typed name, in the order the checks run; each but None and Unchanged has
// its message key.
enum class NameProblem {
  None,          // new_path is free: move the archive there
  Unchanged,     // the name is the archive's own: nothing to do
  Empty,         // "Empty_name"
  TooLong,       // "Too_long_name": more than the file system takes
  BadCharacter,  // "Bad_name": one of : / \ > < + * ?, or a control character
  LeadingDot,    // "Hidden_name": such a file is hidden, and the list would lose it
  Exists,        // "Sorry_file_exists": another file has that name, in any letter case
  Reserved,      // "Reserved_name": the current track is stored under that name
};

struct RenameCheck {
  NameProblem problem = NameProblem::None;
  std::wstring new_path;  // the archive's path with the typed name and its own extension
};

// The longest file name and path the file system takes, in UTF-8 octets.
inline constexpr size_t kMaxNameOctets = 255;
inline constexpr size_t kMaxPathOctets = 4095;

// Judges renaming the archive at old_path to the typed name (a typed extension gives way to the
// archive's own). reserved_path is the current track's archive path (empty for none). The file
// at old_path is told from others by device and inode, so a change of letter case alone is
// allowed and a hard link to it does not count as another file.
RenameCheck check_new_name(const std::wstring& old_path, const std::wstring& typed,
                           const std::wstring& reserved_path);

// The key of the message for a problem (empty for None and Unchanged).
const wchar_t* name_problem_key(NameProblem problem);

// Empties the folder, then copies the archive's track files into it, each checked for size and
// CRC as it arrives. Only the members "track.xml" and "track.0" to "track.9" count (each name once;
// nothing else lands in the folder, so nothing outside it); the archive must hold "track.xml" and
// "track.0", and each is bounded by what such a file can be and by the room left. False when it
// does not, when the archive cannot be read, when the folder could not be emptied, or when any
// member failed: the folder is then left empty, so nothing half-copied can be viewed or stored.
bool extract_track_files(const std::wstring& archive, const std::wstring& folder);
// Removes what extract_track_files left in the folder (an archive refused after unpacking).
void remove_track_files(const std::wstring& folder);
