#include "pagewright/image/pixel_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "pagewright/image/pixel_simd.h"

namespace pagewright {
namespace {

bool Filterable(const BitmapView& image) {
  const int32_t bpp = ImageBytesPerPixel(image.format);
  return image.Usable() && bpp >= 3 && image.width > 0 && image.height > 0;
}

PixelRect WholeImage(const BitmapView& image) { return PixelRect{0, 0, image.width, image.height}; }

// Runs f(pixel) over the whole image, or over the selected pixels of the
// selection's box within the image; gives the changed rectangle.
template <class F>
PixelRect ForEachPixel(const BitmapView& image, const SelectionView* selection, F f) {
  if (!Filterable(image)) return PixelRect{};
  const int32_t bpp = ImageBytesPerPixel(image.format);
  const SelectionView* s = ActiveSelection(selection);
  if (s == nullptr) {
    for (int32_t y = 0; y < image.height; ++y) {
      uint8_t* p = image.Row(y);
      for (int32_t x = 0; x < image.width; ++x, p += bpp) f(p);
    }
    return WholeImage(image);
  }
  PixelRect changed;
  const PixelRect box = s->ClippedBox(image.width, image.height);
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (int32_t x = box.left; x < box.right; ++x) {
      if (!s->Selected(x, y)) continue;
      f(image.Pixel(x, y));
      changed.AddPixel(x, y);
    }
  }
  return changed;
}

// A 256-entry table per point filter: the formula is evaluated once per value.
template <class F>
PixelRect ApplyTable(const BitmapView& image, const SelectionView* selection, F formula) {
  std::array<uint8_t, 256> table;
  for (int v = 0; v < 256; ++v) table[v] = formula(v);
  return ForEachPixel(image, selection, [&](uint8_t* p) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  });
}

uint8_t Clamp255(double v) {
  // Truncated toward zero, then held to 0 ... 255 (compared before converting,
  // so a value beyond int range does not overflow).
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

}  // namespace

PixelRect FilterDodge(const BitmapView& image, double gamma, const SelectionView* selection) {
  return ApplyTable(image, selection, [gamma](int v) {
    return Clamp255(255.0 * std::pow(v / 255.0, 1.0 / gamma));
  });
}

PixelRect FilterVivify(const BitmapView& image, double contrast, double brightness,
                       const SelectionView* selection) {
  const double offset = brightness + 127.0 - 127.0 * contrast;
  return ApplyTable(image, selection,
                    [contrast, offset](int v) { return Clamp255(contrast * v + offset); });
}

namespace {

// The definition's sum, for the pixels whose integer sum is whole.
uint8_t GreyOf(const uint8_t* p) { return Clamp255(0.30 * p[2] + 0.59 * p[1] + 0.11 * p[0]); }

// Which whole sums the definition's floating-point sum takes a step lower.
// For a red and green, at most three blues (c, c + 100, c + 200) make the
// sum whole; bit k of entry (red << 8 | green) is set when blue c + 100 k
// comes out low. Built once from GreyOf: a lookup costs far less than the
// double sum on the rare pixels that need it.
const uint8_t* WholeSumsBelow() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(65536, 0);
    for (int32_t r = 0; r < 256; ++r) {
      for (int32_t g = 0; g < 256; ++g) {
        // 11 b = -(30 r + 59 g) mod 100, and 91 is 11's inverse mod 100.
        const int32_t c = (100 - (30 * r + 59 * g) % 100) % 100 * 91 % 100;
        for (int32_t k = 0, b = c; b < 256; ++k, b += 100) {
          const uint8_t p[3] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
          if (GreyOf(p) < (30 * r + 59 * g + 11 * b) / 100) t[r << 8 | g] |= static_cast<uint8_t>(1 << k);
        }
      }
    }
    return t;
  }();
  return table.data();
}

// 1 when the whole sum of pixel p comes out a step lower.
inline int32_t WholeSumBelow(const uint8_t* below, const uint8_t* p) {
  return below[p[2] << 8 | p[1]] >> (p[0] / 100) & 1;
}

}  // namespace

namespace {

// The weighted sum is taken in hundredths as an integer: its truncation is
// the floating-point one except where the sum is a whole number, which the
// floating-point sum may miss by a rounding step (WholeSumsBelow).
inline void GreyenPixel(uint8_t* p) {
  const int32_t hundredths = 30 * p[2] + 59 * p[1] + 11 * p[0];
  int32_t g = hundredths / 100;
  if (__builtin_expect(g * 100 == hundredths, 0)) g -= WholeSumBelow(WholeSumsBelow(), p);
  p[0] = p[1] = p[2] = static_cast<uint8_t>(g);
}

#if defined(__x86_64__)
// The definition's own sum into grey[i] (holding the whole sum) for each bit
// i of `whole`, pixel i at p.
void TakeDefinitionSums(const uint8_t* p, uint32_t whole, uint8_t* grey) {
  const uint8_t* below = WholeSumsBelow();
  for (; whole != 0; whole &= whole - 1) {
    const int i = __builtin_ctz(whole);
    grey[i] = static_cast<uint8_t>(grey[i] - WholeSumBelow(below, p + 3 * i));
  }
}

// 0.30 x red + 0.59 x green + 0.11 x blue in doubles, summed in the
// definition's order and truncated, for 8 channel values in 16-bit lanes.
__attribute__((target("ssse3"))) __m128i GreyExact(__m128i b16, __m128i g16, __m128i r16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128d kr = _mm_set1_pd(0.30), kg = _mm_set1_pd(0.59), kb = _mm_set1_pd(0.11);
  // Two pixels from the low two 32-bit lanes.
  const auto two = [&](__m128i b, __m128i g, __m128i r) {
    const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(kr, _mm_cvtepi32_pd(r)), _mm_mul_pd(kg, _mm_cvtepi32_pd(g))),
                                   _mm_mul_pd(kb, _mm_cvtepi32_pd(b)));
    return _mm_cvttpd_epi32(sum);
  };
  const auto four = [&](__m128i b, __m128i g, __m128i r) {
    return _mm_unpacklo_epi64(two(b, g, r), two(_mm_srli_si128(b, 8), _mm_srli_si128(g, 8), _mm_srli_si128(r, 8)));
  };
  const __m128i lo = four(_mm_unpacklo_epi16(b16, zero), _mm_unpacklo_epi16(g16, zero), _mm_unpacklo_epi16(r16, zero));
  const __m128i hi = four(_mm_unpackhi_epi16(b16, zero), _mm_unpackhi_epi16(g16, zero), _mm_unpackhi_epi16(r16, zero));
  return _mm_packs_epi32(lo, hi);
}

