// File and folder operations: each expands its paths and calls the platform's file layer.
#include "foundation/file_ops.h"

#include <cerrno>
#include <system_error>

#include "foundation/finder.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "platform/fs.h"
#include "platform/native_path.h"
#include "platform/spawn.h"
#include "platform/text.h"

namespace os {

FileInfo::FileInfo(const std::wstring& path) : path_(path) {
  platform::fs::Info info = platform::fs::stat(path_expand(path_trim_separator(path)));
  attributes_ = info.attributes;
  last_error_ = info.error;
  if (!exists()) return;
  size_ = static_cast<uint32_t>(info.size);
  created_.set_file_time(info.created);
  modified_.set_file_time(info.modified);
}

bool FileInfo::move_to(const std::wstring& new_path) {
  last_error_ = platform::fs::move_no_replace(path_expand(path_trim_separator(path_)), path_expand(new_path));
  return last_error_ == 0;
}

// The handheld asked for the volume of path_root here, the single "\" of every path, since all
// its volumes hang below one root. On Linux a card is a separate mount below "/", so the root would
// always report the system volume: both queries ask for the volume of the path itself.
double free_disk_space(const std::wstring& path) {
  return static_cast<double>(platform::fs::volume_free_bytes(path_expand(path)));
}

double disk_size(const std::wstring& path) {
  return static_cast<double>(platform::fs::volume_total_bytes(path_expand(path)));
}

void create_directories(const std::wstring& path) {
  platform::fs::make_directories(path_expand(path));
}

void delete_file(const std::wstring& path) {
  platform::fs::remove_file(path_expand(path));
}

int remove_file(const std::wstring& path) {
  return platform::fs::remove_file(path_expand(path)) ? 0 : errno;
}

uint64_t file_size(const std::wstring& path) {
  const platform::fs::Info info = platform::fs::stat(path_expand(path));
  return info.attributes == platform::fs::kNotFound ? 0 : info.size;
}

std::wstring keep_aside(const std::wstring& path) {
  for (int n = 0; n < 100; ++n) {
    const std::wstring kept = path + L".damaged" + (n ? L"-" + std::to_wstring(n) : L"");
    FileInfo file(path);
    if (file.move_to(kept)) return kept;
    if (file.last_error() != EEXIST) break;
  }
  return std::wstring();
}

void sweep_temporary_files(const std::wstring& folder) {
  FileFinder found;
  found.find(folder, platform::temporary_file_pattern(), L"*", false);
  for (const std::wstring& file : found.paths()) {
    log_stream() << L"Document: a temporary file left by an interrupted save removed: " << path_expand(file)
                 << L"\n";
    delete_file(file);
  }
}

std::wstring error_text(int error) {
  return platform::text::utf8_to_utf16(std::generic_category().message(error));
}

bool same_file(const std::wstring& a, const std::wstring& b) {
  return platform::fs::same_file(path_expand(a), path_expand(b));
}

bool execute_file(const std::wstring& file, const std::wstring& parameters) {
  std::wstring expanded_file = path_expand(file);
  std::wstring expanded_parameters = path_expand(parameters);
  log_stream() << L"execute_file(" << expanded_file << L", " << expanded_parameters << L")\n";
  return platform::spawn::open_file(platform::native_path(expanded_file), expanded_parameters);
}

void open_url(const std::wstring& url) {
  platform::spawn::open_document(platform::text::utf16_to_utf8(url));
}

}  // namespace os
