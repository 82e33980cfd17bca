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
// ColourRange::Contains over 16 pixels a step, OR-ing 1 into the marks of
// those that match. Returns the pixels done.
__attribute__((target("ssse3"))) int32_t MarkMatchesSsse3(const ColourRange& range, const uint8_t* row,
                                                           uint8_t* marks, int32_t width) {
  const simd::Rgb24Shuffles& s = simd::Shuffles();
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  __m128i low[3], span[3];
  for (int k = 0; k < 3; ++k) {
    low[k] = _mm_set1_epi8(static_cast<char>(range.low[k]));
    span[k] = _mm_set1_epi8(static_cast<char>(range.span[k]));
  }
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m128i c[3];
    simd::SplitRgb24(s, row + 3 * static_cast<ptrdiff_t>(x), &c[0], &c[1], &c[2]);
    // v - low (wrapping) at most span: nothing left after a saturating
    // subtraction of span.
    __m128i over = zero;
    for (int k = 0; k < 3; ++k) over = _mm_or_si128(over, _mm_subs_epu8(_mm_sub_epi8(c[k], low[k]), span[k]));
    const __m128i match = _mm_and_si128(_mm_cmpeq_epi8(over, zero), one);
    __m128i* m = reinterpret_cast<__m128i*>(marks + x);
    _mm_storeu_si128(m, _mm_or_si128(_mm_loadu_si128(m), match));
  }
  return x;
}
#endif

// Appends the border points of row j from column i on, 16 marks at a time:
// a selected mark is a border point unless it and its four neighbours are
// all selected. Up and down are the neighbouring rows, null at the image's
// edge (every selected mark of such a row is a border point). Returns the
// first column left for the per-pixel pass.
int32_t BorderPointsFast(const uint8_t* m, const uint8_t* up, const uint8_t* down, int32_t i, int32_t w,
                         int32_t j, std::vector<PixelPoint>* region) {
#if defined(__x86_64__)
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  // A lane of 0xFF where the byte is 0.
  const auto zeros = [&](__m128i v) { return _mm_cmpeq_epi8(v, zero); };
  const auto emit = [&](uint32_t bits, int32_t at) {
    for (; bits != 0; bits &= bits - 1) region->push_back({at + __builtin_ctz(bits), j});
  };
  if (up == nullptr || down == nullptr) {
    for (; i + 16 <= w; i += 16) emit(~_mm_movemask_epi8(zeros(load(m + i))) & 0xFFFFu, i);
    return i;
  }
  // Column 0 and the last column have a neighbour outside: left to the caller.
  if (i == 0) return i;
  for (; i + 17 <= w; i += 16) {
    const __m128i here = zeros(load(m + i));
    const uint32_t selected = ~_mm_movemask_epi8(here) & 0xFFFFu;
    if (selected == 0) continue;
    const __m128i open = _mm_or_si128(_mm_or_si128(here, zeros(load(m + i - 1))),
                                      _mm_or_si128(zeros(load(m + i + 1)),
                                                   _mm_or_si128(zeros(load(up + i)), zeros(load(down + i)))));
    emit(selected & static_cast<uint32_t>(_mm_movemask_epi8(open)), i);
  }
#else
  (void)m, (void)up, (void)down, (void)w, (void)j, (void)region;
#endif
  return i;
}

int32_t MarkMatchesFast(const ColourRange& range, const uint8_t* row, uint8_t* marks, int32_t width) {
#if defined(__x86_64__)
  if (simd::HasSsse3()) return MarkMatchesSsse3(range, row, marks, width);
#endif
  (void)range, (void)row, (void)marks, (void)width;
  return 0;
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
    // are the matches).
    const ColourRange range(seed, tolerance);
    for (int32_t j = 0; j < h; ++j) {
      const uint8_t* p = image.Row(j);
      uint8_t* m = &mask.Ref(0, j);
      int32_t i = MarkMatchesFast(range, p, m, w);
      for (p += 3 * static_cast<ptrdiff_t>(i); i < w; ++i, p += 3) m[i] |= range.Contains(p) ? 1 : 0;
    }
    if (region == nullptr) return;
    for (int32_t j = 0; j < h; ++j) {
      const uint8_t* m = &mask.Ref(0, j);
      const uint8_t* up = j > 0 ? m - mask.pitch : nullptr;
      const uint8_t* down = j + 1 < h ? m + mask.pitch : nullptr;
      const auto border_at = [&](int32_t i) {
        if (m[i] == 0) return;
        const bool inner = up != nullptr && down != nullptr && i > 0 && i + 1 < w && up[i] != 0 &&
                           down[i] != 0 && m[i - 1] != 0 && m[i + 1] != 0;
        if (!inner) region->push_back({i, j});
      };
      // Column 0 by itself, so that the row's points stay in column order.
      int32_t i = 0;
      if (up != nullptr && down != nullptr && w > 0) border_at(i++);
      for (i = BorderPointsFast(m, up, down, i, w, j, region); i < w; ++i) border_at(i);
    }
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
