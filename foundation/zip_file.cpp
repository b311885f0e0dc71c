// The walk over a zip archive's local headers and the bounded reads of a stored member.
#include "foundation/zip_file.h"

#include <algorithm>

#include "foundation/path.h"
#include "foundation/text.h"

namespace liba {
namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
// Signature, 14 octets not examined, both sizes, name length, extra length.
constexpr int kLocalHeaderSize = 30;

}  // namespace

ZipFile::ZipFile(const std::wstring& path) : file_(path, os::File::mode_read) {}

ZipFile::~ZipFile() = default;

bool ZipFile::next_entry(std::wstring& name) {
  name.clear();
  // A header cut short is no header. Checking first also keeps Stream::read_integer from a short
  // read, whose error would make the archive file inert for every later walk.
  int64_t archive_end = file_.size();
  if (next_header_ + kLocalHeaderSize > archive_end) return false;
  if (!file_.seek(static_cast<int>(next_header_))) return false;
  if (static_cast<uint32_t>(Stream::read_integer(file_, 4)) != kLocalHeaderSignature) return false;
  if (file_.skip(14) != 14) return false;
  // Sizes are unsigned on disk; the 2-octet fields must not be sign-extended.
  int64_t compressed = static_cast<uint32_t>(Stream::read_integer(file_, 4));
  int64_t uncompressed = static_cast<uint32_t>(Stream::read_integer(file_, 4));
  int name_length = static_cast<uint16_t>(Stream::read_integer(file_, 2));
  int extra_length = static_cast<uint16_t>(Stream::read_integer(file_, 2));
  std::string raw(static_cast<size_t>(name_length), '\0');
  if (file_.read(raw.data(), name_length) != name_length) return false;
  if (file_.skip(extra_length) != extra_length) return false;
  if (compressed != uncompressed) return false;
  int64_t data = next_header_ + kLocalHeaderSize + name_length + extra_length;
  // A size that runs past the archive's end is a damaged header, not a member to read from.
  if (data + uncompressed > archive_end) return false;
  std::wstring wide;
  convert_to_wide(raw, wide);
  if (wide.empty()) return false;
  member_offset_ = data;
  member_size_ = uncompressed;
  member_position_ = 0;
  next_header_ = data + uncompressed;
  name = std::move(wide);
  return true;
}

bool ZipFile::find_entry(const std::wstring& name) {
  next_header_ = 0;
  std::wstring found;
  while (next_entry(found)) {
    if (os::path_equal(found, name)) return true;
  }
  return false;
}

int ZipFile::read(void* buffer, int count) {
  int64_t n = std::min<int64_t>(count, member_size_ - member_position_);
  if (n <= 0) return 0;
  // A walk may have moved the archive file since the member was selected.
  if (!file_.seek(static_cast<int>(member_offset_ + member_position_))) return 0;
  int got = file_.read(buffer, static_cast<int>(n));
  member_position_ += got;
  return got;
}

int ZipFile::skip(int count) {
  int64_t target = std::clamp<int64_t>(member_position_ + count, 0, member_size_);
  int64_t moved = target - member_position_;
  if (moved != 0 && !seek(static_cast<int>(target))) return 0;
  return static_cast<int>(moved);
}

int ZipFile::size() {
  return static_cast<int>(member_size_);
}

bool ZipFile::seek(int position) {
  if (position < 0) return false;
  member_position_ = std::min<int64_t>(position, member_size_);
  return file_.seek(static_cast<int>(member_offset_ + member_position_));
}

int ZipFile::position() {
  return static_cast<int>(member_position_);
}

int ZipFile::data_offset() {
  return static_cast<int>(member_offset_);
}

int ZipFile::write(const void*, int) {
  return 0;
}

}  // namespace liba
