#include "graphics/image_transform.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/number.h"
#include "graphics/bitmap_storer.h"
#include "graphics/dib.h"

namespace {

using BitmapOwner = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

inline bool GetBit(const uint8_t* row, int64_t x) { return (row[x >> 3] >> (7 - (x & 7)) & 1) != 0; }
inline void SetBit(uint8_t* row, int64_t x) { row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }
inline void ClearBit(uint8_t* row, int64_t x) { row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7))); }

// Side of the square tiles SwapXY works in: the tile's source rows stay in
// the first-level cache while its columns are read.
constexpr int32_t kTile = 64;

// Writes each pixel of the window of `dest`, as SwapXY maps it, through
// copy(source rows, count, source column, destination row, first column).
// Square tiles keep both the source rows read and the destination rows
// written within the first-level cache.
template <typename Copy>
bool TurnPixels(const CZV_DIBSource& source, CZV_DIBitmap& dest, bool flip_x, bool flip_y,
                const CZV_IntRect& window, Copy copy) {
  const int32_t width = source.GetWidth();
  const int32_t height = source.GetHeight();
  const uint8_t* rows[kTile];
  for (int32_t r0 = window.top; r0 < window.bottom; r0 += kTile) {
    const int32_t r1 = r0 + kTile < window.bottom ? r0 + kTile : window.bottom;
    for (int32_t c0 = window.left; c0 < window.right; c0 += kTile) {
      const int32_t c1 = c0 + kTile < window.right ? c0 + kTile : window.right;
      // Destination column c reads source row (flip x ? height - 1 - c : c).
      for (int32_t c = c0; c < c1; ++c) {
        rows[c - c0] = source.GetScanline(flip_x ? height - 1 - c : c);
        if (!rows[c - c0]) return false;
      }
      for (int32_t r = r0; r < r1; ++r) {
        // Destination row r reads source column (flip y ? width - 1 - r : r).
        copy(rows, c1 - c0, flip_y ? width - 1 - r : r, dest.GetWritableScanline(r - window.top), c0 - window.left);
      }
    }
  }
  return true;
}

template <int kBytes>
bool TurnBytes(const CZV_DIBSource& source, CZV_DIBitmap& dest, bool flip_x, bool flip_y,
               const CZV_IntRect& window) {
  return TurnPixels(source, dest, flip_x, flip_y, window,
                    [](const uint8_t* const* rows, int32_t count, int32_t column, uint8_t* out, int32_t at) {
                      const size_t offset = static_cast<size_t>(column) * kBytes;
                      uint8_t* o = out + static_cast<size_t>(at) * kBytes;
                      for (int32_t k = 0; k < count; ++k, o += kBytes) {
                        const uint8_t* p = rows[k] + offset;
                        for (int b = 0; b < kBytes; ++b) o[b] = p[b];
                      }
                    });
}

// 1 bpp: the result starts all ones and clear source bits clear it.
bool TurnBits(const CZV_DIBSource& source, CZV_DIBitmap& dest, bool flip_x, bool flip_y,
              const CZV_IntRect& window) {
  std::memset(dest.GetPixelBuffer(), 0xFF, static_cast<size_t>(dest.GetPitch()) * dest.GetHeight());
  return TurnPixels(source, dest, flip_x, flip_y, window,
                    [](const uint8_t* const* rows, int32_t count, int32_t column, uint8_t* out, int32_t at) {
                      for (int32_t k = 0; k < count; ++k) {
                        if (!GetBit(rows[k], column)) ClearBit(out, at + k);
                      }
                    });
}

bool Turn(const CZV_DIBSource& source, CZV_DIBitmap& dest, bool flip_x, bool flip_y, const CZV_IntRect& window) {
  switch (source.GetBPP()) {
    case 1:
      return TurnBits(source, dest, flip_x, flip_y, window);
    case 8:
      return TurnBytes<1>(source, dest, flip_x, flip_y, window);
    case 24:
      return TurnBytes<3>(source, dest, flip_x, flip_y, window);
    case 32:
      return TurnBytes<4>(source, dest, flip_x, flip_y, window);
    default:
      return false;
  }
}

}  // namespace

CZV_DIBitmap* CZV_DIBSource::SwapXY(bool flip_x, bool flip_y, const CZV_IntRect* clip) const {
  CZV_IntRect window{0, 0, height_, width_};
  if (clip) window.Intersect(*clip);
  if (window.right <= window.left || window.bottom <= window.top) return nullptr;
  BitmapOwner result(new CZV_DIBitmap);
  if (!result || !result->Create(window.right - window.left, window.bottom - window.top, GetFormat()))
    return nullptr;
  result->CopyPalette(palette_, 256);
  if (!Turn(*this, *result, flip_x, flip_y, window)) return nullptr;
  CZV_DIBitmap* mask = result->GetAlphaMask();
  if (alpha_mask_ && mask && !Turn(*alpha_mask_, *mask, flip_x, flip_y, window)) return nullptr;
  return result.release();
}

