#include "pagewright/image/pixel_bucket.h"

#include <algorithm>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_selection_ops.h"

namespace pagewright {
namespace {

// Visited value of a filled pixel in the contiguous fill.
constexpr uint8_t kFilled = 1;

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
  const auto follow = [&](int32_t l, int32_t r, int32_t j) {
    if (j < area.top || j >= area.bottom) return;
    bool in_run = false;
    for (int32_t i = l; i <= r; ++i) {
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
    while (l > area.left && open(l - 1, p.y)) --l;
    while (r + 1 < area.right && open(r + 1, p.y)) ++r;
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
