// Choosing a decoder by signature.
#include "platform/image/decode.h"

#include <cstring>

namespace platform::image {

// Each test compares the length first, so short or empty data ends as unknown. The signatures
// differ in their first byte, so the order of the tests does not matter.
Format sniff(Bytes d) {
  auto starts = [&](const char* sig, size_t n) {
    return d.size() >= n && std::memcmp(d.data(), sig, n) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return Format::png;
  if (starts("\xFF\xD8\xFF", 3)) return Format::jpeg;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Format::gif;
  if (starts("BM", 2)) return Format::bmp;
  return Format::unknown;
}

// The signature only picks the decoder, which does its own checking and receives `error` to fill
// in; the message below is for unknown data alone.
SurfacePtr decode(Bytes data, std::string* error) {
  switch (sniff(data)) {
    case Format::png:
      return decode_png(data, error);
    case Format::jpeg:
      return decode_jpeg(data, error);
    case Format::gif:
      return decode_gif(data, error);
    case Format::bmp:
      return decode_bmp(data, error);
    case Format::unknown:
      break;
  }
  if (error) *error = "unknown picture format";
  return nullptr;
}

}  // namespace platform::image
