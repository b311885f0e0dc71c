// Byte-stream interfaces with collected errors, the one integer coding of every stream, and the
// reading of a whole text in either of its two encodings.
#pragma once

#include <string>
#include <vector>

namespace liba {

// The error list: texts in the order added. Nothing in the foundation throws; callers look here.
class ErrorBase {
 public:
  virtual void add_error(const std::wstring& text);
  virtual ~ErrorBase() = default;

  const std::vector<std::wstring>& errors() const { return errors_; }
  bool has_error() const { return !errors_.empty(); }

 private:
  std::vector<std::wstring> errors_;
};

// ErrorBase is a virtual base of both faces, so an object that is reader and writer at once has
// exactly one error list: an error added through one face is seen through the other.
class StreamReader : public virtual ErrorBase {
 public:
  // Octets read into buffer; 0 for a count of 0 or less.
  virtual int read(void* buffer, int count) = 0;
  // The distance moved.
  virtual int skip(int count) = 0;
};

class ResourceReader : public StreamReader {
 public:
  virtual int size() = 0;
  virtual bool seek(int position) = 0;
  virtual int position() = 0;
};

class StreamWriter : public virtual ErrorBase {
 public:
  // Octets written; 0 for a count of 0 or less.
  virtual int write(const void* data, int count) = 0;
};

class ResourceWriter : public StreamWriter {
 public:
  virtual int size() = 0;
  virtual bool seek(int position) = 0;
  virtual int position() = 0;
};

// Both faces over one stream: size, seek and position are shared.
class ResourceReaderWriterBase : public ResourceReader, public ResourceWriter {
 public:
  int size() override = 0;
  bool seek(int position) override = 0;
  int position() override = 0;
};

// Reads the rest of the stream, at most max octets. A text is UTF-16LE (into wide, without its
// FF FE mark; result true) exactly when its length is even, at least 2, and it starts with FF FE;
// otherwise it is 8-bit text (into narrow; result false). False also when reading fails, with
// the outputs untouched.
bool read_text(ResourceReader& reader, std::string& narrow, std::wstring& wide, int max);
// The same text as a wide string; 8-bit text is converted from the ANSI code page.
std::wstring read_wide_text(ResourceReader& reader, int max);

}  // namespace liba

// The integer coding of the program's byte streams: 0 to 4 octets, least significant first,
// sign-extended when read.
namespace Stream {

// n above 4 adds an error and reads nothing; a short read adds an error (the octets that came are
// consumed). Both give 0, as does n = 0 or less.
int read_integer(liba::StreamReader& reader, int n);
// Writes the low n octets of value. n above 4 is a broken invariant and ends the program; a short
// write adds an error.
void write_integer(liba::StreamWriter& writer, int value, int n);

}  // namespace Stream

namespace liba {
namespace Stream = ::Stream;
}
