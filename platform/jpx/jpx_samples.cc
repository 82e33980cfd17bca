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
