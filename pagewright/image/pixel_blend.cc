#include "pagewright/image/pixel_blend.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "pagewright/image/pixel_simd.h"

namespace pagewright {

uint8_t Blend(int32_t source, int32_t destination, int32_t code) {
  return static_cast<uint8_t>(WithBlendCode(code, [&](auto c) {
    return BlendChannel<decltype(c)::value>(source, destination);
  }));
}

namespace {

inline void DabChannels(uint8_t* working, const uint8_t* base, uint8_t* buffer, ptrdiff_t p,
                        const DabMix& mix, int32_t weight, const int32_t colour[3]) {
  DabChannelsFor(mix.code)(working, base, buffer, p, mix.opacity, weight, colour);
}

}  // namespace

void BrushDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer, const DabMix& mix,
                   int32_t weight, uint32_t colour, ptrdiff_t pitch, int32_t x, int32_t y) {
  const int32_t c[3] = {ColourChannel(colour, 0), ColourChannel(colour, 1), ColourChannel(colour, 2)};
  DabChannels(working, base, buffer, pitch * y + 3 * static_cast<ptrdiff_t>(x), mix, weight, c);
}

void CloneDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer, const DabMix& mix,
                   int32_t weight, ptrdiff_t pitch, int32_t x, int32_t y, int32_t source_x,
                   int32_t source_y) {
  const uint8_t* s = base + pitch * source_y + 3 * static_cast<ptrdiff_t>(source_x);
  const int32_t c[3] = {s[0], s[1], s[2]};
  DabChannels(working, base, buffer, pitch * y + 3 * static_cast<ptrdiff_t>(x), mix, weight, c);
}

void BucketPixel(uint8_t* pixel, uint32_t colour, int32_t code, int32_t opacity) {
  WithBlendCode(code, [&](auto c) { BucketPixelWith<decltype(c)::value>(pixel, colour, opacity); });
}

namespace {

// One channel of the composite: the blend laid over the base at the fill,
// then mixed with the base at the opacity.
template <int32_t kCode>
inline uint8_t CompositeChannel(int32_t f, int32_t b, int32_t fill, int32_t opacity) {
  const int32_t r = BlendChannel<kCode>(f, b);
  const int32_t t = Div255(b * (255 - fill) + r * fill);
  return static_cast<uint8_t>((t * opacity + b * (255 - opacity)) >> 8);
}

#if defined(__SSE2__)
// The composite's formulas on the 16-bit lanes of a vector of any width
// (every intermediate value stays below 65536); inlined where it is used, so
// each width runs on the instructions its caller is built for.
// The lanes of f become the composite's (by reference: a 256-bit vector is
// passed in registers only where AVX is on).
template <int32_t kCode, class W>
__attribute__((always_inline)) inline void CompositeWords(W& f, const W& b, int32_t fill, int32_t opacity) {
  W r;
  if constexpr (kCode == kBlendNormal) {
    r = f;
  } else if constexpr (kCode == kBlendMultiply) {
    r = (f * b) >> 8;
  } else {
    r = f + b - ((f * b) >> 8);
    r = r > 255 ? W{} + 255 : r;
  }
  // b (255 - t) + v t is taken as 255 b + (v - b) t: one product a lane.
  // The lanes wrap modulo 65536 on the way, and the sum lies in [0, 65025],
  // so it comes out exact.
  const W b255 = (b << 8) - b;
  W x = r;
  // At full fill the blend is laid over the base unchanged (255 r divided by
  // 255 is r exactly).
  if (fill != 255) {
    x = b255 + (r - b) * static_cast<uint16_t>(fill);
    x = (x + 1 + (x >> 8)) >> 8;
  }
  f = (b255 + (x - b) * static_cast<uint16_t>(opacity)) >> 8;
}

using Words8 = uint16_t __attribute__((vector_size(16)));
using Words16 = uint16_t __attribute__((vector_size(32)));

// CompositeChannel over sixteen channels at a time.
template <int32_t kCode>
class CompositeLanes {
 public:
  static constexpr bool kVector = kCode == kBlendNormal || kCode == kBlendMultiply || kCode == kBlendScreen;

