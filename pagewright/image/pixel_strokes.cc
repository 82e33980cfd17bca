#include "pagewright/image/pixel_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pagewright/image/pixel_blend.h"

#include "pagewright/image/pixel_simd.h"

namespace pagewright {
namespace {

bool SameRgb24(const BitmapView& a, const BitmapView& b) {
  return b.Usable() && b.format == kImageFormatRgb24 && a.width == b.width &&
         a.height == b.height && a.pitch == b.pitch;
}

// Whether the images and the meter let the tool run: 24-bit images of one
// size and pitch, the ones the tool reads present, a mask of W x H.
bool Runnable(const StrokeImages& im, const StrokeMeter& m, const StrokeTarget& t) {
  const BitmapView& w = im.working;
  if (!w.Usable() || w.format != kImageFormatRgb24 || !SameRgb24(w, im.base)) return false;
  if (t.tool != StrokeTool::kSpotHeal && !SameRgb24(w, im.buffer)) return false;
  if (t.tool == StrokeTool::kEraser && t.history && !SameRgb24(w, im.history)) return false;
  return m.width > 0 && m.height > 0 && m.flags != nullptr && m.values != nullptr;
}

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Pixels a vectorised dab run takes at a time.
constexpr int32_t kRunChunk = 64;

// A Brush dab's cells with their own weights, row by row: the dab is cut to
// the image once and the blend is the code's own, inlined.
struct BrushCells {
  const BitmapView* working;
  const uint8_t* base;
  uint8_t* buffer;
  const SelectionView* selection;
  const uint8_t* flags;
  const uint8_t* values;
  int32_t stride;
  int32_t opacity;
  const int32_t* colour;
  const uint8_t* colour_bytes;  // the colour's channels repeated, kRunChunk pixels long
  const uint8_t* values_end;    // past the last weight that may be read
  const uint8_t* flags_end;     // past the last flag that may be read
};

#if defined(__x86_64__)
// Each of n weights three times over spread, 16 weights a step. Returns the
// weights done.
__attribute__((target("ssse3"))) int32_t SpreadWeightsSsse3(const uint8_t* weights, int32_t n, uint8_t* spread) {
  const simd::Rgb24Shuffles& s = simd::Shuffles();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    simd::SpreadRgb24(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i)), spread + 3 * i);
  }
  return i;
}

// p (255 - t) + q t in 16-bit lanes, as 255 p + (q - p) t: one product a
// lane. The lanes wrap modulo 65536 on the way and the sum lies in [0,
// 65025], so it comes out exact.
inline __m128i MixWords(__m128i p, __m128i q, __m128i t) {
  return _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(p, 8), p), _mm_mullo_epi16(_mm_sub_epi16(q, p), t));
}

__attribute__((target("avx2"), always_inline)) inline __m256i MixWordsAvx2(__m256i p, __m256i q, __m256i t) {
  return _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(p, 8), p), _mm256_mullo_epi16(_mm256_sub_epi16(q, p), t));
}

// The buffer's new value of one 16-bit half of the Normal dab. x / 255 =
// (x * 0x8081) >> 23 for every 16-bit x.
__attribute__((target("avx2"), always_inline)) inline __m256i NormalBufferAvx2(__m256i w, __m256i c, __m256i buf) {
  const __m256i x = MixWordsAvx2(buf, c, w);
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
}

// How the working picture's step (base (255 - o) + v o) >> 8 is taken: in
// general a product a channel; at opacity 255 it is 255 v >> 8 = v - 1 for
// v > 0, at 0 likewise base - 1 for base > 0, each one saturating byte
// subtraction.
enum class OpacityKind { kSome, kFull, kNone };

// What a dab's runs share: for each phase (the channel of a step's first
// byte), shuffles taking the 16-bit weights of a step's low and high halves
// (as the byte unpacks split it) from 16 weights in both lanes, and the
// colour's channels in those halves; the opacity.
struct NormalRunConsts {
  __m256i weights_lo[3], weights_hi[3];
  __m256i colour_lo[3], colour_hi[3];
  __m256i o;
};

__attribute__((target("avx2"))) inline void SetNormalRunConsts(const uint8_t* colour_bytes, int32_t opacity,
                                                               NormalRunConsts* k) {
  for (int32_t phase = 0; phase < 3; ++phase) {
    alignas(32) int8_t lo[32], hi[32];
    for (int32_t lane = 0; lane < 2; ++lane) {
      for (int32_t i = 0; i < 8; ++i) {
        lo[16 * lane + 2 * i] = static_cast<int8_t>((phase + 16 * lane + i) / 3);
        hi[16 * lane + 2 * i] = static_cast<int8_t>((phase + 16 * lane + 8 + i) / 3);
        lo[16 * lane + 2 * i + 1] = hi[16 * lane + 2 * i + 1] = -128;
      }
    }
    k->weights_lo[phase] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo));
    k->weights_hi[phase] = _mm256_load_si256(reinterpret_cast<const __m256i*>(hi));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour_bytes + phase));
    k->colour_lo[phase] = _mm256_unpacklo_epi8(c, _mm256_setzero_si256());
    k->colour_hi[phase] = _mm256_unpackhi_epi8(c, _mm256_setzero_si256());
  }
  k->o = _mm256_set1_epi16(static_cast<int16_t>(opacity));
}

