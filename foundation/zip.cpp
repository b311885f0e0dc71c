// ZipReader and ZipWriter over minizip's unzip and zip calls.
#include "foundation/zip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/datetime.h"
#include "foundation/file.h"
#include "foundation/file_ops.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/report.h"
#include "foundation/text.h"
#include "platform/file.h"
#include "platform/native_path.h"

namespace {

constexpr int kCopyChunk = 4096;

// The current member's name at its real length: the first call asks only for the length.
bool current_name(unzFile archive, std::wstring& name, unz_file_info64& info) {
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  std::string raw(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(archive, &info, raw.data(), raw.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  return liba::convert_to_wide(raw, name);
}

// minizip's own open, but through the program's rule for every file it reads: never waiting (a
// FIFO named like an archive), and only a regular file.
voidpf ZCALLBACK open_regular(voidpf, const void* filename, int mode) {
  if (filename == nullptr) return nullptr;
  const bool write = (mode & ZLIB_FILEFUNC_MODE_WRITE) != 0;
  return platform::file::open_stream(static_cast<const char*>(filename), write);
}

// The source's modification time in the members' date fields, which hold 1980 to 2107 only.
tm_zip member_time(const DateTime& modified) {
  tm_zip t{};
  t.tm_year = 1980;
  t.tm_mday = 1;
  if (modified.empty() || modified.year() < 1980 || modified.year() > 2107) return t;
  t.tm_year = modified.year();
  t.tm_mon = modified.month() - 1;
  t.tm_mday = modified.day();
  t.tm_hour = modified.hour();
  t.tm_min = modified.minute();
  t.tm_sec = modified.second();
  return t;
}

}  // namespace

// --- ZipReader ---

ZipReader::ZipReader(const std::wstring& path) {
  // minizip opens the file itself, so it gets the native path rather than an ANSI text.
  zlib_filefunc64_def functions;
  fill_fopen64_filefunc(&functions);
  functions.zopen64_file = open_regular;
  archive_ = unzOpen2_64(platform::native_path(os::path_expand(path)).c_str(), &functions);
}

ZipReader::~ZipReader() {
  if (archive_) unzClose(archive_);
}

std::vector<std::wstring> ZipReader::entry_names() {
  std::vector<std::wstring> names;
  if (!archive_) return names;
  if (member_open_) close_entry();
  // Where each name first stands, so that opening members later costs no walk of the archive.
  positions_.clear();
  for (int r = unzGoToFirstFile(archive_); r == UNZ_OK; r = unzGoToNextFile(archive_)) {
    std::wstring name;
    unz_file_info64 info;
    if (!current_name(archive_, name, info)) break;
    unz64_file_pos at;
    if (unzGetFilePos64(archive_, &at) == UNZ_OK)
      positions_.try_emplace(name, Position{at.pos_in_zip_directory, at.num_of_file});
    names.push_back(std::move(name));
  }
  listed_ = true;
  return names;
}

bool ZipReader::open_entry(const std::wstring& name) {
  if (!archive_) return false;
  if (member_open_) unzCloseCurrentFile(archive_);
  member_open_ = false;
  member_size_ = 0;
  member_declared_ = 0;
  if (!listed_) entry_names();
  const auto found = positions_.find(name);
  if (found == positions_.end()) return false;
  unz64_file_pos at{found->second.directory_offset, found->second.number};
  std::wstring current;
  unz_file_info64 info;
  if (unzGoToFilePos64(archive_, &at) != UNZ_OK || !current_name(archive_, current, info) || current != name ||
      unzOpenCurrentFile(archive_) != UNZ_OK)
    return false;
  member_open_ = true;
  member_declared_ = info.uncompressed_size;
  member_size_ = static_cast<int>(std::min<ZPOS64_T>(info.uncompressed_size, INT_MAX));
  return true;
}

uint64_t ZipReader::declared_size() const {
  return member_open_ ? member_declared_ : 0;
}

bool ZipReader::close_entry() {
  if (!member_open_) return false;
  member_open_ = false;
  member_size_ = 0;
  return unzCloseCurrentFile(archive_) == UNZ_OK;
}

int ZipReader::read(void* buffer, int count) {
  if (!member_open_ || count <= 0) return 0;
  return unzReadCurrentFile(archive_, buffer, static_cast<unsigned>(count));
}

int ZipReader::skip(int count) {
  if (!member_open_ || count <= 0) return 0;
  // A fixed scratch buffer: the count may come from outside and must not size an allocation.
  char scratch[kCopyChunk];
  int dropped = 0;
  while (dropped < count) {
    int n = read(scratch, std::min(count - dropped, kCopyChunk));
    if (n < 0) return n;
    if (n == 0) break;
    dropped += n;
  }
  return dropped;
}

int ZipReader::size() {
  return member_open_ ? member_size_ : 0;
}

bool ZipReader::seek(int) {
  return false;
}

int ZipReader::position() {
  if (!member_open_) return 0;
  z_off_t p = unztell(archive_);
  return p > 0 ? static_cast<int>(std::min<z_off_t>(p, INT_MAX)) : 0;
}

// --- ZipWriter ---

int ZipWriter::ZipStream::write(const void* data, int count) {
  if (count <= 0) return ZIP_OK;
  return zipWriteInFileInZip(archive_, data, static_cast<unsigned>(count));
}

ZipWriter::ZipWriter(const std::wstring& path, bool in_place) {
  const std::string native = platform::native_path(os::path_expand(path));
  if (in_place) {
    archive_ = zipOpen(native.c_str(), APPEND_STATUS_CREATE);
    return;
  }
  target_ = std::make_unique<platform::ReplacingFile>(native);
  if (!target_->temp_path().empty()) archive_ = zipOpen(target_->temp_path().c_str(), APPEND_STATUS_CREATE);
}

ZipWriter::~ZipWriter() {
  // Unreported: writers that must know close first (a second close only fails).
  (void)close();
}

ZipWriter::ZipStream* ZipWriter::open_stream(const std::wstring& source, const std::wstring& folder,
                                             int level) {
  if (stream_) {
    log_stream() << L"ZipWriter - can't open second stream\n";
    return nullptr;
  }
  if (!archive_) return nullptr;
  std::wstring name = os::path_to_slashes(os::path_join(folder, os::path_file_name(source)));
  os::FileInfo info(source);
  uint32_t attributes = info.exists() ? info.attributes() : os::FileInfo::attribute_file;
  if (attributes & os::FileInfo::attribute_directory) name += L"/";
  std::string narrow = os::path_expand_narrow(name);
  std::replace(narrow.begin(), narrow.end(), '\\', '/');

  zip_fileinfo properties{};
  properties.tmz_date = member_time(info.modified());
  properties.dosDate = 0;  // take the date from tmz_date
  properties.internal_fa = 2;
  properties.external_fa = attributes;
  if (zipOpenNewFileInZip(archive_, narrow.c_str(), &properties, nullptr, 0, nullptr, 0, "no comment",
                          Z_DEFLATED, level == default_level ? Z_DEFAULT_COMPRESSION : level) != ZIP_OK)
    return nullptr;
  stream_ = std::make_unique<ZipStream>(archive_);
  return stream_.get();
}

bool ZipWriter::close_stream() {
  if (!stream_) return false;
  stream_.reset();
  return zipCloseFileInZip(archive_) == ZIP_OK;
}

bool ZipWriter::add_file(const std::wstring& source, const std::wstring& folder, int level) {
  if (!archive_) return false;
  // Opened first, so that a source that cannot be read adds neither a member nor a folder entry.
  os::File file(source, os::File::mode_read);
  if (file.has_error()) return false;
  if (!folder.empty() && std::none_of(folders_.begin(), folders_.end(),
                                      [&](const std::wstring& f) { return os::path_equal(f, folder); })) {
    // The entry names the source's own folder inside the parent of folder; callers pass a folder
    // whose last component is that folder's name.
    std::wstring own_folder = os::path_trim_separator(os::path_directory(source));
    std::wstring parent = os::path_directory(os::path_trim_separator(folder));
    if (!own_folder.empty() && (!open_stream(own_folder, parent) || !close_stream())) return false;
    folders_.push_back(folder);
  }
  ZipStream* stream = open_stream(source, folder, level);
  if (!stream) return false;
  int64_t expected = file.size();
  int64_t copied = 0;
  bool ok = true;
  char buffer[kCopyChunk];
  for (;;) {
    int n = file.read(buffer, kCopyChunk);
    if (n <= 0) break;
    if (stream->write(buffer, n) != ZIP_OK) {
      ok = false;
      break;
    }
    copied += n;
  }
  // A read that fails looks like the end of the file; only the count tells them apart.
  if (copied < expected) ok = false;
  return close_stream() && ok;
}

bool ZipWriter::close() {
  if (!archive_) {
    target_.reset();
    return false;
  }
  stream_.reset();  // zipClose ends an open member itself
  int result = zipClose(archive_, "comment");
  archive_ = nullptr;
  bool ok = result == ZIP_OK && (!target_ || target_->commit());
  target_.reset();
  return ok;
}

int ZipWriter::write(const void*, int) {
  report(L"ZipWriter", L"write method don't defined");
}