  CompositeLanes(int32_t fill, int32_t opacity)
      : fill_(fill),
        opacity_(opacity),
        // Normal at full fill and opacity gives (255 f) >> 8: f less one but 0.
        copy_(kCode == kBlendNormal && fill == 255 && opacity == 255) {}

  __m128i operator()(__m128i fv, __m128i bv) const {
    if (copy_) return _mm_subs_epu8(fv, _mm_set1_epi8(1));
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(Half(_mm_unpacklo_epi8(fv, zero), _mm_unpacklo_epi8(bv, zero)),
                            Half(_mm_unpackhi_epi8(fv, zero), _mm_unpackhi_epi8(bv, zero)));
  }

 private:
  __m128i Half(__m128i fv, __m128i bv) const {
    Words8 f = reinterpret_cast<Words8>(fv);
    const Words8 b = reinterpret_cast<Words8>(bv);
    CompositeWords<kCode>(f, b, fill_, opacity_);
    return reinterpret_cast<__m128i>(f);
  }

  int32_t fill_, opacity_;
  bool copy_;
};
#endif

// out[i] = CompositeChannel(f[i], b[i]) over n bytes of packed channels.
template <int32_t kCode>
void CompositeBytes(const uint8_t* f, const uint8_t* b, uint8_t* out, int32_t n, int32_t fill,
                    int32_t opacity) {
  int32_t i = 0;
#if defined(__SSE2__)
  if constexpr (CompositeLanes<kCode>::kVector) {
    const CompositeLanes<kCode> lanes(fill, opacity);
    for (; i + 16 <= n; i += 16) {
      const __m128i fv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
      const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lanes(fv, bv));
    }
  }
#endif
  for (; i < n; ++i) out[i] = CompositeChannel<kCode>(f[i], b[i], fill, opacity);
}

#if defined(__x86_64__)
// Byte shuffles taking the blue, green and red bytes of 16 four-byte pixels
// (64 bytes, four vectors) to 48 packed bytes: third t of the output comes
// from vectors t (take[t][0]) and t + 1 (take[t][1]).
struct BgraToBgrShuffles {
  alignas(16) int8_t take[3][2][16];
  BgraToBgrShuffles() {
    for (int t = 0; t < 3; ++t) {
      for (int j = 0; j < 16; ++j) {
        const int o = 16 * t + j, at = 4 * (o / 3) + o % 3;
        take[t][0][j] = static_cast<int8_t>(at / 16 == t ? at % 16 : -128);
        take[t][1][j] = static_cast<int8_t>(at / 16 == t + 1 ? at % 16 : -128);
      }
    }
  }
};

// The shuffles in registers.
struct BgraToBgrMasks {
  __m128i m[3][2];
  __attribute__((target("ssse3"))) BgraToBgrMasks() {
    static const BgraToBgrShuffles shuffles;
    for (int t = 0; t < 3; ++t) {
      for (int k = 0; k < 2; ++k) m[t][k] = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.take[t][k]));
    }
  }
};

// The 48 blue, green, red bytes of the 16 four-byte pixels at f, each
// vector in a register of its own.
__attribute__((target("ssse3"), always_inline)) inline void GatherBgr(const uint8_t* f, const BgraToBgrMasks& masks,
                                                                      __m128i* p0, __m128i* p1, __m128i* p2) {
  const auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  const __m128i a0 = load(f), a1 = load(f + 16), a2 = load(f + 32), a3 = load(f + 48);
  *p0 = _mm_or_si128(_mm_shuffle_epi8(a0, masks.m[0][0]), _mm_shuffle_epi8(a1, masks.m[0][1]));
  *p1 = _mm_or_si128(_mm_shuffle_epi8(a1, masks.m[1][0]), _mm_shuffle_epi8(a2, masks.m[1][1]));
  *p2 = _mm_or_si128(_mm_shuffle_epi8(a2, masks.m[2][0]), _mm_shuffle_epi8(a3, masks.m[2][1]));
}

// The last n pixels of a row, channel by channel.
template <int32_t kCode>
void CompositeTail(const uint8_t* f, const uint8_t* b, uint8_t* d, int32_t n, int32_t fill, int32_t opacity) {
  for (int32_t i = 0; i < n; ++i, f += 4, b += 3, d += 3) {
    for (int k = 0; k < 3; ++k) d[k] = CompositeChannel<kCode>(f[k], b[k], fill, opacity);
  }
}

