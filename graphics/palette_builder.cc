#include "graphics/palette_builder.h"

#include <cstring>

#include "core/memory.h"
#include "graphics/dib.h"

namespace {

// The lower corner of a bucket as R, G, B.
inline void KeyColour(int32_t key, int32_t& r, int32_t& g, int32_t& b) {
  r = key >> 4 & 0xF0;
  g = key & 0xF0;
  b = key << 4 & 0xF0;
}

}  // namespace

CZV_PaletteBuilder::~CZV_PaletteBuilder() {
  ZV_Release(palette_, 0);
  ZV_Release(counts_, 0);
  ZV_Release(keys_, 0);
}

bool CZV_PaletteBuilder::Allocate() {
  if (!palette_) palette_ = static_cast<uint32_t*>(ZV_Allocate(256, sizeof(uint32_t), 0));
  if (!counts_) counts_ = static_cast<uint32_t*>(ZV_Allocate(4096, sizeof(uint32_t), 0));
  if (!keys_) keys_ = static_cast<int32_t*>(ZV_Allocate(4096, sizeof(int32_t), 0));
  return palette_ && counts_ && keys_;
}

// The quicksort fixes the order of equal counts, and with it which of them
// get palette entries: keep it step for step.
void CZV_PaletteBuilder::Sort(int32_t lo, int32_t hi) {
  while (lo < hi) {
    const int32_t p = Partition(lo, hi);
    Sort(lo, p - 1);
    lo = p + 1;
  }
}

int32_t CZV_PaletteBuilder::Partition(int32_t lo, int32_t hi) {
  const uint32_t pivot_count = counts_[lo];
  const int32_t pivot_key = keys_[lo];
  while (lo < hi) {
    while (lo < hi && counts_[hi] >= pivot_count) --hi;
    if (lo < hi) {
      counts_[lo] = counts_[hi];
      keys_[lo] = keys_[hi];
      ++lo;
    }
    while (lo < hi && counts_[lo] <= pivot_count) ++lo;
    if (lo < hi) {
      counts_[hi] = counts_[lo];
      keys_[hi] = keys_[lo];
      --hi;
    }
  }
  counts_[lo] = pivot_count;
  keys_[lo] = pivot_key;
  return lo;
}

bool CZV_PaletteBuilder::Reduce(const CZV_DIBSource* source, int32_t src_left, int32_t src_top, int32_t width,
                                int32_t height, uint8_t* dest, int32_t dest_pitch) {
  const int32_t bytes = source->GetBPP() / 8;
  if ((bytes != 3 && bytes != 4) || source->IsCmyk() || !Allocate()) return false;
  std::memset(counts_, 0, 4096 * sizeof(uint32_t));
  std::memset(keys_, 0, 4096 * sizeof(int32_t));
  const int32_t source_width = source->GetWidth();
  for (int32_t row = 0; row < source->GetHeight(); ++row) {
    const uint8_t* p = source->GetScanline(row);
    if (!p) return false;
    for (int32_t x = 0; x < source_width; ++x, p += bytes) ++counts_[Key(p[0], p[1], p[2])];
  }
  int32_t n = 0;
  for (int32_t key = 0; key < 4096; ++key) {
    if (counts_[key] == 0) continue;
    counts_[n] = counts_[key];
    keys_[n] = key;
    ++n;
  }
  for (int32_t i = n; i < 4096; ++i) keys_[i] = 0;
  key_count_ = n;
  Sort(0, n - 1);

  // The 256 most frequent buckets, most frequent first; fewer buckets leave
  // the rest reading zero keys (opaque black).
  uint8_t position_index[4096];
  for (int32_t j = 0; j < 256; ++j) {
    int32_t p = n - 1 - j;
    if (p < 0) p += 256;
    int32_t r, g, b;
    KeyColour(keys_[p], r, g, b);
    palette_[j] = 0xFF000000u | static_cast<uint32_t>(r << 16 | g << 8 | b);
    position_index[p] = static_cast<uint8_t>(j);
  }
  // The rarer buckets take the nearest entry, the first of equal distances.
  for (int32_t p = 0; p < n - 256; ++p) {
    int32_t r, g, b;
    KeyColour(keys_[p], r, g, b);
    int32_t best = 1000000;
    int32_t index = 0;
    for (int32_t j = 0; j < 256; ++j) {
      const int32_t dr = r - static_cast<int32_t>(palette_[j] >> 16 & 0xFF);
      const int32_t dg = g - static_cast<int32_t>(palette_[j] >> 8 & 0xFF);
      const int32_t db = b - static_cast<int32_t>(palette_[j] & 0xFF);
      const int32_t distance = dr * dr + dg * dg + db * db;
      if (distance < best) {
        best = distance;
        index = j;
      }
    }
    position_index[p] = static_cast<uint8_t>(index);
  }
  // Keys are unique after compaction, so a table from key to index gives what
  // a search of the positions would.
  uint8_t key_index[4096];
  for (int32_t p = 0; p < n; ++p) key_index[keys_[p]] = position_index[p];
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* p = source->GetScanline(src_top + row);
    if (!p) return false;
    p += static_cast<size_t>(src_left) * bytes;
    uint8_t* out = dest + static_cast<size_t>(row) * dest_pitch;
    for (int32_t x = 0; x < width; ++x, p += bytes) out[x] = key_index[Key(p[0], p[1], p[2])];
  }
  return true;
}