// The Normal dab's two steps on 32 bytes of a run whose first byte is
// channel `phase` of a pixel, the 16 weights from that pixel on given.
template <OpacityKind kKind>
__attribute__((target("avx2"), always_inline)) inline void NormalDabStepAvx2(const NormalRunConsts& k,
                                                                            __m128i sixteen, const uint8_t* buffer_in,
                                                                            const uint8_t* base, int32_t phase,
                                                                            __m256i* out, __m256i* v) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w = _mm256_broadcastsi128_si256(sixteen);
  const __m256i buf = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer_in));
  const __m256i v_lo = NormalBufferAvx2(_mm256_shuffle_epi8(w, k.weights_lo[phase]), k.colour_lo[phase],
                                        _mm256_unpacklo_epi8(buf, zero));
  const __m256i v_hi = NormalBufferAvx2(_mm256_shuffle_epi8(w, k.weights_hi[phase]), k.colour_hi[phase],
                                        _mm256_unpackhi_epi8(buf, zero));
  *v = _mm256_packus_epi16(v_lo, v_hi);
  const __m256i one = _mm256_set1_epi8(1);
  if constexpr (kKind == OpacityKind::kFull) {
    *out = _mm256_subs_epu8(*v, one);
  } else {
    const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    if constexpr (kKind == OpacityKind::kNone) {
      *out = _mm256_subs_epu8(under, one);
    } else {
      const __m256i out_lo = _mm256_srli_epi16(MixWordsAvx2(_mm256_unpacklo_epi8(under, zero), v_lo, k.o), 8);
      const __m256i out_hi = _mm256_srli_epi16(MixWordsAvx2(_mm256_unpackhi_epi8(under, zero), v_hi, k.o), 8);
      *out = _mm256_packus_epi16(out_lo, out_hi);
    }
  }
}

// The 16 weights from q on; those at or past `end` read as 0.
__attribute__((target("avx2"), always_inline)) inline __m128i SixteenWeights(const uint8_t* q, const uint8_t* end) {
  if (q + 16 <= end) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  alignas(16) uint8_t copy[16] = {};
  for (int32_t i = 0; q + i < end && i < 16; ++i) copy[i] = q[i];
  return _mm_load_si128(reinterpret_cast<const __m128i*>(copy));
}

// The two steps on the 32 bytes at j = 3 first + phase of a run, written.
template <OpacityKind kKind>
__attribute__((target("avx2"), always_inline)) inline void NormalDabStoreAvx2(
    const NormalRunConsts& k, __m128i sixteen, uint8_t* working, uint8_t* buffer, const uint8_t* base, int32_t j,
    int32_t phase) {
  __m256i out, v;
  NormalDabStepAvx2<kKind>(k, sixteen, buffer + j, base + j, phase, &out, &v);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(working + j), out);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(buffer + j), v);
}

// A whole Normal run of n pixels (3 n >= 32 bytes) at the working, buffer
// and base bytes given. Each byte's outcome is its own inputs': the last 32
// bytes are worked out first, from the bytes as they were, and written after
// the steps that overlap them. Steps go three at a time (96 bytes, 32
// pixels), so that each one's phase, and with it its shuffles and colour, is
// fixed and the constants stay in registers.
template <OpacityKind kKind>
__attribute__((target("avx2"), always_inline)) inline void NormalDabRunAvx2(
    const NormalRunConsts& k, uint8_t* working, uint8_t* buffer, const uint8_t* base, const uint8_t* weights,
    const uint8_t* weights_end, int32_t n) {
  const int32_t bytes = 3 * n, from = bytes - 32;
  __m256i last_out, last_v;
  NormalDabStepAvx2<kKind>(k, SixteenWeights(weights + from / 3, weights_end), buffer + from, base + from, from % 3,
                           &last_out, &last_v);
  int32_t j = 0;
  if (weights + n + 16 <= weights_end) {
    // 32 bytes are 10 pixels and 2 channels on.
    for (; j + 96 <= bytes; j += 96, weights += 32) {
      const auto sixteen = [weights](int32_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + at));
      };
      NormalDabStoreAvx2<kKind>(k, sixteen(0), working, buffer, base, j, 0);
      NormalDabStoreAvx2<kKind>(k, sixteen(10), working, buffer, base, j + 32, 2);
      NormalDabStoreAvx2<kKind>(k, sixteen(21), working, buffer, base, j + 64, 1);
    }
  }
  for (int32_t first = 0, phase = 0; j + 32 <= bytes; j += 32) {
    NormalDabStoreAvx2<kKind>(k, SixteenWeights(weights + first, weights_end), working, buffer, base, j, phase);
    first += 10, phase += 2;
    if (phase >= 3) phase -= 3, ++first;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(working + from), last_out);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(buffer + from), last_v);
}
#endif

// Bit i set where flag i of the n (at most 64) at f is not zero; the flags
// end at `end`.
uint64_t FlagBits(const uint8_t* f, int32_t n, const uint8_t* end) {
  uint64_t bits = 0;
#if defined(__x86_64__)
  if (f + 64 <= end) {
    const __m128i zero = _mm_setzero_si128();
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * q));
      bits |= static_cast<uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) & 0xFFFF) << (16 * q);
    }
    return n == 64 ? bits : bits & ((uint64_t{1} << n) - 1);
  }
#endif
  for (int32_t i = 0; i < n; ++i) bits |= static_cast<uint64_t>(f[i] != 0) << i;
  return bits;
}

