// AppendReadFile over os::File: the write buffer, the reads that span file and buffer, truncation.
#include "gps/append_read_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

AppendReadFile::AppendReadFile(const std::wstring& path, int capacity)
    : os::File(path, mode_read_write), buffer_(static_cast<size_t>(std::max(capacity, 1))) {
  size_ = os::File::size();
  // A reopened track goes on reading its newest records; one read now spares one per fix.
  const int tail = std::min(size_, static_cast<int>(buffer_.size()));
  if (tail > 0) window_ = std::max(0, os::File::read_at(size_ - tail, buffer_.data(), tail));
  if (window_ < tail) window_ = 0;
}

AppendReadFile::~AppendReadFile() {
  // Nothing is left to tell at destruction: the track flushes before it closes and acts on that.
  (void)flush();
}

int AppendReadFile::write_out() {
  // The file part ends at size - pending by construction; writing there (not at whatever the
  // system thinks the end is) keeps size and file in agreement.
  const int written = os::File::write_at(size_ - pending_, buffer_.data() + (window_ - pending_), pending_);
  if (written > 0) {
    unsynced_ = true;
    pending_ -= written;  // written, they stay in the window for the readers
  }
  return written;
}

bool AppendReadFile::make_window_room() {
  const int written = window_ - pending_;
  if (written == 0) return false;
  // Half the buffer goes at once, so the move is rare and the newest records stay.
  const int drop = std::min(written, capacity() - capacity() / 2);
  std::memmove(buffer_.data(), buffer_.data() + drop, static_cast<size_t>(window_ - drop));
  window_ -= drop;
  return true;
}

int AppendReadFile::write(const void* data, int count) {
  if (count <= 0) return 0;
  const auto* octets = static_cast<const unsigned char*>(data);
  const int cap = capacity();
  int taken = 0;
  while (taken < count) {
    if (window_ == cap) (void)make_window_room();
    // Sizes are 32-bit: a file never grows past INT_MAX octets.
    int n = std::min({count - taken, cap - window_, INT_MAX - size_});
    std::memcpy(buffer_.data() + window_, octets + taken, static_cast<size_t>(n));
    window_ += n;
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
  const int start = window_start();
  // Read once, the head serves every later read of the first records.
  if (position_ >= 0 && position_ < head_capacity && head_ < std::min(head_capacity, start))
    head_ = os::File::read_at(0, head_octets_, std::min(head_capacity, start));
  int delivered = 0;
  while (delivered < count && position_ < size_) {
    const int want = count - delivered;
    int n = 0;
    if (position_ >= start) {
      n = std::min(want, size_ - position_);
      std::memcpy(out + delivered, buffer_.data() + (position_ - start), static_cast<size_t>(n));
    } else if (position_ >= 0 && position_ < head_) {
      n = std::min(want, head_ - position_);
      std::memcpy(out + delivered, head_octets_ + position_, static_cast<size_t>(n));
    } else {
      const int asked = std::min(want, start - position_);
      n = read_file(position_, out + delivered, asked);
      if (n < asked) {
        position_ += n;
        return delivered + n;
      }
    }
    position_ += n;
    delivered += n;
  }
  return delivered;
}

int AppendReadFile::read_file(int position, unsigned char* out, int count) {
  if (count > recent_size || position < 0) return os::File::read_at(position, out, count);
  for (const Recent& r : recent_) {
    if (r.count > 0 && position >= r.position && position + count <= r.position + r.count) {
      std::memcpy(out, r.octets + (position - r.position), static_cast<size_t>(count));
      return count;
    }
  }
  const int n = os::File::read_at(position, out, count);
  if (n == count) {
    Recent& r = recent_[recent_next_];
    recent_next_ = (recent_next_ + 1) % recent_count;
    r.position = position;
    r.count = n;
    std::memcpy(r.octets, out, static_cast<size_t>(n));
  }
  return n;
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
  head_ = std::min(head_, length);
  for (Recent& r : recent_)
    if (r.position + r.count > length) r.count = 0;
  const int file_end = size_ - pending_;
  // The window keeps what lies below the cut.
  window_ = std::max(0, window_ - (size_ - length));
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
  if (size_ != length) {
    window_ = 0;  // the file is not what the window says it is
    head_ = std::min(head_, size_);
    for (Recent& r : recent_) r.count = 0;
  }
  return size_ == length;
}