// 16 pixels a step. Returns the pixels done.
__attribute__((target("ssse3"))) int32_t GreyenRowSsse3(uint8_t* row, int32_t width) {
  const simd::Rgb24Shuffles& s = simd::Shuffles();
  const __m128i zero = _mm_setzero_si128();
  const __m128i wb = _mm_set1_epi16(11), wg = _mm_set1_epi16(59), wr = _mm_set1_epi16(30);
  // h / 100 = (h * 5243) >> 19 for every h up to 25500.
  const __m128i reciprocal = _mm_set1_epi16(5243), hundred = _mm_set1_epi16(100);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
    __m128i b, g, r;
    simd::SplitRgb24(s, p, &b, &g, &r);
    const auto grey = [&](__m128i b16, __m128i g16, __m128i r16, __m128i* whole) {
      const __m128i h = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(b16, wb), _mm_mullo_epi16(g16, wg)),
                                      _mm_mullo_epi16(r16, wr));
      const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(h, reciprocal), 3);
      *whole = _mm_cmpeq_epi16(_mm_mullo_epi16(q, hundred), h);
      return q;
    };
    __m128i whole_lo, whole_hi;
    __m128i lo = grey(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(r, zero),
                            &whole_lo);
    __m128i hi = grey(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(r, zero),
                            &whole_hi);
    // A whole sum may come out a step lower in floating point: these pixels
    // take the definition's own sum, one by one when they are few (as on
    // noise), all 16 in doubles when many (grey pages are all whole).
    uint32_t whole = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(whole_lo, whole_hi)));
    if (__builtin_popcount(whole) > 2) {
      lo = GreyExact(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(r, zero));
      hi = GreyExact(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(r, zero));
      whole = 0;
    }
    __m128i out = _mm_packus_epi16(lo, hi);
    if (whole != 0) {
      alignas(16) uint8_t bytes[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), out);
      TakeDefinitionSums(p, whole, bytes);
      out = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    }
    simd::SpreadRgb24(s, out, p);
  }
  return x;
}

// The integer grey of 16 pixels in 16-bit lanes from their weighted sums
// in hundredths, with the lanes whose sum is whole marked in *whole (see
// GreyenRowSsse3).
__attribute__((target("avx2"), always_inline)) inline __m256i GreyOfHundredthsAvx2(__m256i h, __m256i* whole) {
  const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(h, _mm256_set1_epi16(5243)), 3);
  *whole = _mm256_cmpeq_epi16(_mm256_mullo_epi16(q, _mm256_set1_epi16(100)), h);
  return q;
}

// The weighted sums in hundredths, in 32-bit lanes, of the four pixels of
// each lane that `order` takes as (blue, green, red, 0) from the 16 bytes at
// p (low lane) and p + 48 (high lane): one byte shuffle per 8 pixels and two
// multiply-adds, of bytes and of their 16-bit pairs.
__attribute__((target("avx2"), always_inline)) inline __m256i HundredthsOfFourAvx2(const uint8_t* p, __m256i order) {
  const __m256i bytes = _mm256_shuffle_epi8(simd::LoadLanes(p, p + 48), order);
  return _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, _mm256_set1_epi32(30 << 16 | 59 << 8 | 11)),
                           _mm256_set1_epi16(1));
}

// GreyExact on both lanes.
__attribute__((target("avx2"))) __m256i GreyExactAvx2(const __m256i* b16, const __m256i* g16, const __m256i* r16) {
  const __m128i low = GreyExact(_mm256_castsi256_si128(*b16), _mm256_castsi256_si128(*g16), _mm256_castsi256_si128(*r16));
  const __m128i high = GreyExact(_mm256_extracti128_si256(*b16, 1), _mm256_extracti128_si256(*g16, 1),
                                 _mm256_extracti128_si256(*r16, 1));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Scratch of GreyenRowAvx2 for rows of up to `width` pixels.
struct GreyenScratch {
  explicit GreyenScratch(int32_t width)
      : grey(static_cast<size_t>(width) + 64), blocks(static_cast<size_t>(width) / 32 + 1),
        wholes(blocks.size()) {}
  std::vector<uint8_t> grey;
  std::vector<int32_t> blocks;
  std::vector<uint64_t> wholes;
};

// Greyen waits on memory unless it asks for the bytes it reaches a few
// microseconds later (4 KiB on, into the next row at a row's end: a prefetch
// past the image does not fault), a line at a time as it goes: bursts of a
// row's worth measured slower, and nothing slower still.
template <int kBytes>
__attribute__((always_inline)) inline void PrefetchAhead(const uint8_t* p) {
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(p) + 4096;
  for (int i = 0; i < kBytes; i += 64) _mm_prefetch(reinterpret_cast<const char*>(ahead + i), _MM_HINT_T0);
}

// The 32 integer greys at p into *grey and the lanes whose sum is whole.
template <bool kExact>
__attribute__((target("avx2"), always_inline)) inline uint32_t GreyBlockAvx2(const uint8_t* p, __m256i* grey) {
  if constexpr (kExact) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i b, g, r;
    simd::SplitRgb24x2(simd::Shuffles(), p, &b, &g, &r);
    const __m256i r_lo = _mm256_unpacklo_epi8(r, zero), r_hi = _mm256_unpackhi_epi8(r, zero);
    const __m256i b_lo = _mm256_unpacklo_epi8(b, zero), g_lo = _mm256_unpacklo_epi8(g, zero);
    const __m256i b_hi = _mm256_unpackhi_epi8(b, zero), g_hi = _mm256_unpackhi_epi8(g, zero);
    *grey = _mm256_packus_epi16(GreyExactAvx2(&b_lo, &g_lo, &r_lo), GreyExactAvx2(&b_hi, &g_hi, &r_hi));
    return 0;
  }
  // Pixels 0-15 in the low lanes, 16-31 in the high (as SplitRgb24x2 has
  // them), four a lane from each 16-byte load; the last four end the block,
  // so their loads start 4 bytes early.
  const __m256i first = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i last = _mm256_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1,  //
                                        4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  const __m256i h_lo = _mm256_packs_epi32(HundredthsOfFourAvx2(p, first), HundredthsOfFourAvx2(p + 12, first));
  const __m256i h_hi = _mm256_packs_epi32(HundredthsOfFourAvx2(p + 24, first), HundredthsOfFourAvx2(p + 32, last));
  __m256i whole_lo, whole_hi;
  const __m256i lo = GreyOfHundredthsAvx2(h_lo, &whole_lo);
  const __m256i hi = GreyOfHundredthsAvx2(h_hi, &whole_hi);
  *grey = _mm256_packus_epi16(lo, hi);
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(whole_lo, whole_hi)));
}

