#include "pagewright/image/pixel_strokes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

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

// What a Brush run lays: the three images (one size and pitch), the opacity
// and the colour, its channels also repeated kRunChunk pixels long.
struct BrushPaint {
  uint8_t* working;
  const uint8_t* base;
  uint8_t* buffer;
  int32_t opacity;
  const int32_t* colour;
  const uint8_t* colour_bytes;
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

// The weight shuffles of NormalRunConsts, made once.
struct NormalShuffles {
  alignas(32) int8_t lo[3][32], hi[3][32];
  NormalShuffles() {
    for (int32_t phase = 0; phase < 3; ++phase) {
      for (int32_t lane = 0; lane < 2; ++lane) {
        for (int32_t i = 0; i < 8; ++i) {
          lo[phase][16 * lane + 2 * i] = static_cast<int8_t>((phase + 16 * lane + i) / 3);
          hi[phase][16 * lane + 2 * i] = static_cast<int8_t>((phase + 16 * lane + 8 + i) / 3);
          lo[phase][16 * lane + 2 * i + 1] = hi[phase][16 * lane + 2 * i + 1] = -128;
        }
      }
    }
  }
};

__attribute__((target("avx2"))) inline void SetNormalRunConsts(const uint8_t* colour_bytes, int32_t opacity,
                                                               NormalRunConsts* k) {
  static const NormalShuffles shuffles;
  for (int32_t phase = 0; phase < 3; ++phase) {
    k->weights_lo[phase] = _mm256_load_si256(reinterpret_cast<const __m256i*>(shuffles.lo[phase]));
    k->weights_hi[phase] = _mm256_load_si256(reinterpret_cast<const __m256i*>(shuffles.hi[phase]));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour_bytes + phase));
    k->colour_lo[phase] = _mm256_unpacklo_epi8(c, _mm256_setzero_si256());
    k->colour_hi[phase] = _mm256_unpackhi_epi8(c, _mm256_setzero_si256());
  }
  k->o = _mm256_set1_epi16(static_cast<int16_t>(opacity));
}

#endif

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

// A Normal dab over n adjacent pixels at byte offset p with their weights:
// the dab pixel's steps on 8 channel bytes at a time, weights and colour
// spread to each channel. Every sum stays below 65536, so 16-bit lanes hold
// it exactly. With kPending, the stroke buffer's step alone.
template <bool kPending>
void NormalDabRun(const BrushPaint& b, ptrdiff_t p, const uint8_t* weights, int32_t n) {
  uint8_t* const working = b.working;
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
      if (!kPending) _mm_storeu_si128(reinterpret_cast<__m128i*>(working + at + j), _mm_packus_epi16(out_lo, out_hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + at + j), _mm_packus_epi16(v_lo, v_hi));
    }
    for (; j + 8 <= bytes; j += 8) {
      __m128i v;
      const __m128i out = mix(load8(spread + j), load8(colour + j), load8(buffer + at + j), load8(base + at + j), &v);
      if (!kPending) _mm_storel_epi64(reinterpret_cast<__m128i*>(working + at + j), _mm_packus_epi16(out, zero));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(buffer + at + j), _mm_packus_epi16(v, zero));
    }
    for (; j < bytes; ++j) {
      const ptrdiff_t q = at + j;
      const int32_t w = spread[j];
      const int32_t v = Div255(colour[j] * w + buffer[q] * (255 - w));
      if (!kPending) working[q] = static_cast<uint8_t>((base[q] * (255 - opacity) + v * opacity) >> 8);
      buffer[q] = static_cast<uint8_t>(v);
    }
    done += pixels;
  }
#endif
  for (; done < n; ++done) {
    const ptrdiff_t q = p + 3 * static_cast<ptrdiff_t>(done);
    DabBufferWith<kBlendNormal>(base, buffer, q, weights[done], b.colour);
    if (!kPending) ComposeDabPixel(working, base, buffer, q, opacity);
  }
}

