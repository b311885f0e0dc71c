// os::Finder: a directory walk with a callback for each file and sub-folder, the list of storage
// cards, and its small kinds that delete or collect what they find.
#pragma once

#include <string>
#include <vector>

namespace os {

// The paths handed to the callbacks are path_join(folder, name) of the folder as the caller gave
// it (macros unexpanded); a callback returns true to go on.
class Finder {
 public:
  virtual bool on_file(const std::wstring& path);
  virtual bool on_folder(const std::wstring& path);
  virtual ~Finder() = default;

  // First the files of folder matching file_pattern ("*" and "?", case ignored, "*.*" is every
  // name), then its sub-folders matching folder_pattern, each pass in name order. A false from
  // on_file ends the walk (the folder pass is skipped); a false from on_folder ends the walk of
  // that folder. When recursive, each sub-folder is walked the same way right after its
  // on_folder, and a false inside that nested walk ends only the nested walk. A folder that does
  // not exist calls nothing. Links to folders are not followed. Always true.
  bool find(const std::wstring& folder, const std::wstring& file_pattern, const std::wstring& folder_pattern,
            bool recursive);
  // Calls on_folder for each storage card in turn, except one that holds the documents folder,
  // until it returns false. Logs what it finds. Always true.
  bool find_drives();
};

// Deletes every file it finds.
class FileRemover : public Finder {
 public:
  bool on_file(const std::wstring& path) override;
};

// Collects the paths of the files found, in the order found.
class FileFinder : public Finder {
 public:
  bool on_file(const std::wstring& path) override;
  const std::vector<std::wstring>& paths() const { return paths_; }

 private:
  std::vector<std::wstring> paths_;
};

// Collects the paths of the folders (or storage cards) found, in the order found.
class FolderFinder : public Finder {
 public:
  bool on_folder(const std::wstring& path) override;
  const std::vector<std::wstring>& paths() const { return paths_; }

 private:
  std::vector<std::wstring> paths_;
};

}  // namespace os
