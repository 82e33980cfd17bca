#include "pagewright/image/pixel_selection_ops.h"

#include <algorithm>
#include <cstring>

#include "pagewright/image/pixel_simd.h"

namespace pagewright {
namespace {

bool MaskCovers(const MaskView& mask, const BitmapView& image) {
  return mask.Usable() && mask.width >= image.width && mask.height >= image.height;
}

bool Rgb24(const BitmapView& image) {
  return image.Usable() && ImageBytesPerPixel(image.format) == 3;
}

#if defined(__x86_64__)
// The global wand's one pass over a row: ORs 1 into the marks of the pixels
// that match and sets bit i of `selected` (32 pixels a word) where mark i is
// then not zero. 32 pixels a step; returns the pixels done.
__attribute__((target("avx2"))) int32_t MarkRowAvx2(const ColourRange& range, const uint8_t* row, uint8_t* marks,
                                                    int32_t width, uint32_t* selected) {
  const simd::Rgb24Shuffles& s = simd::Shuffles();
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
  __m256i low[3], span[3];
  for (int k = 0; k < 3; ++k) {
    low[k] = _mm256_set1_epi8(static_cast<char>(range.low[k]));
    span[k] = _mm256_set1_epi8(static_cast<char>(range.span[k]));
  }
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    __m256i c[3];
    simd::SplitRgb24x2(s, row + 3 * static_cast<ptrdiff_t>(x), &c[0], &c[1], &c[2]);
    // The split puts pixels 0-15 in the low lane and 16-31 in the high one,
    // as the marks lie.
    __m256i over = zero;
    for (int k = 0; k < 3; ++k) {
      over = _mm256_or_si256(over, _mm256_subs_epu8(_mm256_sub_epi8(c[k], low[k]), span[k]));
    }
    __m256i* m = reinterpret_cast<__m256i*>(marks + x);
    const __m256i marked = _mm256_or_si256(_mm256_loadu_si256(m), _mm256_and_si256(_mm256_cmpeq_epi8(over, zero), one));
    _mm256_storeu_si256(m, marked);
    selected[x / 32] = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(marked, zero)));
  }
  return x;
}

// Channel k of 64 pixels from their 192 bytes.
struct Rgb24Channels {
  simd::Gather192 channel[3];
  Rgb24Channels() {
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 64; ++j) channel[k].Set(j, 3 * j + k);
    }
  }
};

// MarkRowAvx2 on 64 pixels a step.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t MarkRowAvx512(const ColourRange& range,
                                                                             const uint8_t* row, uint8_t* marks,
                                                                             int32_t width, uint32_t* selected) {
  static const Rgb24Channels g;
  const __m512i one = _mm512_set1_epi8(1);
  __m512i low[3], span[3];
  for (int k = 0; k < 3; ++k) {
    low[k] = _mm512_set1_epi8(static_cast<char>(range.low[k]));
    span[k] = _mm512_set1_epi8(static_cast<char>(range.span[k]));
  }
  int32_t x = 0;
  for (; x + 64 <= width; x += 64) {
    const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
    const __m512i z0 = _mm512_loadu_si512(p), z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128);
    __m512i over = _mm512_setzero_si512();
    for (int k = 0; k < 3; ++k) {
      const __m512i c = simd::GatherBytes(g.channel[k], z0, z1, z2);
      over = _mm512_or_si512(over, _mm512_subs_epu8(_mm512_sub_epi8(c, low[k]), span[k]));
    }
    const __mmask64 match = _mm512_testn_epi8_mask(over, over);
    const __m512i marked = _mm512_or_si512(_mm512_loadu_si512(marks + x), _mm512_maskz_mov_epi8(match, one));
    _mm512_storeu_si512(marks + x, marked);
    const uint64_t bits = _mm512_test_epi8_mask(marked, marked);
    selected[x / 32] = static_cast<uint32_t>(bits);
    selected[x / 32 + 1] = static_cast<uint32_t>(bits >> 32);
  }
  return x;
}
#endif