#if defined(__x86_64__)
// ComposeBytes on the 32 bytes at i.
__attribute__((target("avx2"), always_inline)) inline void ComposeStepAvx2(uint8_t* out, const uint8_t* base,
                                                                          const uint8_t* v, int32_t i,
                                                                          int32_t opacity, __m256i o) {
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
  const __m256i vv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + i));
  __m256i r;
  if (opacity == 255) {
    r = _mm256_subs_epu8(vv, one);
  } else if (opacity == 0) {
    r = _mm256_subs_epu8(b, one);
  } else {
    r = _mm256_packus_epi16(
        _mm256_srli_epi16(MixWordsAvx2(_mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi8(vv, zero), o), 8),
        _mm256_srli_epi16(MixWordsAvx2(_mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi8(vv, zero), o), 8));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
}

// ComposeBytes 32 bytes a step, the last step over the last 32 (the step
// reads only the base and the buffer, so bytes written twice come out the
// same); n >= 32.
__attribute__((target("avx2"))) void ComposeBytesAvx2(uint8_t* out, const uint8_t* base, const uint8_t* v, int32_t n,
                                                      int32_t opacity) {
  const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(opacity));
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) ComposeStepAvx2(out, base, v, i, opacity, o);
  if (i < n) ComposeStepAvx2(out, base, v, n - 32, opacity, o);
}
#endif

// The working picture's step over n bytes of pixels whose stroke buffer v is
// laid: out = (base (255 - o) + v o) >> 8, byte by byte.
void ComposeBytes(uint8_t* out, const uint8_t* base, const uint8_t* v, int32_t n, int32_t opacity) {
  int32_t i = 0;
#if defined(__x86_64__)
  if (n >= 32 && simd::HasAvx2()) return ComposeBytesAvx2(out, base, v, n, opacity);
  const __m128i zero = _mm_setzero_si128(), o = _mm_set1_epi16(static_cast<int16_t>(opacity));
  const auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  for (; i + 16 <= n; i += 16) {
    const __m128i b = load(base + i), vv = load(v + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(
                         _mm_srli_epi16(MixWords(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(vv, zero), o), 8),
                         _mm_srli_epi16(MixWords(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(vv, zero), o), 8)));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((base[i] * (255 - opacity) + v[i] * opacity) >> 8);
}

// A Stamp's arguments (Stroke::Stamp): rows x cols cells of the mask, cell
// (r, c) at index r * stride + c, the top-left one at (left, top), rows laid
// downward or upward, each weighing `fixed` when it is not negative, else
// its value, times the factor (a float factor is exact in a double).
struct Stamping {
  int64_t left, top;
  int32_t rows, cols, stride;
  bool upward;
  int32_t fixed;
  double factor;
};

// *bounds grows by row y's pixels x0 ... x1 - 1 (x0 < x1).
inline void GrowBounds(PixelRect* bounds, int32_t y, int32_t x0, int32_t x1) {
  if (bounds->Empty()) {
    *bounds = PixelRect{x0, y, x1, y + 1};
    return;
  }
  bounds->left = std::min(bounds->left, x0);
  bounds->right = std::max(bounds->right, x1);
  bounds->top = std::min(bounds->top, y);
  bounds->bottom = std::max(bounds->bottom, y + 1);
}

// The runs of set flags of each row of the Brush mask, from a copy of its
// flags, found again only when the flags differ from the copy.
class BrushMask {
 public:
  struct Run {
    int32_t c0, c1;
  };

  void Find(const uint8_t* flags, int32_t rows, int32_t cols) {
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    if (rows == rows_ && cols == cols_ && std::memcmp(flags, flags_.data(), cells) == 0) return;
    rows_ = rows, cols_ = cols;
    flags_.assign(flags, flags + cells);
    first_.assign(static_cast<size_t>(rows) + 1, 0);
    runs_.clear();
    const uint8_t* const end = flags + static_cast<ptrdiff_t>(rows) * cols;
    for (int32_t r = 0; r < rows; ++r) {
      const uint8_t* f = flags + static_cast<ptrdiff_t>(r) * cols;
#if defined(__x86_64__)
      if (cols <= 64 && f + 64 <= end) {
        // A bit a flag, the runs found by counting bits.
        uint64_t bits = 0;
        for (int q = 0; q < 4; ++q) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * q));
          bits |= static_cast<uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) & 0xFFFF)
                  << (16 * q);
        }
        if (cols < 64) bits &= (uint64_t{1} << cols) - 1;
        while (bits != 0) {
          const int32_t c0 = __builtin_ctzll(bits);
          const uint64_t clear = ~bits & (~uint64_t{0} << c0);
          const int32_t c1 = clear != 0 ? __builtin_ctzll(clear) : 64;
          runs_.push_back(Run{c0, c1});
          bits = c1 < 64 ? bits & (~uint64_t{0} << c1) : 0;
        }
        first_[static_cast<size_t>(r) + 1] = static_cast<uint32_t>(runs_.size());
        continue;
      }
