// Helpers of the vectorised pixel loops (x86-64): splitting 16 three-byte
// pixels into their channels and spreading 16 bytes back to three each, with
// SSSE3 byte shuffles, chosen at run time (SSE2 is the baseline).
#ifndef PAGEWRIGHT_IMAGE_PIXEL_SIMD_H_
#define PAGEWRIGHT_IMAGE_PIXEL_SIMD_H_

#include <atomic>

namespace pagewright::simd {

// Set, the pixel loops take their portable paths whatever the processor
// has: tests compare the two.
inline std::atomic<bool>& PortableOnly() {
  static std::atomic<bool> portable{false};
  return portable;
}
inline bool Portable() { return PortableOnly().load(std::memory_order_relaxed); }

// Set, the pixel loops go no further than their 128-bit paths: tests reach
// those on processors that would take wider ones.
inline std::atomic<bool>& Only128Bit() {
  static std::atomic<bool> only{false};
  return only;
}
inline bool Narrow() { return Portable() || Only128Bit().load(std::memory_order_relaxed); }

}  // namespace pagewright::simd

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "platform/cpu_limit.h"

namespace pagewright::simd {

inline bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has && !Portable();
}

inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && !Narrow();
}

// AVX-512 with byte and word lanes and any-byte permutes. The platform's
// switch turns these paths off, to measure and test what machines without
// them run.
inline bool HasAvx512Vbmi() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi") && platform::Avx512AndVaesAllowed();
  return has && !Narrow();
}

// Shuffle masks: gather[k][third] takes channel k of 16 pixels from one
// 16-byte third of their 48 bytes; spread[third] makes that third from 16
// bytes each repeated three times.
struct Rgb24Shuffles {
  alignas(16) int8_t gather[3][3][16];
  alignas(16) int8_t spread[3][16];
  Rgb24Shuffles() {
    for (int k = 0; k < 3; ++k) {
      for (int third = 0; third < 3; ++third) {
        for (int j = 0; j < 16; ++j) {
          const int at = 3 * j + k - 16 * third;
          gather[k][third][j] = static_cast<int8_t>(at >= 0 && at < 16 ? at : -128);
        }
      }
    }
    for (int third = 0; third < 3; ++third) {
      for (int j = 0; j < 16; ++j) spread[third][j] = static_cast<int8_t>((16 * third + j) / 3);
    }
  }
};

inline const Rgb24Shuffles& Shuffles() {
  static const Rgb24Shuffles shuffles;
  return shuffles;
}

// Channels 0, 1 and 2 (blue, green, red) of the 16 pixels at p.
__attribute__((target("ssse3"))) inline void SplitRgb24(const Rgb24Shuffles& s, const uint8_t* p, __m128i* c0,
                                                         __m128i* c1, __m128i* c2) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  __m128i* out[3] = {c0, c1, c2};
  for (int k = 0; k < 3; ++k) {
    const auto mask = [&](int third) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(s.gather[k][third]));
    };
    *out[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a0, mask(0)), _mm_shuffle_epi8(a1, mask(1))),
                           _mm_shuffle_epi8(a2, mask(2)));
  }
}

// Writes each of the 16 bytes three times over the 48 bytes at p.
__attribute__((target("ssse3"))) inline void SpreadRgb24(const Rgb24Shuffles& s, __m128i bytes, uint8_t* p) {
  for (int third = 0; third < 3; ++third) {
    const __m128i spread = _mm_load_si128(reinterpret_cast<const __m128i*>(s.spread[third]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * third), _mm_shuffle_epi8(bytes, spread));
  }
}

// The AVX2 forms take 32 pixels (96 bytes) as two groups of 16, one in each
// 128-bit lane: channel k of pixels 0-15 in the low lane, of 16-31 in the
// high one.
__attribute__((target("avx2"))) inline __m256i LoadLanes(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

__attribute__((target("avx2"))) inline __m256i BothLanes(const int8_t* mask) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
}

__attribute__((target("avx2"))) inline void SplitRgb24x2(const Rgb24Shuffles& s, const uint8_t* p, __m256i* c0,
                                                         __m256i* c1, __m256i* c2) {
  const __m256i a0 = LoadLanes(p, p + 48), a1 = LoadLanes(p + 16, p + 64), a2 = LoadLanes(p + 32, p + 80);
  __m256i* out[3] = {c0, c1, c2};
  for (int k = 0; k < 3; ++k) {
    *out[k] = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(a0, BothLanes(s.gather[k][0])), _mm256_shuffle_epi8(a1, BothLanes(s.gather[k][1]))),
        _mm256_shuffle_epi8(a2, BothLanes(s.gather[k][2])));
  }
}

// Writes each byte of both lanes of *bytes three times over the 96 bytes at p.
__attribute__((target("avx2"))) inline void SpreadRgb24x2(const Rgb24Shuffles& s, const __m256i* bytes, uint8_t* p) {
  for (int third = 0; third < 3; ++third) {
    const __m256i out = _mm256_shuffle_epi8(*bytes, BothLanes(s.spread[third]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * third), _mm256_castsi256_si128(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48 + 16 * third), _mm256_extracti128_si256(out, 1));
  }
}

// A byte gather over the 192 bytes of three vectors: byte j of the result
// takes byte `at` (Set), or 0. It takes from the first two vectors by `take`
// where `first` is set, then from the third by `last` where `from_last` is.
struct Gather192 {
  alignas(64) uint8_t take[64] = {};
  alignas(64) uint8_t last[64] = {};
  uint64_t first = 0, from_last = 0;
  void Set(int j, int at) {
    take[j] = static_cast<uint8_t>(at >= 0 && at < 128 ? at : 0);
    last[j] = static_cast<uint8_t>(at >= 128 ? at - 128 : 0);
    if (at >= 0 && at < 128) first |= uint64_t{1} << j;
    if (at >= 128) from_last |= uint64_t{1} << j;
  }
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i GatherBytes(
    const Gather192& g, __m512i z0, __m512i z1, __m512i z2) {
  const __m512i two = _mm512_maskz_permutex2var_epi8(g.first, z0, _mm512_load_si512(g.take), z1);
  return _mm512_mask_permutexvar_epi8(two, g.from_last, _mm512_load_si512(g.last), z2);
}

}  // namespace pagewright::simd

#endif  // __x86_64__
#endif  // PAGEWRIGHT_IMAGE_PIXEL_SIMD_H_