// Sixteen pixels of a row: d = the composite of f over b.
template <int32_t kCode>
__attribute__((target("ssse3"), always_inline)) inline void CompositeSixteen(const uint8_t* f, const uint8_t* b,
                                                                             uint8_t* d, const BgraToBgrMasks& masks,
                                                                             const CompositeLanes<kCode>& lanes) {
  __m128i p[3];
  GatherBgr(f, masks, &p[0], &p[1], &p[2]);
  for (int t = 0; t < 3; ++t) {
    const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * t));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * t), lanes(p[t], bv));
  }
}

// A 24-bit row of n pixels wholly inside the mask in one pass over the
// floating's four-byte pixels f: d = the composite of f over b. At full
// fill the fill's step is known to fall away.
template <int32_t kCode, bool kFullFill>
__attribute__((target("ssse3"))) void CompositeRowFromBgraWith(const uint8_t* f, const uint8_t* b, uint8_t* d,
                                                               int32_t n, int32_t fill, int32_t opacity) {
  if (kFullFill) fill = 255;
  const BgraToBgrMasks masks;
  const CompositeLanes<kCode> lanes(fill, opacity);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16, f += 64, b += 48, d += 48) CompositeSixteen<kCode>(f, b, d, masks, lanes);
  CompositeTail<kCode>(f, b, d, n - i, fill, opacity);
}

// Calls row(std::true_type) at full fill, row(std::false_type) otherwise:
// the rows' kFullFill.
template <class Row>
inline void WithFullFill(int32_t fill, Row row) {
  if (fill == 255) {
    row(std::true_type{});
  } else {
    row(std::false_type{});
  }
}

template <int32_t kCode>
void CompositeRowFromBgra(const uint8_t* f, const uint8_t* b, uint8_t* d, int32_t n, int32_t fill, int32_t opacity) {
  WithFullFill(fill, [&](auto full) {
    CompositeRowFromBgraWith<kCode, decltype(full)::value>(f, b, d, n, fill, opacity);
  });
}

// CompositeWords on sixteen 16-bit lanes.
template <int32_t kCode>
__attribute__((target("avx2"), always_inline)) inline __m256i CompositeHalfAvx2(__m256i fv, __m256i bv, int32_t fill,
                                                                               int32_t opacity) {
  Words16 f = reinterpret_cast<Words16>(fv);
  CompositeWords<kCode>(f, reinterpret_cast<Words16>(bv), fill, opacity);
  return reinterpret_cast<__m256i>(f);
}

// CompositeRowFromBgraWith 32 pixels at a time: the same third of two
// groups of sixteen side by side in one 256-bit vector, whose byte unpacks
// and pack stay within their 128-bit lanes, so that each lane comes back as
// its group's bytes without a permute.
template <int32_t kCode, bool kFullFill>
__attribute__((target("avx2"))) void CompositeRowFromBgraAvx2With(const uint8_t* f, const uint8_t* b, uint8_t* d,
                                                                  int32_t n, int32_t fill, int32_t opacity) {
  if (kFullFill) fill = 255;
  const BgraToBgrMasks masks;
  const __m256i zero = _mm256_setzero_si256();
  const auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  const bool copy = kCode == kBlendNormal && fill == 255 && opacity == 255;
  int32_t i = 0;
  for (; i + 32 <= n; i += 32, f += 128, b += 96, d += 96) {
    __m128i pa[3], pb[3];
    GatherBgr(f, masks, &pa[0], &pa[1], &pa[2]);
    GatherBgr(f + 64, masks, &pb[0], &pb[1], &pb[2]);
    for (int t = 0; t < 3; ++t) {
      const __m256i fv = _mm256_inserti128_si256(_mm256_castsi128_si256(pa[t]), pb[t], 1);
      __m256i out;
      if (copy) {
        out = _mm256_subs_epu8(fv, _mm256_set1_epi8(1));
      } else {
        const __m256i bv = _mm256_inserti128_si256(_mm256_castsi128_si256(load(b + 16 * t)), load(b + 48 + 16 * t), 1);
        out = _mm256_packus_epi16(
            CompositeHalfAvx2<kCode>(_mm256_unpacklo_epi8(fv, zero), _mm256_unpacklo_epi8(bv, zero), fill, opacity),
            CompositeHalfAvx2<kCode>(_mm256_unpackhi_epi8(fv, zero), _mm256_unpackhi_epi8(bv, zero), fill, opacity));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * t), _mm256_castsi256_si128(out));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48 + 16 * t), _mm256_extracti128_si256(out, 1));
    }
  }
  const CompositeLanes<kCode> lanes(fill, opacity);
  if (i + 16 <= n) {
    CompositeSixteen<kCode>(f, b, d, masks, lanes);
    i += 16, f += 64, b += 48, d += 48;
  }
  // The caller's 128-bit code would wait on upper halves left in use; the
  // compiler does not always clear them before a call in tail position.
  _mm256_zeroupper();
  CompositeTail<kCode>(f, b, d, n - i, fill, opacity);
}

