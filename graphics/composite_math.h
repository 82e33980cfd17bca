// The compositor's exact integer arithmetic. Every division truncates, as the
// straight-alpha rules demand; the multiply-shifts below give the quotient of
// the plain division for every operand the row routines can form (the tests
// walk the whole range).
#pragma once

#include <cstdint>

// x / 255 for 0 <= x <= 66051: covers every sum of two byte products
// (at most 255 * 255). 0x8081 / 2^23 exceeds 1/255 by less than 1/(255 * 66052).
inline uint32_t ZV_Div255(uint32_t x) { return x * 0x8081u >> 23; }

// ceil(2^24 / d) for d from 1 to 255 (entry 0 unused).
struct ZV_AlphaReciprocalTable {
  uint32_t entry[256];
  constexpr ZV_AlphaReciprocalTable() : entry() {
    for (uint32_t d = 1; d < 256; ++d) entry[d] = ((1u << 24) + d - 1) / d;
  }
};
inline constexpr ZV_AlphaReciprocalTable ZV_AlphaReciprocal{};

// a * 255 / ar for 0 <= a <= ar and 1 <= ar <= 255: the share of the source in
// a merged alpha. n = a * 255 < 2^16 and the reciprocal's excess stays below
// d / 2^24, so n times it never reaches the next integer.
inline uint32_t ZV_AlphaRatio(uint32_t a, uint32_t ar) {
  return static_cast<uint32_t>(static_cast<uint64_t>(a * 255) * ZV_AlphaReciprocal.entry[ar] >> 24);
}

// ab + a - ab * a / 255: the alpha of a source of alpha a laid over ab.
inline uint32_t ZV_MergeAlpha(uint32_t ab, uint32_t a) { return ab + a - ZV_Div255(ab * a); }