#endif
      for (int32_t c = NextFlag(f, 0, cols, true); c < cols; c = NextFlag(f, c, cols, true)) {
        const int32_t c1 = NextFlag(f, c + 1, cols, false);
        runs_.push_back(Run{c, c1});
        c = c1;
      }
      first_[static_cast<size_t>(r) + 1] = static_cast<uint32_t>(runs_.size());
    }
  }

  const Run* begin(int32_t r) const { return runs_.data() + first_[static_cast<size_t>(r)]; }
  const Run* end(int32_t r) const { return runs_.data() + first_[static_cast<size_t>(r) + 1]; }

 private:
  int32_t rows_ = -1, cols_ = -1;
  std::vector<uint8_t> flags_;
  std::vector<uint32_t> first_;
  std::vector<Run> runs_;
};

#if defined(__x86_64__)
// The Normal dab's two steps on the 32 bytes of a row at byte jb (from the
// row's first pixel), the weight of column x at weights[x + offset]: the
// step reads 16 weights from its first pixel's on and takes those of its
// pixels (11 at most, all of them in the run), and weights_end ends what
// may be read. Writes nothing; *out and *v are the working and buffer bytes
// to write.
template <OpacityKind kKind>
__attribute__((target("avx2"), always_inline)) inline void DabChunkAvx2(const NormalRunConsts& k, const BrushPaint& b,
                                                                       ptrdiff_t row, int32_t jb, int32_t px,
                                                                       int32_t phase, const uint8_t* weights,
                                                                       int64_t offset, const uint8_t* weights_end,
                                                                       __m256i* out, __m256i* v) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i buf = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.buffer + row + jb));
  const uint8_t* const q = weights + (px + offset);
  __m128i sixteen;
  if (weights_end - q >= 16) {
    sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  } else {
    // The mask's last weights: no byte past them is read.
    alignas(16) uint8_t last[16] = {};
    std::memcpy(last, q, static_cast<size_t>(weights_end - q));
    sixteen = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
  }
  const __m256i w = _mm256_broadcastsi128_si256(sixteen);
  const __m256i v_lo =
      NormalBufferAvx2(_mm256_shuffle_epi8(w, k.weights_lo[phase]), k.colour_lo[phase], _mm256_unpacklo_epi8(buf, zero));
  const __m256i v_hi =
      NormalBufferAvx2(_mm256_shuffle_epi8(w, k.weights_hi[phase]), k.colour_hi[phase], _mm256_unpackhi_epi8(buf, zero));
  *v = _mm256_packus_epi16(v_lo, v_hi);
  const __m256i one = _mm256_set1_epi8(1);
  if constexpr (kKind == OpacityKind::kFull) {
    *out = _mm256_subs_epu8(*v, one);
  } else {
    const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.base + row + jb));
    if constexpr (kKind == OpacityKind::kNone) {
      *out = _mm256_subs_epu8(under, one);
    } else {
      *out = _mm256_packus_epi16(_mm256_srli_epi16(MixWordsAvx2(_mm256_unpacklo_epi8(under, zero), v_lo, k.o), 8),
                                 _mm256_srli_epi16(MixWordsAvx2(_mm256_unpackhi_epi8(under, zero), v_hi, k.o), 8));
    }
  }
}

