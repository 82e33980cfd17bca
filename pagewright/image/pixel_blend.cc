#include "pagewright/image/pixel_blend.h"

#include <algorithm>

namespace pagewright {

uint8_t Blend(int32_t source, int32_t destination, int32_t code) {
  return static_cast<uint8_t>(WithBlendCode(code, [&](auto c) {
    return BlendChannel<decltype(c)::value>(source, destination);
  }));
}

namespace {

// The stroke buffer takes the weighted blend; the working pixel shows the base
// with the buffer over it at the opacity (a shift: white over black gives 254).
inline void DabChannels(uint8_t* working, const uint8_t* base, uint8_t* buffer, ptrdiff_t p,
                        const DabMix& mix, int32_t weight, const int32_t colour[3]) {
  for (int k = 0; k < 3; ++k) {
    const int32_t b = base[p + k];
    const int32_t r = Blend(colour[k], b, mix.code);
    const int32_t v = (r * weight + buffer[p + k] * (255 - weight)) / 255;
    working[p + k] = static_cast<uint8_t>((b * (255 - mix.opacity) + v * mix.opacity) >> 8);
    buffer[p + k] = static_cast<uint8_t>(v);
  }
}

}  // namespace

void BrushDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer, const DabMix& mix,
                   int32_t weight, uint32_t colour, ptrdiff_t pitch, int32_t x, int32_t y) {
  const int32_t c[3] = {ColourChannel(colour, 0), ColourChannel(colour, 1), ColourChannel(colour, 2)};
  DabChannels(working, base, buffer, pitch * y + 3 * static_cast<ptrdiff_t>(x), mix, weight, c);
}

void CloneDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer, const DabMix& mix,
                   int32_t weight, ptrdiff_t pitch, int32_t x, int32_t y, int32_t source_x,
                   int32_t source_y) {
  const uint8_t* s = base + pitch * source_y + 3 * static_cast<ptrdiff_t>(source_x);
  const int32_t c[3] = {s[0], s[1], s[2]};
  DabChannels(working, base, buffer, pitch * y + 3 * static_cast<ptrdiff_t>(x), mix, weight, c);
}

void BucketPixel(uint8_t* pixel, uint32_t colour, int32_t code, int32_t opacity) {
  WithBlendCode(code, [&](auto c) { BucketPixelWith<decltype(c)::value>(pixel, colour, opacity); });
}

namespace {

template <int32_t kCode, int kBpp>
void CompositeRows(const BitmapView& base, const BitmapView& floating, const MaskView& mask,
                   int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t n, int32_t m,
                   const LayerMix& mix, const BitmapView& destination) {
  const int32_t fill = mix.fill;
  const int32_t opacity = mix.opacity;
  for (int32_t j = 0; j < m; ++j) {
    uint8_t* f = floating.Pixel(sx, sy + j);
    const uint8_t* b = base.Row(dy + j) + static_cast<ptrdiff_t>(dx) * kBpp;
    uint8_t* d = destination.Row(dy + j) + static_cast<ptrdiff_t>(dx) * kBpp;
    // The mask is read within its own size; beyond it nothing is inside.
    const int32_t mask_row = sy + j;
    const bool row_in_mask = mask.Usable() && mask_row < mask.height;
    const uint8_t* mrow = row_in_mask ? mask.data + static_cast<ptrdiff_t>(mask.pitch) * mask_row : nullptr;
    const int32_t mask_end = row_in_mask ? std::clamp(mask.width - sx, 0, n) : 0;
    for (int32_t i = 0; i < n; ++i, f += 4, b += kBpp, d += kBpp) {
      if (i >= mask_end || mrow[sx + i] == 0) {
        f[0] = f[1] = f[2] = 255;
        f[3] = 0;
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        const int32_t bk = b[k];
        const int32_t r = BlendChannel<kCode>(f[k], bk);
        const int32_t t = (bk * (255 - fill) + r * fill) / 255;
        d[k] = static_cast<uint8_t>((t * opacity + bk * (255 - opacity)) >> 8);
      }
    }
  }
}

}  // namespace

bool CompositeFloating(const PixelRect& clip, const BitmapView& base, const BitmapView& floating,
                       const MaskView& floating_mask, int32_t x, int32_t y, const LayerMix& mix,
                       const BitmapView& destination, PixelRect* changed) {
  if (!base.Usable() || !floating.Usable() || !destination.Usable()) return false;
  if (ImageBytesPerPixel(floating.format) != 4) return false;
  const int32_t bpp = ImageBytesPerPixel(destination.format);
  if (bpp < 3 || ImageBytesPerPixel(base.format) != bpp || base.width != destination.width ||
      base.height != destination.height) {
    return false;
  }
  const int64_t fw = floating.width;
  const int64_t fh = floating.height;
  if (x + fw < clip.left || x >= clip.right || y + fh < clip.top || y >= clip.bottom) return false;
  const int64_t dx = std::max<int64_t>(int64_t{x} - clip.left, 0);
  const int64_t dy = std::max<int64_t>(int64_t{y} - clip.top, 0);
  const int64_t sx = std::max<int64_t>(int64_t{clip.left} - x, 0);
  const int64_t sy = std::max<int64_t>(int64_t{clip.top} - y, 0);
  const int64_t n = std::min<int64_t>(int64_t{clip.right} - dx, fw - sx);
  const int64_t m = std::min<int64_t>(int64_t{clip.bottom} - dy, fh - sy);
  *changed = PixelRect{static_cast<int32_t>(dx), static_cast<int32_t>(dy),
                       static_cast<int32_t>(dx + n), static_cast<int32_t>(dy + m)};
  if (m < 1 || n < 1) return true;
  // A clip larger than the destination is held to it: only its pixels exist.
  const int64_t wn = std::min<int64_t>(n, int64_t{destination.width} - dx);
  const int64_t wm = std::min<int64_t>(m, int64_t{destination.height} - dy);
  if (wn < 1 || wm < 1) return true;
  WithBlendCode(mix.code, [&](auto c) {
    constexpr int32_t kCode = decltype(c)::value;
    if (bpp == 3) {
      CompositeRows<kCode, 3>(base, floating, floating_mask, int32_t(sx), int32_t(sy), int32_t(dx),
                              int32_t(dy), int32_t(wn), int32_t(wm), mix, destination);
    } else {
      CompositeRows<kCode, 4>(base, floating, floating_mask, int32_t(sx), int32_t(sy), int32_t(dx),
                              int32_t(dy), int32_t(wn), int32_t(wm), mix, destination);
    }
  });
  return true;
}

}  // namespace pagewright
