// Vector forms of the stretcher's hottest loops, giving exactly the bytes of
// the per-pixel rules in resample_engine.cc. Each answers how much of the row
// it did (a prefix, possibly none); the caller does the rest the plain way.
// Internal to the resample engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/composite_simd.h"

namespace zv_resample {

using zv_composite::VectorLevel;

// Weights the kernels take: |w| <= kMaxWeight (the 16.16 weights of every
// filter but bicubic taps clamped onto one edge pixel).
constexpr int32_t kMaxWeight = 0x20000;

// Rows `rows[0..taps)` of bytes, each times its weight, summed and rounded
// to a byte (clamped), for `count` bytes. Answers the bytes done.
size_t VerticalBytes(const uint8_t* const* rows, const int32_t* weights, int32_t taps, size_t count,
                     uint8_t* out);

// The same over B, G, R, A pixels whose colours are weighted by alpha: the
// alpha sum becomes the alpha byte and each colour sum is divided back by it
// (0 where alpha is 0). `clamp`: some weight is negative or the positive ones
// sum past one, so sums may leave their range. Answers the pixels done.
size_t VerticalUnweight(const uint8_t* const* rows, const int32_t* weights, int32_t taps, size_t count,
                        bool clamp, uint8_t* out);

// A weight as the kernels multiply by it: two 16-bit halves, its low 7 bits
// and the rest (w >> 7), which a pmaddwd pairs with a byte and 128 times it.
inline int32_t WeightPair(int32_t w) {
  return static_cast<int32_t>((static_cast<uint32_t>(w) & 127u) | (static_cast<uint32_t>(w >> 7) & 0xFFFFu) << 16);
}

// One row of `src_count` B, G, R, A source pixels, colours weighted by alpha, into
// `count` B, G, R, A pixels: pixel x sums source pixels index[t * stride + x]
// times the weights whose WeightPair is weights[t * stride + x] for t < taps
// (weight 0 past a pixel's run).
// Answers the pixels done. `small_weights`: every weight lies in [0, 65536]
// (all filters but bicubic), which allows a cheaper exact division.
size_t HorizontalArgb(const int32_t* index, const int32_t* weights, int32_t taps, size_t stride, size_t count,
                      const uint8_t* src, int32_t src_count, uint8_t* out, bool small_weights);

// out[i] = the 4-byte pixel src[index[i]] for i < count, the indices in [0,
// src_count). Answers the pixels done.
size_t GatherPixels(const int32_t* index, size_t count, const uint8_t* src, int32_t src_count, uint8_t* out);

// The exact quotients the kernels use, whole arrays at a time, for the
// tests: min(255, c * 255 / a) for c in [0, 0xFF0000], a in [1, 0xFF0000]
// (unsigned 32-bit arithmetic), and m / 255 for |m| < 2^25 (truncated).
void UnweightArray(const int32_t* c, const int32_t* a, size_t count, uint8_t* out);
void Div255Array(const int32_t* m, size_t count, int32_t* out);
// The same for 0 <= m <= 255 * 65536, the quotient the kernels take for
// weights of one or less.
void Div255SmallArray(const int32_t* m, size_t count, int32_t* out);

// The widest instruction set the kernels may use (kAvx2 by default, when the
// processor has it); kNone leaves every row to the per-pixel rules.
void LimitVectorLevel(VectorLevel level);
// False when every row is left to the per-pixel rules (no vector kernels
// here, or kNone): shortcuts of the vector forms are then not taken either.
bool VectorsEnabled();

}  // namespace zv_resample
