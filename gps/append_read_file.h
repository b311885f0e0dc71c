// AppendReadFile: a file that grows only at its end through a write buffer and can be read at any
// position meanwhile, the octets still waiting in the buffer included. The newest octets (those
// still in the buffer, written or not, or read into it on opening), the file's first octets and
// the last few short reads elsewhere are read from memory: a recorder reads the records it has
// just written, the first ones and those where its marks lie again and again.
#pragma once

#include <string>
#include <vector>

#include "foundation/file.h"

// The content is [0, size): the file part [0, size - pending) is on storage, the pending part
// [size - pending, size) waits in the buffer. The buffer holds the window [size - window, size):
// the pending part and, before it, the newest octets already in the file, dropped when the
// buffer needs room; it never holds what is neither in the file nor pending. The read position
// moves with reads, seek and skip; every write appends at the end and leaves the position there.
class AppendReadFile : public os::File {
 public:
  // Opens (or creates) the file for reading and writing; capacity is the write buffer's size in
  // octets (at least 1); the buffer starts with the file's last octets. A file that cannot be
  // opened starts empty and inert: its buffer takes writes until it is full, then nothing more.
  AppendReadFile(const std::wstring& path, int capacity);
  // Writes out the pending octets.
  ~AppendReadFile() override;
  AppendReadFile(const AppendReadFile&) = delete;
  AppendReadFile& operator=(const AppendReadFile&) = delete;

  // Appends through the buffer; a full buffer goes to the file (a plain write). When the file
  // takes fewer octets than the buffer holds, the rest stays pending and the write stops taking
  // data: the result is the number of octets taken.
  int write(const void* data, int count) override;
  // From the position: first the file part, then the pending part.
  int read(void* buffer, int count) override;
  // Moves the read position without any check; returns count.
  int skip(int count) override;
  int size() override { return size_; }
  // False when position < 0 or position > size.
  bool seek(int position) override;
  int position() override { return position_; }
  int tell() const { return position_; }

  // Hands the pending octets to the system (a plain write, no sync): a killed program loses
  // nothing of them, a power loss may. What the file does not take stays pending for the next
  // try; true when nothing is pending afterwards.
  [[nodiscard]] bool hand_off();
  // hand_off, then puts the file on storage when anything was written since the last time.
  [[nodiscard]] bool flush();
  // Cuts the content to length octets: false when length < 0 or length > size. The read position
  // goes back to 0. True when the content is exactly length octets afterwards.
  bool truncate(int length);
  // Makes sure the buffer can take count octets without a file write in between, writing out the
  // pending octets when it cannot; false when it still cannot. A caller that writes a record only
  // after this never leaves a torn record in the buffer.
  bool make_room(int count);

  int pending() const { return pending_; }
  int capacity() const { return static_cast<int>(buffer_.size()); }

  // The file's first octets kept in memory once read: record 0 of every level at least.
  static constexpr int head_capacity = 64;
  // Short reads elsewhere in the file part (a point record at most) kept, the oldest replaced.
  static constexpr int recent_count = 8;
  static constexpr int recent_size = 32;

 private:
  // Writes the pending octets at the end of the file part; they stay in the window. Returns the
  // number written.
  int write_out();
  // Drops the older written octets from the window so the buffer has room for at least one more
  // octet; false when the buffer holds nothing but pending octets.
  bool make_window_room();
  int window_start() const { return size_ - window_; }
  // A read of count octets at position from the file part, through the recent reads.
  int read_file(int position, unsigned char* out, int count);

  struct Recent {
    int position = 0;
    int count = 0;  // 0: empty
    unsigned char octets[recent_size] = {};
  };

  int size_ = 0;           // file part + pending part
  int position_ = 0;       // read position
  int pending_ = 0;        // octets in the buffer not yet in the file
  int window_ = 0;         // octets in the buffer: the pending ones and the newest written before them
  int head_ = 0;           // octets of head_octets_ that are the file's [0, head_)
  bool unsynced_ = false;  // octets went to the file since the last sync
  std::vector<unsigned char> buffer_;
  unsigned char head_octets_[head_capacity] = {};
  Recent recent_[recent_count];
  int recent_next_ = 0;  // the entry the next miss replaces
};