// One Normal dab's rows, mask rows r0 ... r1 - 1 laid downward or upward
// from image row top, both steps run by run: runs of 11 pixels or more 32
// bytes at a time, each run's last 32 bytes worked out first, from the bytes
// as they were, and written after the steps that overlap them; shorter runs
// through NormalDabRun. Grows *bounds by the pixels laid.
template <OpacityKind kKind>
__attribute__((target("avx2"))) void DabRowsAvx2(const NormalRunConsts& k, const BrushPaint& b, ptrdiff_t pitch,
                                                 int32_t width, const BrushMask& mask, const uint8_t* values,
                                                 int32_t rows, int32_t cols, int64_t left, int64_t top, bool upward,
                                                 int32_t r0, int32_t r1, PixelRect* bounds) {
  const uint8_t* const values_end = values + static_cast<ptrdiff_t>(rows) * cols;
  for (int32_t r = r0; r < r1; ++r) {
    const int32_t y = static_cast<int32_t>(upward ? top - r : top + r);
    const ptrdiff_t row = pitch * y;
    // weights[x + offset] is column x's weight.
    const uint8_t* const weights = values + static_cast<ptrdiff_t>(r) * cols;
    const int64_t offset = -left;
    for (const BrushMask::Run* run = mask.begin(r); run != mask.end(r); ++run) {
      const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(left + run->c0, 0));
      const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(left + run->c1, width));
      if (x0 >= x1) continue;
      GrowBounds(bounds, y, x0, x1);
      if (3 * (x1 - x0) < 32) {
        NormalDabRun<false>(b, row + 3 * static_cast<ptrdiff_t>(x0),
                            values + static_cast<ptrdiff_t>(r) * cols + (x0 - left), x1 - x0);
        continue;
      }
      const int32_t from = 3 * x1 - 32;
      __m256i last_out, last_v, out, v;
      DabChunkAvx2<kKind>(k, b, row, from, from / 3, from % 3, weights, offset, values_end, &last_out, &last_v);
      // 32 bytes are 10 pixels and 2 channels on.
      for (int32_t jb = 3 * x0, px = x0, phase = 0; jb < from; jb += 32, px += 10, phase += 2) {
        if (phase >= 3) phase -= 3, ++px;
        DabChunkAvx2<kKind>(k, b, row, jb, px, phase, weights, offset, values_end, &out, &v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.working + row + jb), out);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.buffer + row + jb), v);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.working + row + from), last_out);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.buffer + row + from), last_v);
    }
  }
}
#endif

// The stroke buffer's step of dab s over mask row r, image row y, for a blend
// code, cell by cell (the selection, when there is one, and the image's
// edges cut it); each pixel laid is marked at marks[x - xa].
template <int32_t kCode>
void BufferRowCells(const BrushPaint& b, const BitmapView& w, const SelectionView* selection, const uint8_t* flags,
                    const uint8_t* values, const Stamping& s, int32_t r, int32_t y, uint8_t* marks, int32_t xa) {
  const ptrdiff_t row = static_cast<ptrdiff_t>(w.pitch) * y;
  for (int32_t c = 0; c < s.cols; ++c) {
    const int32_t i = r * s.stride + c;
    const int64_t x = s.left + c;
    if (flags[i] == 0 || x < 0 || x >= w.width) continue;
    const int32_t xi = static_cast<int32_t>(x);
    if (selection != nullptr && !selection->Selected(xi, y)) continue;
    const double weight = static_cast<double>(s.fixed >= 0 ? s.fixed : values[i]);
    DabBufferWith<kCode>(b.base, b.buffer, row + 3 * static_cast<ptrdiff_t>(xi),
                         static_cast<int32_t>(weight * s.factor), b.colour);
    marks[xi - xa] = 1;
  }
}

using BufferRowCellsFn = void (*)(const BrushPaint&, const BitmapView&, const SelectionView*, const uint8_t*,
                                  const uint8_t*, const Stamping&, int32_t, int32_t, uint8_t*, int32_t);

// A dab waiting in BrushDabs.
struct BrushDab {
  Stamping s;
  int32_t y0, y1;  // the image rows it crosses
  bool runs;       // it lays the mask's runs with their own weights: Normal, no selection
};

// What the Brush's operations reuse from one to the next, so that an
// operation of a dab or two allocates nothing and the mask's runs are found
// once, not once a mouse move. One is kept for the module; an operation that
// finds it in use (on another thread) makes its own. (Not a thread_local:
// clang's leak checker faults walking the dynamic thread storage of a
// module loaded at run time.)
struct BrushScratch {
  BrushMask mask;
  std::vector<BrushDab> dabs;
  std::vector<uint32_t> order, crossing;
  std::vector<uint8_t> marks;
};

