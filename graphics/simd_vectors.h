// The vector types the graphics kernels are written over: 32-bit lanes of
// 128 bits (SSE2, which every x86-64 processor has) and of 256 bits (AVX2,
// chosen at run time by the kernels' callers). Included only where
// immintrin.h and the GNU target pragmas exist (x86-64, GCC or clang).
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

// The types and the operations both widths spell alike: `P` is the
// intrinsics' prefix, `S` the whole-register suffix, `N` the lanes. Unpacking and packing work within each
// 128-bit half at 256 bits, which the kernels' lane orders allow for.
#define ZV_SIMD_COMMON_OPS(P, S, N)                                                           \
  using I = __m##N##i;                                                                        \
  using F = __m##N;                                                                           \
  static constexpr int kLanes = N / 32;                                                       \
  static I Zero() { return P##_setzero_##S(); }                                               \
  static I Set16(short v) { return P##_set1_epi16(v); }                                       \
  static I Set32(int v) { return P##_set1_epi32(v); }                                         \
  static F SetF(float v) { return P##_set1_ps(v); }                                           \
  static I Load(const uint8_t* p) { return P##_loadu_##S(reinterpret_cast<const I*>(p)); }    \
  static void Store(uint8_t* p, I v) { P##_storeu_##S(reinterpret_cast<I*>(p), v); }          \
  static I Add8(I a, I b) { return P##_add_epi8(a, b); }                                      \
  static I Sub8(I a, I b) { return P##_sub_epi8(a, b); }                                      \
  static I MaxU8(I a, I b) { return P##_max_epu8(a, b); }                                     \
  static I MinU8(I a, I b) { return P##_min_epu8(a, b); }                                     \
  static I CmpEq8(I a, I b) { return P##_cmpeq_epi8(a, b); }                                  \
  static I Add16(I a, I b) { return P##_add_epi16(a, b); }                                    \
  static I Sub16(I a, I b) { return P##_sub_epi16(a, b); }                                    \
  static I Add32(I a, I b) { return P##_add_epi32(a, b); }                                    \
  static I Sub32(I a, I b) { return P##_sub_epi32(a, b); }                                    \
  template <int n>                                                                            \
  static I Slli16(I a) { return P##_slli_epi16(a, n); }                                       \
  template <int n>                                                                            \
  static I Srli16(I a) { return P##_srli_epi16(a, n); }                                       \
  template <int n>                                                                            \
  static I Slli32(I a) { return P##_slli_epi32(a, n); }                                       \
  template <int n>                                                                            \
  static I Srli32(I a) { return P##_srli_epi32(a, n); }                                       \
  template <int n>                                                                            \
  static I Srai32(I a) { return P##_srai_epi32(a, n); }                                       \
  static I And(I a, I b) { return P##_and_##S(a, b); }                                        \
  static I Or(I a, I b) { return P##_or_##S(a, b); }                                          \
  static I Xor(I a, I b) { return P##_xor_##S(a, b); }                                        \
  static I AndNot(I a, I b) { return P##_andnot_##S(a, b); }                                  \
  static I CmpEq32(I a, I b) { return P##_cmpeq_epi32(a, b); }                                \
  static I CmpGt32(I a, I b) { return P##_cmpgt_epi32(a, b); }                                \
  static I UnpackLo8(I a, I b) { return P##_unpacklo_epi8(a, b); }                            \
  static I UnpackHi8(I a, I b) { return P##_unpackhi_epi8(a, b); }                            \
  static I UnpackLo16(I a, I b) { return P##_unpacklo_epi16(a, b); }                          \
  static I UnpackHi16(I a, I b) { return P##_unpackhi_epi16(a, b); }                          \
  static I UnpackLo32(I a, I b) { return P##_unpacklo_epi32(a, b); }                          \
  static I UnpackHi32(I a, I b) { return P##_unpackhi_epi32(a, b); }                          \
  static I UnpackLo64(I a, I b) { return P##_unpacklo_epi64(a, b); }                          \
  static I UnpackHi64(I a, I b) { return P##_unpackhi_epi64(a, b); }                          \
  static I Madd16(I a, I b) { return P##_madd_epi16(a, b); }                                  \
  static I MulU32(I a, I b) { return P##_mul_epu32(a, b); }                                   \
  template <int n>                                                                            \
  static I Srli64(I a) { return P##_srli_epi64(a, n); }                                       \
  static I Mullo16(I a, I b) { return P##_mullo_epi16(a, b); }                                \
  static I MulhiU16(I a, I b) { return P##_mulhi_epu16(a, b); }                               \
  static I PackS32(I a, I b) { return P##_packs_epi32(a, b); }                                \
  /* word 3 of each 64 bits into all four of its words (in-lane shuffles) */                 \
  static I SpreadWord3(I a) { return P##_shufflehi_epi16(P##_shufflelo_epi16(a, 0xFF), 0xFF); } \
  static I PackUs16(I a, I b) { return P##_packus_epi16(a, b); }                              \
  static F ToF(I a) { return P##_cvtepi32_ps(a); }                                            \
  static F MulF(F a, F b) { return P##_mul_ps(a, b); }                                        \
  static F DivF(F a, F b) { return P##_div_ps(a, b); }                                        \
  static F MinF(F a, F b) { return P##_min_ps(a, b); }                                        \
  static F RcpF(F a) { return P##_rcp_ps(a); } /* relative error at most 1.5 * 2^-12 */       \
  static I CastF(F a) { return P##_castps_##S(a); }                                           \
  static I TruncF(F a) { return P##_cvttps_epi32(a); }

namespace zv_simd {

struct Sse2 {
  ZV_SIMD_COMMON_OPS(_mm, si128, 128)
  static constexpr bool kByteProducts = false;  // no pmaddubsw, no pshufb
  // Doubles: the low and the high half of the 32-bit lanes.
  using D = __m128d;
  static D SetD(double v) { return _mm_set1_pd(v); }
  static D MulD(D a, D b) { return _mm_mul_pd(a, b); }
  static D AddD(D a, D b) { return _mm_add_pd(a, b); }
  static D DivD(D a, D b) { return _mm_div_pd(a, b); }
  static D MinD(D a, D b) { return _mm_min_pd(a, b); }  // b when a is NaN
  static void ToD(I a, D& lo, D& hi) {
    lo = _mm_cvtepi32_pd(a);
    hi = _mm_cvtepi32_pd(_mm_srli_si128(a, 8));
  }
  static I TruncD(D lo, D hi) { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi)); }
  static F CmpGeF(F a, F b) { return _mm_cmpge_ps(a, b); }
  static bool AllOnes(I a) { return _mm_movemask_epi8(a) == 0xFFFF; }
  // Whether every bit of `mask` is set in `a`, and whether none is.
  static bool AllSet(I a, I mask) { return AllOnes(_mm_cmpeq_epi8(_mm_and_si128(a, mask), mask)); }
  static bool NoneSet(I a, I mask) { return AllOnes(_mm_cmpeq_epi8(_mm_and_si128(a, mask), _mm_setzero_si128())); }
  static I LoadBytes(const uint8_t* p) {  // kLanes bytes, one per lane
    uint32_t v;
    std::memcpy(&v, p, 4);
    const I zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero), zero);
  }
  // Four B, G, R, A pixels as their B bytes, then G, R and A (SSE2 has no
  // pshufb): a 4 x 4 byte transpose in two interleaving steps.
  static I SplitChannels(I p) {
    const I t = _mm_unpacklo_epi8(p, _mm_srli_si128(p, 8));
    return _mm_unpacklo_epi8(t, _mm_srli_si128(t, 8));
  }
  // The low 32 bits of each product (SSE2 has no pmulld).
  static I Mullo32(I a, I b) {
    const I even = _mm_mul_epu32(a, b);
    const I odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
  }
  static I Gather32(const uint8_t* base, const int32_t* index) {
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&v[i], base + static_cast<size_t>(index[i]) * 4, 4);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
  }
  // Gather32 from a row of `count` words.
  static I GatherRow(const uint8_t* base, const int32_t* index, int32_t) { return Gather32(base, index); }
  // Per-pixel weights (32-bit lanes) as 16-bit lanes over the three colour
  // channels of the pixels that UnpackLo8 and UnpackHi8 widen, 0 for the
  // fourth channel.
  // Byte 0 of each 32-bit lane (the rest zero) copied into bytes 1 and 2.
  static I SpreadBytes3(I w) { return _mm_or_si128(_mm_or_si128(w, _mm_slli_epi32(w, 8)), _mm_slli_epi32(w, 16)); }
  // Bytes of `b` where `mask` bytes are 0xFF, of `a` elsewhere.
  static I Select8(I mask, I a, I b) { return _mm_or_si128(_mm_andnot_si128(mask, a), _mm_and_si128(mask, b)); }
  static void SpreadWeights(I w, I& lo, I& hi) {
    const I pair = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const I colour_only = _mm_set1_epi64x(0x0000FFFFFFFFFFFFll);
    lo = _mm_and_si128(_mm_unpacklo_epi32(pair, pair), colour_only);
    hi = _mm_and_si128(_mm_unpackhi_epi32(pair, pair), colour_only);
  }
};

}  // namespace zv_simd

// Up to the matching pop everything is built for AVX2; clang takes the
// target as a function attribute, GCC as an option.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace zv_simd {

struct Avx2 {
  ZV_SIMD_COMMON_OPS(_mm256, si256, 256)
  static constexpr bool kByteProducts = true;
  // Unsigned bytes of `u` times signed bytes of `s`, adjacent pairs summed
  // into 16-bit lanes (saturating, which the callers' ranges never reach).
  static I MaddUbs16(I u, I s) { return _mm256_maddubs_epi16(u, s); }
  // Byte `kByte` of each 32-bit lane as a pair of bytes per colour channel,
  // for the pixels UnpackLo8 (lo) and UnpackHi8 (hi) interleave with
  // another row; the fourth channel's pair is 0.
  template <int kByte>
  static void WeightPairs(I w, I& lo, I& hi) {
    constexpr char a = kByte, b = 4 + kByte, c = 8 + kByte, d = 12 + kByte, z = -128;
    lo = _mm256_shuffle_epi8(w, _mm256_setr_epi8(a, a, a, a, a, a, z, z, b, b, b, b, b, b, z, z,  //
                                                 a, a, a, a, a, a, z, z, b, b, b, b, b, b, z, z));
    hi = _mm256_shuffle_epi8(w, _mm256_setr_epi8(c, c, c, c, c, c, z, z, d, d, d, d, d, d, z, z,  //
                                                 c, c, c, c, c, c, z, z, d, d, d, d, d, d, z, z));
  }
  using D = __m256d;
  static D SetD(double v) { return _mm256_set1_pd(v); }
  static D MulD(D a, D b) { return _mm256_mul_pd(a, b); }
  static D AddD(D a, D b) { return _mm256_add_pd(a, b); }
  static D DivD(D a, D b) { return _mm256_div_pd(a, b); }
  static D MinD(D a, D b) { return _mm256_min_pd(a, b); }
  static void ToD(I a, D& lo, D& hi) {
    lo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(a));
    hi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1));
  }
  static I TruncD(D lo, D hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(lo)), _mm256_cvttpd_epi32(hi), 1);
  }
  static F CmpGeF(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  static bool AllOnes(I a) { return _mm256_movemask_epi8(a) == -1; }
  static bool AllSet(I a, I mask) { return _mm256_testc_si256(a, mask); }
  static bool NoneSet(I a, I mask) { return _mm256_testz_si256(a, mask); }
  static I LoadBytes(const uint8_t* p) {
    long long v;
    std::memcpy(&v, p, 8);
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(v));
  }
  static I Mullo32(I a, I b) { return _mm256_mullo_epi32(a, b); }
  static I SplitChannels(I p) {  // within each 128-bit half
    const I order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2,
                                     6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(p, order);
  }
  static I Gather32(const uint8_t* base, const int32_t* index) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), Load(reinterpret_cast<const uint8_t*>(index)), 4);
  }
  // Gather32 from a row of `count` words: indices within eight of each
  // other (an enlargement's neighbouring columns) take one load and a
  // permutation, which cost less than a gather.
  static I GatherRow(const uint8_t* base, const int32_t* index, int32_t count) {
    const I at = Load(reinterpret_cast<const uint8_t*>(index));
    const int32_t low = index[0] < index[7] ? index[0] : index[7];
    if (low >= 0 && low <= count - 8) {
      const I offsets = _mm256_sub_epi32(at, _mm256_set1_epi32(low));
      const I seven = _mm256_set1_epi32(7);
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(offsets, seven), seven)) == -1)
        return _mm256_permutevar8x32_epi32(Load(base + static_cast<size_t>(low) * 4), offsets);
    }
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 4);
  }
  static I SpreadBytes3(I w) {
    const I pattern = _mm256_setr_epi8(0, 0, 0, -128, 4, 4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128, 0, 0, 0, -128, 4,
                                       4, 4, -128, 8, 8, 8, -128, 12, 12, 12, -128);
    return _mm256_shuffle_epi8(w, pattern);
  }
  static I Select8(I mask, I a, I b) { return _mm256_blendv_epi8(a, b, mask); }
  static void SpreadWeights(I w, I& lo, I& hi) {
    // Byte 0 of lanes 0 and 1 (lo) or 2 and 3 (hi) of each half into the
    // low bytes of words 0-2 and 4-6; 0x80 zeroes the rest.
    const I lo_pattern = _mm256_setr_epi8(0, -128, 0, -128, 0, -128, -128, -128, 4, -128, 4, -128, 4, -128, -128,
                                          -128, 0, -128, 0, -128, 0, -128, -128, -128, 4, -128, 4, -128, 4, -128,
                                          -128, -128);
    const I hi_pattern = _mm256_setr_epi8(8, -128, 8, -128, 8, -128, -128, -128, 12, -128, 12, -128, 12, -128,
                                          -128, -128, 8, -128, 8, -128, 8, -128, -128, -128, 12, -128, 12, -128, 12,
                                          -128, -128, -128);
    lo = _mm256_shuffle_epi8(w, lo_pattern);
    hi = _mm256_shuffle_epi8(w, hi_pattern);
  }
};

}  // namespace zv_simd

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#undef ZV_SIMD_COMMON_OPS