// The first column from c on (below end) whose flag is zero, or not zero
// when `set`; end when there is none.
int32_t NextFlag(const uint8_t* f, int32_t c, int32_t end, bool set) {
#if defined(__x86_64__)
  const __m128i zero = _mm_setzero_si128();
  for (; c + 16 <= end; c += 16) {
    const uint32_t zeros = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + c)), zero)));
    const uint32_t hits = set ? ~zeros & 0xFFFFu : zeros;
    if (hits != 0) return c + __builtin_ctz(hits);
  }
#endif
  while (c < end && (f[c] != 0) != set) ++c;
  return c;
}

// The runs of set flags among a row's columns c0 ... c1 - 1, in order; rows
// of up to 64 columns as a bit each, found by counting bits.
class FlagRuns {
 public:
  FlagRuns(const uint8_t* f, int32_t c0, int32_t c1, const uint8_t* end)
      : f_(f), c_(c0), c1_(c1), narrow_(c1 - c0 <= 64) {
    if (narrow_) bits_ = FlagBits(f + c0, c1 - c0, end);
  }
  // Columns c0 ... c0 + 63 at most, their flags given as bits.
  FlagRuns(uint64_t bits, int32_t c0) : f_(nullptr), c_(c0), c1_(c0 + 64), narrow_(true), bits_(bits) {}

  bool Next(int32_t* start, int32_t* stop) {
    if (narrow_) {
      if (bits_ == 0) return false;
      const int32_t s = __builtin_ctzll(bits_);
      const uint64_t clear = ~bits_ & (~uint64_t{0} << s);
      const int32_t e = clear != 0 ? __builtin_ctzll(clear) : 64;
      bits_ = e < 64 ? bits_ & (~uint64_t{0} << e) : 0;
      *start = c_ + s, *stop = c_ + e;
      return true;
    }
    c_ = NextFlag(f_, c_, c1_, true);
    if (c_ >= c1_) return false;
    *start = c_;
    c_ = NextFlag(f_, c_ + 1, c1_, false);
    *stop = c_;
    return true;
  }

 private:
  const uint8_t* f_;
  int32_t c_, c1_;
  bool narrow_;
  uint64_t bits_ = 0;
};

// A Normal dab over n adjacent pixels at byte offset p with their weights:
// the dab pixel's steps on 8 channel bytes at a time, weights and colour
// spread to each channel. Every sum stays below 65536, so 16-bit lanes hold
// it exactly.
void NormalDabRun(const BrushCells& b, ptrdiff_t p, const uint8_t* weights, int32_t n) {
  uint8_t* const working = b.working->buffer;
  uint8_t* const buffer = b.buffer;
  const uint8_t* const base = b.base;
  const int32_t opacity = b.opacity;
  int32_t done = 0;
#if defined(__x86_64__)
  constexpr int32_t kChunk = kRunChunk;
  const uint8_t* colour = b.colour_bytes;
  alignas(16) uint8_t spread[3 * kChunk];
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  const __m128i o = _mm_set1_epi16(static_cast<int16_t>(opacity));
  const auto load8 = [&zero](const uint8_t* q) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
  };
  while (done < n) {
    const int32_t pixels = std::min(n - done, kChunk);
    const int32_t bytes = 3 * pixels;
    int32_t i = 0;
    if (simd::HasSsse3() && pixels >= 16) {
      // The last 16 weights again, overlapping: the same bytes land twice.
      SpreadWeightsSsse3(weights + done, pixels, spread);
      SpreadWeightsSsse3(weights + done + pixels - 16, 16, spread + 3 * (pixels - 16));
      i = pixels;
    }
    for (; i < pixels; ++i) spread[3 * i] = spread[3 * i + 1] = spread[3 * i + 2] = weights[done + i];
    const ptrdiff_t at = p + 3 * static_cast<ptrdiff_t>(done);
    // x / 255 = (x + 1 + (x >> 8)) >> 8
    const auto mix = [&](__m128i w, __m128i c, __m128i buf, __m128i below, __m128i* v) {
      const __m128i x = MixWords(buf, c, w);
      *v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
      return _mm_srli_epi16(MixWords(below, *v, o), 8);
    };
    const auto load16 = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    int32_t j = 0;
    for (; j + 16 <= bytes; j += 16) {
      const __m128i w = load16(spread + j), c = load16(colour + j);
      const __m128i buf = load16(buffer + at + j), under = load16(base + at + j);
      __m128i v_lo, v_hi;
      const __m128i out_lo = mix(_mm_unpacklo_epi8(w, zero), _mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(buf, zero),
                                 _mm_unpacklo_epi8(under, zero), &v_lo);
      const __m128i out_hi = mix(_mm_unpackhi_epi8(w, zero), _mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(buf, zero),
                                 _mm_unpackhi_epi8(under, zero), &v_hi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(working + at + j), _mm_packus_epi16(out_lo, out_hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + at + j), _mm_packus_epi16(v_lo, v_hi));
    }
    for (; j + 8 <= bytes; j += 8) {
      __m128i v;
      const __m128i out = mix(load8(spread + j), load8(colour + j), load8(buffer + at + j), load8(base + at + j), &v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(working + at + j), _mm_packus_epi16(out, zero));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(buffer + at + j), _mm_packus_epi16(v, zero));
    }
    for (; j < bytes; ++j) {
      const ptrdiff_t q = at + j;
      const int32_t w = spread[j];
      const int32_t v = Div255(colour[j] * w + buffer[q] * (255 - w));
      working[q] = static_cast<uint8_t>((base[q] * (255 - opacity) + v * opacity) >> 8);
      buffer[q] = static_cast<uint8_t>(v);
    }
    done += pixels;
  }