// The Brush's dabs of one operation, laid when it ends.
//
// Whole Normal dabs without a selection are laid one after the other, each
// in one pass over its rows that reads the base and the buffer and writes
// the buffer and the working picture once a pixel.
//
// Any other dab (a walk's dab weighed by its factor, a selection, another
// blend mode) reads its cells one by one; those operations are laid row by
// row: the working pixel reads nothing but the base and the stroke buffer,
// so each image row takes, in the order the dabs came, the buffer's step of
// every dab that crosses it, then the working picture's step once over the
// pixels they laid, where the walks' dabs, a pixel apart, would each compose
// the pixels they share. (Whole dabs a quarter of their width apart, as the
// spaced walk lays them, share too few pixels for this to pay: the buffer's
// steps of a row's dabs then wait on one another.)
class BrushDabs {
 public:
  BrushDabs(const StrokeImages& im, const StrokeMeter& m, const StrokeTarget& t, const SelectionView* selection)
      : im_(im), m_(m), selection_(selection),
        colour_{ColourChannel(t.colour, 0), ColourChannel(t.colour, 1), ColourChannel(t.colour, 2)},
        paint_{im.working.buffer, im.base.buffer, im.buffer.buffer, m.opacity, colour_, colour_bytes_},
        cells_(WithBlendCode(m.mode, [](auto c) -> BufferRowCellsFn {
          return &BufferRowCells<decltype(c)::value>;
        })),
        normal_(m.mode == kBlendNormal && selection == nullptr) {
    static BrushScratch shared;
    if (SharedBusy().exchange(true, std::memory_order_acquire)) {
      own_ = std::make_unique<BrushScratch>();
      x_ = own_.get();
    } else {
      x_ = &shared;
    }
    x_->dabs.clear();
    // Three bytes repeated: each copy doubles what is there.
    for (int k = 0; k < 3; ++k) colour_bytes_[k] = static_cast<uint8_t>(colour_[k]);
    for (size_t have = 3; have < sizeof colour_bytes_; have *= 2) {
      std::memcpy(colour_bytes_ + have, colour_bytes_, std::min(have, sizeof colour_bytes_ - have));
    }
  }
  ~BrushDabs() {
    if (!own_) SharedBusy().store(false, std::memory_order_release);
  }
  BrushDabs(const BrushDabs&) = delete;
  BrushDabs& operator=(const BrushDabs&) = delete;

  void Add(const Stamping& s) {
    const int64_t first = s.upward ? s.top - s.rows + 1 : s.top;
    const int32_t height = im_.working.height;
    const BrushDab d{s, static_cast<int32_t>(std::clamp<int64_t>(first, 0, height)),
                     static_cast<int32_t>(std::clamp<int64_t>(first + s.rows, 0, height)),
                     normal_ && s.fixed < 0 && s.factor == 1.0 && s.rows == m_.height && s.cols == m_.width &&
                         s.stride == m_.width};
    if (d.y0 < d.y1) x_->dabs.push_back(d);
  }

  // Lays the dabs added, which are then forgotten, adding the pixels changed.
  void Lay(PixelRect* changed) {
    std::vector<BrushDab>& dabs = x_->dabs;
    if (std::all_of(dabs.begin(), dabs.end(), [](const BrushDab& d) { return d.runs; })) {
      if (!dabs.empty()) Prepare();
      for (const BrushDab& d : dabs) LayWhole(d, changed);
    } else {
      Prepare();
      LayByRows(changed);
    }
    dabs.clear();
  }

 private:
  static std::atomic<bool>& SharedBusy() {
    static std::atomic<bool> busy{false};
    return busy;
  }

  static void Changed(PixelRect* changed, int32_t y, int32_t x0, int32_t x1) { GrowBounds(changed, y, x0, x1); }

  // The image row of dab s's mask row at image row y.
  static int32_t MaskRow(const Stamping& s, int32_t y) {
    return static_cast<int32_t>(s.upward ? s.top - y : y - s.top);
  }

  // The mask's runs, and the constants of the vectorised
  // rows, where some dab lays runs.
  void Prepare() {
    if (std::none_of(x_->dabs.begin(), x_->dabs.end(), [](const BrushDab& d) { return d.runs; })) return;
    x_->mask.Find(m_.flags, m_.height, m_.width);
#if defined(__x86_64__)
    if (simd::HasAvx2()) {
      avx2_ = true;
      SetNormalRunConsts(colour_bytes_, m_.opacity, &consts_);
    }
#endif
  }

