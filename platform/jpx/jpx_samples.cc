/*
 * Converts decoded JPEG 2000 sample values to 8 bits and writes planes of values as interleaved
 * pixels. Jpx_SampleTo8Bits holds the rounding rule, and JpxSampleConverter applies it per
 * component after a signed offset and a clamp, from a table when the precision is small.
 * Jpx_InterleavePlanes8 chooses between a per-channel loop, a per-pixel loop for three channels
 * and, on x86-64 with SSSE3, a vector kernel. All three clamp to 0..255 the same way.
 */
#include "platform/jpx/jpx_samples.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZV_JPX_SAMPLES_X86 1
#endif

uint8_t Jpx_SampleTo8Bits(uint64_t value, int32_t precision) {
  if (precision == 8) return static_cast<uint8_t>(value);
  if (precision < 8) {
    const uint64_t max = (uint64_t{1} << precision) - 1;
    // Scales with rounding to nearest by adding max / 2 before dividing: at 2 bits (max 3), value
    // 1 gives (255 + 1) / 3 = 85.
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
  }
  const int32_t shift = precision - 8;
  // Half of the dropped range is added before the shift, so the top values reach 256 and are
  // clamped: at 10 bits, 1023 gives (1023 + 2) >> 2 = 256, which becomes 255.
  const uint64_t rounded = (value + (uint64_t{1} << (shift - 1))) >> shift;
  return static_cast<uint8_t>(rounded > 255 ? 255 : rounded);
}

// The precision is clamped to 1..38 first, and the member order lets offset and max use the
// clamped value. A signed 12-bit component gets offset 2048 and max 4095, so -2048 maps to 0.
JpxSampleConverter::JpxSampleConverter(int32_t precision, bool is_signed)
    : precision_(precision < 1 ? 1 : precision > 38 ? 38 : precision),
      offset_(is_signed ? int64_t{1} << (precision_ - 1) : 0),
      max_((int64_t{1} << precision_) - 1) {
  // Up to 16 bits, a table of every in-range value (at most 65536 bytes) replaces the arithmetic;
  // wider precisions compute each sample.
  if (precision_ <= 16) {
    table_.resize(static_cast<size_t>(max_) + 1);
    for (size_t value = 0; value < table_.size(); ++value) table_[value] = Jpx_SampleTo8Bits(value, precision_);
  }
}

