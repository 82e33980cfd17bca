// Shared by the compositing tests: random bitmaps, copies, clip regions and
// the plain per-pixel rules of straight-alpha compositing, written with
// ordinary division so the optimised routines can be held to them exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/blend.h"
#include "graphics/clip_region.h"
#include "graphics/dib.h"

namespace composite_test {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

struct MaskReleaser {
  void operator()(CZV_SharedMask* mask) const {
    if (mask) mask->Release();
  }
};
using SharedMask = std::unique_ptr<CZV_SharedMask, MaskReleaser>;

inline uint32_t Random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Random bytes, biased so that alpha-like bytes hit 0 and 255 often.
inline uint8_t RandomByte(uint32_t& state) {
  const uint32_t r = Random(state);
  switch (r & 15) {
    case 0:
      return 0;
    case 1:
      return 255;
    default:
      return static_cast<uint8_t>(r >> 4);
  }
}

inline Bitmap Make(int32_t width, int32_t height, int32_t format) {
  Bitmap bitmap(new CZV_DIBitmap);
  EXPECT_TRUE(bitmap->Create(width, height, format)) << std::hex << format;
  return bitmap;
}

// Random pixels (and alpha mask, when the format has one), and a random
// palette for indexed formats when asked.
inline Bitmap RandomBitmap(int32_t width, int32_t height, int32_t format, uint32_t seed, bool palette = true) {
  Bitmap bitmap = Make(width, height, format);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int32_t i = 0; i < bitmap->GetPitch(); ++i) row[i] = RandomByte(seed);
  }
  if (CZV_DIBitmap* mask = bitmap->GetAlphaMask()) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t i = 0; i < mask->GetPitch(); ++i) mask->GetWritableScanline(y)[i] = RandomByte(seed);
  }
  if (palette && bitmap->GetPaletteSize() > 0 && !ZV_FormatIsMask(format)) {
    for (int32_t i = 0; i < bitmap->GetPaletteSize(); ++i) {
      const uint32_t word = Random(seed) << 8 | (Random(seed) & 0xFF);
      bitmap->SetPaletteColour(i, ZV_FormatIsCmyk(format) ? word : 0xFF000000u | word);
    }
  }
  return bitmap;
}

inline Bitmap Copy(const CZV_DIBitmap& bitmap) {
  Bitmap copy(bitmap.Clone());
  EXPECT_TRUE(copy);
  return copy;
}

// A coverage clip region over `box` with random coverage.
inline CZV_ClipRgn RandomClip(const CZV_IntRect& box, uint32_t seed) {
  SharedMask mask(CZV_SharedMask::Create(box.right - box.left, box.bottom - box.top));
  EXPECT_TRUE(mask);
  for (int32_t y = 0; y < mask->GetHeight(); ++y)
    for (int32_t x = 0; x < mask->GetWidth(); ++x) mask->GetWritableScanline(y)[x] = RandomByte(seed);
  CZV_ClipRgn clip;
  clip.SetMask(box, mask.get());
  return clip;
}

// Byte i of pixel x in row y, and the separate alpha (255 without a mask).
inline uint8_t ByteAt(const CZV_DIBSource& bitmap, int32_t x, int32_t y, int32_t i) {
  return bitmap.GetScanline(y)[x * bitmap.GetBPP() / 8 + i];
}
inline uint8_t AlphaAt(const CZV_DIBSource& bitmap, int32_t x, int32_t y) {
  if (bitmap.GetFormat() == ZV_FMT_ARGB32) return ByteAt(bitmap, x, y, 3);
  const CZV_DIBitmap* mask = bitmap.GetAlphaMask();
  return mask ? mask->GetScanline(y)[x] : 255;
}

