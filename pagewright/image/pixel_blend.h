// The per-channel blend of the image editor and the four operations that lay
// whole pixels with it: the Brush and Clone Stamp dab pixels, the Paint Bucket
// pixel and the composite of a floating selection.
#ifndef PAGEWRIGHT_IMAGE_PIXEL_BLEND_H_
#define PAGEWRIGHT_IMAGE_PIXEL_BLEND_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "pagewright/image/bitmap_view.h"

namespace pagewright {

// Blend codes the mode lists produce; every other code blends to 0.
enum : int32_t {
  kBlendNormal = 0,
  kBlendMultiply = 1,
  kBlendScreen = 2,
  kBlendDarken = 3,
  kBlendLighten = 4,
  kBlendColorBurn = 8,
  kBlendColorDodge = 9,
  kBlendOverlay = 10,
  kBlendSoftLight = 11,
  kBlendHardLight = 12,
  kBlendLinearDark = 14,
  kBlendLinearLight = 15,
  kBlendDifference = 16,
  kBlendExclusion = 17,
  kBlendPinLight = 22,
  kBlendHardMix = 23,
  kBlendNone = 255,
};

// One code's formula, a = source, b = destination, both 0-255. The shifts and
// divisions are the editor's own (by 256 where a publication divides by 255),
// so results differ from the published definitions by a step here and there.
template <int32_t kCode>
inline int32_t BlendChannel(int32_t a, int32_t b) {
  if constexpr (kCode == kBlendNormal) {
    return a;
  } else if constexpr (kCode == kBlendMultiply) {
    return (a * b) >> 8;
  } else if constexpr (kCode == kBlendScreen) {
    const int32_t v = a + b - ((a * b) >> 8);
    return v > 255 ? 255 : v;
  } else if constexpr (kCode == kBlendDarken) {
    return a < b ? a : b;
  } else if constexpr (kCode == kBlendLighten) {
    return a > b ? a : b;
  } else if constexpr (kCode == kBlendColorBurn) {
    if (a == 0) return 0;
    const int32_t v = 255 + ((b - 255) * 256) / a;
    return v < 0 ? 0 : v;
  } else if constexpr (kCode == kBlendColorDodge) {
    if (a == 255) return 255;
    const int32_t v = (b * 256) / (255 - a);
    return v > 255 ? 255 : v;
  } else if constexpr (kCode == kBlendOverlay) {
    return b < 128 ? (a * b) >> 7 : 255 - (((255 - a) * (255 - b)) >> 7);
  } else if constexpr (kCode == kBlendSoftLight) {
    const int32_t m = (a * b) >> 8;
    const int32_t s = ((255 - a) * (255 - b)) >> 8;
    return (m + (255 - s - m) * b) >> 8;
  } else if constexpr (kCode == kBlendHardLight) {
    return a < 128 ? (a * b) >> 7 : 255 - (((255 - a) * (255 - b)) >> 7);
  } else if constexpr (kCode == kBlendLinearDark) {
    const int32_t v = a + b - 255;
    return v < 0 ? 0 : v;
  } else if constexpr (kCode == kBlendLinearLight) {
    const int32_t v = a + b;
    return v > 255 ? 255 : v;
  } else if constexpr (kCode == kBlendDifference) {
    return a > b ? a - b : b - a;
  } else if constexpr (kCode == kBlendExclusion) {
    return a ^ b;
  } else if constexpr (kCode == kBlendPinLight) {
    if (b < 2 * a - 255) return 2 * a - 255;
    if (b > 2 * a) return 2 * a;
    return b;
  } else if constexpr (kCode == kBlendHardMix) {
    return a < 255 - b ? 0 : 255;
  } else {
    return 0;
  }
}

// Calls f(std::integral_constant<int32_t, code>) for a live code and
// f(std::integral_constant<int32_t, kBlendNone>) for every other one, so a
// loop is compiled once per formula and picks it once per operation.
template <class F>
inline decltype(auto) WithBlendCode(int32_t code, F&& f) {
  switch (code) {
#define PW_BLEND_CASE(c) \
  case c:                \
    return f(std::integral_constant<int32_t, c>{});
    PW_BLEND_CASE(0) PW_BLEND_CASE(1) PW_BLEND_CASE(2) PW_BLEND_CASE(3) PW_BLEND_CASE(4)
    PW_BLEND_CASE(8) PW_BLEND_CASE(9) PW_BLEND_CASE(10) PW_BLEND_CASE(11) PW_BLEND_CASE(12)
    PW_BLEND_CASE(14) PW_BLEND_CASE(15) PW_BLEND_CASE(16) PW_BLEND_CASE(17) PW_BLEND_CASE(22)
    PW_BLEND_CASE(23)
#undef PW_BLEND_CASE
    default:
      return f(std::integral_constant<int32_t, kBlendNone>{});
  }
}

// `Blend`: source and destination 0-255, one byte back.
uint8_t Blend(int32_t source, int32_t destination, int32_t code);

// The channel byte of a 0x00BBGGRR colour that pairs with pixel byte k
// (0 blue, 1 green, 2 red).
inline int32_t ColourChannel(uint32_t colour, int k) {
  return static_cast<int32_t>((colour >> (16 - 8 * k)) & 0xFF);
}

// What a brush meter gives the dab pixels: its blend code and its opacity.
struct DabMix {
  int32_t code = 0;
  int32_t opacity = 255;
};

// x / 255 for 0 <= x <= 65025, without a division (exact over that range).
inline int32_t Div255(int32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// The dab pixel's first steps at byte offset p with the channel colours c:
// the stroke buffer takes the weighted blend of the colour over the base.
template <int32_t kCode>
inline void DabBufferWith(const uint8_t* base, uint8_t* buffer, ptrdiff_t p, int32_t weight, const int32_t c[3]) {
  for (int k = 0; k < 3; ++k) {
    const int32_t r = BlendChannel<kCode>(c[k], base[p + k]);
    buffer[p + k] = static_cast<uint8_t>(Div255(r * weight + buffer[p + k] * (255 - weight)));
  }
}

// The dab pixel's last step: the working pixel shows the base with the
// buffer over it at the opacity (a shift: white over black gives 254). It
// reads nothing but the base and the buffer, so a pixel that several dabs
// lay may take it once, after the last of them.
inline void ComposeDabPixel(uint8_t* working, const uint8_t* base, const uint8_t* buffer, ptrdiff_t p,
                            int32_t opacity) {
  for (int k = 0; k < 3; ++k) {
    working[p + k] = static_cast<uint8_t>((base[p + k] * (255 - opacity) + buffer[p + k] * opacity) >> 8);
  }
}

// The dab pixel's steps, all at once (each channel's base read before its
// buffer is written, whatever the three images share).
template <int32_t kCode>
inline void DabChannelsWith(uint8_t* working, const uint8_t* base, uint8_t* buffer, ptrdiff_t p,
                            int32_t opacity, int32_t weight, const int32_t c[3]) {
  for (int k = 0; k < 3; ++k) {
    const int32_t b = base[p + k];
    const int32_t v = Div255(BlendChannel<kCode>(c[k], b) * weight + buffer[p + k] * (255 - weight));
    working[p + k] = static_cast<uint8_t>((b * (255 - opacity) + v * opacity) >> 8);
    buffer[p + k] = static_cast<uint8_t>(v);
  }
}

using DabChannelsFn = void (*)(uint8_t*, const uint8_t*, uint8_t*, ptrdiff_t, int32_t, int32_t,
                               const int32_t[3]);

// The dab pixel's function for a blend code, chosen once per operation.
inline DabChannelsFn DabChannelsFor(int32_t code) {
  return WithBlendCode(code, [](auto c) -> DabChannelsFn { return &DabChannelsWith<decltype(c)::value>; });
}

// `BrushDabPixel`: working, base and buffer are the working image, stroke base
// and stroke buffer (one size and pitch); (x, y) lies inside the image.
void BrushDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer, const DabMix& mix,
                   int32_t weight, uint32_t colour, ptrdiff_t pitch, int32_t x, int32_t y);

// `CloneDabPixel`: as the Brush, with the colour read from the stroke base at
// (source_x, source_y), which also lies inside the image.
void CloneDabPixel(uint8_t* working, const uint8_t* base, uint8_t* buffer, const DabMix& mix,
                   int32_t weight, ptrdiff_t pitch, int32_t x, int32_t y, int32_t source_x,
                   int32_t source_y);

// `BucketPixel`: pixel points at the three bytes of one working pixel.
void BucketPixel(uint8_t* pixel, uint32_t colour, int32_t code, int32_t opacity);

// BucketPixel with the code chosen at compile time, for the fill's loops.
template <int32_t kCode>
inline void BucketPixelWith(uint8_t* pixel, uint32_t colour, int32_t opacity) {
  for (int k = 0; k < 3; ++k) {
    const int32_t d = pixel[k];
    pixel[k] = static_cast<uint8_t>(
        (d * (255 - opacity) + BlendChannel<kCode>(ColourChannel(colour, k), d) * opacity) / 255);
  }
}

// The layer settings a floating selection is composited with.
struct LayerMix {
  int32_t opacity = 255;
  int32_t fill = 255;
  int32_t code = 0;
};

// `CompositeFloating`: lays the 32-bit floating bitmap, whose top-left pixel
// lies at (x, y), over base into destination through the clip (every caller
// passes the destination's whole size). Floating pixels outside the floating
// mask become transparent white and leave the destination as it was; the mask
// is read within its own size. Sets *changed and returns true when the
// floating bitmap meets the clip; returns false and leaves *changed alone when
// it does not, or when the views do not fit together (destination and base of
// one size and format, 3 or 4 bytes a pixel; the floating bitmap 4).
bool CompositeFloating(const PixelRect& clip, const BitmapView& base, const BitmapView& floating,
                       const MaskView& floating_mask, int32_t x, int32_t y, const LayerMix& mix,
                       const BitmapView& destination, PixelRect* changed);

}  // namespace pagewright

#endif  // PAGEWRIGHT_IMAGE_PIXEL_BLEND_H_
