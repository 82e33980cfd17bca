#include "pagewright/image/pixel_bucket.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_selection_ops.h"
#include "pagewright/image/pixel_simd.h"

namespace pagewright {
namespace {

// Visited value of a filled pixel in the contiguous fill.
constexpr uint8_t kFilled = 1;

// The contiguous fill's visited marks in a byte map (the selection's mask,
// left holding kFilled for the caller to clear), indexed from the area's
// top-left.
class ByteMarks {
 public:
  explicit ByteMarks(const MaskView& map) : map_(map) {}
  bool Test(int32_t i, int32_t j) const { return map_.Ref(i, j) != 0; }
  void Set(int32_t l, int32_t r, int32_t j) { std::memset(&map_.Ref(l, j), kFilled, static_cast<size_t>(r - l + 1)); }
#if defined(__x86_64__)
  // Bit k set when column i + k is marked (i + 15 inside the map).
  uint32_t Bits16(int32_t i, int32_t j) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&map_.Ref(i, j)));
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & 0xFFFF;
  }
#endif

 private:
  MaskView map_;
};

// A map of its own holds one bit a pixel: an eighth of the memory to clear
// and fault in, which on a large image costs more than the fill itself.
class BitMarks {
 public:
  // A spare word ends each row, so Bits16 may read a few bytes past the last
  // column.
  BitMarks(int32_t w, int32_t h)
      : stride_(static_cast<size_t>(w) / 64 + 2), words_(stride_ * static_cast<size_t>(h), 0) {}
  bool Test(int32_t i, int32_t j) const { return (Row(j)[i >> 6] >> (i & 63) & 1) != 0; }
  void Set(int32_t l, int32_t r, int32_t j) {
    uint64_t* row = Row(j);
    const int32_t a = l >> 6, b = r >> 6;
    const uint64_t first = ~uint64_t{0} << (l & 63), last = ~uint64_t{0} >> (63 - (r & 63));
    if (a == b) {
      row[a] |= first & last;
      return;
    }
    row[a] |= first;
    std::fill(row + a + 1, row + b, ~uint64_t{0});
    row[b] |= last;
  }
#if defined(__x86_64__)
  uint32_t Bits16(int32_t i, int32_t j) const {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(Row(j)) + (i >> 3), 4);
    return v >> (i & 7) & 0xFFFF;
  }
#endif

 private:
  uint64_t* Row(int32_t j) { return &words_[stride_ * static_cast<size_t>(j)]; }
  const uint64_t* Row(int32_t j) const { return &words_[stride_ * static_cast<size_t>(j)]; }
  size_t stride_;
  std::vector<uint64_t> words_;
};

// BucketQueueNeighbour's test without a selection (colour within the
// range, not yet visited) over 16 pixels at a time, and the span searches
// built on it; each returns where the per-pixel search is to go on. Columns
// passed to the marks are the area's.
class OpenRun {
 public:
  explicit OpenRun(const ColourRange& range) : usable_(false) {
#if defined(__x86_64__)
    usable_ = simd::HasSsse3();
    for (int k = 0; k < 3; ++k) {
      low_[k] = _mm_set1_epi8(static_cast<char>(range.low[k]));
      span_[k] = _mm_set1_epi8(static_cast<char>(range.span[k]));
    }
#else
    (void)range;
#endif
  }
  bool usable() const { return usable_; }

#if defined(__x86_64__)
  // Bit k set when pixel k of the 16 at px is open, `marked` holding their
  // marks; the colours are not read when all 16 are marked.
  __attribute__((target("ssse3"))) uint32_t Bits(const uint8_t* px, uint32_t marked) const {
    if (marked == 0xFFFF) return 0;
    __m128i c[3];
    simd::SplitRgb24(simd::Shuffles(), px, &c[0], &c[1], &c[2]);
    __m128i over = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) over = _mm_or_si128(over, _mm_subs_epu8(_mm_sub_epi8(c[k], low_[k]), span_[k]));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128()))) & ~marked;
  }

  // From column i (px at it; m the area's column) to the right while open,
  // whole blocks below end; *stopped when a closed pixel was met.
  template <typename Marks>
  int32_t Right(const uint8_t* px, const Marks& marks, int32_t m, int32_t j, int32_t i, int32_t end,
                bool* stopped) const {
    *stopped = false;
    for (; i + 16 <= end; i += 16, m += 16, px += 48) {
      const uint32_t bits = Bits(px, marks.Bits16(m, j));
      if (bits != 0xFFFF) {
        *stopped = true;
        return i + __builtin_ctz(~bits);
      }
    }
    return i;
  }

  // From column i - 1 leftwards while open, whole blocks from begin on: the
  // leftmost open column reached (px and m at column i).
  template <typename Marks>
  int32_t Left(const uint8_t* px, const Marks& marks, int32_t m, int32_t j, int32_t i, int32_t begin,
               bool* stopped) const {
    *stopped = false;
    for (; i - 16 >= begin; i -= 16, m -= 16) {
      px -= 48;
      const uint32_t bits = Bits(px, marks.Bits16(m - 16, j));
      if (bits != 0xFFFF) {
        *stopped = true;
        return i - (15 - (31 - __builtin_clz(~bits & 0xFFFF)));
      }
    }
    return i;
  }
