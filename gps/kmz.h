// KMZ archives: zip archives holding a track's own files and its KML document "Doc.kml", read
// back member by member, and the export that writes one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gps/kml.h"

class ZipReader;
class ZipWriter;
namespace platform {
class ReplacingFile;
}

namespace gps {

class Point;
class Track;

// Where the export writes the KML document before it goes into the archive.
inline constexpr wchar_t kKmlDocumentPath[] = L"%state_path%/Doc.kml";
// The member that holds it.
inline constexpr wchar_t kKmlMemberName[] = L"Doc.kml";

class GoogleEarthKMZ {
 public:
  enum Mode : int { mode_read = 0, mode_write = 1 };

  // mode_read opens the archive at path; mode_write starts a new one, built beside path under a
  // temporary name so that whatever path holds stays until the new archive is closed whole. Any
  // other mode opens nothing.
  GoogleEarthKMZ(const std::wstring& path, int mode);
  // A written archive is closed and put in place (close(true)).
  virtual ~GoogleEarthKMZ();
  GoogleEarthKMZ(const GoogleEarthKMZ&) = delete;
  GoogleEarthKMZ& operator=(const GoogleEarthKMZ&) = delete;

  // Copies the file into a member named folder + the file's own name (the root for an empty
  // folder), deflated at the level (-1: zlib's default). True when the whole file went in; false when
  // not writing.
  bool add_file(const std::wstring& file, const std::wstring& folder, int level = -1);
  // Every member name in archive order; empty when not reading.
  std::vector<std::wstring> list();
  // Copies the member (found by its exact, case-sensitive name) into folder under the last
  // component of its name, so no member lands outside folder. The file is written beside its
  // place and put there only when the member arrived whole, its size and CRC-32 as the archive
  // records them; false otherwise, leaving any file of that name as it was. False as well without
  // a reader, for an empty folder, and for a name whose last component is empty, "." or "..".
  // A member whose declared size is over max_size or the folder's free space is refused before
  // anything is written; one whose octets run past its declared size or max_size is refused at
  // the first octet over.
  bool extract(const std::wstring& name, const std::wstring& folder, uint64_t max_size = UINT64_MAX);
  // Ends the archive being written. With keep, a complete archive takes its path's place and the
  // result is true; without keep, or when closing fails, it is discarded and the path keeps what
  // it held. False too when not writing or already closed.
  [[nodiscard]] bool close(bool keep = true);

  const std::wstring& path() const { return path_; }
  bool is_reading() const { return reader_ != nullptr; }
  bool is_writing() const { return writer_ != nullptr; }

 private:
  std::wstring path_;  // as given, macro unexpanded
  std::unique_ptr<ZipReader> reader_;
  std::unique_ptr<ZipWriter> writer_;
  std::unique_ptr<platform::ReplacingFile> target_;  // the archive's temporary name while writing
};

// One export: an archive being written and its KML document. Calling order: construct, add the
// placemarks, add the track files (after the track has written them out), finish.
class KmlExport {
 public:
  // Starts the archive and a KML document on "%state_path%/Doc.kml". A Doc.kml left there by an
  // interrupted export belongs to another track and is deleted first.
  explicit KmlExport(const std::wstring& archive_path);
  // Finishes the export when finish() was not called.
  ~KmlExport();
  KmlExport(const KmlExport&) = delete;
  KmlExport& operator=(const KmlExport&) = delete;

  // A track file into the archive (see GoogleEarthKMZ::add_file) at kTrackFileLevel; false once
  // finished.
  bool add_file(const std::wstring& file, const std::wstring& folder);
  // The binary level files deflate to much the same size at a fast level, in a fraction of the
  // time of the default one.
  static constexpr int kTrackFileLevel = 1;
  // Placemarks of the document (see KmlDocument); nothing once finished.
  void add_mark(const Point& point, const std::wstring& name, const std::wstring& description,
                const std::wstring& icon);
  void add_track(Track& track, int first, int last, const std::wstring& name, const std::wstring& description,
                 const Rgb& color, double width, bool closed);

  // Writes Doc.kml, adds it as the archive's last member, deletes it and closes the archive. The
  // archive takes its path's place only when every file was added whole, Doc.kml was added and
  // the archive closed cleanly; the result tells whether it did. Later calls give the same result.
  [[nodiscard]] bool finish();

 private:
  std::unique_ptr<GoogleEarthKMZ> archive_;
  std::unique_ptr<KmlDocument> document_;  // gone once finished
  bool files_whole_ = true;
  bool finished_ = false;
  bool result_ = false;
};

}  // namespace gps
