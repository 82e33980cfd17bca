#include "platform/jpx/jpx_samples.h"

uint8_t Jpx_SampleTo8Bits(uint64_t value, int32_t precision) {
  if (precision == 8) return static_cast<uint8_t>(value);
  if (precision < 8) {
    const uint64_t max = (uint64_t{1} << precision) - 1;
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
  }
  const int32_t shift = precision - 8;
  const uint64_t rounded = (value + (uint64_t{1} << (shift - 1))) >> shift;
  return static_cast<uint8_t>(rounded > 255 ? 255 : rounded);
}

JpxSampleConverter::JpxSampleConverter(int32_t precision, bool is_signed)
    : precision_(precision < 1 ? 1 : precision > 38 ? 38 : precision),
      offset_(is_signed ? int64_t{1} << (precision_ - 1) : 0),
      max_((int64_t{1} << precision_) - 1) {
  if (precision_ <= 16) {
    table_.resize(static_cast<size_t>(max_) + 1);
    for (size_t value = 0; value < table_.size(); ++value) table_[value] = Jpx_SampleTo8Bits(value, precision_);
  }
}

namespace {

inline uint8_t Clamp8(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// kChannels planes a pixel (0: `channels`), so that the common counts run
// with the channel loop unrolled.
template <int kChannels>
void InterleaveRows(const int32_t* const* planes, int32_t channels, int64_t width, int64_t height, int64_t stride,
                    uint8_t* out, const int32_t* offsets, int64_t pixel_gap, int64_t row_gap) {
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

template <>
void InterleaveRows<3>(const int32_t* const* planes, int32_t, int64_t width, int64_t height, int64_t stride,
                       uint8_t* out, const int32_t* offsets, int64_t pixel_gap, int64_t row_gap) {
  const int32_t o0 = offsets[0], o1 = offsets[1], o2 = offsets[2];
  for (int64_t y = 0; y < height; ++y) {
    const int32_t* r = planes[0] + y * stride;
    const int32_t* g = planes[1] + y * stride;
    const int32_t* b = planes[2] + y * stride;
    uint8_t* at = out + y * row_gap;
    for (int64_t x = 0; x < width; ++x, at += pixel_gap) {
      at[o0] = Clamp8(r[x]);
      at[o1] = Clamp8(g[x]);
      at[o2] = Clamp8(b[x]);
    }
  }
}

}  // namespace

void Jpx_InterleavePlanes8(const int32_t* const* planes, int32_t channels, int64_t width, int64_t height,
                           int64_t stride, uint8_t* out, const int32_t* offsets, int64_t pixel_gap, int64_t row_gap) {
  if (channels == 3) return InterleaveRows<3>(planes, channels, width, height, stride, out, offsets, pixel_gap, row_gap);
  InterleaveRows<0>(planes, channels, width, height, stride, out, offsets, pixel_gap, row_gap);
}
