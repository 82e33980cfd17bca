// Bitmaps for the stretching and transform tests: pictures with fine detail,
// pixel access, and comparison of two bitmaps.
#pragma once

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dib.h"

namespace stretch_fixtures {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

inline uint32_t Random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

inline Bitmap Make(int32_t width, int32_t height, int32_t format) {
  Bitmap bitmap(new CZV_DIBitmap);
  EXPECT_TRUE(bitmap->Create(width, height, format)) << width << "x" << height << " " << std::hex << format;
  return bitmap;
}

// Random bytes in every row (and alpha mask row), a random palette for
// indexed formats when asked.
inline Bitmap Noise(int32_t width, int32_t height, int32_t format, uint32_t seed, bool palette = false) {
  Bitmap bitmap = Make(width, height, format);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int32_t i = 0; i < bitmap->GetPitch(); ++i) row[i] = static_cast<uint8_t>(Random(seed));
    if (CZV_DIBitmap* mask = bitmap->GetAlphaMask()) {
      uint8_t* alpha = mask->GetWritableScanline(y);
      for (int32_t i = 0; i < mask->GetPitch(); ++i) alpha[i] = static_cast<uint8_t>(Random(seed));
    }
  }
  if (palette) {
    for (int32_t i = 0; i < bitmap->GetPaletteSize(); ++i) {
      const uint32_t word = Random(seed);
      bitmap->SetPaletteColour(i, ZV_FormatIsCmyk(format) ? word : 0xFF000000u | word);
    }
  }
  return bitmap;
}

// A picture with fine detail in B, G, R (and an opaque or varying alpha for
// 32 bits): smooth gradients, one-pixel lines, bars like text and noise.
inline Bitmap Detailed(int32_t width, int32_t height, int32_t format, uint32_t seed) {
  Bitmap bitmap = Make(width, height, format);
  const int32_t bytes = bitmap->GetBPP() / 8;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int32_t x = 0; x < width; ++x, row += bytes) {
      const int region = (x * 4 / width) + 4 * (y * 2 / height);
      for (int32_t k = 0; k < bytes; ++k) {
        int32_t v;
        switch (region % 4) {
          case 0:  // gradients
            v = (x * 255 / width + k * 60 + y * 3) & 0xFF;
            break;
          case 1:  // one-pixel lines
            v = ((x + y * k) % 3 == 0) ? 250 : 10;
            break;
          case 2:  // bars like text: short dark runs on light
            v = ((x / 2 + y / 3) % 5 < 2 && y % 4 != 3) ? 20 + 30 * k : 230;
            break;
          default:
            v = static_cast<int32_t>(Random(seed) & 0xFF);
        }
        row[k] = static_cast<uint8_t>(v);
      }
    }
  }
  return bitmap;
}

// Byte `k` of pixel (x, y) of an 8-, 24- or 32-bit bitmap.
inline int Byte(const CZV_DIBSource& bitmap, int32_t x, int32_t y, int32_t k) {
  return bitmap.GetScanline(y)[x * (bitmap.GetBPP() / 8) + k];
}

inline int Bit(const CZV_DIBSource& bitmap, int32_t x, int32_t y) {
  return bitmap.GetScanline(y)[x / 8] >> (7 - x % 8) & 1;
}

// The pixel bytes of each row (no padding), then the alpha mask's.
inline std::vector<uint8_t> Pixels(const CZV_DIBSource& bitmap) {
  std::vector<uint8_t> out;
  const size_t row_bytes = (static_cast<size_t>(bitmap.GetWidth()) * bitmap.GetBPP() + 7) / 8;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanline(y);
    out.insert(out.end(), row, row + row_bytes);
  }
  if (const CZV_DIBSource* mask = bitmap.GetAlphaMask()) {
    const std::vector<uint8_t> alpha = Pixels(*mask);
    out.insert(out.end(), alpha.begin(), alpha.end());
  }
  return out;
}

// Equal size, format, palette, pixels and mask; the first difference as text.
inline ::testing::AssertionResult SameBitmap(const CZV_DIBSource* a, const CZV_DIBSource* b) {
  if (!a || !b) return ::testing::AssertionFailure() << "a bitmap is missing";
  if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->GetFormat() != b->GetFormat())
    return ::testing::AssertionFailure() << a->GetWidth() << "x" << a->GetHeight() << " format " << std::hex
                                         << a->GetFormat() << " against " << std::dec << b->GetWidth() << "x"
                                         << b->GetHeight() << " format " << std::hex << b->GetFormat();
  for (int32_t i = 0; i < a->GetPaletteSize(); ++i) {
    if (a->GetPaletteColour(i) != b->GetPaletteColour(i))
      return ::testing::AssertionFailure() << "palette entry " << i << " differs";
  }
  const std::vector<uint8_t> pa = Pixels(*a), pb = Pixels(*b);
  if (pa.size() != pb.size()) return ::testing::AssertionFailure() << "one has an alpha mask, one not";
  const size_t row_bytes = (static_cast<size_t>(a->GetWidth()) * a->GetBPP() + 7) / 8;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (pa[i] != pb[i]) {
      const size_t colour_bytes = row_bytes * a->GetHeight();
      const bool in_mask = i >= colour_bytes;
      const size_t at = in_mask ? i - colour_bytes : i;
      const size_t pitch = in_mask ? static_cast<size_t>(a->GetWidth()) : row_bytes;
      return ::testing::AssertionFailure() << (in_mask ? "mask" : "pixel") << " byte " << at % pitch << " of row "
                                           << at / pitch << ": " << int(pa[i]) << " against " << int(pb[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// pixman's resampling of `source` (its bytes read as `format`) under the
// matrix, which takes a destination position (pixel centres at +0.5) to a
// source position, with the filter and repeat; `width` x `height` pixels
// from (src_x, src_y), in the bitmap's byte order without row padding.
inline std::vector<uint8_t> PixmanSample(const CZV_DIBSource& source, pixman_format_code_t format,
                                         const pixman_transform_t& matrix, pixman_filter_t filter,
                                         pixman_repeat_t repeat, int32_t src_x, int32_t src_y, int32_t width,
                                         int32_t height) {
  const int32_t bytes = PIXMAN_FORMAT_BPP(format) / 8;
  const int32_t stride = (width * bytes + 3) / 4 * 4;
  std::vector<uint8_t> out(static_cast<size_t>(stride) * height);
  pixman_image_t* src =
      pixman_image_create_bits(format, source.GetWidth(), source.GetHeight(),
                               reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(source.GetScanline(0))),
                               source.GetPitch());
  pixman_image_t* dst =
      pixman_image_create_bits(format, width, height, reinterpret_cast<uint32_t*>(out.data()), stride);
  pixman_image_set_transform(src, &matrix);
  pixman_image_set_filter(src, filter, nullptr, 0);
  pixman_image_set_repeat(src, repeat);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, src_x, src_y, 0, 0, 0, 0, width, height);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < height; ++y)
    pixels.insert(pixels.end(), out.begin() + static_cast<ptrdiff_t>(y) * stride,
                  out.begin() + static_cast<ptrdiff_t>(y) * stride + width * bytes);
  return pixels;
}

// The bitmap mirrored (FlipImage keeps format, palette and mask).
inline Bitmap Mirror(const CZV_DIBSource& bitmap, bool x, bool y) { return Bitmap(bitmap.FlipImage(x, y)); }

}  // namespace stretch_fixtures
