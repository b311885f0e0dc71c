// File and folder operations: each expands its paths and calls the platform's file layer.
#include "foundation/file_ops.h"

#include "foundation/path.h"
#include "platform/fs.h"
#include "platform/spawn.h"
#include "platform/text.h"

namespace os {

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

void open_url(const std::wstring& url) {
  platform::spawn::open_document(platform::text::utf16_to_utf8(url));
}

}  // namespace os
