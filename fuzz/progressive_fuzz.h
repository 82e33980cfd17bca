// Shared by the GIF and BMP fuzz targets, which read each input twice (whole
// and in random pieces) and compare the rows by hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace progressive_fuzz {

inline void Require(bool ok) {
  if (!ok) std::abort();
}

constexpr uint64_t kHashStart = 1469598103934665603ull;

// Eight bytes a step: rows of large images can be long.
inline uint64_t HashRow(uint64_t hash, int32_t row, const uint8_t* bytes, size_t size) {
  hash ^= static_cast<uint64_t>(row);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
  }
  for (; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// The seed of the piece sizes, from the input (odd, never the whole-feed 0).
inline uint32_t PieceSeed(const uint8_t* data, size_t size) {
  uint32_t seed = 1;
  for (size_t i = 0; i < size; ++i) seed = seed * 31 + data[i];
  return seed | 1;
}

}  // namespace progressive_fuzz
