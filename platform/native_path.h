// The internal path form uses "\" as separator and UTF-16; the system wants "/" and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "\" and "/" both separate components internally; every "\" becomes "/" here. An octet of a
// system name that has no character of its own internally (a "\" inside a name, an octet that is
// not UTF-8) is carried as a lone low surrogate U+DC00 + octet and turned back into that octet.
std::string native_path(std::wstring_view internal);
// The reverse: UTF-8 with "/" to the internal form with "\", escaping as above.
std::wstring internal_path(std::string_view native);
// One name from the system (a folder entry) as one internal component: a "\" or "/" in it never
// separates, and the name converts back to the same octets.
std::wstring internal_name(std::string_view native);

// The safe replace's temporary file is the target's name + kTemporaryMark + kTemporaryLetters
// random letters and digits; temporary_file_pattern() matches exactly those names (wild cards).
inline constexpr wchar_t kTemporaryMark[] = L".tmp-";
inline constexpr int kTemporaryLetters = 8;
std::wstring temporary_file_pattern();

// Writes the octets to a temporary file beside the target, flushes it to disk and renames it over
// the target, then flushes the folder, so a crash, a power loss or a full disk leaves either the
// old file or the new one, never a cut one. The new file has the old one's permissions, else
// 0666 under the umask.
// Returns false (and leaves the target as it was) on any failure.
[[nodiscard]] bool write_file_atomically(const std::string& native_target, std::string_view octets);

// The same safe replace for a writer that opens the file by name itself (a library): it writes to
// temp_path(), a new empty file beside the target with the target's permissions; commit() puts it
// on disk and renames it over the target. A replacement not committed is deleted at destruction,
// leaving the target as it was.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string native_target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Empty when the temporary file could not be made (a missing folder, no permission).
  const std::string& temp_path() const { return temp_; }
  // False when it cannot be put on disk or renamed; the temporary file then goes at destruction.
  [[nodiscard]] bool commit();

 private:
  std::string target_;
  std::string temp_;
};

}  // namespace platform
