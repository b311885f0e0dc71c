// Directory walks over the platform's listing, and the storage cards.
#include "foundation/finder.h"

#include "foundation/file_ops.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "platform/dir.h"
#include "platform/folders.h"

namespace os {

bool Finder::on_file(const std::wstring&) {
  return true;
}

bool Finder::on_folder(const std::wstring&) {
  return true;
}

bool Finder::find(const std::wstring& folder, const std::wstring& file_pattern,
                  const std::wstring& folder_pattern, bool recursive) {
  // Each pass lists the folder first, so callbacks that delete or add entries cannot upset it.
  for (const auto& e : platform::dir::find(path_expand(path_join(folder, file_pattern)))) {
    // A name is one component; one that is not cannot have come from the folder itself.
    if (e.folder || !path_is_component(e.name)) continue;
    if (!on_file(path_join(folder, e.name))) return true;
  }
  for (const auto& e : platform::dir::find(path_expand(path_join(folder, folder_pattern)))) {
    if (!e.folder || !path_is_component(e.name)) continue;
    std::wstring path = path_join(folder, e.name);
    if (!on_folder(path)) return true;
    if (recursive) find(path, file_pattern, folder_pattern, recursive);
  }
  return true;
}

bool Finder::find_drives() {
  std::wstring documents = path_expand(L"%my_documents%");
  log_stream() << L"find_drives: mydoc={" << documents << L"}\n";
  for (const auto& card : platform::folders::storage_cards()) {
    // A folder boundary, not a text prefix: the card \Storage Card does not hold \Storage Card2.
    if (path_is_under(card, documents)) {
      log_stream() << L"skipping result={" << card << L"}\n";
      continue;
    }
    log_stream() << L"returning result={" << card << L"}\n";
    if (!on_folder(card)) break;
  }
  return true;
}

bool FileRemover::on_file(const std::wstring& path) {
  delete_file(path);
  return true;
}

bool FileFinder::on_file(const std::wstring& path) {
  paths_.push_back(path);
  return true;
}

bool FolderFinder::on_folder(const std::wstring& path) {
  paths_.push_back(path);
  return true;
}

}  // namespace os