#endif
  for (; done < n; ++done) {
    DabChannelsWith<kBlendNormal>(working, base, buffer, p + 3 * static_cast<ptrdiff_t>(done), opacity,
                                  weights[done], b.colour);
  }
}

#if defined(__x86_64__)
// FlagBits of n <= 64 flags with 64 readable at f.
__attribute__((target("avx2"), always_inline)) inline uint64_t FlagBitsAvx2(const uint8_t* f, int32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const uint32_t lo = static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f)), zero)));
  const uint32_t hi = static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + 32)), zero)));
  const uint64_t bits = ~(uint64_t{hi} << 32 | lo);
  return n == 64 ? bits : bits & ((uint64_t{1} << n) - 1);
}

// The Normal dab without a selection over the columns c0 ... c1 - 1 of every
// row in the image: the rows' runs in one function, the constants set once.
template <OpacityKind kKind>
__attribute__((target("avx2"))) void NormalDabRowsAvx2(const BrushCells& b, int64_t left, int64_t top,
                                                       int32_t rows, int32_t c0, int32_t c1, PixelRect* changed) {
  const BitmapView& w = *b.working;
  NormalRunConsts k;
  SetNormalRunConsts(b.colour_bytes, b.opacity, &k);
  const int32_t r0 = static_cast<int32_t>(std::clamp<int64_t>(-top, 0, rows));
  const int32_t r1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{w.height} - top, 0, rows));
  for (int32_t r = r0; r < r1; ++r) {
    const int32_t yi = static_cast<int32_t>(top + r);
    const uint8_t* v = b.values + static_cast<ptrdiff_t>(r) * b.stride;
    const ptrdiff_t row = static_cast<ptrdiff_t>(w.pitch) * yi + 3 * left;
    const uint8_t* f = b.flags + static_cast<ptrdiff_t>(r) * b.stride;
    FlagRuns runs = c1 - c0 <= 64 && f + c0 + 64 <= b.flags_end
                        ? FlagRuns(FlagBitsAvx2(f + c0, c1 - c0), c0)
                        : FlagRuns(f, c0, c1, b.flags_end);
    int32_t first = -1, last = -1;
    for (int32_t c, end; runs.Next(&c, &end);) {
      const ptrdiff_t p = row + 3 * static_cast<ptrdiff_t>(c);
      if (3 * (end - c) >= 32) {
        NormalDabRunAvx2<kKind>(k, w.buffer + p, b.buffer + p, b.base + p, v + c, b.values_end, end - c);
      } else {
        NormalDabRun(b, p, v + c, end - c);
      }
      if (first < 0) first = c;
      last = end - 1;
    }
    if (first >= 0) {
      changed->Add(PixelRect{static_cast<int32_t>(left + first), yi, static_cast<int32_t>(left + last + 1), yi + 1});
    }
  }
}
#endif

template <int32_t kCode>
void BrushRowsWith(const BrushCells& b, int64_t left, int64_t top, int32_t rows, int32_t cols,
                   PixelRect* changed) {
  const BitmapView& w = *b.working;
  const int32_t c0 = static_cast<int32_t>(std::clamp<int64_t>(-left, 0, cols));
  const int32_t c1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{w.width} - left, 0, cols));
  if (c0 >= c1) return;
#if defined(__x86_64__)
  if constexpr (kCode == kBlendNormal) {
    if (b.selection == nullptr && simd::HasAvx2()) {
      if (b.opacity == 255) {
        NormalDabRowsAvx2<OpacityKind::kFull>(b, left, top, rows, c0, c1, changed);
      } else if (b.opacity == 0) {
        NormalDabRowsAvx2<OpacityKind::kNone>(b, left, top, rows, c0, c1, changed);
      } else {
        NormalDabRowsAvx2<OpacityKind::kSome>(b, left, top, rows, c0, c1, changed);
      }
      return;
    }
  }
#endif
  for (int32_t r = 0; r < rows; ++r) {
    const int64_t y = top + r;
    if (y < 0 || y >= w.height) continue;
    const int32_t yi = static_cast<int32_t>(y);
    const uint8_t* f = b.flags + static_cast<ptrdiff_t>(r) * b.stride;
    const uint8_t* v = b.values + static_cast<ptrdiff_t>(r) * b.stride;
    ptrdiff_t p = static_cast<ptrdiff_t>(w.pitch) * yi + 3 * (left + c0);
    int64_t first = -1, last = -1;
    if constexpr (kCode == kBlendNormal) {
      if (b.selection == nullptr) {
        // Runs of the dab's cells, many pixels at a time.
        FlagRuns runs(f, c0, c1, b.flags_end);
        for (int32_t c, end; runs.Next(&c, &end);) {
          NormalDabRun(b, p + 3 * static_cast<ptrdiff_t>(c - c0), v + c, end - c);
          if (first < 0) first = left + c;
          last = left + end - 1;
        }
        if (first >= 0) {
          changed->Add(PixelRect{static_cast<int32_t>(first), yi, static_cast<int32_t>(last + 1), yi + 1});
        }
        continue;
      }
    }
    for (int32_t c = c0; c < c1; ++c, p += 3) {
      if (f[c] == 0) continue;
      const int64_t x = left + c;
      if (b.selection != nullptr && !b.selection->Selected(static_cast<int32_t>(x), yi)) continue;
      DabChannelsWith<kCode>(w.buffer, b.base, b.buffer, p, b.opacity, v[c], b.colour);
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) {
      changed->Add(PixelRect{static_cast<int32_t>(first), yi, static_cast<int32_t>(last + 1), yi + 1});
    }
  }
}

