// File and folder operations on macro paths: file information and moves, free and total space,
// folder creation, deletion, and starting or opening files and addresses.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/datetime.h"
#include "platform/fs.h"

namespace os {

// One look-up of a file or folder, made at construction; the fields are not refreshed later.
class FileInfo {
 public:
  static constexpr uint32_t not_found = platform::fs::kNotFound;
  static constexpr uint32_t attribute_read_only = platform::fs::kReadOnly;
  static constexpr uint32_t attribute_directory = platform::fs::kDirectory;
  static constexpr uint32_t attribute_file = platform::fs::kFile;

  // Looks up the expanded path without its trailing separator.
  explicit FileInfo(const std::wstring& path);

  bool exists() const { return attributes_ != not_found; }
  // Low 32 bits of the file's size; 0 for a folder or nothing found.
  uint32_t size() const { return size_; }
  // Moves the file or folder to new_path (expanded); an existing target is never replaced.
  // The system's error code (errno, 0 on success) is kept as last_error. True on success.
  bool move_to(const std::wstring& new_path);

  // The path as the caller gave it, unexpanded.
  const std::wstring& path() const { return path_; }
  // attribute_* bits, or not_found.
  uint32_t attributes() const { return attributes_; }
  int last_error() const { return last_error_; }
  // Local times; the empty value when nothing was found.
  const DateTime& created() const { return created_; }
  const DateTime& modified() const { return modified_; }

 private:
  std::wstring path_;
  uint32_t attributes_ = not_found;
  int last_error_ = 0;
  uint32_t size_ = 0;
  DateTime created_;
  DateTime modified_;
};

// Octets free for this user on the volume that holds the path; 0 when it cannot be asked.
double free_disk_space(const std::wstring& path);
// Total octets of the volume that holds the path; 0 when it cannot be asked.
double disk_size(const std::wstring& path);
// Creates every missing folder of the path, outermost first; failures are ignored.
void create_directories(const std::wstring& path);
// Deletes the file; whether that worked is not reported.
void delete_file(const std::wstring& path);
// Deletes the file; the system's error code (errno), 0 when it was deleted.
int remove_file(const std::wstring& path);
// The whole size of the file in octets (FileInfo keeps only its low 32 bits); 0 when missing.
uint64_t file_size(const std::wstring& path);
// Moves a damaged file of the program's own out of the way, beside itself as "<path>.damaged"
// (or ".damaged-1" to "-99" when that is taken), so nothing of it is lost; the new path, empty
// when it could not be moved.
std::wstring keep_aside(const std::wstring& path);
// Deletes the safe replace's temporary files left in folder by an interrupted save (only names
// of its exact pattern), each logged.
void sweep_temporary_files(const std::wstring& folder);
// The system's text for an error code of move_to or remove_file.
std::wstring error_text(int error);
// Whether the two paths (expanded) are one file by device and inode; names and case do not
// count, links are not followed. False when either is missing.
bool same_file(const std::wstring& a, const std::wstring& b);
// Logs "execute_file(<file>, <parameters>)" with both expanded, then runs the file with the
// parameters split into arguments (never through a shell), or opens it as a document when it is
// not executable. True when it was started.
bool execute_file(const std::wstring& file, const std::wstring& parameters);
// Hands the address (not expanded) to the desktop's opener; failure is not reported.
void open_url(const std::wstring& url);

}  // namespace os