#endif

 private:
  bool usable_;
#if defined(__x86_64__)
  __m128i low_[3], span_[3];
#endif
};

// Paints the n pixels from px; Normal at full opacity lays the colour itself,
// 16 pixels a copy.
template <int32_t kCode>
void PaintRun(uint8_t* px, int32_t n, const BucketSettings& st) {
  if (kCode == kBlendNormal && st.opacity == 255) {
    uint8_t block[48];
    for (int k = 0; k < 48; ++k) block[k] = static_cast<uint8_t>(ColourChannel(st.colour, k % 3));
    for (; n >= 16; n -= 16, px += 48) std::memcpy(px, block, 48);
    if (n > 0) std::memcpy(px, block, 3 * static_cast<size_t>(n));
    return;
  }
  for (; n > 0; --n, px += 3) BucketPixelWith<kCode>(px, st.colour, st.opacity);
}

template <int32_t kCode>
void FillGlobal(const BitmapView& image, const SelectionView* s, const PixelRect& area, const BucketSettings& st,
                const ColourRange& range, PixelRect* changed) {
  for (int32_t j = area.top; j < area.bottom; ++j) {
    uint8_t* px = image.Pixel(area.left, j);
    int32_t first = -1, last = -1;
    for (int32_t i = area.left; i < area.right; ++i, px += 3) {
      if ((s != nullptr && !s->Selected(i, j)) || !range.Contains(px)) continue;
      BucketPixelWith<kCode>(px, st.colour, st.opacity);
      if (first < 0) first = i;
      last = i;
    }
    if (first >= 0) changed->Add(PixelRect{first, j, last + 1, j + 1});
  }
}

