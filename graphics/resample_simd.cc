// The stretcher's vector kernels (resample_simd_body.inc) built for SSE2,
// which every x86-64 processor has, and for AVX2, chosen once at run time.
// Other targets (and the Windows build) keep the per-pixel rules.
#include "graphics/resample_simd.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "graphics/resample_weights.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define ZV_RESAMPLE_X86 1
#endif

namespace zv_resample {

#if defined(ZV_RESAMPLE_X86)

namespace sse2 {
namespace {

struct V {
  using I = __m128i;
  using F = __m128;
  static constexpr int kLanes = 4;
  static I Zero() { return _mm_setzero_si128(); }
  static I Set32(int v) { return _mm_set1_epi32(v); }
  static F SetF(float v) { return _mm_set1_ps(v); }
  static I Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static I Add32(I a, I b) { return _mm_add_epi32(a, b); }
  static I Sub32(I a, I b) { return _mm_sub_epi32(a, b); }
  template <int n>
  static I Slli16(I a) { return _mm_slli_epi16(a, n); }
  template <int n>
  static I Slli32(I a) { return _mm_slli_epi32(a, n); }
  template <int n>
  static I Srli32(I a) { return _mm_srli_epi32(a, n); }
  template <int n>
  static I Srai32(I a) { return _mm_srai_epi32(a, n); }
  static I And(I a, I b) { return _mm_and_si128(a, b); }
  static I Or(I a, I b) { return _mm_or_si128(a, b); }
  static I Xor(I a, I b) { return _mm_xor_si128(a, b); }
  static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
  static I CmpEq32(I a, I b) { return _mm_cmpeq_epi32(a, b); }
  static I CmpGt32(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  static I UnpackLo8(I a, I b) { return _mm_unpacklo_epi8(a, b); }
  static I UnpackHi8(I a, I b) { return _mm_unpackhi_epi8(a, b); }
  static I UnpackLo16(I a, I b) { return _mm_unpacklo_epi16(a, b); }
  static I UnpackHi16(I a, I b) { return _mm_unpackhi_epi16(a, b); }
  static I UnpackLo32(I a, I b) { return _mm_unpacklo_epi32(a, b); }
  static I UnpackHi32(I a, I b) { return _mm_unpackhi_epi32(a, b); }
  static I UnpackLo64(I a, I b) { return _mm_unpacklo_epi64(a, b); }
  static I UnpackHi64(I a, I b) { return _mm_unpackhi_epi64(a, b); }
  static I Madd16(I a, I b) { return _mm_madd_epi16(a, b); }
  static I Mullo16(I a, I b) { return _mm_mullo_epi16(a, b); }
  static I MulhiU16(I a, I b) { return _mm_mulhi_epu16(a, b); }
  static I PackS32(I a, I b) { return _mm_packs_epi32(a, b); }
  static I PackUs16(I a, I b) { return _mm_packus_epi16(a, b); }
  static F ToF(I a) { return _mm_cvtepi32_ps(a); }
  static F MulF(F a, F b) { return _mm_mul_ps(a, b); }
  static F DivF(F a, F b) { return _mm_div_ps(a, b); }
  static F MinF(F a, F b) { return _mm_min_ps(a, b); }
  static F CmpGeF(F a, F b) { return _mm_cmpge_ps(a, b); }
  static I CastF(F a) { return _mm_castps_si128(a); }
  static I TruncF(F a) { return _mm_cvttps_epi32(a); }
  static bool AllOnes(I a) { return _mm_movemask_epi8(a) == 0xFFFF; }
  static I Gather32(const uint8_t* base, const int32_t* index) {
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&v[i], base + static_cast<size_t>(index[i]) * 4, 4);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
  }
};

#include "graphics/resample_simd_body.inc"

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
// 128-bit half, which the kernels' lane orders allow for.
struct V {
  using I = __m256i;
  using F = __m256;
  static constexpr int kLanes = 8;
  static I Zero() { return _mm256_setzero_si256(); }
  static I Set32(int v) { return _mm256_set1_epi32(v); }
  static F SetF(float v) { return _mm256_set1_ps(v); }
  static I Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static I Add32(I a, I b) { return _mm256_add_epi32(a, b); }
  static I Sub32(I a, I b) { return _mm256_sub_epi32(a, b); }
  template <int n>
  static I Slli16(I a) { return _mm256_slli_epi16(a, n); }
  template <int n>
  static I Slli32(I a) { return _mm256_slli_epi32(a, n); }
  template <int n>
  static I Srli32(I a) { return _mm256_srli_epi32(a, n); }
  template <int n>
  static I Srai32(I a) { return _mm256_srai_epi32(a, n); }
  static I And(I a, I b) { return _mm256_and_si256(a, b); }
  static I Or(I a, I b) { return _mm256_or_si256(a, b); }
  static I Xor(I a, I b) { return _mm256_xor_si256(a, b); }
  static I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
  static I CmpEq32(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
  static I CmpGt32(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  static I UnpackLo8(I a, I b) { return _mm256_unpacklo_epi8(a, b); }
  static I UnpackHi8(I a, I b) { return _mm256_unpackhi_epi8(a, b); }
  static I UnpackLo16(I a, I b) { return _mm256_unpacklo_epi16(a, b); }
  static I UnpackHi16(I a, I b) { return _mm256_unpackhi_epi16(a, b); }
  static I UnpackLo32(I a, I b) { return _mm256_unpacklo_epi32(a, b); }
  static I UnpackHi32(I a, I b) { return _mm256_unpackhi_epi32(a, b); }
  static I UnpackLo64(I a, I b) { return _mm256_unpacklo_epi64(a, b); }
  static I UnpackHi64(I a, I b) { return _mm256_unpackhi_epi64(a, b); }
  static I Madd16(I a, I b) { return _mm256_madd_epi16(a, b); }
  static I Mullo16(I a, I b) { return _mm256_mullo_epi16(a, b); }
  static I MulhiU16(I a, I b) { return _mm256_mulhi_epu16(a, b); }
  static I PackS32(I a, I b) { return _mm256_packs_epi32(a, b); }
  static I PackUs16(I a, I b) { return _mm256_packus_epi16(a, b); }
  static F ToF(I a) { return _mm256_cvtepi32_ps(a); }
  static F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
  static F DivF(F a, F b) { return _mm256_div_ps(a, b); }
  static F MinF(F a, F b) { return _mm256_min_ps(a, b); }
  static F CmpGeF(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  static I CastF(F a) { return _mm256_castps_si256(a); }
  static I TruncF(F a) { return _mm256_cvttps_epi32(a); }
  static bool AllOnes(I a) { return _mm256_movemask_epi8(a) == -1; }
  static I Gather32(const uint8_t* base, const int32_t* index) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), Load(reinterpret_cast<const uint8_t*>(index)), 4);
  }
};

#include "graphics/resample_simd_body.inc"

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

#define ZV_RESAMPLE_DISPATCH(call)         \
  switch (Level()) {                       \
    case VectorLevel::kAvx2:               \
      return avx2::call;                   \
    case VectorLevel::kSse2:               \
      return sse2::call;                   \
    default:                               \
      break;                               \
  }

size_t VerticalBytes(const uint8_t* const* rows, const int32_t* weights, int32_t taps, size_t count,
                     uint8_t* out) {
  ZV_RESAMPLE_DISPATCH(VerticalBytes(rows, weights, taps, count, out))
  return 0;
}

size_t VerticalUnweight(const uint8_t* const* rows, const int32_t* weights, int32_t taps, size_t count,
                        bool clamp, uint8_t* out) {
  ZV_RESAMPLE_DISPATCH(VerticalUnweight(rows, weights, taps, count, clamp, out))
  return 0;
}

size_t HorizontalArgb(const int32_t* index, const int32_t* weights, int32_t taps, size_t stride, size_t count,
                      const uint8_t* src, uint8_t* out) {
  ZV_RESAMPLE_DISPATCH(HorizontalArgb(index, weights, taps, stride, count, src, out))
  return 0;
}

namespace {
size_t UnweightVector(const int32_t* c, const int32_t* a, size_t count, uint8_t* out) {
  ZV_RESAMPLE_DISPATCH(UnweightArray(c, a, count, out))
  return 0;
}
size_t Div255Vector(const int32_t* m, size_t count, int32_t* out) {
  ZV_RESAMPLE_DISPATCH(Div255Array(m, count, out))
  return 0;
}
}  // namespace

void LimitVectorLevel(VectorLevel level) { limit.store(level, std::memory_order_relaxed); }

#else

size_t VerticalBytes(const uint8_t* const*, const int32_t*, int32_t, size_t, uint8_t*) { return 0; }
size_t VerticalUnweight(const uint8_t* const*, const int32_t*, int32_t, size_t, bool, uint8_t*) { return 0; }
size_t HorizontalArgb(const int32_t*, const int32_t*, int32_t, size_t, size_t, const uint8_t*, uint8_t*) {
  return 0;
}
void LimitVectorLevel(VectorLevel) {}

namespace {
size_t UnweightVector(const int32_t*, const int32_t*, size_t, uint8_t*) { return 0; }
size_t Div255Vector(const int32_t*, size_t, int32_t*) { return 0; }
}  // namespace

#endif

// The tails the plain way, as the engine divides.
void UnweightArray(const int32_t* c, const int32_t* a, size_t count, uint8_t* out) {
  for (size_t i = UnweightVector(c, a, count, out); i < count; ++i) {
    const uint32_t value = a[i] ? static_cast<uint32_t>(c[i]) * 255u / static_cast<uint32_t>(a[i]) : 0;
    out[i] = static_cast<uint8_t>(value > 255 ? 255 : value);
  }
}

void Div255Array(const int32_t* m, size_t count, int32_t* out) {
  for (size_t i = Div255Vector(m, count, out); i < count; ++i) out[i] = m[i] / 255;
}

}  // namespace zv_resample
