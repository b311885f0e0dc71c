// The program-wide log: a wide-text output stream switched between a UTF-16LE file in the per-user
// state folder and a stream that discards everything, by the registry value "Log" (looked at again
// after every change made in this process and at most once a second of the tick clock otherwise;
// the registry store itself reads its file again only when the file's modification time changed).
// The log file is rotated at a few megabytes: one older file is kept beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/file.h"

namespace liba {

// Output of wide text: write a range of characters, flush.
template <class Ch>
class TextOStream {
 public:
  virtual ~TextOStream() = default;
  virtual void write(const Ch* begin, const Ch* end) = 0;
  virtual void flush() = 0;
  // A stream that drops everything: what goes in need not be formatted at all.
  virtual bool discards() const { return false; }
};

template <class Ch>
class TextOStreamEmpty : public TextOStream<Ch> {
 public:
  void write(const Ch*, const Ch*) override {}
  void flush() override {}
  bool discards() const override { return true; }
};

// One piece each; none flushes.
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const wchar_t* text);
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const std::wstring& text);
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, const char* text);  // ANSI code page
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, int value);         // "%d"
TextOStream<wchar_t>& operator<<(TextOStream<wchar_t>& s, double value);      // "%f"

}  // namespace liba

namespace os {

template <class Ch>
class TextOStreamFile;

// UTF-16LE straight to a file created anew, which starts with the octets FF FE; while another
// writer holds the file, nothing is written to it.
template <>
class TextOStreamFile<wchar_t> : public liba::TextOStream<wchar_t> {
 public:
  explicit TextOStreamFile(const std::wstring& path);
  void write(const wchar_t* begin, const wchar_t* end) override;
  void flush() override;

 protected:
  // Closes the file; later writes do nothing.
  void close();
  // Octets in the file so far, the FF FE included.
  uint64_t written() const { return written_; }
  // Closes the file, moves it to old_path (replacing an older one there) and starts the file anew.
  void rotate(const std::wstring& old_path);

 private:
  void open();
  std::wstring path_;
  std::unique_ptr<File> file_;
  uint64_t written_ = 0;
};

template <class Ch>
class Log;

// The log file: each thread's text goes in by whole lines (the UI thread and the serial readers log
// at once, and a line put together from several pieces never takes another thread's piece into its
// middle); a flush also writes the calling thread's unfinished line. A write that would take
// the file past size_limit octets first moves it to "<path without .txt>.old.txt" (so a log
// switched on all day stays bounded: at most twice the limit on disk) and starts it anew.
template <>
class Log<wchar_t> : public TextOStreamFile<wchar_t> {
 public:
  static constexpr uint64_t default_size_limit = 4u << 20;
  explicit Log(const std::wstring& path, uint64_t size_limit = default_size_limit);
  // Where the older file goes.
  static std::wstring old_path_of(const std::wstring& path);
  void write(const wchar_t* begin, const wchar_t* end) override;
  void flush() override;
  // Closes the file under the lock; a writer still holding this stream then writes nothing.
  void retire();

 private:
  // Writes whole lines under the lock, rotating first when they would pass the limit.
  void write_lines(const wchar_t* begin, const wchar_t* end);
  std::recursive_mutex lock_;
  std::wstring old_path_;
  uint64_t size_limit_;
  bool retired_ = false;
};

}  // namespace os

// The current log stream; never null. A stream switched away from stays allocated (closed), so
// another thread still writing through it is safe.
liba::TextOStream<wchar_t>& log_stream();
// Whether the log is on now: a caller composes a costly line only then.
bool log_enabled();
// The log file: the program's file name with ".txt", in the per-user state folder.
std::wstring log_file_path();