// The global wand's pass over row y: marks as MarkRowAvx2, the selected
// bits of the whole row (words past the width's last bit clear).
void MarkRow(const ColourRange& range, const uint8_t* row, uint8_t* marks, int32_t width, uint32_t* selected) {
  int32_t x = 0;
#if defined(__x86_64__)
  if (simd::HasAvx512Vbmi()) x = MarkRowAvx512(range, row, marks, width, selected);
  if (simd::HasAvx2()) x += MarkRowAvx2(range, row + 3 * static_cast<ptrdiff_t>(x), marks + x, width - x, selected + x / 32);
#endif
  for (int32_t i = x / 32; i < (width + 31) / 32; ++i) selected[i] = 0;
  for (const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x); x < width; ++x, p += 3) {
    marks[x] |= range.Contains(p) ? 1 : 0;
    selected[x / 32] |= static_cast<uint32_t>(marks[x] != 0) << (x % 32);
  }
}

// The border points of a row from the selected bits of it and of the rows
// above and below (null outside the image): a selected pixel whose four
// neighbours are not all selected. `words` of 32 pixels, bits past the
// width clear.
inline uint32_t BorderWord(const uint32_t* here, const uint32_t* up, const uint32_t* down, int32_t i, int32_t words) {
  const uint32_t s = here[i];
  if (s == 0 || up == nullptr || down == nullptr) return s;
  const uint32_t left = s << 1 | (i > 0 ? here[i - 1] >> 31 : 0);
  const uint32_t right = s >> 1 | (i + 1 < words ? here[i + 1] << 31 : 0);
  return s & ~(up[i] & down[i] & left & right);
}

// The border points of row j (BorderWord), counted.
__attribute__((always_inline)) inline size_t CountBorderPointsWith(const uint32_t* bits, int32_t j, int32_t h,
                                                                  int32_t words) {
  const uint32_t* here = bits + static_cast<ptrdiff_t>(j) * words;
  const uint32_t* up = j > 0 ? here - words : nullptr;
  const uint32_t* down = j + 1 < h ? here + words : nullptr;
  size_t count = 0;
  for (int32_t i = 0; i < words; ++i) count += static_cast<size_t>(__builtin_popcount(BorderWord(here, up, down, i, words)));
  return count;
}

#if defined(__x86_64__)
__attribute__((target("popcnt"))) size_t CountBorderPointsPopcnt(const uint32_t* bits, int32_t j, int32_t h,
                                                                  int32_t words) {
  return CountBorderPointsWith(bits, j, h, words);
}
#endif

size_t CountBorderPoints(const uint32_t* bits, int32_t j, int32_t h, int32_t words) {
#if defined(__x86_64__)
  if (simd::HasAvx2()) return CountBorderPointsPopcnt(bits, j, h, words);
#endif
  return CountBorderPointsWith(bits, j, h, words);
}

// Writes the border points of row j (BorderWord) from out on, in column
// order; returns the end of those written. Room for 32 more points past the
// end must be there.
__attribute__((always_inline)) inline PixelPoint* BorderPointsWith(const uint32_t* bits, int32_t j, int32_t h,
                                                                  int32_t words, PixelPoint* out) {
  const uint32_t* here = bits + static_cast<ptrdiff_t>(j) * words;
  const uint32_t* up = j > 0 ? here - words : nullptr;
  const uint32_t* down = j + 1 < h ? here + words : nullptr;
  for (int32_t i = 0; i < words; ++i) {
    for (uint32_t b = BorderWord(here, up, down, i, words); b != 0; b &= b - 1) {
      *out++ = PixelPoint{32 * i + __builtin_ctz(b), j};
    }
  }
  return out;
}

#if defined(__x86_64__)
// For each byte, the positions of its set bits in order.
struct BitPositions {
  alignas(32) int32_t at[256][8];
  BitPositions() {
    for (int v = 0; v < 256; ++v) {
      int n = 0;
      for (int b = 0; b < 8; ++b) {
        if (v >> b & 1) at[v][n++] = b;
      }
      for (; n < 8; ++n) at[v][n] = 0;
    }
  }
};

