// Resampling weights of the stretcher: which source pixels make each
// destination pixel, and how much each one counts (16.16 fixed point).
#pragma once

#include <cstddef>
#include <cstdint>

// Stretch flags passed with bitmaps.
enum : int32_t {
  ZV_STRETCH_QUICK = 0x04,        // nearest rows and columns, no filter engine
  ZV_STRETCH_BILINEAR = 0x20,
  ZV_STRETCH_BICUBIC = 0x80,
  ZV_STRETCH_NOSMOOTH = 0x100,    // nearest, also when shrinking
};

// One in 16.16 fixed point.
constexpr int32_t ZV_WEIGHT_ONE = 65536;

// The cubic convolution kernel with a = -1 at t = i / 256 for i in 0..512,
// scaled by 256: entry i = trunc(256 * w(i / 256) + 0.5).
extern const int32_t (&ZV_BicubicTable)[513];

// The format a stretch of a source of `format` gives: 1-bit formats become
// 8-bit ones, and 8-bit formats with a palette become true colour.
int32_t ZV_StretchedFormat(int32_t format, bool has_palette);

// The flags the filter engine works with: 0x100 wins; without any filter flag
// an enlargement by at most eight times the area is smoothed bilinearly.
int32_t ZV_EffectiveStretchFlags(int32_t flags, int32_t dest_width, int32_t dest_height, int32_t src_width,
                                 int32_t src_height);

// The weight table of one axis: an entry per destination pixel from the
// destination min to max (exclusive), each naming a run of source pixels and
// their weights.
class CZV_ResampleWeights {
 public:
  // Laid out as 32-bit words: first source pixel, last source pixel
  // (inclusive), then last - first + 1 weights (16.16, summing to
  // ZV_WEIGHT_ONE).
  struct Entry {
    int32_t first;
    int32_t last;
    const int32_t* weights() const { return reinterpret_cast<const int32_t*>(this) + 2; }
    int32_t* weights() { return reinterpret_cast<int32_t*>(this) + 2; }
  };

  CZV_ResampleWeights() = default;
  ~CZV_ResampleWeights();
  CZV_ResampleWeights(const CZV_ResampleWeights&) = delete;
  CZV_ResampleWeights& operator=(const CZV_ResampleWeights&) = delete;

  // Builds the table for destination pixels dest_min..dest_max - 1 of a
  // destination `dest_len` long (negative: mirrored) over a source `src_len`
  // long, of which pixels src_min..src_max - 1 may be read. Shrinking (or an
  // equal size) averages areas unless `flags` holds 0x100; otherwise 0x20 is
  // bilinear, 0x80 bicubic, and nearest sampling is the rest. False (and an
  // empty table) for sizes that do not make a table or when memory runs out.
  bool Calc(int32_t dest_len, int32_t dest_min, int32_t dest_max, int32_t src_len, int32_t src_min,
            int32_t src_max, int32_t flags);

  // The entry of destination pixel `pixel` (dest_min <= pixel < dest_max).
  const Entry* GetEntry(int32_t pixel) const {
    return reinterpret_cast<const Entry*>(entries_ + static_cast<size_t>(pixel - dest_min_) * entry_size_);
  }
  int32_t GetEntrySize() const { return entry_size_; }
  bool IsEmpty() const { return entries_ == nullptr; }

 private:
  void Free();

  int32_t dest_min_ = 0;
  int32_t entry_size_ = 0;
  uint8_t* entries_ = nullptr;
};