template <int32_t kCode>
void CompositeRowFromBgraAvx2(const uint8_t* f, const uint8_t* b, uint8_t* d, int32_t n, int32_t fill,
                              int32_t opacity) {
  WithFullFill(fill, [&](auto full) {
    CompositeRowFromBgraAvx2With<kCode, decltype(full)::value>(f, b, d, n, fill, opacity);
  });
}
#endif

// The blue, green, red bytes of n 4-byte pixels, packed kBpp bytes a pixel
// (two pixels per 64-bit word for 3).
template <int kBpp>
void PackChannels(const uint8_t* f, uint8_t* packed, int32_t n) {
  int32_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if constexpr (kBpp == 3) {
    for (; i + 2 <= n; i += 2) {
      uint64_t two;
      std::memcpy(&two, f + 4 * i, 8);
      const uint64_t bgr = (two & 0xFFFFFFu) | ((two >> 8) & 0xFFFFFF000000u);
      std::memcpy(packed + 3 * i, &bgr, 6);
    }
  }
#endif
  for (; i < n; ++i) std::memcpy(packed + static_cast<size_t>(i) * kBpp, f + 4 * i, kBpp);
}

// Rows of the composite. Each row's floating channels are packed to three
// bytes a pixel, composited with the base row in one pass, and copied to the
// destination for the pixels inside the mask; the others become transparent
// white in the floating bitmap and leave the destination alone.
template <int32_t kCode, int kBpp>
void CompositeRows(const BitmapView& base, const BitmapView& floating, const MaskView& mask,
                   int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t n, int32_t m,
                   const LayerMix& mix, const BitmapView& destination) {
  std::vector<uint8_t> packed(static_cast<size_t>(n) * kBpp), out(packed.size());
  for (int32_t j = 0; j < m; ++j) {
    uint8_t* f = floating.Pixel(sx, sy + j);
    const uint8_t* b = base.Row(dy + j) + static_cast<ptrdiff_t>(dx) * kBpp;
    uint8_t* d = destination.Row(dy + j) + static_cast<ptrdiff_t>(dx) * kBpp;
    // The mask is read within its own size; beyond it nothing is inside.
    const int32_t mask_row = sy + j;
    const bool row_in_mask = mask.Usable() && mask_row < mask.height;
    const uint8_t* mrow = row_in_mask ? mask.data + static_cast<ptrdiff_t>(mask.pitch) * mask_row + sx : nullptr;
    const int32_t mask_end = row_in_mask ? static_cast<int32_t>(std::clamp<int64_t>(int64_t{mask.width} - sx, 0, n)) : 0;
    // A 24-bit row wholly inside the mask is composited in place.
    if (kBpp == 3 && mask_end == n && std::memchr(mrow, 0, static_cast<size_t>(n)) == nullptr) {
#if defined(__x86_64__)
      if constexpr (CompositeLanes<kCode>::kVector) {
        // Normal at full fill and opacity (f less one but 0) needs no blending.
        const bool copy = kCode == kBlendNormal && mix.fill == 255 && mix.opacity == 255;
        if (simd::HasAvx2() && !copy) {
          CompositeRowFromBgraAvx2<kCode>(f, b, d, n, mix.fill, mix.opacity);
          continue;
        }
        if (simd::HasSsse3()) {
          CompositeRowFromBgra<kCode>(f, b, d, n, mix.fill, mix.opacity);
          continue;
        }
      }
#endif
      PackChannels<kBpp>(f, packed.data(), n);
      CompositeBytes<kCode>(packed.data(), b, d, n * kBpp, mix.fill, mix.opacity);
      continue;
    }
    PackChannels<kBpp>(f, packed.data(), n);
    CompositeBytes<kCode>(packed.data(), b, out.data(), n * kBpp, mix.fill, mix.opacity);
    int32_t i = 0;
    while (i < n) {
      // A run of pixels inside the mask is copied at once.
      int32_t e = i;
      if (i < mask_end) {
        const void* zero = std::memchr(mrow + i, 0, static_cast<size_t>(mask_end - i));
        e = zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - mrow) : mask_end;
      }
      if (e > i) {
        const size_t from = static_cast<size_t>(i) * kBpp;
        if (kBpp == 3) {
          std::memcpy(d + from, out.data() + from, static_cast<size_t>(e - i) * kBpp);
        } else {
          for (int32_t k = i; k < e; ++k) std::memcpy(d + 4 * k, out.data() + 4 * k, 3);
        }
        i = e;
        continue;
      }
      uint8_t* fp = f + 4 * i;
      fp[0] = fp[1] = fp[2] = 255;
      fp[3] = 0;
      ++i;
    }
  }
}

}  // namespace

