// The program-wide log: a wide-text output stream switched between a UTF-16LE file in the per-user
// state folder and a stream that discards everything, by the registry value "Log" (looked at again
// after every change made in this process and at most every 100 ms of the tick clock otherwise).
#pragma once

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
};

template <class Ch>
class TextOStreamEmpty : public TextOStream<Ch> {
 public:
  void write(const Ch*, const Ch*) override {}
  void flush() override {}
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

// UTF-16LE straight to a file created anew, which starts with the octets FF FE.
template <>
class TextOStreamFile<wchar_t> : public liba::TextOStream<wchar_t> {
 public:
  explicit TextOStreamFile(const std::wstring& path);
  void write(const wchar_t* begin, const wchar_t* end) override;
  void flush() override;

 protected:
  // Closes the file; later writes do nothing.
  void close();

 private:
  std::unique_ptr<File> file_;
};

template <class Ch>
class Log;

// The log file: each write and flush is atomic with respect to the others.
template <>
class Log<wchar_t> : public TextOStreamFile<wchar_t> {
 public:
  explicit Log(const std::wstring& path) : TextOStreamFile<wchar_t>(path) {}
  void write(const wchar_t* begin, const wchar_t* end) override;
  void flush() override;
  // Closes the file under the lock; a writer still holding this stream then writes nothing.
  void retire();

 private:
  std::recursive_mutex lock_;
};

}  // namespace os

// The current log stream; never null. A stream switched away from stays allocated (closed), so
// another thread still writing through it is safe.
liba::TextOStream<wchar_t>& log_stream();
// Whether the log is on now: a caller composes a costly line only then.
bool log_enabled();
// The log file: the program's file name with ".txt", in the per-user state folder.
std::wstring log_file_path();