// Whole sums take the definition's own sum (as in the SSSE3 form) in the
// listed blocks of greys: per 32 pixels one by one when they are few, as on
// noise; all 32 in doubles when many, as on grey pixels.
__attribute__((target("avx2"))) void MendWholeSums(uint8_t* row, int32_t block, int32_t n,
                                                   GreyenScratch* scratch) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t first = block * scratch->blocks[i];
    for (int32_t part = 0; part < block; part += 32) {
      const uint32_t whole = static_cast<uint32_t>(scratch->wholes[i] >> part);
      const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(first + part);
      uint8_t* out = scratch->grey.data() + first + part;
      if (__builtin_popcount(whole) > 4) {
        __m256i v;
        GreyBlockAvx2<true>(p, &v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      } else {
        TakeDefinitionSums(p, whole, out);
      }
    }
  }
}

// GreyenRowSsse3 on 32 pixels a step, in three passes over the row so the
// first runs without branches: the integer greys into the scratch with a
// list of the blocks holding whole sums (about a quarter of them on noise,
// whose tests would mostly be mispredicted), those blocks' whole sums
// mended, then the greys spread over the pixels. Returns the pixels done.
__attribute__((target("avx2"))) int32_t GreyenRowAvx2(uint8_t* row, int32_t width, GreyenScratch* scratch) {
  const int32_t blocks = width / 32;
  uint8_t* grey = scratch->grey.data();
  int32_t n = 0;
  for (int32_t k = 0; k < blocks; ++k) {
    __m256i v;
    const uint8_t* p = row + 96 * static_cast<ptrdiff_t>(k);
    PrefetchAhead<96>(p);
    const uint32_t whole = GreyBlockAvx2<false>(p, &v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(grey + 32 * k), v);
    scratch->blocks[n] = k;
    scratch->wholes[n] = whole;
    n += whole != 0;
  }
  MendWholeSums(row, 32, n, scratch);
  const simd::Rgb24Shuffles& s = simd::Shuffles();
  for (int32_t k = 0; k < blocks; ++k) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grey + 32 * k));
    simd::SpreadRgb24x2(s, &v, row + 96 * static_cast<ptrdiff_t>(k));
  }
  return 32 * blocks;
}

// Byte permutations for 64 three-byte pixels (192 bytes, three vectors).
// Pair vector v holds pixels 32 v to 32 v + 31 as (blue, green) byte pairs,
// red vector v their reds, each with a zero byte after it: the weights go
// on by multiply-adding byte pairs. spread[t] makes third t of the 192 bytes
// from 64 greys.
struct Rgb24Permutes {
  using Gather = simd::Gather192;
  Gather pairs[2], reds[2];
  alignas(64) uint8_t spread[3][64];
  Rgb24Permutes() {
    for (int v = 0; v < 2; ++v) {
      for (int j = 0; j < 64; ++j) {
        const int pixel = 32 * v + j / 2;
        pairs[v].Set(j, 3 * pixel + j % 2);
        reds[v].Set(j, j % 2 == 0 ? 3 * pixel + 2 : -1);
      }
    }
    for (int t = 0; t < 3; ++t) {
      for (int j = 0; j < 64; ++j) spread[t][j] = static_cast<uint8_t>((64 * t + j) / 3);
    }
  }
};

using simd::GatherBytes;

// The integer greys of 32 pixels in 16-bit lanes from their (blue, green)
// pairs and reds, with the lanes whose sum is whole (as GreyOfHundredthsAvx2).
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i GreyHundredthsAvx512(__m512i pairs,
                                                                                               __m512i reds,
                                                                                               __mmask32* whole) {
  const __m512i h = _mm512_add_epi16(_mm512_maddubs_epi16(pairs, _mm512_set1_epi16(59 << 8 | 11)),
                                     _mm512_maddubs_epi16(reds, _mm512_set1_epi16(30)));
  const __m512i q = _mm512_srli_epi16(_mm512_mulhi_epu16(h, _mm512_set1_epi16(5243)), 3);
  *whole = _mm512_cmpeq_epi16_mask(_mm512_mullo_epi16(q, _mm512_set1_epi16(100)), h);
  return q;
}

