// Helpers of the vectorised pixel loops (x86-64): splitting 16 three-byte
// pixels into their channels and spreading 16 bytes back to three each, with
// SSSE3 byte shuffles, chosen at run time (SSE2 is the baseline).
#ifndef PAGEWRIGHT_IMAGE_PIXEL_SIMD_H_
#define PAGEWRIGHT_IMAGE_PIXEL_SIMD_H_

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

namespace pagewright::simd {

inline bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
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

}  // namespace pagewright::simd

#endif  // __x86_64__
#endif  // PAGEWRIGHT_IMAGE_PIXEL_SIMD_H_
