#include "pagewright/image/pixel_bucket.h"

#include <algorithm>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_selection_ops.h"
#include "pagewright/image/pixel_simd.h"

namespace pagewright {
namespace {

// Visited value of a filled pixel in the contiguous fill.
constexpr uint8_t kFilled = 1;

// BucketQueueNeighbour's test without a selection (colour within the
// range, not yet visited) over 16 pixels at a time, and the span searches
// built on it; each returns where the per-pixel search is to go on.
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
  // Bit k set when pixel k of the 16 at px is open (its mark at marks).
  __attribute__((target("ssse3"))) uint32_t Bits(const uint8_t* px, const uint8_t* marks) const {
    __m128i c[3];
    simd::SplitRgb24(simd::Shuffles(), px, &c[0], &c[1], &c[2]);
    const __m128i zero = _mm_setzero_si128();
    __m128i over = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks));
    for (int k = 0; k < 3; ++k) over = _mm_or_si128(over, _mm_subs_epu8(_mm_sub_epi8(c[k], low_[k]), span_[k]));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(over, zero)));
  }

  // From column i (px and marks at it) to the right while open, whole
  // blocks below end; *stopped when a closed pixel was met.
  int32_t Right(const uint8_t* px, const uint8_t* marks, int32_t i, int32_t end, bool* stopped) const {
    *stopped = false;
    for (int32_t n = 0; i + 16 <= end; i += 16, n += 16) {
      const uint32_t bits = Bits(px + 3 * n, marks + n);
      if (bits != 0xFFFF) {
        *stopped = true;
        return i + __builtin_ctz(~bits);
      }
    }
    return i;
  }

  // From column i - 1 leftwards while open, whole blocks from begin on: the
  // leftmost open column reached (px and marks at column i).
  int32_t Left(const uint8_t* px, const uint8_t* marks, int32_t i, int32_t begin, bool* stopped) const {
    *stopped = false;
    for (int32_t n = -16; i - 16 >= begin; i -= 16, n -= 16) {
      const uint32_t bits = Bits(px + 3 * n, marks + n);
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

// The fill over the eligible area `area` (the image, or the selection's
// clipped box) with `visited` indexed from the area's top-left.
template <int32_t kCode>
void Fill(const BitmapView& image, const SelectionView* s, const PixelRect& area,
          const BucketSettings& st, const MaskView* visited, int32_t x, int32_t y,
          PixelRect* changed) {
  const ColourRange range(PixelColour(image.Pixel(x, y)), st.tolerance & 0xFF);
  if (visited == nullptr) {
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
    return;
  }
  // `BucketFloodFill` by spans: a run of open pixels of one row is filled at
  // once and the rows above and below it are searched for runs to follow.
  // The pixels filled, their visited marks (1) and the changed rectangle are
  // those of a fill that pushes one pixel at a time; a pixel is tested
  // against the seed before it is painted, so painting never changes what
  // matches. `BucketQueueNeighbour`'s test is `open`.
  const auto mark = [&](int32_t i, int32_t j) -> uint8_t& {
    return visited->Ref(i - area.left, j - area.top);
  };
  const auto open = [&](int32_t i, int32_t j) {
    return (s == nullptr || s->Selected(i, j)) && mark(i, j) == 0 &&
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
      const uint8_t* m = &mark(i, j);
      for (; i + 16 <= r + 1; i += 16, px += 48, m += 16) {
        const uint32_t bits = run.Bits(px, m);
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
      l = run.Left(image.Pixel(l, p.y), &mark(l, p.y), l, area.left, &left_done);
      r = run.Right(image.Pixel(r + 1, p.y), &mark(r + 1, p.y), r + 1, area.right, &right_done) - 1;
    }
#endif
    while (!left_done && l > area.left && open(l - 1, p.y)) --l;
    while (!right_done && r + 1 < area.right && open(r + 1, p.y)) ++r;
    uint8_t* px = image.Pixel(l, p.y);
    uint8_t* m = &mark(l, p.y);
    for (int32_t i = l; i <= r; ++i, px += 3) {
      *m++ = kFilled;
      BucketPixelWith<kCode>(px, st.colour, st.opacity);
    }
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
  std::vector<uint8_t> own;
  MaskView map;
  const MaskView* visited = nullptr;
  if (settings.contiguous) {
    if (s == nullptr && selection != nullptr && selection->mask.Usable() &&
        selection->mask.width >= working.width && selection->mask.height >= working.height) {
      map = selection->mask;
    } else {
      const int32_t w = area.right - area.left;
      const int32_t h = area.bottom - area.top;
      own.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
      map = MaskView{own.data(), w, h, w};
    }
    visited = &map;
  }
  WithBlendCode(settings.code, [&](auto c) {
    Fill<decltype(c)::value>(working, s, area, settings, visited, x, y, changed);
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