// GreyenRowAvx2 on 64 pixels a step, with byte permutations splitting and
// spreading the channels. Returns the pixels done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t GreyenRowAvx512(uint8_t* row, int32_t width,
                                                                               GreyenScratch* scratch) {
  static const Rgb24Permutes m;
  // Packing two vectors of 16-bit lanes interleaves their 64-bit quarters.
  const __m512i in_order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  const int32_t blocks = width / 64;
  uint8_t* grey = scratch->grey.data();
  int32_t n = 0;
  for (int32_t k = 0; k < blocks; ++k) {
    const uint8_t* p = row + 192 * static_cast<ptrdiff_t>(k);
    PrefetchAhead<192>(p);
    const __m512i z0 = _mm512_loadu_si512(p), z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128);
    __mmask32 whole_lo, whole_hi;
    const __m512i lo =
        GreyHundredthsAvx512(GatherBytes(m.pairs[0], z0, z1, z2), GatherBytes(m.reds[0], z0, z1, z2), &whole_lo);
    const __m512i hi =
        GreyHundredthsAvx512(GatherBytes(m.pairs[1], z0, z1, z2), GatherBytes(m.reds[1], z0, z1, z2), &whole_hi);
    _mm512_storeu_si512(grey + 64 * k, _mm512_maskz_permutexvar_epi64(0xFF, in_order, _mm512_packus_epi16(lo, hi)));
    const uint64_t whole = static_cast<uint64_t>(whole_hi) << 32 | whole_lo;
    scratch->blocks[n] = k;
    scratch->wholes[n] = whole;
    n += whole != 0;
  }
  MendWholeSums(row, 64, n, scratch);
  const __m512i spread0 = _mm512_load_si512(m.spread[0]), spread1 = _mm512_load_si512(m.spread[1]),
                spread2 = _mm512_load_si512(m.spread[2]);
  for (int32_t k = 0; k < blocks; ++k) {
    const __m512i v = _mm512_loadu_si512(grey + 64 * k);
    uint8_t* p = row + 192 * static_cast<ptrdiff_t>(k);
    _mm512_storeu_si512(p, _mm512_maskz_permutexvar_epi8(~uint64_t{0}, spread0, v));
    _mm512_storeu_si512(p + 64, _mm512_maskz_permutexvar_epi8(~uint64_t{0}, spread1, v));
    _mm512_storeu_si512(p + 128, _mm512_maskz_permutexvar_epi8(~uint64_t{0}, spread2, v));
  }
  return 64 * blocks;
}
#endif

}  // namespace

PixelRect FilterGreyen(const BitmapView& image, const SelectionView* selection) {
#if defined(__x86_64__)
  if (simd::HasSsse3() && ActiveSelection(selection) == nullptr && Filterable(image) &&
      ImageBytesPerPixel(image.format) == 3) {
    const bool avx2 = simd::HasAvx2(), avx512 = avx2 && simd::HasAvx512Vbmi();
    GreyenScratch scratch(avx2 ? image.width : 0);
    for (int32_t y = 0; y < image.height; ++y) {
      uint8_t* row = image.Row(y);
      int32_t x = avx512 ? GreyenRowAvx512(row, image.width, &scratch) : 0;
      if (avx2) x += GreyenRowAvx2(row + 3 * static_cast<ptrdiff_t>(x), image.width - x, &scratch);
      x += GreyenRowSsse3(row + 3 * static_cast<ptrdiff_t>(x), image.width - x);
      for (; x < image.width; ++x) GreyenPixel(row + 3 * x);
    }
    return WholeImage(image);
  }
#endif
  return ForEachPixel(image, selection, GreyenPixel);
}

PixelRect FilterBinarize(const BitmapView& image, const SelectionView* selection) {
  return ForEachPixel(image, selection, [](uint8_t* p) {
    const int32_t m = (p[0] + p[1] + p[2]) / 3;
    p[0] = p[1] = p[2] = m < 128 ? 0 : 255;
  });
}

namespace {

// Inverts the colour bytes of n bytes of whole pixels from p: every byte of
// 3-byte pixels, the first three of 4-byte ones (the pattern's 0 bytes). The
// picture's bytes go on to p + reach (at least n).
#if defined(__x86_64__)
// The processor's prefetchers stop at each 4 KiB page, and a page's address
// is looked up only when the loop gets there, so a picture that waits in
// memory is read a page at a time. Touching the first line of the three pages
// ahead as a block starts a page has their lookups and streams under way
// early: about a fifth less time on a cold picture.
constexpr size_t kPage = 4096;

// At a block that starts a page, with three more pages of the picture.
inline void PrefetchPagesAhead(const uint8_t* block) {
  _mm_prefetch(reinterpret_cast<const char*>(block + kPage), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(block + 2 * kPage), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(block + 3 * kPage), _MM_HINT_T0);
}

// The whole blocks of 256 bytes from p, in 64-byte vectors; the bytes done.
__attribute__((target("avx512f"))) size_t InvertBlocksAvx512(uint8_t* p, size_t n, size_t reach, uint32_t pattern) {
  const __m512i flip = _mm512_set1_epi32(static_cast<int32_t>(pattern));
  size_t i = 0;
  for (; i + 256 <= n; i += 256) {
    if (reinterpret_cast<uintptr_t>(p + i) % kPage < 256 && i + 3 * kPage < reach) PrefetchPagesAhead(p + i);
    for (size_t k = i; k < i + 256; k += 64) {
      _mm512_storeu_si512(p + k, _mm512_xor_si512(_mm512_loadu_si512(p + k), flip));
    }
  }
  return i;
}

// The whole blocks of 128 bytes from p, in 32-byte vectors; the bytes done.
__attribute__((target("avx2"))) size_t InvertBlocksAvx2(uint8_t* p, size_t n, size_t reach, uint32_t pattern) {
  const __m256i flip = _mm256_set1_epi32(static_cast<int32_t>(pattern));
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    if (reinterpret_cast<uintptr_t>(p + i) % kPage < 128 && i + 3 * kPage < reach) PrefetchPagesAhead(p + i);
    for (size_t k = i; k < i + 128; k += 32) {
      __m256i* q = reinterpret_cast<__m256i*>(p + k);
      _mm256_storeu_si256(q, _mm256_xor_si256(_mm256_loadu_si256(q), flip));
    }
  }
  return i;
}
#endif

void InvertBytes(uint8_t* p, size_t n, size_t reach, int32_t bpp) {
  const uint32_t pattern = bpp == 4 ? 0x00FFFFFFu : 0xFFFFFFFFu;
  size_t i = 0;
#if defined(__x86_64__)
  // The vectors start on a cache line: one that straddles two costs both.
  const size_t head = std::min(n, (64 - reinterpret_cast<uintptr_t>(p) % 64) % 64);
  for (; i < head; ++i) p[i] = static_cast<uint8_t>(p[i] ^ (pattern >> (8 * (i % 4))));
  // The pattern turned to the byte the vectors start at; their blocks are
  // whole multiples of 4 bytes, so it stays in step.
  const uint32_t phase = 8 * static_cast<uint32_t>(i % 4);
  const uint32_t turned = phase ? pattern >> phase | pattern << (32 - phase) : pattern;
  if (simd::HasAvx512Vbmi()) {
    i += InvertBlocksAvx512(p + i, n - i, reach - i, turned);
  } else if (simd::HasAvx2()) {
    i += InvertBlocksAvx2(p + i, n - i, reach - i, turned);
  }
  const __m128i flip = _mm_set1_epi32(static_cast<int32_t>(turned));
  for (; i + 64 <= n; i += 64) {
    for (size_t k = i; k < i + 64; k += 16) {
      __m128i* q = reinterpret_cast<__m128i*>(p + k);
      _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), flip));
    }
  }