void CZV_FixedTransform::Set(const CZV_Transform& matrix, int32_t bits) {
  *this = CZV_FixedTransform();
  if (bits < 0 || bits > 30) return;
  unit = 1 << bits;
  const float scale = static_cast<float>(unit);
  a = ZV_Round(matrix.a * scale);
  b = ZV_Round(matrix.b * scale);
  c = ZV_Round(matrix.c * scale);
  d = ZV_Round(matrix.d * scale);
  e = ZV_Round(matrix.e * scale);
  f = ZV_Round(matrix.f * scale);
}

bool ZV_GetMonoTransformGeometry(const CZV_Transform& matrix, int32_t w, int32_t h, CZV_IntRect& rect,
                                 CZV_FixedTransform& inverse) {
  if (w <= 0 || h <= 0) return false;
  // A singular matrix has no inverse to sample through.
  const double area = matrix.GetUnitArea();
  if (!(area > 0) || !std::isfinite(area)) return false;
  // Scaled so that the result holds about as many pixels as the source.
  const float k = static_cast<float>(std::sqrt(static_cast<double>(w) * h / area));
  CZV_Transform scaled = matrix;
  scaled.Scale(k, k);
  rect = scaled.GetUnitRect().GetOuterRect();
  const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  // Image pixels to result pixels, and back in 8-bit fixed point.
  CZV_Transform to_result{scaled.a / w, scaled.b / w, -scaled.c / h, -scaled.d / h, scaled.e + scaled.c,
                          scaled.f + scaled.d};
  to_result.Translate(static_cast<float>(-static_cast<double>(rect.left)),
                      static_cast<float>(-static_cast<double>(rect.top)));
  if (static_cast<double>(to_result.a) * to_result.d - static_cast<double>(to_result.c) * to_result.b == 0)
    return false;
  CZV_Transform to_image;
  to_image.SetReverse(to_result);
  inverse.Set(to_image, 8);
  // A result pixel that steps over 2^22 source pixels has no image to show;
  // below that the sampling sums stay within 64 bits.
  const int32_t steps[] = {inverse.a, inverse.b, inverse.c, inverse.d};
  for (int32_t step : steps) {
    if (step <= -(1 << 30) || step >= (1 << 30)) return false;
  }
  return true;
}

CZV_DIBitmap* ZV_TransformMonoBitmap(const CZV_Transform* matrix, const CZV_DIBSource* source) {
  if (!matrix || !source || source->GetBPP() != 1) return nullptr;
  CZV_DIBExtractor extractor(source);
  const CZV_DIBitmap* bitmap = extractor.GetBitmap();
  if (!bitmap || !bitmap->GetPixelBuffer()) return nullptr;
  const int32_t w = bitmap->GetWidth();
  const int32_t h = bitmap->GetHeight();
  CZV_IntRect rect;
  CZV_FixedTransform fixed;
  if (!ZV_GetMonoTransformGeometry(*matrix, w, h, rect, fixed)) return nullptr;
  const int32_t out_width = rect.right - rect.left;
  const int32_t out_height = rect.bottom - rect.top;

  BitmapOwner result(new CZV_DIBitmap);
  if (!result || !result->Create(out_width, out_height, bitmap->GetFormat()))
    return nullptr;
  result->CopyPalette(bitmap->GetPalette(), 256);
  const bool mask = bitmap->IsAlphaMask();
  std::memset(result->GetPixelBuffer(), mask ? 0x00 : 0xFF,
              static_cast<size_t>(result->GetPitch()) * result->GetHeight());
  const uint8_t* pixels = bitmap->GetPixelBuffer();
  const size_t pitch = static_cast<size_t>(bitmap->GetPitch());
  // Each result pixel shows the source pixel under its centre, the inverse
  // taken at (x + 1/2, y + 1/2), counted in half steps so that it stays whole.
  // Sampling at the corner instead (A x + C y + E + 128) shifts a turned or
  // mirrored image by a whole pixel: its first line falls outside and its last
  // stays blank. In 64 bits, since the products pass 32 bits on wide images;
  // floored, so that -0.9 lies outside the image, not in column or row 0.
  const int64_t step_u = 2 * static_cast<int64_t>(fixed.a), step_v = 2 * static_cast<int64_t>(fixed.b);
  for (int32_t y = 0; y < out_height; ++y) {
    uint8_t* out = result->GetWritableScanline(y);
    const int64_t y2 = 2 * static_cast<int64_t>(y) + 1;
    int64_t u = fixed.c * y2 + 2 * static_cast<int64_t>(fixed.e) + fixed.a;
    int64_t v = fixed.d * y2 + 2 * static_cast<int64_t>(fixed.f) + fixed.b;
    for (int32_t x = 0; x < out_width; ++x, u += step_u, v += step_v) {
      const int64_t column = u >> 9;  // arithmetic shift: floor
      const int64_t row = v >> 9;
      if (column < 0 || column >= w || row < 0 || row >= h) continue;
      const bool set = GetBit(pixels + static_cast<size_t>(row) * pitch, column);
      if (mask && set) {
        SetBit(out, x);
      } else if (!mask && !set) {
        ClearBit(out, x);
      }
    }
  }
  return result.release();
}
