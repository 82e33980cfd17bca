/*
 * CZV_BitmapStorer owns one bitmap. BeginImage reuses it when size and format match and it has no
 * palette or mask; otherwise BeginImage builds a new one and frees the old. ComposeScanline then
 * copies each row in, and Detach hands the bitmap out. CZV_DIBExtractor wraps a source's pixel
 * buffer in a bitmap, or clones a source that has none.
 */
#include "graphics/bitmap_storer.h"

#include <cstring>
#include <memory>

namespace {

using BitmapOwner = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

}  // namespace

CZV_BitmapStorer::~CZV_BitmapStorer() { delete bitmap_; }

CZV_DIBitmap* CZV_BitmapStorer::Detach() {
  CZV_DIBitmap* bitmap = bitmap_;
  bitmap_ = nullptr;
  return bitmap;
}

void CZV_BitmapStorer::Recycle(CZV_DIBitmap* bitmap) {
  // Handing back the held bitmap is a no-op; deleting it first would free what the storer then
  // keeps.
  if (bitmap == bitmap_) return;
  delete bitmap_;
  bitmap_ = bitmap;
}

bool CZV_BitmapStorer::BeginImage(int32_t width, int32_t height, int32_t format, const uint32_t* palette) {
  // A separate alpha mask or a palette would keep what the last image left.
  if (bitmap_ && !palette && bitmap_->GetPixelBuffer() && !bitmap_->GetAlphaMask() && !bitmap_->GetPalette() &&
      bitmap_->GetWidth() == width && bitmap_->GetHeight() == height && bitmap_->GetFormat() == format)
    return true;
  BitmapOwner bitmap(new CZV_DIBitmap);
  // On failure the earlier bitmap stays in place, since the old one is freed only after the new
  // one is built.
  if (!bitmap || !bitmap->Create(width, height, format)) return false;
  if (palette) bitmap->CopyPalette(palette, 256);
  delete bitmap_;
  bitmap_ = bitmap.release();
  return true;
}

void CZV_BitmapStorer::ComposeScanline(int32_t row, const uint8_t* pixels, const uint8_t* mask_row) {
  if (!bitmap_) return;
  uint8_t* dst = bitmap_->GetWritableScanline(row);
  if (!dst) return;
  // Copies a whole pitch, so the caller's row must hold at least that many bytes.
  std::memcpy(dst, pixels, bitmap_->GetPitch());
  CZV_DIBitmap* mask = bitmap_->GetAlphaMask();
  // A mask row is copied only when both the bitmap's mask and the caller's row exist.
  if (mask && mask_row) std::memcpy(mask->GetWritableScanline(row), mask_row, mask->GetPitch());
}

CZV_DIBExtractor::CZV_DIBExtractor(const CZV_DIBSource* source) {
  if (!source) return;
  uint8_t* buffer = source->GetPixelBuffer();
  if (!buffer) {
    bitmap_ = source->Clone();
    return;
  }
  BitmapOwner view(new CZV_DIBitmap);
  // The source's own pitch: the default one would misread a bitmap whose
  // rows are padded further.
  if (!view || !view->Create(source->GetWidth(), source->GetHeight(), source->GetFormat(), buffer,
                             source->GetPitch()))
    return;
  // The palette is copied as 256 entries.
  view->CopyPalette(source->GetPalette(), 256);
  if (source->GetAlphaMask()) view->CopyAlphaMask(source->GetAlphaMask());
  bitmap_ = view.release();
}

CZV_DIBExtractor::~CZV_DIBExtractor() { delete bitmap_; }
