/*
 * Expands packed RGB rows to BGRA with opaque alpha. On x86-64 GCC or Clang builds with SSSE3
 * present it runs a shuffle kernel and leaves only the leftover pixels to the portable loop;
 * otherwise the portable loop does the whole row.
 */
#include "codec/rgb_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZV_RGB_ROWS_X86 1
#endif

void Codec_RgbToBgraPortable(const uint8_t* rgb, uint8_t* bgra, int32_t pixels) {
  for (int32_t x = 0; x < pixels; ++x, rgb += 3, bgra += 4) {
    bgra[0] = rgb[2];
    bgra[1] = rgb[1];
    bgra[2] = rgb[0];
    bgra[3] = 0xFF;
  }
}

#ifdef ZV_RGB_ROWS_X86
namespace {

// Four pixels a step: 16 bytes loaded, the 12 of four pixels shuffled into
// place, alpha set. The loop stops while 16 bytes are still there to load.
__attribute__((target("ssse3"))) void RgbToBgraSsse3(const uint8_t* rgb, uint8_t* bgra, int32_t pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t x = 0;
  // The last load reads bytes 3x to 3x + 15, needing 3x + 16 ≤ 3 × pixels, so x up to pixels − 6.
  // E.g. 9 pixels: one step, then 5 pixels in the portable loop.
  for (; x + 6 <= pixels; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + static_cast<size_t>(x) * 3));
    const __m128i out = _mm_or_si128(_mm_shuffle_epi8(in, order), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra + static_cast<size_t>(x) * 4), out);
  }
  Codec_RgbToBgraPortable(rgb + static_cast<size_t>(x) * 3, bgra + static_cast<size_t>(x) * 4, pixels - x);
}

}  // namespace
#endif

void Codec_RgbToBgra(const uint8_t* rgb, uint8_t* bgra, int32_t pixels) {
#ifdef ZV_RGB_ROWS_X86
  // Probed once, on the first call.
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return RgbToBgraSsse3(rgb, bgra, pixels);
#endif
  Codec_RgbToBgraPortable(rgb, bgra, pixels);
}
