#include "graphics/resample_weights.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "graphics/dib_format.h"

namespace {

struct BicubicTableData {
  int32_t v[513];
};

// w(t) = 1 - 2t^2 + t^3 on [0, 1], 4 - 8t + 5t^2 - t^3 on (1, 2).
constexpr BicubicTableData MakeBicubicTable() {
  BicubicTableData table{};
  for (int i = 0; i <= 512; ++i) {
    const double t = i / 256.0;
    const double w = t <= 1 ? 1 - 2 * t * t + t * t * t : 4 - 8 * t + 5 * t * t - t * t * t;
    table.v[i] = static_cast<int32_t>(256 * w + 0.5);  // truncates toward zero
  }
  return table;
}

constexpr BicubicTableData kBicubicTable = MakeBicubicTable();

// Half away from zero.
int32_t RoundWeight(double value) { return static_cast<int32_t>(value >= 0 ? value + 0.5 : value - 0.5); }

inline int32_t Clamp(int64_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : static_cast<int32_t>(value);
}

// Rounding each weight on its own lets an entry sum to a little more or less
// than one (a flat white area would shrink to 254); the remainder goes to the
// largest weight, so flat areas stay flat.
void Normalise(int32_t* weights, int32_t count) {
  int32_t sum = 0;
  int32_t largest = 0;
  for (int32_t k = 0; k < count; ++k) {
    sum += weights[k];
    if (weights[k] > weights[largest]) largest = k;
  }
  if (sum != 0) weights[largest] += ZV_WEIGHT_ONE - sum;
}

}  // namespace

const int32_t (&ZV_BicubicTable)[513] = kBicubicTable.v;

int32_t ZV_StretchedFormat(int32_t format, bool has_palette) {
  switch (format) {
    case ZV_FMT_RGB1:
      return ZV_FMT_RGB8;
    case ZV_FMT_MASK1:
      return ZV_FMT_MASK8;
    case ZV_FMT_CMYK1:
      return ZV_FMT_CMYK8;
    case ZV_FMT_RGB8:
      return has_palette ? ZV_FMT_RGB24 : format;
    case ZV_FMT_RGB8A:
      return has_palette ? ZV_FMT_RGB24A : format;
    case ZV_FMT_CMYK8:
      return has_palette ? ZV_FMT_CMYK32 : format;
    case ZV_FMT_CMYK8A:
      return has_palette ? ZV_FMT_CMYK32A : format;
    default:
      return format;
  }
}

int32_t ZV_EffectiveStretchFlags(int32_t flags, int32_t dest_width, int32_t dest_height, int32_t src_width,
                                 int32_t src_height) {
  if (flags & ZV_STRETCH_NOSMOOTH) return flags & ZV_STRETCH_QUICK ? 0x104 : ZV_STRETCH_NOSMOOTH;
  if ((flags & (ZV_STRETCH_BILINEAR | ZV_STRETCH_BICUBIC)) || dest_width == 0) return flags;
  // In 64 bits: the area times 8 overflows 32 bits from 16384 x 16384 on.
  const int64_t limit = static_cast<int64_t>(src_width) * src_height * 8 / std::llabs(dest_width);
  return std::llabs(dest_height) < limit ? ZV_STRETCH_BILINEAR : flags;
}

CZV_ResampleWeights::~CZV_ResampleWeights() { Free(); }

void CZV_ResampleWeights::Free() {
  ZV_Release(entries_, 0);
  entries_ = nullptr;
  entry_size_ = 0;
  dest_min_ = 0;
}

