// The error list, the integer coding and the whole-text readers.
#include "foundation/stream.h"

#include <cstdint>

#include "foundation/report.h"
#include "foundation/text.h"
#include "platform/text.h"

namespace liba {

// Keeps stream errors as texts, loads the rest of a resource as text, and codes integers as
// octets. The text readers add no error themselves when a read comes up short, while the integer
// functions add one to the stream they were given. read_wide_text builds on read_text and converts
// its narrow result.
void ErrorBase::add_error(const std::wstring& text) {
  errors_.push_back(text);
}

bool read_text(ResourceReader& reader, std::string& narrow, std::wstring& wide, int max) {
  int64_t available = static_cast<int64_t>(reader.size()) - reader.position();
  int n = static_cast<int>(available < max ? available : max);
  // A position past the end makes the count negative; it then reads as an empty text.
  if (n < 0) n = 0;
  if (n < 2 || n % 2 != 0) {
    std::string octets(static_cast<size_t>(n), '\0');
    // Moved only after a full read, so a short one leaves narrow as it was.
    if (reader.read(octets.data(), n) == n) narrow = std::move(octets);
    return false;
  }
  unsigned char head[2];
  if (reader.read(head, 2) != 2) return false;
  std::string rest(static_cast<size_t>(n - 2), '\0');
  if (reader.read(rest.data(), n - 2) != n - 2) return false;
  if (head[0] == 0xFF && head[1] == 0xFE) {
    wide = platform::text::utf16le_to_wide(rest);
    return true;
  }
  // Without the mark these two octets are text and go back in front.
  narrow.assign(reinterpret_cast<const char*>(head), 2);
  narrow += rest;
  return false;
}

std::wstring read_wide_text(ResourceReader& reader, int max) {
  std::string narrow;
  std::wstring wide;
  if (read_text(reader, narrow, wide, max)) return wide;
  convert_to_wide(narrow, wide);
  return wide;
}

}  // namespace liba

namespace Stream {

int read_integer(liba::StreamReader& reader, int n) {
  if (n <= 0) return 0;
  if (n > 4) {
    reader.add_error(L"Stream::read_integer - asked too much");
    return 0;
  }
  unsigned char octets[4];
  if (reader.read(octets, n) != n) {
    reader.add_error(L"Stream::read_integer - can't read some octets");
    return 0;
  }
  uint32_t value = 0;
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | octets[i];
  if (n < 4) {
    uint32_t sign = 1u << (8 * n - 1);
    // For n = 1 and octet 0xFF: 255 ^ 128 = 127, and 127 - 128 wraps to the bits of -1. Four
    // octets already fill the value.
    value = (value ^ sign) - sign;  // sign extension without signed shifts
  }
  return static_cast<int>(value);
}

void write_integer(liba::StreamWriter& writer, int value, int n) {
  if (n > 4) report(L"", L"OctetStreamOut::write - octets > 4");
  if (n <= 0) return;
  unsigned char octets[4];
  uint32_t v = static_cast<uint32_t>(value);
  // With n = 2, 0x1234 gives 0x34, then 0x12; higher octets are dropped.
  for (int i = 0; i < n; ++i) octets[i] = static_cast<unsigned char>(v >> (8 * i));
  if (writer.write(octets, n) != n) writer.add_error(L"Stream::write_integer - can't read some octets");
}

}  // namespace Stream
