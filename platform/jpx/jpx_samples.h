// Samples of any precision to 8 bits, as the JPEG 2000 kit writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One unsigned sample of `precision` bits (1 to 38) as 8 bits: below 8 bits
// scaled by 255 / (2^p - 1) and rounded (4-bit 7 gives 119), above 8 shifted
// right with rounding.
uint8_t Jpx_SampleTo8Bits(uint64_t value, int32_t precision);

// The same for one component's decoded values: signed samples are offset by
// 2^(p-1) first, and values outside the precision's range are clamped.
class JpxSampleConverter {
 public:
  JpxSampleConverter(int32_t precision, bool is_signed);
  uint8_t operator()(int64_t value) const {
    value += offset_;
    if (value < 0) value = 0;
    if (value > max_) value = max_;
    return table_.empty() ? Jpx_SampleTo8Bits(static_cast<uint64_t>(value), precision_)
                          : table_[static_cast<size_t>(value)];
  }
  // True when every value maps to itself (unsigned 8-bit samples).
  bool IsIdentity() const { return precision_ == 8 && offset_ == 0; }

 private:
  int32_t precision_;
  int64_t offset_;
  int64_t max_;
  std::vector<uint8_t> table_;  // for precisions up to 16 bits
};

// Unsigned 8-bit planes of decoded values (each `width` x `height`, rows
// `stride` values apart) written as interleaved 8-bit pixels in one pass:
// plane c's sample of pixel (x, y) clamped to 0..255 at out + y * row_gap +
// x * pixel_gap + offsets[c]. What JpxSampleConverter(8, false) gives each
// sample, plane after plane. Offsets are below pixel_gap (checked by the
// caller); three distinct ones in pixels of three bytes take a kernel of
// their own where the processor has SSSE3.
void Jpx_InterleavePlanes8(const int32_t* const* planes, int32_t channels, int64_t width, int64_t height,
                           int64_t stride, uint8_t* out, const int32_t* offsets, int64_t pixel_gap, int64_t row_gap);
// The same without the processor's kernels; for tests and benchmarks.
void Jpx_InterleavePlanes8Portable(const int32_t* const* planes, int32_t channels, int64_t width, int64_t height,
                                   int64_t stride, uint8_t* out, const int32_t* offsets, int64_t pixel_gap,
                                   int64_t row_gap);