#else
  (void)reach;
#endif
  for (; i < n; ++i) p[i] = static_cast<uint8_t>(p[i] ^ (pattern >> (8 * (i % 4))));
}

}  // namespace

PixelRect FilterOpposite(const BitmapView& image, const SelectionView* selection) {
  if (ActiveSelection(selection) == nullptr && Filterable(image)) {
    // Rows that follow one another without padding are one run of bytes.
    const int32_t bpp = ImageBytesPerPixel(image.format);
    const size_t row = static_cast<size_t>(image.width) * static_cast<size_t>(bpp);
    if (static_cast<size_t>(image.pitch) == row) {
      const size_t n = row * static_cast<size_t>(image.height);
      InvertBytes(image.buffer, n, n, bpp);
    } else {
      const auto pitch = static_cast<size_t>(image.pitch);
      for (int32_t y = 0; y < image.height; ++y) {
        InvertBytes(image.Row(y), row, static_cast<size_t>(image.height - 1 - y) * pitch + row, bpp);
      }
    }
    return WholeImage(image);
  }
  return ForEachPixel(image, selection, [](uint8_t* p) {
    p[0] = static_cast<uint8_t>(255 - p[0]);
    p[1] = static_cast<uint8_t>(255 - p[1]);
    p[2] = static_cast<uint8_t>(255 - p[2]);
  });
}

PixelRect FilterDeceptiveColor(const BitmapView& image, const SelectionView* selection) {
  return ForEachPixel(image, selection, [](uint8_t* p) {
    const int32_t b = p[0];
    int32_t blue, green, red;
    if (b <= 32) {
      blue = 0x40, green = 0, red = 0;
    } else if (b <= 64) {
      blue = (0x40 - b) * 8, green = 0x40, red = 0;
    } else if (b <= 128) {
      blue = 0x40, green = 0x80, red = 0;
    } else if (b <= 160) {
      blue = (b - 0x80) * 8, green = 0xC0, red = 0x80;
    } else if (b <= 192) {
      blue = (0xC0 - b) * 8, green = 0x80, red = 0xC0;
    } else if (b <= 224) {
      blue = (b + 0x40) * 8, green = 0xC0, red = 0xFF;
    } else {
      blue = 0xC0, green = 0xFF, red = 0xF8;
    }
    p[0] = static_cast<uint8_t>(blue);
    p[1] = static_cast<uint8_t>(green);
    p[2] = static_cast<uint8_t>(red);
  });
}

PixelRect ScaleChannel(const BitmapView& image, int32_t channel, int32_t percent,
                       const SelectionView* selection) {
  if (percent < 0 || channel < 0 || channel > 2) return PixelRect{};
  std::array<uint8_t, 256> table;
  for (int32_t v = 0; v < 256; ++v) {
    const int64_t s = int64_t{v} * percent / 100;
    table[v] = static_cast<uint8_t>(s >= 255 ? 255 : s <= 0 ? 0 : s);
  }
  return ForEachPixel(image, selection, [&](uint8_t* p) { p[channel] = table[p[channel]]; });
}

namespace {

// v' = |v - q + 128|, raised to 68 and held to 255.
inline void Emboss(uint8_t* p, const uint8_t* q) {
  for (int k = 0; k < 3; ++k) {
    const int32_t v = std::abs(p[k] - q[k] + 128);
    p[k] = static_cast<uint8_t>(v < 68 ? 68 : v > 255 ? 255 : v);
  }
}

// Whether a scan takes (x, y): every pixel without a selection, else the
// selected ones, each added to the changed rectangle.
struct Taker {
  const SelectionView* s;
  PixelRect* changed;
  bool operator()(int32_t x, int32_t y) const {
    if (s == nullptr) return true;
    if (!s->Selected(x, y)) return false;
    changed->AddPixel(x, y);
    return true;
  }
};

inline void Copy3(uint8_t* to, const uint8_t* from) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

}  // namespace

PixelRect FilterSharpen(const BitmapView& image, double amount, const SelectionView* selection) {
  if (!Filterable(image)) return PixelRect{};
  const auto sharpen = [amount](uint8_t* p, const uint8_t* q) {
    for (int k = 0; k < 3; ++k) p[k] = Clamp255(p[k] + amount * (p[k] - q[k]));
  };
  const int32_t bpp = ImageBytesPerPixel(image.format);
  const SelectionView* s = ActiveSelection(selection);
  if (s == nullptr) {
    for (int32_t y = 0; y + 1 < image.height; ++y) {
      uint8_t* p = image.Row(y);
      const uint8_t* q = image.Row(y + 1) + bpp;
      for (int32_t x = 0; x + 1 < image.width; ++x, p += bpp, q += bpp) sharpen(p, q);
    }
    return WholeImage(image);
  }
  PixelRect changed;
  const PixelRect box = s->ClippedBox(image.width, image.height);
  for (int32_t y = box.top; y < box.bottom && y + 1 < image.height; ++y) {
    for (int32_t x = box.left; x < box.right && x + 1 < image.width; ++x) {
      if (!s->Selected(x, y)) continue;
      sharpen(image.Pixel(x, y), image.Pixel(x + 1, y + 1));
      changed.AddPixel(x, y);
    }
  }
  return changed;
}

