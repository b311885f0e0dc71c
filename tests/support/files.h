// File helpers for tests: temporary folders, whole files read and written, internal paths.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// A new, empty folder under the system's temporary folder; empty when none could be made.
std::filesystem::path make_temp_folder(const std::string& prefix);
// Removes a folder and everything in it, first giving back the rights a test may have taken away.
void remove_folder(const std::filesystem::path& folder);

// A new, empty temporary folder (make_temp_folder) removed with all it holds when the object ends.
// Nothing else: a test that wants the program's folders pointed at it takes a TempHome.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "morlenta-test-") : dir_(make_temp_folder(prefix)) {}
  ~TempFolder() { remove_folder(dir_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  bool ok() const { return !dir_.empty(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return dir_ / name; }
  // Removes everything in it; the folder itself stays.
  void clear() const;

 private:
  std::filesystem::path dir_;
};

// Every octet of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);
// Writes a file whole, making its folder first.
void write_file(const std::filesystem::path& file, const std::string& octets);

// The internal ("\" separated) form of a path, as the program passes paths.
std::wstring internal(const std::filesystem::path& path);

}  // namespace test_support