bool CZV_ResampleWeights::Calc(int32_t dest_len, int32_t dest_min, int32_t dest_max, int32_t src_len,
                               int32_t src_min, int32_t src_max, int32_t flags) {
  Free();
  if (dest_len == 0 || src_len <= 0 || dest_min >= dest_max || src_min < 0 || src_min >= src_max ||
      src_max > src_len)
    return false;
  const int64_t length = std::llabs(dest_len);
  if (dest_min < 0 || dest_max > length) return false;
  // A mirrored destination pixel p is the plain pixel length - 1 - p: computed
  // that way, a negative size gives exactly the mirror of the positive one.
  const bool mirror = dest_len < 0;
  const double scale = static_cast<double>(src_len) / static_cast<double>(length);
  const bool area = !(flags & ZV_STRETCH_NOSMOOTH) && scale >= 1;
  const bool bilinear = !area && (flags & ZV_STRETCH_BILINEAR);
  const bool bicubic = !area && !bilinear && (flags & ZV_STRETCH_BICUBIC);
  const int64_t entry_size = (static_cast<int64_t>(std::ceil(scale)) + (bicubic ? 3 : 1)) * 4 + 8;
  if (entry_size > 0x3FFFFFFC || 0x3FFFFFFC / entry_size < dest_max - dest_min) return false;
  const size_t size = static_cast<size_t>(entry_size) * static_cast<size_t>(dest_max - dest_min);
  entries_ = static_cast<uint8_t*>(ZV_Allocate(size, 1, ZV_ALLOC_MAY_FAIL));
  if (!entries_) return false;
  std::memset(entries_, 0, size);
  entry_size_ = static_cast<int32_t>(entry_size);
  dest_min_ = dest_min;
  const int32_t max_taps = static_cast<int32_t>((entry_size - 8) / 4);
  const int32_t src_last = src_max - 1;

  for (int32_t p = dest_min; p < dest_max; ++p) {
    Entry* entry = reinterpret_cast<Entry*>(entries_ + static_cast<size_t>(p - dest_min) * entry_size_);
    int32_t* weights = entry->weights();
    const int64_t q = mirror ? length - 1 - p : p;
    if (area) {
      const double s0 = scale * static_cast<double>(q);
      const double s1 = s0 + scale;
      int32_t first = Clamp(static_cast<int64_t>(std::floor(s0)), src_min, INT32_MAX);
      int32_t last = Clamp(static_cast<int64_t>(std::ceil(s1)), INT32_MIN, src_last);
      if (last < first) {
        if (first > src_last) first = src_last;
        entry->first = entry->last = first;
        weights[0] = 0;
        continue;
      }
      // The run never holds more than ceil(scale) + 1 pixels; rounding cannot
      // make it longer, but the table is not written past an entry.
      if (last - first + 1 > max_taps) last = first + max_taps - 1;
      entry->first = first;
      for (int32_t j = first; j <= last; ++j) {
        // The pixel's extent in destination units, cut to [q, q + 1].
        double lo = j / scale, hi = (j + 1) / scale;
        if (lo < static_cast<double>(q)) lo = static_cast<double>(q);
        if (hi > static_cast<double>(q + 1)) hi = static_cast<double>(q + 1);
        const int32_t weight = hi > lo ? RoundWeight((hi - lo) * ZV_WEIGHT_ONE) : 0;
        if (weight == 0 && j == last && j > first) {
          last = j - 1;
          break;
        }
        weights[j - first] = weight;
      }
      entry->last = last;
      Normalise(weights, last - first + 1);
      continue;
    }
    const double pos = scale * (static_cast<double>(q) + 0.5);
    if (bilinear) {
      const int32_t first = Clamp(static_cast<int64_t>(std::floor(pos - 0.5)), src_min, src_last);
      const int32_t last = Clamp(static_cast<int64_t>(std::floor(pos + 0.5)), src_min, src_last);
      entry->first = first;
      if (first >= last) {
        entry->last = first;
        weights[0] = ZV_WEIGHT_ONE;
      } else {
        entry->last = last;
        weights[1] = RoundWeight((pos - first - 0.5) * ZV_WEIGHT_ONE);
        weights[0] = ZV_WEIGHT_ONE - weights[1];
      }
    } else if (bicubic) {
      const int64_t start = static_cast<int64_t>(std::floor(pos - 0.5));
      const int32_t d = RoundWeight((pos - static_cast<double>(start) - 0.5) * 256);
      const int32_t taps[4] = {ZV_BicubicTable[256 + d], ZV_BicubicTable[d], ZV_BicubicTable[256 - d],
                               ZV_BicubicTable[512 - d]};
      const int32_t first = Clamp(start - 1, src_min, src_last);
      const int32_t last = Clamp(start + 2, src_min, src_last);
      entry->first = first;
      entry->last = last;
      // Taps clamped onto the same edge pixel add up there. The rounding
      // remainder goes to the pixel of the heavier middle tap, which a clamp
      // does not move to another value: clipped and whole stretches agree.
      int32_t sum = 0;
      for (int k = 0; k < 4; ++k) {
        weights[Clamp(start - 1 + k, src_min, src_last) - first] += taps[k] * 256;
        sum += taps[k] * 256;
      }
      weights[Clamp(d <= 128 ? start : start + 1, src_min, src_last) - first] += ZV_WEIGHT_ONE - sum;
    } else {
      entry->first = entry->last = Clamp(static_cast<int64_t>(std::floor(pos)), src_min, src_last);
      weights[0] = ZV_WEIGHT_ONE;
    }
  }
  return true;
}
