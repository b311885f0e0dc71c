// ZipReader and ZipWriter: any zip archive through minizip, one member at a time. Both report
// failure only by their results and never add texts to their error lists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stream.h"

namespace platform {
class ReplacingFile;
}

// Reads the members of an archive as byte streams.
class ZipReader : public liba::ResourceReader {
 public:
  // Opens the archive at the macro-expanded path; an archive that cannot be opened has no members.
  explicit ZipReader(const std::wstring& path);
  ~ZipReader() override;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Every member name in archive order, converted from the ANSI code page.
  std::vector<std::wstring> entry_names();
  // Closes the open member and opens the first one whose name equals name exactly (case
  // matters); false when none does or it cannot be opened.
  bool open_entry(const std::wstring& name);
  // Closes the open member. False when none was open, or when it was read to its end and its
  // CRC-32 differs from the one the archive records.
  bool close_entry();

  // With no member open every operation answers 0 (seek false).
  // Octets inflated into buffer; 0 at the member's end; negative for a damaged member, which
  // callers treat as the end of their copy.
  int read(void* buffer, int count) override;
  // Reads and drops up to count octets; nothing for a count of 0 or less. Returns the octets
  // dropped, or the negative result of a failed read.
  int skip(int count) override;
  // The open member's uncompressed size (at most INT_MAX).
  int size() override;
  // The open member's uncompressed size as the archive declares it, whole.
  uint64_t declared_size() const;
  // Members are read forward only: always false.
  bool seek(int position) override;
  // Octets read from the open member so far.
  int position() override;

 private:
  struct Position {
    uint64_t directory_offset;
    uint64_t number;
  };
  void* archive_ = nullptr;  // minizip's unzFile
  bool member_open_ = false;
  int member_size_ = 0;
  uint64_t member_declared_ = 0;
  bool listed_ = false;
  std::map<std::wstring, Position> positions_;  // the first member of each name
};

// Writes an archive of deflated members, each copied from a file. The archive is built beside its
// path and takes the path's place only when it is closed whole, so a failure never spoils an
// archive that was there before.
class ZipWriter : public liba::ResourceWriter {
 public:
  // The one open member: writes go straight into it.
  class ZipStream {
   public:
    explicit ZipStream(void* archive) : archive_(archive) {}
    // minizip's result: 0 when written, negative on failure.
    int write(const void* data, int count);

   private:
    void* archive_;
  };

  // Starts a new archive for the macro-expanded path (what is there stays until close). With
  // in_place the archive is written straight into path, for a caller that made path itself as
  // its own temporary file: one temporary file, not one inside another.
  explicit ZipWriter(const std::wstring& path, bool in_place = false);
  // Closes the archive when close was not called.
  ~ZipWriter() override;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Opens a member named folder + the source's file name ("/" separated, a trailing "/" when the
  // source is a folder), carrying the source's attributes and modification time. Null when the
  // archive is not open, a stream is already open (logged), or minizip refuses.
  // level is deflate's, 0 (stored) to 9; the default is zlib's own.
  static constexpr int default_level = -1;
  ZipStream* open_stream(const std::wstring& source, const std::wstring& folder, int level = default_level);
  // Ends the open member; true when minizip finished it.
  bool close_stream();
  // Copies the source file into a new member inside folder, after a folder entry the first time
  // a folder is used. True only when every step succeeded: a source that cannot be read or a write
  // that fails gives false.
  bool add_file(const std::wstring& source, const std::wstring& folder, int level = default_level);
  // Finishes the archive with its comment and puts it in place; true when it is complete. Later
  // calls and operations fail.
  [[nodiscard]] bool close();

  // Members are written only through add_file: writing here is a broken invariant.
  int write(const void* data, int count) override;
  int size() override { return 0; }
  bool seek(int) override { return false; }
  int position() override { return 0; }

 private:
  std::unique_ptr<platform::ReplacingFile> target_;
  void* archive_ = nullptr;  // minizip's zipFile
  std::vector<std::wstring> folders_;
  std::unique_ptr<ZipStream> stream_;
};