using BrushRowsFn = void (*)(const BrushCells&, int64_t, int64_t, int32_t, int32_t, PixelRect*);

// One stroke operation: which pixels it may change, how it changes one, and
// the rectangle of those it changed.
class Stroke {
 public:
  Stroke(const StrokeImages& im, const StrokeMeter& m, const StrokeTarget& t)
      : im_(im), m_(m), t_(t), mix_{m.mode, m.opacity},
        selection_(ActiveSelection(im.selection)), dab_(DabChannelsFor(m.mode)),
        colour_{ColourChannel(t.colour, 0), ColourChannel(t.colour, 1), ColourChannel(t.colour, 2)},
        brush_rows_(WithBlendCode(m.mode, [](auto c) -> BrushRowsFn {
          return &BrushRowsWith<decltype(c)::value>;
        })) {
    if (t.tool != StrokeTool::kBrush) return;
    // Three bytes repeated: each copy doubles what is there.
    for (int k = 0; k < 3; ++k) colour_bytes_[k] = static_cast<uint8_t>(colour_[k]);
    for (size_t have = 3; have < sizeof colour_bytes_; have *= 2) {
      std::memcpy(colour_bytes_ + have, colour_bytes_, std::min(have, sizeof colour_bytes_ - have));
    }
  }

  const PixelRect& changed() const { return changed_; }

  void Pixel(int64_t x, int64_t y, int32_t weight) {
    const BitmapView& w = im_.working;
    if (x < 0 || y < 0 || x >= w.width || y >= w.height) return;
    const int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
    if (selection_ != nullptr && !selection_->Selected(xi, yi)) return;
    const ptrdiff_t pitch = w.pitch;
    const ptrdiff_t p = pitch * yi + 3 * static_cast<ptrdiff_t>(xi);
    switch (t_.tool) {
      case StrokeTool::kBrush:
        dab_(w.buffer, im_.base.buffer, im_.buffer.buffer, p, mix_.opacity, weight, colour_);
        break;
      case StrokeTool::kEraser:
        EraserDabPixel(im_, m_, t_.colour, t_.history, p, weight);
        break;
      case StrokeTool::kClone:
      case StrokeTool::kSpotHeal: {
        // The source must lie inside the image; it is not held to the selection.
        const int64_t sx = int64_t{xi} - t_.dx, sy = int64_t{yi} - t_.dy;
        if (sx < 0 || sy < 0 || sx >= w.width || sy >= w.height) return;
        if (t_.tool == StrokeTool::kClone) {
          CloneDabPixel(w.buffer, im_.base.buffer, im_.buffer.buffer, mix_, weight, pitch, xi, yi,
                        static_cast<int32_t>(sx), static_cast<int32_t>(sy));
        } else {
          SpotHealPixel(im_, p, pitch * sy + 3 * sx, weight);
        }
        break;
      }
      case StrokeTool::kDodgeBurn:
        DodgeBurnPixel(im_, m_, t_.colour, p, weight);
        break;
    }
    changed_.AddPixel(xi, yi);
  }

  // Stamps rows x cols cells of the mask (cell (r, c) at index r * stride + c)
  // with the top-left cell at (left, top), rows laid downward or upward. The
  // weight is the cell's value, or `fixed` when it is not negative, times the
  // factor, truncated.
  template <class T>
  void Stamp(int64_t left, int64_t top, int32_t rows, int32_t cols, int32_t stride, bool upward,
             int32_t fixed, T factor) {
    if (t_.tool == StrokeTool::kBrush && fixed < 0 && factor == T(1) && !upward) {
      // The Brush's dabs at points, its hot path.
      const BrushCells cells{&im_.working, im_.base.buffer, im_.buffer.buffer, selection_, m_.flags,
                             m_.values, stride, m_.opacity, colour_, colour_bytes_,
                             m_.values + static_cast<ptrdiff_t>(rows - 1) * stride + cols,
                             m_.flags + static_cast<ptrdiff_t>(rows - 1) * stride + cols};
      brush_rows_(cells, left, top, rows, cols, &changed_);
      return;
    }
    for (int32_t r = 0; r < rows; ++r) {
      const int64_t y = upward ? top - r : top + r;
      if (y < 0 || y >= im_.working.height) continue;
      for (int32_t c = 0; c < cols; ++c) {
        const int32_t i = r * stride + c;
        if (m_.flags[i] == 0) continue;
        const T base = static_cast<T>(fixed >= 0 ? fixed : m_.values[i]);
        Pixel(left + c, y, static_cast<int32_t>(base * factor));
      }
    }
  }

  // The whole W x H dab with its top-left at (left, top), values unscaled.
  void WholeDab(int64_t left, int64_t top, bool upward = false) {
    Stamp(left, top, m_.height, m_.width, m_.width, upward, -1, 1.0);
  }

  // The dab width of the D rule: a mask of width 2 counts as one pixel for the
  // tools that blend a dab.
  int32_t D() const { return m_.width == 2 ? 1 : m_.width; }

  // The dab of the D rule with its top-left at (left, top), weights times the
  // factor. A single-pixel dab weighs the flow (Dodge/Burn: `single`).
  template <class T>
  void DDab(int64_t left, int64_t top, T factor, int32_t single) {
    const int32_t d = D();
    if (d == 1) {
      Stamp(left, top, 1, 1, 1, false, single, factor);
    } else {
      Stamp(left, top, m_.height, d, d, false, -1, factor);
    }
  }