// The bytes that carry meaning: colour channels (not the fourth byte of
// ZV_FMT_RGB32) and alpha, pixel by pixel. Pixels that `skip` names (alpha 0
// on both sides) compare by alpha only.
inline void ExpectSamePixels(const CZV_DIBSource& expected, const CZV_DIBSource& actual, const char* what,
                             bool transparent_by_alpha = true) {
  ASSERT_EQ(expected.GetFormat(), actual.GetFormat()) << what;
  const int32_t format = expected.GetFormat();
  const int32_t bytes = ZV_FormatBpp(format) / 8;
  const int32_t colour = format == ZV_FMT_RGB32 || format == ZV_FMT_ARGB32 ? 3 : bytes;
  const bool has_alpha = ZV_FormatHasAlpha(format);
  int failures = 0;
  for (int32_t y = 0; y < expected.GetHeight(); ++y)
    for (int32_t x = 0; x < expected.GetWidth(); ++x) {
      const int32_t ea = AlphaAt(expected, x, y), aa = AlphaAt(actual, x, y);
      bool same = ea == aa;
      if (!(transparent_by_alpha && has_alpha && ea == 0 && aa == 0))
        for (int32_t i = 0; i < colour; ++i) same = same && ByteAt(expected, x, y, i) == ByteAt(actual, x, y, i);
      if (!same && failures++ < 5) {
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") alpha " << ea << " vs " << aa << ", byte 0 "
                      << int{ByteAt(expected, x, y, 0)} << " vs " << int{ByteAt(actual, x, y, 0)};
      }
    }
  EXPECT_EQ(failures, 0) << what;
}

// ---------------------------------------------------------------------------
// The rules, per pixel, in plain arithmetic.

// B of one channel: separable modes directly, CMYK on complements.
inline int RuleBlendChannel(int type, int cb, int cs, bool cmyk) {
  if (type < 1 || type > 11) return cs;
  return cmyk ? 255 - ZV_BlendChannel(type, 255 - cb, 255 - cs) : ZV_BlendChannel(type, cb, cs);
}

// Composites n channels (source order: B, G, R or C, M, Y, K) of a source of
// effective alpha a onto a backdrop; `ab` null for a destination without
// alpha. Types that name no mode are Normal.
inline void RuleOver(int n, const uint8_t* cs, int a, uint8_t* cb, uint8_t* ab, int type) {
  int blended[4] = {cs[0], cs[1], cs[2], n == 4 ? cs[3] : 0};
  const bool separable = type >= 1 && type <= 11;
  const bool non_separable = type >= 21 && type <= 24;
  if (separable) {
    for (int ch = 0; ch < n; ++ch) blended[ch] = RuleBlendChannel(type, cb[ch], cs[ch], n == 4);
  } else if (non_separable && n == 3) {
    int32_t r[3];
    ZV_BlendNonSeparable(type, cs, cb, r);
    for (int ch = 0; ch < 3; ++ch) blended[ch] = r[ch];
  } else if (non_separable) {
    int32_t r[4] = {0, 0, 0, cs[3]};
    ZV_BlendNonSeparableCmyk(type, cs, cb, r);
    for (int ch = 0; ch < 4; ++ch) blended[ch] = r[ch];
  }
  if (ab) {
    if (*ab == 0) {
      for (int ch = 0; ch < n; ++ch) cb[ch] = cs[ch];
      *ab = static_cast<uint8_t>(a);
      return;
    }
    if (a == 0) return;
    const int ar = *ab + a - *ab * a / 255;
    const int r = a * 255 / ar;
    for (int ch = 0; ch < n; ++ch) {
      const int b = separable || non_separable ? ((255 - *ab) * cs[ch] + *ab * blended[ch]) / 255 : cs[ch];
      cb[ch] = static_cast<uint8_t>((b * r + cb[ch] * (255 - r)) / 255);
    }
    *ab = static_cast<uint8_t>(ar);
    return;
  }
  if (a == 0) return;
  for (int ch = 0; ch < n; ++ch) cb[ch] = static_cast<uint8_t>((cb[ch] * (255 - a) + blended[ch] * a) / 255);
}

}  // namespace composite_test
