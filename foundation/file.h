// os::File: the byte stream over a system file. Its first error makes it inert for good.
#pragma once

#include <string>

#include "foundation/stream.h"

namespace os {

class File : public liba::ResourceReaderWriterBase {
 public:
  // Open modes; any value other than the first three opens for reading and writing.
  enum Mode : int {
    mode_read = 0,        // must exist
    mode_write = 1,       // created anew (an existing file is emptied)
    mode_append = 2,      // opened or created, positioned at its end
    mode_read_write = 3,  // opened or created, at position 0
  };

  // Expands the path's macro and opens the file; on failure the error
  // "can't open file '<path as given>'" makes the file inert.
  File(const std::wstring& path, int mode);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Every operation does nothing and returns 0 or false once the error list is not empty. Failed
  // system calls answer through the result only and add no error. Sizes and positions are 32-bit:
  // a file of 2 GB or more answers 0 or false. A negative count reads or writes nothing.
  int read(void* buffer, int count) override;
  int write(const void* data, int count) override;
  // Moves by count (negative moves back, never before the start); returns the distance moved.
  int skip(int count) override;
  int size() override;
  bool seek(int position) override;
  int position() override;
  // Moves to position and makes it the end of the file.
  bool truncate(int position);
  // Holds the file for this object alone while it is open, without waiting: false when another
  // writer (another process) holds it.
  bool lock_exclusive();
  // Asks the system to put the file's buffers on disk.
  void flush();
  // Read and write at a position without moving the file's own position; one system call each.
  int read_at(int position, void* buffer, int count);
  int write_at(int position, const void* data, int count);

 private:
  int fd_ = -1;
};

}  // namespace os