  // A whole Normal dab, rows y0 ... y1 - 1 of the image, both steps run by
  // run.
  void LayWhole(const BrushDab& d, PixelRect* changed) {
    const Stamping& s = d.s;
    const int32_t ra = MaskRow(s, d.y0), rb = MaskRow(s, d.y1 - 1);
    const int32_t r0 = std::min(ra, rb), r1 = std::max(ra, rb) + 1;
    const ptrdiff_t pitch = im_.working.pitch;
    const int32_t width = im_.working.width;
#if defined(__x86_64__)
    if (avx2_) {
      const auto rows = m_.opacity == 255 ? DabRowsAvx2<OpacityKind::kFull>
                        : m_.opacity == 0 ? DabRowsAvx2<OpacityKind::kNone>
                                          : DabRowsAvx2<OpacityKind::kSome>;
      return rows(consts_, paint_, pitch, width, x_->mask, m_.values, m_.height, m_.width, s.left, s.top, s.upward,
                  r0, r1, changed);
    }
#endif
    for (int32_t r = r0; r < r1; ++r) {
      const int32_t y = static_cast<int32_t>(s.upward ? s.top - r : s.top + r);
      for (const BrushMask::Run* run = x_->mask.begin(r); run != x_->mask.end(r); ++run) {
        const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(s.left + run->c0, 0));
        const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(s.left + run->c1, width));
        if (x0 >= x1) continue;
        NormalDabRun<false>(paint_, pitch * y + 3 * static_cast<ptrdiff_t>(x0),
                            m_.values + static_cast<ptrdiff_t>(r) * s.stride + (x0 - s.left), x1 - x0);
        Changed(changed, y, x0, x1);
      }
    }
  }

  // The operation row by row.
  void LayByRows(PixelRect* changed) {
    const std::vector<BrushDab>& dabs = x_->dabs;
    std::vector<uint32_t>& order = x_->order;
    std::vector<uint32_t>& crossing = x_->crossing;
    // The dabs by their first row (then in their order); those crossing row
    // y, in their order.
    order.resize(dabs.size());
    for (size_t i = 0; i < dabs.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&dabs](uint32_t a, uint32_t b) { return dabs[a].y0 < dabs[b].y0; });
    crossing.clear();
    size_t next = 0;
    for (int32_t y = 0; next < order.size() || !crossing.empty(); ++y) {
      if (crossing.empty()) y = std::max(y, dabs[order[next]].y0);
      for (; next < order.size() && dabs[order[next]].y0 <= y; ++next) {
        crossing.insert(std::upper_bound(crossing.begin(), crossing.end(), order[next]), order[next]);
      }
      Row(y, changed);
      crossing.erase(
          std::remove_if(crossing.begin(), crossing.end(), [&dabs, y](uint32_t i) { return dabs[i].y1 <= y + 1; }),
          crossing.end());
    }
  }

  // Row y under the dabs crossing it: each dab's buffer step in turn, each
  // pixel laid marked, then the working picture's step over the runs of
  // marked pixels.
  void Row(int32_t y, PixelRect* changed) {
    const std::vector<BrushDab>& dabs = x_->dabs;
    const std::vector<uint32_t>& crossing = x_->crossing;
    const BitmapView& w = im_.working;
    const ptrdiff_t row = static_cast<ptrdiff_t>(w.pitch) * y;
    int64_t left = w.width, right = 0;
    for (const uint32_t i : crossing) {
      left = std::min(left, dabs[i].s.left);
      right = std::max(right, dabs[i].s.left + dabs[i].s.cols);
    }
    const int32_t xa = static_cast<int32_t>(std::max<int64_t>(left, 0));
    const int32_t xb = static_cast<int32_t>(std::min<int64_t>(right, w.width));
    if (xa >= xb) return;
    std::vector<uint8_t>& marks = x_->marks;
    marks.assign(static_cast<size_t>(xb - xa), 0);
    for (const uint32_t i : crossing) {
      const Stamping& s = dabs[i].s;
      const int32_t r = MaskRow(s, y);
      if (!dabs[i].runs) {
        cells_(paint_, w, selection_, m_.flags, m_.values, s, r, y, marks.data(), xa);
        continue;
      }
      for (const BrushMask::Run* run = x_->mask.begin(r); run != x_->mask.end(r); ++run) {
        const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(s.left + run->c0, 0));
        const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(s.left + run->c1, w.width));
        if (x0 >= x1) continue;
        NormalDabRun<true>(paint_, row + 3 * static_cast<ptrdiff_t>(x0),
                           m_.values + static_cast<ptrdiff_t>(r) * s.stride + (x0 - s.left), x1 - x0);
        std::memset(marks.data() + (x0 - xa), 1, static_cast<size_t>(x1 - x0));
      }
    }
    for (int32_t x = 0, n = xb - xa; x < n;) {
      if (marks[static_cast<size_t>(x)] == 0) {
        ++x;
        continue;
      }
      const int32_t from = x;
      while (x < n && marks[static_cast<size_t>(x)] != 0) ++x;
      const ptrdiff_t p = row + 3 * static_cast<ptrdiff_t>(xa + from);
      ComposeBytes(paint_.working + p, paint_.base + p, paint_.buffer + p, 3 * (x - from), m_.opacity);
      Changed(changed, y, xa + from, xa + x);
    }
  }

  const StrokeImages& im_;
  const StrokeMeter& m_;
  const SelectionView* selection_;
  int32_t colour_[3];
  uint8_t colour_bytes_[3 * kRunChunk];
  BrushPaint paint_;
  BufferRowCellsFn cells_;
  bool normal_;  // Normal and no selection: whole dabs lay the mask's runs
  BrushScratch* x_;
  std::unique_ptr<BrushScratch> own_;  // when the shared scratch is in use
  bool avx2_ = false;