PixelRect FilterConvex(const BitmapView& image, const SelectionView* selection) {
  if (!Filterable(image)) return PixelRect{};
  const int32_t w = image.width;
  const int32_t h = image.height;
  const SelectionView* s = ActiveSelection(selection);
  PixelRect changed;
  const PixelRect box = s ? s->ClippedBox(w, h) : WholeImage(image);
  const Taker take{s, &changed};
  for (int32_t y = box.top; y < box.bottom && y + 1 < h; ++y) {
    for (int32_t x = box.left; x < box.right && x + 1 < w; ++x) {
      if (take(x, y)) Emboss(image.Pixel(x, y), image.Pixel(x + 1, y + 1));
    }
  }
  // The last row and column have no lower-right neighbour: they take copies of
  // the row and column before them, when the image has one.
  if (h >= 2 && box.bottom == h) {
    for (int32_t x = box.left; x < box.right; ++x) {
      if (take(x, h - 1)) Copy3(image.Pixel(x, h - 1), image.Pixel(x, h - 2));
    }
  }
  if (w >= 2 && box.right == w) {
    for (int32_t y = box.top; y < box.bottom; ++y) {
      if (take(w - 1, y)) Copy3(image.Pixel(w - 1, y), image.Pixel(w - 2, y));
    }
  }
  return s ? changed : WholeImage(image);
}

PixelRect FilterConcave(const BitmapView& image, const SelectionView* selection) {
  if (!Filterable(image)) return PixelRect{};
  const int32_t w = image.width;
  const int32_t h = image.height;
  const SelectionView* s = ActiveSelection(selection);
  PixelRect changed;
  const PixelRect box = s ? s->ClippedBox(w, h) : WholeImage(image);
  const Taker take{s, &changed};
  if (s == nullptr) {
    for (int32_t y = h - 1; y >= 1; --y) {
      for (int32_t x = w - 1; x >= 1; --x) Emboss(image.Pixel(x, y), image.Pixel(x - 1, y - 1));
    }
  } else {
    // Over a selection the pass runs by columns, right to left, and within
    // each column bottom to top.
    for (int32_t x = box.right - 1; x >= std::max(box.left, 1); --x) {
      for (int32_t y = box.bottom - 1; y >= std::max(box.top, 1); --y) {
        if (take(x, y)) Emboss(image.Pixel(x, y), image.Pixel(x - 1, y - 1));
      }
    }
  }
  if (h >= 2 && box.top == 0) {
    for (int32_t x = box.left; x < box.right; ++x) {
      if (take(x, 0)) Copy3(image.Pixel(x, 0), image.Pixel(x, 1));
    }
  }
  if (w >= 2 && box.left == 0) {
    for (int32_t y = box.top; y < box.bottom; ++y) {
      if (take(0, y)) Copy3(image.Pixel(0, y), image.Pixel(1, y));
    }
  }
  return s ? changed : WholeImage(image);
}

namespace {

// The mean of the pixels of columns x0..x1 and rows y0..y1 (all inside),
// remainder dropped, written to (x, y).
void Mean(const BitmapView& image, int32_t x, int32_t y, int32_t x0, int32_t x1, int32_t y0,
          int32_t y1) {
  int32_t sum[3] = {0, 0, 0};
  for (int32_t j = y0; j <= y1; ++j) {
    for (int32_t i = x0; i <= x1; ++i) {
      const uint8_t* q = image.Pixel(i, j);
      sum[0] += q[0], sum[1] += q[1], sum[2] += q[2];
    }
  }
  const int32_t count = (x1 - x0 + 1) * (y1 - y0 + 1);
  uint8_t* p = image.Pixel(x, y);
  for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(sum[k] / count);
}

// The interior pass: each pixel the mean of its 3 x 3 block, the pixels
// before it in the scan already averaged. Column sums of the row above are
// taken from the updated pixels, so the recursion is the definition's.
void SoftInterior(const BitmapView& image) {
  const int32_t w = image.width;
  const int32_t bpp = ImageBytesPerPixel(image.format);
  for (int32_t y = 1; y + 1 < image.height; ++y) {
    const uint8_t* up = image.Row(y - 1);
    uint8_t* mid = image.Row(y);
    const uint8_t* down = image.Row(y + 1);
    for (int k = 0; k < 3; ++k) {
      // Column sums of the window's left two columns; the row being written
      // feeds in through mid as it changes.
      int32_t c0 = up[k] + mid[k] + down[k];
      int32_t c1 = up[bpp + k] + mid[bpp + k] + down[bpp + k];
      for (int32_t x = 1; x + 1 < w; ++x) {
        const ptrdiff_t o = static_cast<ptrdiff_t>(x + 1) * bpp + k;
        const int32_t c2 = up[o] + mid[o] + down[o];
        const int32_t v = (c0 + c1 + c2) / 9;
        mid[static_cast<ptrdiff_t>(x) * bpp + k] = static_cast<uint8_t>(v);
        // The next window's left column is this pixel's column, with the
        // pixel now averaged.
        c0 = up[static_cast<ptrdiff_t>(x) * bpp + k] + v + down[static_cast<ptrdiff_t>(x) * bpp + k];
        c1 = c2;
      }
    }
  }
}

// x / 9 and x / 81 for x below 2^21 and 236,299: the multiply-shift forms
// are exact there, and the interior pass's sums stay below both.
inline uint32_t Div9(uint32_t x) { return static_cast<uint32_t>((uint64_t{x} * 1864136) >> 24); }
inline uint32_t Div81(uint32_t x) { return static_cast<uint32_t>((uint64_t{x} * 207127) >> 24); }

// The bytes i of columns 1 ... w - 2 of a row take s[i], the sum of their
// 3 x 3 block but for the byte before them in the row being written: the
// block's left column from the rows above and below only.
#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline __m256i Widened16(const uint8_t* q) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
}

// BlockSumsButLeft 16 bytes a step; returns the first byte left.
__attribute__((target("avx2"))) ptrdiff_t BlockSumsButLeftAvx2(const uint8_t* up, const uint8_t* mid,
                                                               const uint8_t* down, ptrdiff_t i, ptrdiff_t end,
                                                               ptrdiff_t bpp, uint16_t* s) {
  // The loads end bpp + 16 bytes past i, inside the row.
  for (; i + 16 <= end; i += 16) {
    const __m256i left = _mm256_add_epi16(Widened16(up + i - bpp), Widened16(down + i - bpp));
    const __m256i here = _mm256_add_epi16(_mm256_add_epi16(Widened16(up + i), Widened16(mid + i)), Widened16(down + i));
    const __m256i right =
        _mm256_add_epi16(_mm256_add_epi16(Widened16(up + i + bpp), Widened16(mid + i + bpp)), Widened16(down + i + bpp));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + i), _mm256_add_epi16(_mm256_add_epi16(left, here), right));
  }
  return i;
}
#endif

