// Native file access behind os::File: open in the four modes, transfer, position, size, sync.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform::file {

enum class OpenMode {
  read,        // must exist
  write_new,   // created, or emptied when it exists
  append,      // opened or created, positioned at its end
  read_write,  // opened or created, at position 0
};

// Opens the file at the internal path; returns the descriptor, or -1. The open never waits, and
// anything but a regular file (a folder, a FIFO, a device) is refused.
// No lock is taken: advisory locks would not keep other programs out, and would make a reader
// fail while the program's own writer has the file open.
int open(const std::wstring& internal_path, OpenMode mode);
void close(int fd);
// The same rules for a library that reads through stdio: the regular file at the native path
// opened for reading (write: reading and writing, created when missing), or null.
std::FILE* open_stream(const std::string& native_path, bool write);

// Reads a whole regular file of at most max_size octets into out. False, with out empty, for
// anything else: missing, a folder, a device or a pipe (never waited on), a larger file, a read
// error.
bool read_whole(const std::wstring& internal_path, uint64_t max_size, std::string& out);

// Each transfers as much as it can (short only at the end of the file); -1 on failure.
int64_t read(int fd, void* buffer, size_t count);
int64_t write(int fd, const void* data, size_t count);
// The same at an offset, leaving the file position where it was (one system call, no seek).
int64_t read_at(int fd, void* buffer, size_t count, int64_t offset);
int64_t write_at(int fd, const void* data, size_t count, int64_t offset);

// Where a seek counts from.
enum class From { start, current, end };
// lseek: the new position, or -1.
int64_t seek(int fd, int64_t offset, From from);
int64_t size(int fd);
bool truncate(int fd, int64_t length);
bool sync(int fd);
// Takes an exclusive lock on the open file without waiting (flock): false while another open of
// it, in this process or another, holds one. The lock goes with the descriptor.
bool try_lock_exclusive(int fd);

}  // namespace platform::file