#if defined(__x86_64__)
  NormalRunConsts consts_;
#endif
};

// One stroke operation: which pixels it may change, how it changes one, and
// the rectangle of those it changed. The Brush's dabs wait for the end of
// the operation (Finish) and are laid row by row (BrushDabs).
class Stroke {
 public:
  Stroke(const StrokeImages& im, const StrokeMeter& m, const StrokeTarget& t)
      : im_(im), m_(m), t_(t), mix_{m.mode, m.opacity}, selection_(ActiveSelection(im.selection)) {
    if (t.tool == StrokeTool::kBrush) brush_.emplace(im, m, t, selection_);
  }

  // Lays what waits and gives the rectangle of the pixels changed.
  const PixelRect& Finish() {
    if (brush_) brush_->Lay(&changed_);
    return changed_;
  }

  // A pixel of the tools other than the Brush.
  void Pixel(int64_t x, int64_t y, int32_t weight) {
    const BitmapView& w = im_.working;
    if (x < 0 || y < 0 || x >= w.width || y >= w.height) return;
    const int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
    if (selection_ != nullptr && !selection_->Selected(xi, yi)) return;
    const ptrdiff_t pitch = w.pitch;
    const ptrdiff_t p = pitch * yi + 3 * static_cast<ptrdiff_t>(xi);
    switch (t_.tool) {
      case StrokeTool::kBrush:  // laid by BrushDabs
        return;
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
    if (brush_) {
      // The Brush's walks weigh in double, as BrushDabs does.
      brush_->Add(Stamping{left, top, rows, cols, stride, upward, fixed, static_cast<double>(factor)});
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
  std::optional<BrushDabs> brush_;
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
  return s.Finish();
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
  return s.Finish();
}

PixelRect StrokeStart(const StrokeImages& images, StrokeMeter& meter, const StrokeTarget& target,
                      int32_t x, int32_t y) {
  if (!Runnable(images, meter, target)) return PixelRect{};
  meter.points.assign(1, StrokePoint{x, y, static_cast<double>(x), static_cast<double>(y)});
  meter.stroke_offset = 0.0;
  Stroke s(images, meter, target);
  s.WholeDab(int64_t{x} - meter.width / 2, int64_t{y} - meter.height / 2);
  return s.Finish();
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
  // The call's dabs are one operation (the meter fields it reads stay).
  Stroke s(images, meter, target);
  for (double k = 0; k < bound && walk(at, current, step, &centre); ++k) {
    meter.points.assign(1, centre);
    meter.stroke_offset = 0.0;
    if (!stamped || centre.x != previous_x || centre.y != previous_y) {
      if (target.tool == StrokeTool::kClone) {
        s.WholeDab(int64_t{centre.x} - meter.width / 2, int64_t{centre.y} - meter.height / 2);
      } else {
        DabAt(s, meter, target, centre.x, centre.y);
      }
    }
    stamped = true;
    previous_x = centre.x;
    previous_y = centre.y;
    at = centre;
    step = spacing;
  }
  *changed = s.Finish();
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