// BorderPointsWith without a branch a point: eight columns a step, all eight
// points written and the end moved by the count of those that are.
__attribute__((target("avx2,popcnt"))) PixelPoint* BorderPointsAvx2(const uint32_t* bits, int32_t j, int32_t h,
                                                                    int32_t words, PixelPoint* out) {
  static const BitPositions positions;
  const uint32_t* here = bits + static_cast<ptrdiff_t>(j) * words;
  const uint32_t* up = j > 0 ? here - words : nullptr;
  const uint32_t* down = j + 1 < h ? here + words : nullptr;
  const __m256i row = _mm256_set1_epi32(j);
  for (int32_t i = 0; i < words; ++i) {
    const uint32_t b = BorderWord(here, up, down, i, words);
    for (int32_t q = 0; q < 4; ++q) {
      const uint32_t byte = b >> (8 * q) & 0xFF;
      const __m256i x = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(positions.at[byte])),
                                         _mm256_set1_epi32(32 * i + 8 * q));
      // The unpacks keep to their lanes: lo holds points 0-1 and 4-5, hi 2-3
      // and 6-7. Four 128-bit stores put them in order, where two lane
      // permutes would cost several times more on processors that split
      // 256-bit instructions in halves.
      const __m256i lo = _mm256_unpacklo_epi32(x, row), hi = _mm256_unpackhi_epi32(x, row);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(lo));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), _mm256_castsi256_si128(hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm256_extracti128_si256(lo, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 6), _mm256_extracti128_si256(hi, 1));
      out += __builtin_popcount(byte);
    }
  }
  return out;
}
#endif

PixelPoint* BorderPoints(const uint32_t* bits, int32_t j, int32_t h, int32_t words, PixelPoint* out) {
#if defined(__x86_64__)
  if (simd::HasAvx2()) return BorderPointsAvx2(bits, j, h, words, out);
#endif
  return BorderPointsWith(bits, j, h, words, out);
}

}  // namespace

void MagicWandSelect(const BitmapView& image, const MaskView& mask, int32_t x, int32_t y,
                     int32_t tolerance, bool contiguous, std::vector<PixelPoint>* region) {
  if (!Rgb24(image) || !MaskCovers(mask, image) || !image.Contains(x, y)) return;
  const uint32_t seed = PixelColour(image.Pixel(x, y));
  tolerance &= 0xFF;
  const int32_t w = image.width;
  const int32_t h = image.height;
  const auto matches = [&](int32_t i, int32_t j) {
    return ColorWithinTolerance(image.Pixel(i, j), seed, tolerance);
  };
  // A selected pixel is a border point when a 4-neighbour lies outside the
  // image or does not match.
  const auto border = [&](int32_t i, int32_t j) {
    return j == 0 || i == w - 1 || j == h - 1 || i == 0 || !matches(i, j - 1) ||
           !matches(i + 1, j) || !matches(i, j + 1) || !matches(i - 1, j);
  };
  if (!contiguous) {
    // Every match is marked first; then a selected pixel is a border point
    // when a 4-neighbour is outside the image or unselected (a neighbour
    // counts when selected or matching, and after the first pass the marks
    // are the matches). One pass marks and keeps a bit a pixel for what is
    // selected; the border points are counted from the bits as the rows
    // below them come, so the point list grows once.
    const ColourRange range(seed, tolerance);
    const int32_t words = (w + 31) / 32;
    std::vector<uint32_t> bits(static_cast<size_t>(words) * static_cast<size_t>(h));
    const auto row_bits = [&](int32_t j) { return bits.data() + static_cast<ptrdiff_t>(j) * words; };
    size_t count = 0;
    for (int32_t j = 0; j < h; ++j) {
      MarkRow(range, image.Row(j), &mask.Ref(0, j), w, row_bits(j));
      if (region != nullptr && j > 0) count += CountBorderPoints(bits.data(), j - 1, h, words);
    }
    if (region == nullptr) return;
    count += CountBorderPoints(bits.data(), h - 1, h, words);
    region->reserve(region->size() + count);
    // Through a small buffer: appending a block is a copy.
    const size_t row_room = static_cast<size_t>(words) * 32 + 8;
    std::vector<PixelPoint> block(std::max<size_t>(4096, 2 * row_room));
    PixelPoint* const begin = block.data();
    PixelPoint* end = begin;
    for (int32_t j = 0; j < h; ++j) {
      if (static_cast<size_t>(end - begin) + row_room > block.size()) {
        region->insert(region->end(), begin, end);
        end = begin;
      }
      end = BorderPoints(bits.data(), j, h, words, end);
    }
    region->insert(region->end(), begin, end);
    return;
  }
  // An explicit stack: an image of one colour is millions of pixels deep.
  std::vector<PixelPoint> stack;
  const auto visit = [&](int32_t i, int32_t j) {
    if (border(i, j) && region != nullptr) region->push_back({i, j});
    const auto queue = [&](int32_t a, int32_t b) {
      if (a < 0 || b < 0 || a >= w || b >= h || mask.Ref(a, b) != 0 || !matches(a, b)) return;
      mask.Ref(a, b) = 2;
      stack.push_back({a, b});
    };
    queue(i, j - 1);
    queue(i + 1, j);
    queue(i, j + 1);
    queue(i - 1, j);
  };
  mask.Ref(x, y) = 1;
  visit(x, y);
  while (!stack.empty()) {
    const PixelPoint p = stack.back();
    stack.pop_back();
    mask.Ref(p.x, p.y) = 1;
    visit(p.x, p.y);
  }
}