 private:
  const StrokeImages& im_;
  const StrokeMeter& m_;
  const StrokeTarget& t_;
  DabMix mix_;
  const SelectionView* selection_;
  DabChannelsFn dab_;
  int32_t colour_[3];
  uint8_t colour_bytes_[3 * kRunChunk];
  BrushRowsFn brush_rows_;
  PixelRect changed_;
};

// Whether the tool's dab at a point is the whole W x H mask (Eraser in Pencil
// mode, Spot Healing) rather than the D rule.
bool WholeDabTool(const StrokeMeter& m, const StrokeTarget& t) {
  return t.tool == StrokeTool::kSpotHeal || (t.tool == StrokeTool::kEraser && m.mode == 1);
}

void DabAt(Stroke& s, const StrokeMeter& m, const StrokeTarget& t, int64_t x, int64_t y) {
  if (WholeDabTool(m, t)) {
    s.WholeDab(x - m.width / 2, y - m.height / 2);
    return;
  }
  const int32_t half = s.D() / 2;
  // A single-pixel Dodge/Burn dab takes the mask's first value.
  const int32_t single = t.tool == StrokeTool::kDodgeBurn ? m.values[0] : m.flow;
  s.DDab(x - half, y - half, 1.0, single);
}

struct Ends {
  int32_t ax, ay, bx, by;
};

// A is the end with the smaller x (the previous point when the x are equal);
// both are held to the image.
Ends OrderAndClamp(const BitmapView& w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Ends e = x1 < x0 ? Ends{x1, y1, x0, y0} : Ends{x0, y0, x1, y1};
  e.ax = std::clamp(e.ax, 0, w.width - 1);
  e.bx = std::clamp(e.bx, 0, w.width - 1);
  e.ay = std::clamp(e.ay, 0, w.height - 1);
  e.by = std::clamp(e.by, 0, w.height - 1);
  return e;
}

// The anti-aliased walk in the tool's precision T.
template <class T>
void WalkAntiAliased(Stroke& s, StrokeMeter& m, const StrokeTarget& t, const Ends& e, bool right_to_left) {
  const int32_t half = s.D() / 2;
  const int32_t single = t.tool == StrokeTool::kDodgeBurn ? m.strength : m.flow;
  const int32_t dx = e.bx - e.ax;
  const int32_t dy = e.by - e.ay;
  const T scale = static_cast<T>(m.weight_scale);
  if (dx == 0) {
    m.last_vertical = kLastVertical;
    const int32_t n = std::abs(dy);
    const int32_t dir = dy < 0 ? -1 : 1;
    for (int32_t k = 0; k < n; ++k) s.DDab(e.ax - half, int64_t{e.ay} + dir * k - half, scale, single);
    return;
  }
  if (dy == 0) {
    m.last_vertical = 0;
    for (int32_t k = 0; k < dx; ++k) s.DDab(int64_t{e.ax} + k - half, e.ay - half, scale, single);
    return;
  }
  const T slope = static_cast<T>(dy) / static_cast<T>(dx);
  const T abs_slope = std::abs(slope);
  int32_t extra = 0;
  if (m.last_vertical == kLastVertical && right_to_left) {
    extra = 1;
    m.last_vertical = 0;
  }
  if (std::abs(dy) == dx) {
    m.weight_scale = static_cast<double>(T(1) - abs_slope * T(0.25));
    const int32_t sign = slope < 0 ? -1 : 1;
    const bool upward = s.D() == 1 && slope < 0;
    for (int32_t k = 0; k < dx + extra; ++k) {
      s.WholeDab(int64_t{e.ax} - half + k, int64_t{e.ay} - half + int64_t{sign} * k, upward);
    }
  } else if (abs_slope >= T(1)) {
    m.weight_scale = static_cast<double>(T(1) - T(1) / (T(4) * abs_slope));
    const int32_t dir = dy < 0 ? -1 : 1;
    const T step = T(1) / abs_slope;
    T x = static_cast<T>(e.ax);
    for (int32_t k = 0; k < std::abs(dy) + extra; ++k, x += step) {
      const int64_t row = int64_t{e.ay} + int64_t{dir} * k;
      const int64_t i = static_cast<int64_t>(x);
      const T f = x - static_cast<T>(i);
      s.DDab(i - half, row - half, T(1) - f, single);
      s.DDab(i + 1 - half, row - half, f, single);
    }
  } else {
    m.weight_scale = static_cast<double>(T(1) - abs_slope * T(0.25));
    T y = static_cast<T>(e.ay);
    for (int32_t k = 0; k < dx + extra; ++k, y += slope) {
      const int64_t column = int64_t{e.ax} + k;
      const int64_t i = static_cast<int64_t>(y);
      const T f = y - static_cast<T>(i);
      s.DDab(column - half, i - half, T(1) - f, single);
      s.DDab(column - half, i + 1 - half, f, single);
    }
  }
}

