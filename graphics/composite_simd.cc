// The vector kernels (composite_simd_body.inc) built for SSE2, which every
// x86-64 processor has, and for AVX2, chosen once at run time.
#include "graphics/composite_simd.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZV_COMPOSITE_X86 1
#endif

namespace zv_composite {

#if defined(ZV_COMPOSITE_X86)

namespace sse2 {
namespace {

struct V {
  using I = __m128i;
  using F = __m128;
  static constexpr int kLanes = 4;
  static I Zero() { return _mm_setzero_si128(); }
  static I Set16(short v) { return _mm_set1_epi16(v); }
  static I Set32(int v) { return _mm_set1_epi32(v); }
  static I Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static I LoadBytes(const uint8_t* p) {  // kLanes bytes, one per lane
    uint32_t v;
    std::memcpy(&v, p, 4);
    const I zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero), zero);
  }
  static I Add16(I a, I b) { return _mm_add_epi16(a, b); }
  static I Sub16(I a, I b) { return _mm_sub_epi16(a, b); }
  static I Mullo16(I a, I b) { return _mm_mullo_epi16(a, b); }
  static I MulhiU16(I a, I b) { return _mm_mulhi_epu16(a, b); }
  template <int n>
  static I Srli16(I a) { return _mm_srli_epi16(a, n); }
  static I Add32(I a, I b) { return _mm_add_epi32(a, b); }
  static I Sub32(I a, I b) { return _mm_sub_epi32(a, b); }
  template <int n>
  static I Slli32(I a) { return _mm_slli_epi32(a, n); }
  template <int n>
  static I Srli32(I a) { return _mm_srli_epi32(a, n); }
  static I And(I a, I b) { return _mm_and_si128(a, b); }
  static I Or(I a, I b) { return _mm_or_si128(a, b); }
  static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
  static I CmpEq32(I a, I b) { return _mm_cmpeq_epi32(a, b); }
  static I UnpackLo8(I a, I b) { return _mm_unpacklo_epi8(a, b); }
  static I UnpackHi8(I a, I b) { return _mm_unpackhi_epi8(a, b); }
  static I UnpackLo32(I a, I b) { return _mm_unpacklo_epi32(a, b); }
  static I UnpackHi32(I a, I b) { return _mm_unpackhi_epi32(a, b); }
  static I PackUs16(I a, I b) { return _mm_packus_epi16(a, b); }
  // Per-pixel weights (32-bit lanes) as 16-bit lanes over the three colour
  // channels of the pixels that UnpackLo8 and UnpackHi8 widen, 0 for the
  // fourth channel.
  static void SpreadWeights(I w, I& lo, I& hi) {
    const I pair = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const I colour_only = _mm_set1_epi64x(0x0000FFFFFFFFFFFFll);
    lo = _mm_and_si128(_mm_unpacklo_epi32(pair, pair), colour_only);
    hi = _mm_and_si128(_mm_unpackhi_epi32(pair, pair), colour_only);
  }
  static F ToF(I a) { return _mm_cvtepi32_ps(a); }
  static F DivF(F a, F b) { return _mm_div_ps(a, b); }
  static I TruncF(F a) { return _mm_cvttps_epi32(a); }
};

#include "graphics/composite_simd_body.inc"

}  // namespace
}  // namespace sse2

// Everything up to the matching pop is built for AVX2; clang takes the
// target as a function attribute, GCC as an option.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace avx2 {
namespace {

// The same operations on 256 bits. Unpacking and packing work within each
// 128-bit half, which keeps every pixel's channels together.
struct V {
  using I = __m256i;
  using F = __m256;
  static constexpr int kLanes = 8;
  static I Zero() { return _mm256_setzero_si256(); }
  static I Set16(short v) { return _mm256_set1_epi16(v); }
  static I Set32(int v) { return _mm256_set1_epi32(v); }
  static I Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static I LoadBytes(const uint8_t* p) {
    long long v;
    std::memcpy(&v, p, 8);
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(v));
  }
  static I Add16(I a, I b) { return _mm256_add_epi16(a, b); }
  static I Sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
  static I Mullo16(I a, I b) { return _mm256_mullo_epi16(a, b); }
  static I MulhiU16(I a, I b) { return _mm256_mulhi_epu16(a, b); }
  template <int n>
  static I Srli16(I a) { return _mm256_srli_epi16(a, n); }
  static I Add32(I a, I b) { return _mm256_add_epi32(a, b); }
  static I Sub32(I a, I b) { return _mm256_sub_epi32(a, b); }
  template <int n>
  static I Slli32(I a) { return _mm256_slli_epi32(a, n); }
  template <int n>
  static I Srli32(I a) { return _mm256_srli_epi32(a, n); }
  static I And(I a, I b) { return _mm256_and_si256(a, b); }
  static I Or(I a, I b) { return _mm256_or_si256(a, b); }
  static I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
  static I CmpEq32(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
  static I UnpackLo8(I a, I b) { return _mm256_unpacklo_epi8(a, b); }
  static I UnpackHi8(I a, I b) { return _mm256_unpackhi_epi8(a, b); }
  static I UnpackLo32(I a, I b) { return _mm256_unpacklo_epi32(a, b); }
  static I UnpackHi32(I a, I b) { return _mm256_unpackhi_epi32(a, b); }
  static I PackUs16(I a, I b) { return _mm256_packus_epi16(a, b); }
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
  static F ToF(I a) { return _mm256_cvtepi32_ps(a); }
  static F DivF(F a, F b) { return _mm256_div_ps(a, b); }
  static I TruncF(F a) { return _mm256_cvttps_epi32(a); }
};

#include "graphics/composite_simd_body.inc"

}  // namespace
}  // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

std::atomic<VectorLevel> limit{VectorLevel::kAvx2};

VectorLevel Level() {
  static const VectorLevel available = __builtin_cpu_supports("avx2") ? VectorLevel::kAvx2 : VectorLevel::kSse2;
  const VectorLevel cap = limit.load(std::memory_order_relaxed);
  return cap < available ? cap : available;
}

}  // namespace

int32_t NormalColourRowSimd(const Target& t, const uint8_t* colours, int32_t stride, const uint8_t* alpha,
                            int32_t alpha_stride) {
  switch (Level()) {
    case VectorLevel::kAvx2:
      return avx2::ColourRow(t, colours, stride, alpha, alpha_stride);
    case VectorLevel::kSse2:
      return sse2::ColourRow(t, colours, stride, alpha, alpha_stride);
    default:
      return 0;
  }
}

int32_t NormalFillRowSimd(const Target& t, const uint8_t* colour, const uint8_t* mask, uint32_t fill_alpha) {
  switch (Level()) {
    case VectorLevel::kAvx2:
      return avx2::FillRow(t, colour, mask, fill_alpha);
    case VectorLevel::kSse2:
      return sse2::FillRow(t, colour, mask, fill_alpha);
    default:
      return 0;
  }
}

void LimitVectorLevel(VectorLevel level) { limit.store(level, std::memory_order_relaxed); }

#else

int32_t NormalColourRowSimd(const Target&, const uint8_t*, int32_t, const uint8_t*, int32_t) { return 0; }
int32_t NormalFillRowSimd(const Target&, const uint8_t*, const uint8_t*, uint32_t) { return 0; }
void LimitVectorLevel(VectorLevel) {}

#endif

}  // namespace zv_composite