PixelRect LiftBox(const BitmapView& working, const SelectionView* selection) {
  const SelectionView* s = ActiveSelection(selection);
  if (s == nullptr || !working.Usable()) return PixelRect{};
  return s->ClippedBox(working.width, working.height);
}

void LiftPixels(const BitmapView& working, const SelectionView& s, const PixelRect& box,
                uint32_t colour, bool cut, const BitmapView& floating) {
  if (!Rgb24(working) || !floating.Usable() || ImageBytesPerPixel(floating.format) != 4) return;
  const PixelRect clipped = s.ClippedBox(working.width, working.height);
  if (!(clipped == box) || floating.width < box.right - box.left ||
      floating.height < box.bottom - box.top) {
    return;
  }
  const uint8_t c[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  for (int32_t y = box.top; y < box.bottom; ++y) {
    uint8_t* f = floating.Row(y - box.top);
    for (int32_t x = box.left; x < box.right; ++x, f += 4) {
      if (!s.Takes(x, y)) {
        f[0] = f[1] = f[2] = 255;
        f[3] = 0;
        continue;
      }
      uint8_t* p = working.Pixel(x, y);
      f[0] = p[0], f[1] = p[1], f[2] = p[2], f[3] = 255;
      if (cut) p[0] = c[0], p[1] = c[1], p[2] = c[2];
    }
  }
}

int32_t FillSelection(const BitmapView& working, const SelectionView* selection, uint32_t colour,
                      PixelRect* changed) {
  changed->SetEmpty();
  if (!Rgb24(working)) return 0;
  const uint8_t c[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  const SelectionView* s = ActiveSelection(selection);
  const PixelRect box = s ? s->ClippedBox(working.width, working.height)
                          : PixelRect{0, 0, working.width, working.height};
  if (s != nullptr && box.Empty()) return 0;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (int32_t x = box.left; x < box.right; ++x) {
      if (s != nullptr && !s->Takes(x, y)) continue;
      uint8_t* p = working.Pixel(x, y);
      p[0] = c[0], p[1] = c[1], p[2] = c[2];
    }
  }
  *changed = box;
  return 1;
}

namespace {

// Exchanges P and Q by their selection state; the place a selected pixel
// leaves turns white (the first three bytes, as many as the pixel has).
void FlipPair(uint8_t* p, uint8_t* q, bool p_selected, bool q_selected, int32_t bpp) {
  if (!p_selected && !q_selected) return;
  uint8_t t[4];
  std::memcpy(t, p, bpp);
  std::memcpy(p, q, bpp);
  std::memcpy(q, t, bpp);
  const int32_t white = std::min(bpp, 3);
  if (!q_selected) std::memset(p, 255, white);
  if (!p_selected) std::memset(q, 255, white);
}

void FlipMaskRows(const MaskView& m, const PixelRect& r) {
  const PixelRect c{r.left, r.top, std::min(r.right, m.width), std::min(r.bottom, m.height)};
  if (c.Empty()) return;
  // Mirrored over the rows of the box, so rows beyond the mask have no pair:
  // only pairs whose both rows exist are exchanged.
  for (int32_t i = 0; i < (r.bottom - r.top) / 2; ++i) {
    const int32_t a = r.top + i;
    const int32_t b = r.bottom - 1 - i;
    if (b >= m.height) continue;
    std::swap_ranges(&m.Ref(c.left, a), &m.Ref(c.left, a) + (c.right - c.left), &m.Ref(c.left, b));
  }
}

void FlipMaskColumns(const MaskView& m, const PixelRect& r) {
  for (int32_t y = r.top; y < std::min(r.bottom, m.height); ++y) {
    for (int32_t j = 0; j < (r.right - r.left) / 2; ++j) {
      const int32_t a = r.left + j;
      const int32_t b = r.right - 1 - j;
      if (b >= m.width) continue;
      std::swap(m.Ref(a, y), m.Ref(b, y));
    }
  }
}

}  // namespace

PixelRect FlipVertical(const BitmapView& image, const MaskView* soft_mask,
                       const SelectionView* selection) {
  if (!image.Usable() || image.width == 0 || image.height == 0) return PixelRect{};
  const int32_t bpp = ImageBytesPerPixel(image.format);
  const SelectionView* s = ActiveSelection(selection);
  const bool has_mask = soft_mask != nullptr && soft_mask->Usable();
  if (s == nullptr) {
    std::vector<uint8_t> row(static_cast<size_t>(image.pitch));
    for (int32_t i = 0; i < image.height / 2; ++i) {
      uint8_t* a = image.Row(i);
      uint8_t* b = image.Row(image.height - 1 - i);
      std::memcpy(row.data(), a, row.size());
      std::memcpy(a, b, row.size());
      std::memcpy(b, row.data(), row.size());
    }
    if (has_mask) FlipMaskRows(*soft_mask, PixelRect{0, 0, soft_mask->width, soft_mask->height});
    return PixelRect{0, 0, image.width, image.height};
  }
  const PixelRect box = s->ClippedBox(image.width, image.height);
  const int32_t h = box.bottom - box.top;
  for (int32_t i = 0; i < h / 2; ++i) {
    const int32_t ya = box.top + i;
    const int32_t yb = box.bottom - 1 - i;
    for (int32_t x = box.left; x < box.right; ++x) {
      FlipPair(image.Pixel(x, ya), image.Pixel(x, yb), s->Selected(x, ya), s->Selected(x, yb), bpp);
    }
  }
  if (has_mask) FlipMaskRows(*soft_mask, box);
  return box;
}

PixelRect FlipHorizontal(const BitmapView& image, const MaskView* soft_mask,
                         const SelectionView* selection) {
  if (!image.Usable() || image.width == 0 || image.height == 0) return PixelRect{};
  const int32_t bpp = ImageBytesPerPixel(image.format);
  const SelectionView* s = ActiveSelection(selection);
  const bool has_mask = soft_mask != nullptr && soft_mask->Usable();
  const PixelRect box = s ? s->ClippedBox(image.width, image.height)
                          : PixelRect{0, 0, image.width, image.height};
  const int32_t w = box.right - box.left;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (int32_t j = 0; j < w / 2; ++j) {
      const int32_t xa = box.left + j;
      const int32_t xb = box.right - 1 - j;
      if (s == nullptr) {
        FlipPair(image.Pixel(xa, y), image.Pixel(xb, y), true, true, bpp);
      } else {
        FlipPair(image.Pixel(xa, y), image.Pixel(xb, y), s->Selected(xa, y), s->Selected(xb, y), bpp);
      }
    }
  }
  if (has_mask) {
    FlipMaskColumns(*soft_mask, s ? box : PixelRect{0, 0, soft_mask->width, soft_mask->height});
  }
  return box;
}

}  // namespace pagewright
