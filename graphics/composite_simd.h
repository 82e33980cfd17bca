// Vector forms of the hottest Normal rows: four pixels at a time, giving
// exactly the results of the per-pixel rules. Each answers how many pixels
// it did (a prefix of the row, possibly none); the caller does the rest.
// Internal to the row compositor.
#pragma once

#include <cstdint>

#include "graphics/composite_rows.h"

namespace zv_composite {

// Colour pixels of `stride` (3 or 4) bytes, B, G, R, with alpha bytes
// `alpha_stride` apart (the fourth byte of the pixels, a row) or none, onto
// kRgb24, kRgb32 or kArgb32 stored B, G, R, blended Normal or Multiply
// (other types: none done).
int32_t ColourRowSimd(const Target& t, const uint8_t* colours, int32_t stride, const uint8_t* alpha,
                      int32_t alpha_stride, int32_t blend_type);

// The fill colour (B, G, R) through 8-bit coverage without a clip row, onto
// kRgb24, kRgb32 or kArgb32 stored B, G, R.
int32_t NormalFillRowSimd(const Target& t, const uint8_t* colour, const uint8_t* mask, uint32_t fill_alpha);

// Premultiplied B, G, R, A pixels (colours at most alpha) over kRgb32
// pixels stored B, G, R, Normal, each pixel's fourth byte then 0.
int32_t PremultipliedOverRowSimd(uint8_t* dest, const uint8_t* src, int32_t count);

// The widest instruction set the kernels may use: kAvx2 (the default, when
// the processor has it), kSse2, or kNone for the per-pixel routines alone.
// Lets tests hold every level to the rules on any machine.
enum class VectorLevel { kNone, kSse2, kAvx2 };
void LimitVectorLevel(VectorLevel level);

}  // namespace zv_composite
