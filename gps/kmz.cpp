// KMZ archives over the zip reader and writer, and the export that writes one.
#include "gps/kmz.h"

#include <algorithm>
#include <cstdint>

#include "foundation/file.h"
#include "foundation/file_ops.h"
#include "foundation/path.h"
#include "foundation/zip.h"
#include "platform/native_path.h"

namespace gps {

namespace {

constexpr int kCopyChunk = 4096;

// The name a member is extracted under: its last component, which must name a file.
bool extraction_name(const std::wstring& member, std::wstring& leaf) {
  leaf = os::path_file_name(member);
  return !leaf.empty() && leaf != L"." && leaf != L".." && leaf.find(L'\0') == std::wstring::npos;
}

}  // namespace

GoogleEarthKMZ::GoogleEarthKMZ(const std::wstring& path, int mode) : path_(path) {
  if (mode == mode_read) {
    reader_ = std::make_unique<ZipReader>(path);
  } else if (mode == mode_write) {
    // The zip writer replaces its own path only when closed whole; giving it a temporary name of
    // ours lets a finished but incomplete export be thrown away as well.
    target_ = std::make_unique<platform::ReplacingFile>(platform::native_path(os::path_expand(path)));
    if (!target_->temp_path().empty())
      writer_ = std::make_unique<ZipWriter>(platform::internal_path(target_->temp_path()), true);
  }
}

GoogleEarthKMZ::~GoogleEarthKMZ() {
  // Unreported: writers that must know close first, as KmlExport::finish does.
  (void)close(true);
  reader_.reset();
}

bool GoogleEarthKMZ::add_file(const std::wstring& file, const std::wstring& folder, int level) {
  return writer_ && writer_->add_file(file, folder, level);
}

std::vector<std::wstring> GoogleEarthKMZ::list() {
  return reader_ ? reader_->entry_names() : std::vector<std::wstring>();
}

bool GoogleEarthKMZ::extract(const std::wstring& name, const std::wstring& folder, uint64_t max_size) {
  std::wstring leaf;
  // Without a folder the name alone would be the path, and could start with a path macro.
  if (!reader_ || folder.empty() || !extraction_name(name, leaf)) return false;
  if (!reader_->open_entry(name)) return false;
  // Bounded before the work: the declared size against the limit and the room left, and while
  // copying the actual octets against both, stopping at the first one over.
  const uint64_t declared = reader_->declared_size();
  const double room = os::free_disk_space(folder);
  const uint64_t limit = std::min(max_size, declared);
  if (declared > max_size || static_cast<double>(declared) > room) {
    reader_->close_entry();
    return false;
  }
  platform::ReplacingFile target(platform::native_path(os::path_expand(os::path_join(folder, leaf))));
  bool ok = !target.temp_path().empty();
  uint64_t copied = 0;
  if (ok) {
    os::File file(platform::internal_path(target.temp_path()), os::File::mode_write);
    char buffer[kCopyChunk];
    while (ok) {
      int n = reader_->read(buffer, kCopyChunk);
      if (n < 0) ok = false;  // a damaged member
      if (n <= 0) break;
      if (copied + static_cast<uint64_t>(n) > limit) {
        ok = false;  // more than it declared, or than a track file can be
        break;
      }
      if (file.write(buffer, n) != n) ok = false;
      copied += static_cast<uint64_t>(n);
    }
    ok = ok && !file.has_error() && copied == declared;
  }
  // Read to its end, the member's CRC-32 is checked as it closes.
  ok = reader_->close_entry() && ok;
  return ok && target.commit();
}

bool GoogleEarthKMZ::close(bool keep) {
  if (!target_) return false;
  bool ok = writer_ && writer_->close();
  writer_.reset();
  ok = ok && keep && target_->commit();
  target_.reset();  // an archive not put in place is deleted
  return ok;
}

KmlExport::KmlExport(const std::wstring& archive_path)
    : archive_(std::make_unique<GoogleEarthKMZ>(archive_path, GoogleEarthKMZ::mode_write)) {
  os::delete_file(kKmlDocumentPath);
  document_ = std::make_unique<KmlDocument>(kKmlDocumentPath);
}

KmlExport::~KmlExport() {
  // A caller that never asked for the result has given up on the export; the archive still takes
  // its place only when whole.
  (void)finish();
}

bool KmlExport::add_file(const std::wstring& file, const std::wstring& folder) {
  if (finished_) return false;
  bool ok = archive_->add_file(file, folder, kTrackFileLevel);
  files_whole_ = files_whole_ && ok;
  return ok;
}

// The export's placemarks live in its document until the export ends.
void KmlExport::add_mark(const Point& point, const std::wstring& name, const std::wstring& description,
                         const std::wstring& icon) {
  if (document_) document_->add_mark(point, name, description, icon);
}

void KmlExport::add_track(Track& track, int first, int last, const std::wstring& name,
                          const std::wstring& description, const Rgb& color, double width, bool closed) {
  if (document_) document_->add_track(track, first, last, name, description, color, width, closed);
}

bool KmlExport::finish() {
  if (finished_) return result_;
  finished_ = true;
  bool saved = document_->save();
  document_.reset();  // saved: it writes nothing more
  bool ok = saved && archive_->add_file(kKmlDocumentPath, L"") && files_whole_;
  os::delete_file(kKmlDocumentPath);
  result_ = archive_->close(ok) && ok;
  return result_;
}

}  // namespace gps