void BlockSumsButLeft(const uint8_t* up, const uint8_t* mid, const uint8_t* down, ptrdiff_t first, ptrdiff_t end,
                      ptrdiff_t bpp, uint16_t* s) {
  ptrdiff_t i = first;
#if defined(__x86_64__)
  if (simd::HasAvx2()) i = BlockSumsButLeftAvx2(up, mid, down, i, end, bpp, s);
  const __m128i zero = _mm_setzero_si128();
  const auto at = [&zero](const uint8_t* q) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
  };
  // Eight bytes a step; the loads end bpp + 8 bytes past i, inside the row.
  for (; i + 8 <= end; i += 8) {
    const __m128i left = _mm_add_epi16(at(up + i - bpp), at(down + i - bpp));
    const __m128i here = _mm_add_epi16(_mm_add_epi16(at(up + i), at(mid + i)), at(down + i));
    const __m128i right = _mm_add_epi16(_mm_add_epi16(at(up + i + bpp), at(mid + i + bpp)), at(down + i + bpp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), _mm_add_epi16(_mm_add_epi16(left, here), right));
  }
#endif
  for (; i < end; ++i) {
    s[i] = static_cast<uint16_t>(up[i - bpp] + down[i - bpp] + up[i] + mid[i] + down[i] + up[i + bpp] +
                                 mid[i + bpp] + down[i + bpp]);
  }
}

#if defined(__x86_64__)
// Five steps of a channel's chain at once: with a(1) ... a(5) the sums of
// pixels x - 4 ... x and S = a(1) + 9 a(2) + ... + 6561 a(5), the value at x
// is floor((v + S) / 9^5), v the value five pixels back. Since v <= 255 and
// 255 + 9^5 - 1 < 2 x 9^5, that is q + (v > t) with q = floor(S / 9^5) and
// t = 9^5 - 1 - (S mod 9^5), both taken here for every byte i from first to
// end - 1 (and to the next 32), each without v: q through the chain from 0
// (floor((floor(y / 9) + a) / 9) being floor((y + 9 a) / 81)), in 16-bit
// lanes where every step stays below the exact range of its multiply-shift
// (a <= 2040: the parts below 20,400, 20,651 and 2,294), and S mod 9^5 from
// S mod 2^16, as 9^5 < 2^16. t is held to 255 (v > t never holds above),
// and both go out with their top bit flipped, to be compared signed.
__attribute__((target("avx2"), always_inline)) inline __m256i Loaded16(const uint16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// q and t (FiveStepTerms) of the 16 bytes from i in 16-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i FiveStepTerms16(const uint16_t* s, ptrdiff_t i,
                                                                             __m256i* t) {
  const __m256i nine = _mm256_set1_epi16(9), by81 = _mm256_set1_epi16(12946);
  const __m256i a1 = Loaded16(s + i - 12), a2 = Loaded16(s + i - 9), a3 = Loaded16(s + i - 6),
                a4 = Loaded16(s + i - 3), a5 = Loaded16(s + i);
  const __m256i low = _mm256_add_epi16(a1, _mm256_mullo_epi16(a2, nine));
  const __m256i high = _mm256_add_epi16(a3, _mm256_mullo_epi16(a4, nine));
  const __m256i q2 = _mm256_srli_epi16(_mm256_mulhi_epu16(low, by81), 4);
  const __m256i q4 = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(q2, high), by81), 4);
  const __m256i q5 = _mm256_mulhi_epu16(_mm256_add_epi16(q4, a5), _mm256_set1_epi16(7282));
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(low, _mm256_mullo_epi16(high, _mm256_set1_epi16(81))),
                                       _mm256_mullo_epi16(a5, _mm256_set1_epi16(6561)));
  const __m256i rest = _mm256_sub_epi16(sum, _mm256_mullo_epi16(q5, _mm256_set1_epi16(static_cast<int16_t>(59049))));
  *t = _mm256_min_epu16(_mm256_sub_epi16(_mm256_set1_epi16(static_cast<int16_t>(59048)), rest),
                        _mm256_set1_epi16(255));
  return q5;
}

// 32 values of 16-bit lanes as bytes in order, top bits flipped.
__attribute__((target("avx2"), always_inline)) inline __m256i FlippedBytes(__m256i lo, __m256i hi) {
  return _mm256_xor_si256(_mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8),
                          _mm256_set1_epi8(static_cast<char>(0x80)));
}

__attribute__((target("avx2"))) void FiveStepTerms(const uint16_t* s, ptrdiff_t first, ptrdiff_t end, uint8_t* q,
                                                   uint8_t* t) {
  for (ptrdiff_t i = first; i < end; i += 32) {
    __m256i t0, t1;
    const __m256i q0 = FiveStepTerms16(s, i, &t0), q1 = FiveStepTerms16(s, i + 16, &t1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + i), FlippedBytes(q0, q1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + i), FlippedBytes(t0, t1));
  }
}

// The chain of 3-byte pixels x = 6 on, five pixels (15 bytes) a step from
// the five before them (FiveStepTerms): a comparison and a subtraction a
// step. A step's 16-byte store puts one byte on the next pixel, written
// after; the steps stop where that pixel would be the row's last. Returns
// the next column.
__attribute__((target("avx2"))) int32_t SoftFivesRgb24(uint8_t* mid, const uint8_t* q, const uint8_t* t, int32_t w) {
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mid + 3)), flip);
  int32_t x = 6;
  for (; x + 7 <= w; x += 5) {
    const ptrdiff_t o = 3 * static_cast<ptrdiff_t>(x);
    const __m128i carry = _mm_cmpgt_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + o)));
    v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + o)), carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + o), _mm_xor_si128(v, flip));
  }
  return x;
}
#endif

