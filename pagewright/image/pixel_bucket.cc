#include "pagewright/image/pixel_bucket.h"

#include <algorithm>
#include <vector>

#include "pagewright/image/pixel_blend.h"
#include "pagewright/image/pixel_selection_ops.h"

namespace pagewright {
namespace {

// Visited values of the contiguous fill.
constexpr uint8_t kFilled = 1;
constexpr uint8_t kQueued = 2;

// The fill over the eligible area `area` (the image, or the selection's
// clipped box) with `visited` indexed from the area's top-left.
template <int32_t kCode>
void Fill(const BitmapView& image, const SelectionView* s, const PixelRect& area,
          const BucketSettings& st, const MaskView* visited, int32_t x, int32_t y,
          PixelRect* changed) {
  const uint32_t seed = PixelColour(image.Pixel(x, y));
  const int32_t tolerance = st.tolerance & 0xFF;
  const auto eligible = [&](int32_t i, int32_t j) {
    return i >= area.left && j >= area.top && i < area.right && j < area.bottom &&
           (s == nullptr || s->Selected(i, j));
  };
  const auto matches = [&](int32_t i, int32_t j) {
    return ColorWithinTolerance(image.Pixel(i, j), seed, tolerance);
  };
  if (visited == nullptr) {
    for (int32_t j = area.top; j < area.bottom; ++j) {
      for (int32_t i = area.left; i < area.right; ++i) {
        if (!eligible(i, j) || !matches(i, j)) continue;
        BucketPixelWith<kCode>(image.Pixel(i, j), st.colour, st.opacity);
        changed->AddPixel(i, j);
      }
    }
    return;
  }
  const auto mark = [&](int32_t i, int32_t j) -> uint8_t& {
    return visited->Ref(i - area.left, j - area.top);
  };
  // An explicit stack: a flat image is millions of pixels deep. Each pixel is
  // tested against the seed before it is painted, so painting never changes
  // what matches.
  std::vector<PixelPoint> stack;
  const auto visit = [&](int32_t i, int32_t j) {
    changed->AddPixel(i, j);
    mark(i, j) = kFilled;
    BucketPixelWith<kCode>(image.Pixel(i, j), st.colour, st.opacity);
    // `BucketQueueNeighbour`, above, right, below, left.
    const auto queue = [&](int32_t a, int32_t b) {
      if (!eligible(a, b)) return;
      uint8_t& v = mark(a, b);
      if (v == kFilled || v == kQueued || !matches(a, b)) return;
      v = kQueued;
      stack.push_back({a, b});
    };
    queue(i, j - 1);
    queue(i + 1, j);
    queue(i, j + 1);
    queue(i - 1, j);
  };
  visit(x, y);
  while (!stack.empty()) {
    const PixelPoint p = stack.back();
    stack.pop_back();
    visit(p.x, p.y);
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
