// Feeds arbitrary bytes to every picture decoder: each must refuse or decode, never crash or
// read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "platform/image/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::image::Bytes bytes(data, size);
  platform::image::decode(bytes);
  // The BMP reader also meets members whose signature was never checked by a caller.
  platform::image::decode_bmp(bytes);
  return 0;
}
