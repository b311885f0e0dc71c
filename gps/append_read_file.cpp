// AppendReadFile over os::File: the write buffer, the reads that span file and buffer, truncation.
#include "gps/append_read_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

AppendReadFile::AppendReadFile(const std::wstring& path, int capacity)
    : os::File(path, mode_read_write), buffer_(static_cast<size_t>(std::max(capacity, 1))) {
  size_ = os::File::size();
}

AppendReadFile::~AppendReadFile() {
  // Nothing is left to tell at destruction: the track flushes before it closes and acts on that.
  (void)flush();
}

int AppendReadFile::write_out() {
  int written = 0;
  // The file part ends at size - pending by construction; writing there (not at whatever the
  // system thinks the end is) keeps size and file in agreement.
  written = os::File::write_at(size_ - pending_, buffer_.data(), pending_);
  if (written > 0) {
    unsynced_ = true;
    std::memmove(buffer_.data(), buffer_.data() + written, static_cast<size_t>(pending_ - written));
    pending_ -= written;
  }
  return written;
}

int AppendReadFile::write(const void* data, int count) {
  if (count <= 0) return 0;
  const auto* octets = static_cast<const unsigned char*>(data);
  const int cap = capacity();
  int taken = 0;
  while (taken < count) {
    // Sizes are 32-bit: a file never grows past INT_MAX octets.
    int n = std::min({count - taken, cap - pending_, INT_MAX - size_});
    std::memcpy(buffer_.data() + pending_, octets + taken, static_cast<size_t>(n));
    pending_ += n;
    size_ += n;
    taken += n;
    if (pending_ == cap) {
      if (write_out() < cap) break;
    } else if (n == 0) {
      break;  // at the 32-bit limit
    }
  }
  position_ = size_;
  return taken;
}

int AppendReadFile::read(void* buffer, int count) {
  if (count <= 0 || position_ >= size_) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  const int file_end = size_ - pending_;
  int delivered = 0;
  if (position_ < file_end) {
    int asked = std::min(file_end - position_, count);
    int got = os::File::read_at(position_, out, asked);
    position_ += got;
    delivered = got;
    if (got < asked) return delivered;
  }
  if (delivered < count && position_ >= file_end) {
    int n = std::min(count - delivered, size_ - position_);
    std::memcpy(out + delivered, buffer_.data() + (position_ - file_end), static_cast<size_t>(n));
    position_ += n;
    delivered += n;
  }
  return delivered;
}

int AppendReadFile::skip(int count) {
  // Unchecked as a position, but kept inside the 32-bit range.
  int64_t target = static_cast<int64_t>(position_) + count;
  position_ = static_cast<int>(std::clamp<int64_t>(target, INT_MIN, INT_MAX));
  return count;
}

bool AppendReadFile::seek(int position) {
  if (position < 0 || position > size_) return false;
  position_ = position;
  return true;
}

bool AppendReadFile::hand_off() {
  if (pending_ > 0) write_out();
  return pending_ == 0;
}

bool AppendReadFile::flush() {
  const bool all = hand_off();
  if (unsynced_) {
    os::File::flush();
    unsynced_ = false;
  }
  return all;
}

bool AppendReadFile::make_room(int count) {
  if (count > capacity()) return false;
  if (capacity() - pending_ >= count) return true;
  (void)hand_off();  // what it could not take still counts against the room, checked next
  return capacity() - pending_ >= count;
}

bool AppendReadFile::truncate(int length) {
  if (length < 0 || length > size_) return false;
  if (length == size_) return true;
  (void)hand_off();  // what the file would not take stays pending and is cut below
  const int file_end = size_ - pending_;
  if (length >= file_end) {
    // What the file would not take is still pending: cut it there, since cutting the file past
    // its end would fill the gap with zeros.
    pending_ = length - file_end;
    size_ = length;
    position_ = 0;
    return true;
  }
  pending_ = 0;
  os::File::truncate(length);  // goes through seek, which is ours: the position is set after it
  size_ = os::File::size();
  position_ = 0;
  return size_ == length;
}