// SoftInterior with the block sums taken first, many bytes at a time: each
// averaged value then costs one addition and one division by 9 on its
// channel's chain, and two pixels are taken from the value before them at
// once, floor((floor((v + a) / 9) + b) / 9) being floor((v + a + 9 b) / 81).
void SoftInteriorFast(const BitmapView& image) {
  const int32_t w = image.width;
  const ptrdiff_t bpp = ImageBytesPerPixel(image.format);
  // Room for the vector loads and stores past the row's end.
  const size_t row = static_cast<size_t>(w) * static_cast<size_t>(bpp) + 64;
  std::vector<uint16_t> sums(row);
  uint16_t* s = sums.data();
#if defined(__x86_64__)
  const bool fives = bpp == 3 && w >= 13 && simd::HasAvx2();
  std::vector<uint8_t> q(fives ? row : 0), t(fives ? row : 0);
#endif
  for (int32_t y = 1; y + 1 < image.height; ++y) {
    const uint8_t* up = image.Row(y - 1);
    uint8_t* mid = image.Row(y);
    const uint8_t* down = image.Row(y + 1);
    BlockSumsButLeft(up, mid, down, bpp, (w - 1) * bpp, bpp, s);
    uint32_t v0 = mid[0], v1 = mid[1], v2 = mid[2];
    int32_t x = 1;
#if defined(__x86_64__)
    if (fives) {
      for (; x <= 5; ++x) {
        const ptrdiff_t o = 3 * static_cast<ptrdiff_t>(x);
        mid[o] = static_cast<uint8_t>(v0 = Div9(v0 + s[o]));
        mid[o + 1] = static_cast<uint8_t>(v1 = Div9(v1 + s[o + 1]));
        mid[o + 2] = static_cast<uint8_t>(v2 = Div9(v2 + s[o + 2]));
      }
      FiveStepTerms(s, 18, 3 * static_cast<ptrdiff_t>(w - 1), q.data(), t.data());
      x = SoftFivesRgb24(mid, q.data(), t.data(), w);
      const ptrdiff_t o = 3 * static_cast<ptrdiff_t>(x - 1);
      v0 = mid[o], v1 = mid[o + 1], v2 = mid[o + 2];
    }
#endif
    const auto pair = [&](ptrdiff_t o, uint32_t* v, int k) {
      const uint32_t a = *v + s[o + k];
      mid[o + k] = static_cast<uint8_t>(Div9(a));
      *v = Div81(a + 9 * uint32_t{s[o + bpp + k]});
      mid[o + bpp + k] = static_cast<uint8_t>(*v);
    };
    for (; x + 2 < w; x += 2) {
      const ptrdiff_t o = x * bpp;
      pair(o, &v0, 0);
      pair(o, &v1, 1);
      pair(o, &v2, 2);
    }
    if (x + 1 < w) {
      const ptrdiff_t o = x * bpp;
      mid[o] = static_cast<uint8_t>(Div9(v0 + s[o]));
      mid[o + 1] = static_cast<uint8_t>(Div9(v1 + s[o + 1]));
      mid[o + 2] = static_cast<uint8_t>(Div9(v2 + s[o + 2]));
    }
  }
}

}  // namespace

PixelRect FilterSoftness(const BitmapView& image, const SelectionView* selection) {
  if (!Filterable(image)) return PixelRect{};
  const int32_t w = image.width;
  const int32_t h = image.height;
  const SelectionView* s = ActiveSelection(selection);
  if (s == nullptr) {
    if (h >= 2 && w >= 3) {
      for (int32_t x = 1; x + 1 < w; ++x) Mean(image, x, h - 1, x - 1, x + 1, h - 2, h - 1);
      for (int32_t x = 1; x + 1 < w; ++x) Mean(image, x, 0, x - 1, x + 1, 0, 1);
    }
    if (h >= 3 && w >= 2) {
      for (int32_t y = 1; y + 1 < h; ++y) Mean(image, 0, y, 0, 1, y - 1, y + 1);
      for (int32_t y = 1; y + 1 < h; ++y) Mean(image, w - 1, y, w - 2, w - 1, y - 1, y + 1);
    }
    if (h >= 3 && w >= 3) {
      if (simd::Portable()) {
        SoftInterior(image);
      } else {
        SoftInteriorFast(image);
      }
    }
    return WholeImage(image);
  }
  PixelRect changed;
  const PixelRect box = s->ClippedBox(w, h);
  if (box.Empty()) return changed;
  const auto inner = [&](int32_t x, int32_t y) { return x >= 1 && y >= 1 && x + 1 < w && y + 1 < h; };
  // The box's second to last-but-one rows and columns, where the 3 x 3 block
  // lies inside the image.
  for (int32_t y = box.top + 1; y + 1 < box.bottom; ++y) {
    for (int32_t x = box.left + 1; x + 1 < box.right; ++x) {
      if (!s->Selected(x, y) || !inner(x, y)) continue;
      Mean(image, x, y, x - 1, x + 1, y - 1, y + 1);
      changed.AddPixel(x, y);
    }
  }
  // Then the box's outer rows and columns, in the whole image's order of edge
  // passes (bottom, top, left, right): the 3 x 3 mean where the block lies
  // inside the image, the six-pixel mean on the image's edges, corners kept.
  const auto ring = [&](int32_t x, int32_t y) {
    if (!s->Selected(x, y)) return;
    const bool x_edge = x == 0 || x == w - 1;
    const bool y_edge = y == 0 || y == h - 1;
    if (x_edge && y_edge) return;
    if (!x_edge && !y_edge) {
      Mean(image, x, y, x - 1, x + 1, y - 1, y + 1);
    } else if (y_edge) {
      if (h < 2 || w < 3) return;
      const int32_t y0 = y == 0 ? 0 : h - 2;
      Mean(image, x, y, x - 1, x + 1, y0, y0 + 1);
    } else {
      if (h < 3 || w < 2) return;
      const int32_t x0 = x == 0 ? 0 : w - 2;
      Mean(image, x, y, x0, x0 + 1, y - 1, y + 1);
    }
    changed.AddPixel(x, y);
  };
  for (int32_t x = box.left; x < box.right; ++x) ring(x, box.bottom - 1);
  if (box.bottom - 1 > box.top) {
    for (int32_t x = box.left; x < box.right; ++x) ring(x, box.top);
  }
  for (int32_t y = box.top + 1; y + 1 < box.bottom; ++y) ring(box.left, y);
  if (box.right - 1 > box.left) {
    for (int32_t y = box.top + 1; y + 1 < box.bottom; ++y) ring(box.right - 1, y);
  }
  return changed;
}

}  // namespace pagewright