bool CompositeFloating(const PixelRect& clip, const BitmapView& base, const BitmapView& floating,
                       const MaskView& floating_mask, int32_t x, int32_t y, const LayerMix& mix,
                       const BitmapView& destination, PixelRect* changed) {
  if (!base.Usable() || !floating.Usable() || !destination.Usable()) return false;
  if (ImageBytesPerPixel(floating.format) != 4) return false;
  const int32_t bpp = ImageBytesPerPixel(destination.format);
  if (bpp < 3 || ImageBytesPerPixel(base.format) != bpp || base.width != destination.width ||
      base.height != destination.height) {
    return false;
  }
  const int64_t fw = floating.width;
  const int64_t fh = floating.height;
  if (x + fw < clip.left || x >= clip.right || y + fh < clip.top || y >= clip.bottom) return false;
  const int64_t dx = std::max<int64_t>(int64_t{x} - clip.left, 0);
  const int64_t dy = std::max<int64_t>(int64_t{y} - clip.top, 0);
  const int64_t sx = std::max<int64_t>(int64_t{clip.left} - x, 0);
  const int64_t sy = std::max<int64_t>(int64_t{clip.top} - y, 0);
  const int64_t n = std::min<int64_t>(int64_t{clip.right} - dx, fw - sx);
  const int64_t m = std::min<int64_t>(int64_t{clip.bottom} - dy, fh - sy);
  *changed = PixelRect{static_cast<int32_t>(dx), static_cast<int32_t>(dy),
                       static_cast<int32_t>(dx + n), static_cast<int32_t>(dy + m)};
  if (m < 1 || n < 1) return true;
  // A clip larger than the destination is held to it: only its pixels exist.
  const int64_t wn = std::min<int64_t>(n, int64_t{destination.width} - dx);
  const int64_t wm = std::min<int64_t>(m, int64_t{destination.height} - dy);
  if (wn < 1 || wm < 1) return true;
  WithBlendCode(mix.code, [&](auto c) {
    constexpr int32_t kCode = decltype(c)::value;
    if (bpp == 3) {
      CompositeRows<kCode, 3>(base, floating, floating_mask, int32_t(sx), int32_t(sy), int32_t(dx),
                              int32_t(dy), int32_t(wn), int32_t(wm), mix, destination);
    } else {
      CompositeRows<kCode, 4>(base, floating, floating_mask, int32_t(sx), int32_t(sy), int32_t(dx),
                              int32_t(dy), int32_t(wn), int32_t(wm), mix, destination);
    }
  });
  return true;
}

}  // namespace pagewright