// The points of the plain walk from A: `count` steps along the major axis,
// the minor coordinate the float running position plus 0.5, truncated.
template <class F>
void WalkPlain(const Ends& e, int32_t count, F stamp) {
  const int32_t dx = e.bx - e.ax;
  const int32_t dy = e.by - e.ay;
  if (dx >= std::abs(dy)) {
    const float slope = dx == 0 ? 0.0f : static_cast<float>(dy) / static_cast<float>(dx);
    float y = static_cast<float>(e.ay);
    for (int32_t k = 0; k < count; ++k, y += slope) {
      stamp(int64_t{e.ax} + k, static_cast<int64_t>(y + 0.5f));
    }
  } else {
    const int32_t dir = dy < 0 ? -1 : 1;
    const float slope = static_cast<float>(dx) / static_cast<float>(std::abs(dy));
    float x = static_cast<float>(e.ax);
    for (int32_t k = 0; k < count; ++k, x += slope) {
      stamp(static_cast<int64_t>(x + 0.5f), int64_t{e.ay} + int64_t{dir} * k);
    }
  }
}

}  // namespace

PixelRect StrokeDabAt(const StrokeImages& images, const StrokeMeter& meter,
                      const StrokeTarget& target, int32_t x, int32_t y) {
  if (!Runnable(images, meter, target)) return PixelRect{};
  Stroke s(images, meter, target);
  DabAt(s, meter, target, x, y);
  return s.changed();
}

PixelRect StrokeTo(const StrokeImages& images, StrokeMeter& meter, const StrokeTarget& target,
                   int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!Runnable(images, meter, target)) return PixelRect{};
  Stroke s(images, meter, target);
  const Ends e = OrderAndClamp(images.working, x0, y0, x1, y1);
  if (WholeDabTool(meter, target)) {
    const int32_t major = std::max(e.bx - e.ax, std::abs(e.by - e.ay));
    WalkPlain(e, major, [&](int64_t x, int64_t y) {
      s.WholeDab(x - meter.width / 2, y - meter.height / 2);
    });
  } else if (target.tool == StrokeTool::kBrush || target.tool == StrokeTool::kDodgeBurn) {
    WalkAntiAliased<double>(s, meter, target, e, x1 < x0);
  } else {
    WalkAntiAliased<float>(s, meter, target, e, x1 < x0);
  }
  return s.changed();
}

PixelRect StrokeStart(const StrokeImages& images, StrokeMeter& meter, const StrokeTarget& target,
                      int32_t x, int32_t y) {
  if (!Runnable(images, meter, target)) return PixelRect{};
  meter.points.assign(1, StrokePoint{x, y, static_cast<double>(x), static_cast<double>(y)});
  meter.stroke_offset = 0.0;
  Stroke s(images, meter, target);
  s.WholeDab(int64_t{x} - meter.width / 2, int64_t{y} - meter.height / 2);
  return s.changed();
}

bool StraightStep(const StrokePoint& current, const StrokePoint& target, double step,
                  StrokePoint* next) {
  const double dx = target.fx - current.fx;
  const double dy = target.fy - current.fy;
  const double distance = std::sqrt(dx * dx + dy * dy);
  if (!(distance >= step) || distance == 0.0) return false;
  next->fx = current.fx + dx * step / distance;
  next->fy = current.fy + dy * step / distance;
  next->x = static_cast<int32_t>(next->fx + 0.5);
  next->y = static_cast<int32_t>(next->fy + 0.5);
  return true;
}

int32_t StrokeSpaced(const StrokeImages& images, StrokeMeter& meter, const StrokeTarget& target,
                     StrokePoint* last, const StrokePoint& current, const StepWalk& walk,
                     PixelRect* changed) {
  changed->SetEmpty();
  if (meter.points.empty()) return 0;
  const double spacing = meter.step_spacing;
  // A spacing not above 0 would never leave the walk: nothing is stamped and
  // the stroke point stays.
  if (!(spacing > 0.0) || !Runnable(images, meter, target)) return 1;
  const StrokePoint from = meter.points.back();
  const auto distance = [](const StrokePoint& a, const StrokePoint& b) {
    return std::hypot(b.fx - a.fx, b.fy - a.fy);
  };
  const double d = distance(from, current) + meter.stroke_offset;
  if (spacing > d) {
    meter.stroke_offset = d;
    meter.points.push_back(current);
    return 1;
  }
  StrokePoint at = from;
  StrokePoint centre;
  bool stamped = false;
  int32_t previous_x = from.x, previous_y = from.y;
  double step = spacing - meter.stroke_offset;
  // Bounded by the number of steps the distance holds, whatever the walk does.
  const double bound = d / spacing + 2.0;
  for (double k = 0; k < bound && walk(at, current, step, &centre); ++k) {
    meter.points.assign(1, centre);
    meter.stroke_offset = 0.0;
    if (!stamped || centre.x != previous_x || centre.y != previous_y) {
      Stroke s(images, meter, target);
      if (target.tool == StrokeTool::kClone) {
        s.WholeDab(int64_t{centre.x} - meter.width / 2, int64_t{centre.y} - meter.height / 2);
      } else {
        DabAt(s, meter, target, centre.x, centre.y);
      }
      changed->Add(s.changed());
    }
    stamped = true;
    previous_x = centre.x;
    previous_y = centre.y;
    at = centre;
    step = spacing;
  }
  meter.points.push_back(current);
  meter.stroke_offset = distance(at, current);
  if (stamped && last != nullptr) *last = at;
  return 1;
}