// `BucketFloodFill` by spans over the eligible area `area` (the image, or the
// selection's clipped box): a run of open pixels of one row is filled at once
// and the rows above and below it are searched for runs to follow. The
// pixels filled, their visited marks and the changed rectangle are those of a
// fill that pushes one pixel at a time; a pixel is tested against the seed
// before it is painted, so painting never changes what matches.
// `BucketQueueNeighbour`'s test is `open`.
template <int32_t kCode, typename Marks>
void FloodFill(const BitmapView& image, const SelectionView* s, const PixelRect& area, const BucketSettings& st,
               const ColourRange& range, Marks& marks, int32_t x, int32_t y, PixelRect* changed) {
  const auto open = [&](int32_t i, int32_t j) {
    return (s == nullptr || s->Selected(i, j)) && !marks.Test(i - area.left, j - area.top) &&
           range.Contains(image.Pixel(i, j));
  };
  std::vector<PixelPoint> stack;
  const OpenRun run(range);
  const bool fast = s == nullptr && run.usable();
  const auto follow = [&](int32_t l, int32_t r, int32_t j) {
    if (j < area.top || j >= area.bottom) return;
    bool in_run = false;
    int32_t i = l;
#if defined(__x86_64__)
    if (fast) {
      const uint8_t* px = image.Pixel(i, j);
      for (; i + 16 <= r + 1; i += 16, px += 48) {
        const uint32_t bits = run.Bits(px, marks.Bits16(i - area.left, j - area.top));
        // A run starts at an open pixel whose left neighbour is not open.
        for (uint32_t starts = bits & ~(bits << 1 | (in_run ? 1u : 0u)); starts != 0; starts &= starts - 1) {
          stack.push_back({i + __builtin_ctz(starts), j});
        }
        in_run = (bits >> 15) != 0;
      }
    }
#endif
    for (; i <= r; ++i) {
      const bool o = open(i, j);
      if (o && !in_run) stack.push_back({i, j});
      in_run = o;
    }
  };
  // The seed is filled whatever its mark says.
  stack.push_back({x, y});
  bool first = true;
  while (!stack.empty()) {
    const PixelPoint p = stack.back();
    stack.pop_back();
    if (!first && !open(p.x, p.y)) continue;
    first = false;
    int32_t l = p.x, r = p.x;
    bool left_done = false, right_done = false;
#if defined(__x86_64__)
    if (fast) {
      const int32_t mj = p.y - area.top;
      l = run.Left(image.Pixel(l, p.y), marks, l - area.left, mj, l, area.left, &left_done);
      r = run.Right(image.Pixel(r + 1, p.y), marks, r + 1 - area.left, mj, r + 1, area.right, &right_done) - 1;
    }
#endif
    while (!left_done && l > area.left && open(l - 1, p.y)) --l;
    while (!right_done && r + 1 < area.right && open(r + 1, p.y)) ++r;
    marks.Set(l - area.left, r - area.left, p.y - area.top);
    PaintRun<kCode>(image.Pixel(l, p.y), r - l + 1, st);
    changed->Add(PixelRect{l, p.y, r + 1, p.y + 1});
    follow(l, r, p.y - 1);
    follow(l, r, p.y + 1);
  }
}

}  // namespace

bool BucketFill(const BitmapView& working, const SelectionView* selection,
                const BucketSettings& settings, int32_t x, int32_t y, PixelRect* changed) {
  if (!working.Usable() || ImageBytesPerPixel(working.format) != 3 || !working.Contains(x, y)) {
    return false;
  }
  const SelectionView* s = ActiveSelection(selection);
  PixelRect area{0, 0, working.width, working.height};
  if (s != nullptr) {
    area = s->ClippedBox(working.width, working.height);
    if (x < area.left || y < area.top || x >= area.right || y >= area.bottom || !s->Selected(x, y)) {
      return false;
    }
  }
  changed->SetEmpty();
  const ColourRange range(PixelColour(working.Pixel(x, y)), settings.tolerance & 0xFF);
  WithBlendCode(settings.code, [&](auto c) {
    constexpr int32_t kCode = decltype(c)::value;
    if (!settings.contiguous) {
      FillGlobal<kCode>(working, s, area, settings, range, changed);
    } else if (s == nullptr && selection != nullptr && selection->mask.Usable() &&
               selection->mask.width >= working.width && selection->mask.height >= working.height) {
      ByteMarks marks(selection->mask);
      FloodFill<kCode>(working, s, area, settings, range, marks, x, y, changed);
    } else {
      BitMarks marks(area.right - area.left, area.bottom - area.top);
      FloodFill<kCode>(working, s, area, settings, range, marks, x, y, changed);
    }
  });
  return true;
}

uint32_t PickColor(const BitmapView& working, int32_t x, int32_t y, int32_t sample_code) {
  if (!working.Usable() || ImageBytesPerPixel(working.format) < 3 || !working.Contains(x, y)) {
    return 0xC0C0C0;
  }
  const int32_t n = sample_code == 1 ? 3 : sample_code == 2 ? 5 : 1;
  const int32_t m = n / 2;
  int32_t sum[3] = {0, 0, 0};
  for (int32_t j = y - m; j <= y + m; ++j) {
    for (int32_t i = x - m; i <= x + m; ++i) {
      if (!working.Contains(i, j)) continue;
      const uint8_t* p = working.Pixel(i, j);
      sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
    }
  }
  const uint32_t blue = sum[0] / (n * n), green = sum[1] / (n * n), red = sum[2] / (n * n);
  return red | green << 8 | blue << 16;
}

}  // namespace pagewright
