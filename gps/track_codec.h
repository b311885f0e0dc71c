// Little-endian octet access for the track's records where they are decoded in bulk (rebuild,
// bounds, render, the reader's window): the same coding as Stream::read_integer, without a
// virtual call per field.
#pragma once

#include <cmath>
#include <cstdint>

#include "gps/track.h"

namespace gps {

inline int32_t load_le32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

// Sign-extended from 24 bits.
inline int32_t load_le24(const unsigned char* p) {
  uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  return static_cast<int32_t>((v ^ 0x800000u) - 0x800000u);
}

inline void store_le32(unsigned char* p, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline Track::LevelRecord decode_level_record(const unsigned char* p) {
  return {load_le32(p), load_le32(p + 4), load_le32(p + 8), load_le32(p + 12)};
}

// Truncated toward zero and held within 32 bits (a double beyond them has no defined conversion);
// NaN gives 0.
inline int32_t saturate_to_int32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace gps
