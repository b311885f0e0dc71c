// liba::ZipFile: read access to the leading stored (uncompressed) members of a zip archive,
// straight from the archive file, without a decompression library.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/file.h"
#include "foundation/stream.h"

namespace liba {

// Walks the local headers from the start of the archive; the central directory is never read.
// A member counts as stored exactly when its compressed and uncompressed sizes are equal, and the
// walk ends at the first member that is not (or at anything that is not a local header), even
// when stored members follow. With no member selected the object reads as an empty stream.
class ZipFile : public ResourceReaderWriterBase {
 public:
  // Opens the archive (macro-expanded). An archive that cannot be opened keeps its error in the
  // inner file, not in this object's list; it then simply has no members.
  explicit ZipFile(const std::wstring& path);
  ~ZipFile() override;
  ZipFile(const ZipFile&) = delete;
  ZipFile& operator=(const ZipFile&) = delete;

  // Reads the local header at the next header offset. When it is a stored member that lies wholly
  // inside the archive, selects it, sets name and returns true; otherwise name is empty, the
  // selection and the walk's place stay as they were, and the result is false.
  bool next_entry(std::wstring& name);
  // Walks from the start of the archive to the first member whose name is path_equal to name
  // (case ignored, "/" and "\" alike); true with that member selected.
  bool find_entry(const std::wstring& name);

  // Within the selected member; reads and moves never pass its end nor go before its start.
  int read(void* buffer, int count) override;
  // Returns the distance moved, negative for a move back.
  int skip(int count) override;
  int size() override;
  // A position past the member's end is taken as its end (a later read gives 0); a negative one
  // is refused. Returns the archive file's answer.
  bool seek(int position) override;
  int position() override;
  // Offset in the archive of the selected member's first data octet.
  virtual int data_offset();

  // The archive is read-only: nothing is written.
  int write(const void* data, int count) override;

 private:
  os::File file_;
  // Every offset lies inside the archive, whose size os::File keeps below 2 GB.
  int64_t next_header_ = 0;
  int64_t member_position_ = 0;
  int64_t member_offset_ = 0;
  int64_t member_size_ = 0;
};

}  // namespace liba