namespace {

// Block erasing of the columns x0..x1 and rows y0..y1 (inclusive).
void EraseBlock(const StrokeImages& im, uint32_t colour, bool history, int64_t x0, int64_t y0,
                int64_t x1, int64_t y1, PixelRect* changed) {
  const BitmapView& w = im.working;
  const SelectionView* sel = ActiveSelection(im.selection);
  const uint8_t c[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, w.height - 1); ++y) {
    for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min<int64_t>(x1, w.width - 1); ++x) {
      const int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
      if (sel != nullptr && !sel->Selected(xi, yi)) continue;
      uint8_t* p = w.Pixel(xi, yi);
      const uint8_t* from = history ? im.history.Pixel(xi, yi) : c;
      p[0] = from[0], p[1] = from[1], p[2] = from[2];
      changed->AddPixel(xi, yi);
    }
  }
}

bool BlockRunnable(const StrokeImages& im, bool history) {
  const BitmapView& w = im.working;
  return w.Usable() && w.format == kImageFormatRgb24 && w.width > 0 && w.height > 0 &&
         (!history || SameRgb24(w, im.history));
}

}  // namespace

PixelRect EraseBlockAt(const StrokeImages& images, uint32_t colour, bool history, int32_t x,
                       int32_t y, int32_t h) {
  PixelRect changed;
  if (!BlockRunnable(images, history) || h < 0) return changed;
  EraseBlock(images, colour, history, int64_t{x} - h, int64_t{y} - h, int64_t{x} + h - 1,
             int64_t{y} + h - 1, &changed);
  return changed;
}

PixelRect EraseBlockStrokeTo(const StrokeImages& images, uint32_t colour, bool history, int32_t x0,
                             int32_t y0, int32_t x1, int32_t y1, int32_t h) {
  PixelRect changed;
  if (!BlockRunnable(images, history) || h < 0) return changed;
  const Ends e = OrderAndClamp(images.working, x0, y0, x1, y1);
  if (e.ax == e.bx) {
    EraseBlock(images, colour, history, int64_t{e.ax} - h, int64_t{std::min(e.ay, e.by)} - h,
               int64_t{e.ax} + h, int64_t{std::max(e.ay, e.by)} + h, &changed);
  } else if (e.ay == e.by) {
    EraseBlock(images, colour, history, int64_t{e.ax} - h, int64_t{e.ay} - h, int64_t{e.bx} + h,
               int64_t{e.ay} + h, &changed);
  } else {
    const int32_t major = std::max(e.bx - e.ax, std::abs(e.by - e.ay));
    WalkPlain(e, major + 1, [&](int64_t x, int64_t y) {
      EraseBlock(images, colour, history, x - h, y - h, x + h, y + h, &changed);
    });
  }
  return changed;
}

void EraserDabPixel(const StrokeImages& im, const StrokeMeter& m, uint32_t colour, bool history,
                    ptrdiff_t p, int32_t w) {
  uint8_t* working = im.working.buffer + p;
  const uint8_t* base = im.base.buffer + p;
  uint8_t* buffer = im.buffer.buffer + p;
  const uint8_t* hist = history ? im.history.buffer + p : nullptr;
  const int32_t o = m.opacity;
  for (int k = 0; k < 3; ++k) {
    const int32_t c = ColourChannel(colour, k);
    if (m.mode == 1) {
      working[k] = static_cast<uint8_t>(hist ? (base[k] * (255 - w) + hist[k] * w) / 255
                                             : (c * w + base[k] * (255 - w)) >> 8);
    } else if (m.mode == 2) {
      // Mixing the history divides by 255, the colour by 256.
      const int32_t v = hist ? (hist[k] * w + buffer[k] * (255 - w)) / 255
                             : (c * w + buffer[k] * (255 - w)) >> 8;
      working[k] = static_cast<uint8_t>((base[k] * (255 - o) + v * o) >> 8);
      buffer[k] = static_cast<uint8_t>(v);
    }
  }
}

void SpotHealPixel(const StrokeImages& im, ptrdiff_t p, ptrdiff_t source, int32_t weight) {
  uint8_t* working = im.working.buffer + p;
  const uint8_t* src = im.base.buffer + source;
  for (int k = 0; k < 3; ++k) {
    working[k] = static_cast<uint8_t>((src[k] * weight + working[k] * (255 - weight)) / 255);
  }
}

void DodgeBurnPixel(const StrokeImages& im, const StrokeMeter& m, uint32_t colour, ptrdiff_t p,
                    int32_t u) {
  uint8_t* working = im.working.buffer + p;
  const uint8_t* base = im.base.buffer + p;
  uint8_t* buffer = im.buffer.buffer + p;
  const bool dodge = m.tool != 13;
  for (int k = 0; k < 3; ++k) {
    const int32_t b = base[k];
    const int32_t r = buffer[k];
    const int32_t a = dodge ? (ColourChannel(colour, k) * u + r * (255 - u)) / 255 : (r * (255 - u)) / 255;
    buffer[k] = static_cast<uint8_t>(a);
    int32_t out;
    if ((m.range == 0) == dodge) {
      // Dodge in the shadows, Burn in the highlights: a plain half mix.
      out = (b * 127 + a * 128) >> 8;
    } else if (dodge) {
      if (b > 128) {
        out = 255;
      } else {
        const int32_t t = (b * 255) / (255 - b);
        out = ((255 - t) * b + t * a) >> 8;
      }
    } else if (b < 128) {
      out = 0;
    } else {
      const int32_t t = ((255 - b) * 255) / b;
      out = ((255 - t) * b + t * a) >> 8;
    }
    // At b = 128 the Dodge weight t is 257, one step past the mix's range.
    working[k] = static_cast<uint8_t>(Clamp255(out));
  }
}

}  // namespace pagewright