namespace {

// Saturates instead of wrapping, as the vector kernel's saturating packs do.
inline uint8_t Clamp8(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// kChannels planes a pixel (0: `channels`), so that the common counts run
// with the channel loop unrolled.
template <int kChannels>
void InterleaveRows(const int32_t* const* planes, int32_t channels, int64_t width, int64_t height, int64_t stride,
                    uint8_t* out, const int32_t* offsets, int64_t pixel_gap, int64_t row_gap) {
  // A kChannels of 0 takes the count at run time. Each row is written one channel at a time.
  const int32_t count = kChannels ? kChannels : channels;
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = out + y * row_gap;
    const int64_t first = y * stride;
    for (int32_t c = 0; c < count; ++c) {
      const int32_t* in = planes[c] + first;
      uint8_t* at = row + offsets[c];
      for (int64_t x = 0; x < width; ++x) at[x * pixel_gap] = Clamp8(in[x]);
    }
  }
}

// Three channels to pixels of three bytes, from column `x` of each row on.
inline void InterleaveThree(const int32_t* r, const int32_t* g, const int32_t* b, uint8_t* at, const int32_t* offsets,
                            int64_t pixel_gap, int64_t x, int64_t width) {
  const int32_t o0 = offsets[0], o1 = offsets[1], o2 = offsets[2];
  // Starts at column x so that it can finish a row the vector kernel left partly done.
  for (at += x * pixel_gap; x < width; ++x, at += pixel_gap) {
    at[o0] = Clamp8(r[x]);
    at[o1] = Clamp8(g[x]);
    at[o2] = Clamp8(b[x]);
  }
}

template <>
void InterleaveRows<3>(const int32_t* const* planes, int32_t, int64_t width, int64_t height, int64_t stride,
                       uint8_t* out, const int32_t* offsets, int64_t pixel_gap, int64_t row_gap) {
  for (int64_t y = 0; y < height; ++y) {
    InterleaveThree(planes[0] + y * stride, planes[1] + y * stride, planes[2] + y * stride, out + y * row_gap, offsets,
                    pixel_gap, 0, width);
  }
}

#ifdef ZV_JPX_SAMPLES_X86
// Sixteen pixels a step: each channel's values clamped to bytes by the
// saturating packs (signed 32 to signed 16, then to unsigned 8, which is
// the clamp to 0..255), then the three byte vectors spread into 48 bytes of
// pixels by byte shuffles. For pixels of three bytes whose channels fill
// them in some order.
__attribute__((target("ssse3"))) void InterleaveThreeSsse3(const int32_t* const* planes, int64_t width,
                                                            int64_t height, int64_t stride, uint8_t* out,
                                                            const int32_t* offsets, int64_t row_gap) {
  // spread[v][p]: where output vector v takes its bytes of position p.
  alignas(16) int8_t spread[3][3][16];
  for (int v = 0; v < 3; ++v) {
    for (int p = 0; p < 3; ++p) {
      for (int i = 0; i < 16; ++i) {
        const int k = v * 16 + i;
        // Output byte k of 48 belongs to pixel k / 3 at position k % 3. A -1 lane has its top bit
        // set, so the shuffle writes zero there. For v = 1, i = 0, k is 16, and position 1 takes
        // byte 5.
        spread[v][p][i] = static_cast<int8_t>(k % 3 == p ? k / 3 : -1);
      }
    }
  }
  __m128i masks[3][3];
  for (int v = 0; v < 3; ++v) {
    for (int p = 0; p < 3; ++p) masks[v][p] = _mm_load_si128(reinterpret_cast<const __m128i*>(spread[v][p]));
  }
  // The channel at each position of the pixel.
  int32_t channel_at[3] = {0, 1, 2};
  // Inverts the offsets, which are 0, 1 and 2 in some order because they are distinct and below a
  // gap of 3.
  for (int32_t c = 0; c < 3; ++c) channel_at[offsets[c]] = c;
  auto bytes = [](const int32_t* in) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
  };
  for (int64_t y = 0; y < height; ++y) {
    const int32_t* p0 = planes[channel_at[0]] + y * stride;
    const int32_t* p1 = planes[channel_at[1]] + y * stride;
    const int32_t* p2 = planes[channel_at[2]] + y * stride;
    uint8_t* row = out + y * row_gap;
    int64_t x = 0;
    // Each step writes 16 pixels as 48 bytes. The three shuffles never set the same lane, so OR
    // merges them.
    for (; x + 16 <= width; x += 16) {
      const __m128i q0 = bytes(p0 + x), q1 = bytes(p1 + x), q2 = bytes(p2 + x);
      for (int v = 0; v < 3; ++v) {
        const __m128i pixels = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(q0, masks[v][0]), _mm_shuffle_epi8(q1, masks[v][1])),
                                            _mm_shuffle_epi8(q2, masks[v][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x * 3 + v * 16), pixels);
      }
    }
    // The last width % 16 pixels, or the whole row when it is narrower than 16, go through the
    // scalar loop.
    InterleaveThree(planes[0] + y * stride, planes[1] + y * stride, planes[2] + y * stride, row, offsets, 3, x, width);
  }
}
#endif

}  // namespace

void Jpx_InterleavePlanes8(const int32_t* const* planes, int32_t channels, int64_t width, int64_t height,
                           int64_t stride, uint8_t* out, const int32_t* offsets, int64_t pixel_gap, int64_t row_gap) {
  // Only three channels with distinct offsets in three-byte pixels suit the vector kernel.
  const bool three = channels == 3 && pixel_gap == 3 && offsets[0] != offsets[1] && offsets[0] != offsets[2] &&
                     offsets[1] != offsets[2];
#ifdef ZV_JPX_SAMPLES_X86
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (three && ssse3) return InterleaveThreeSsse3(planes, width, height, stride, out, offsets, row_gap);
#endif
  if (channels == 3) return InterleaveRows<3>(planes, channels, width, height, stride, out, offsets, pixel_gap, row_gap);
  InterleaveRows<0>(planes, channels, width, height, stride, out, offsets, pixel_gap, row_gap);
}

void Jpx_InterleavePlanes8Portable(const int32_t* const* planes, int32_t channels, int64_t width, int64_t height,
                                   int64_t stride, uint8_t* out, const int32_t* offsets, int64_t pixel_gap,
                                   int64_t row_gap) {
  if (channels == 3) return InterleaveRows<3>(planes, channels, width, height, stride, out, offsets, pixel_gap, row_gap);
  InterleaveRows<0>(planes, channels, width, height, stride, out, offsets, pixel_gap, row_gap);
}
