// Row collection into a bitmap, and a bitmap view of any source.
#pragma once

#include <cstdint>

#include "graphics/dib.h"

// Receives an image row by row (the stretcher's output).
class IZV_ScanlineComposer {
 public:
  virtual ~IZV_ScanlineComposer() = default;
  // Row `row` of the image, with its alpha mask row when there is one.
  virtual void ComposeScanline(int32_t row, const uint8_t* pixels, const uint8_t* mask_row) = 0;
  // Starts an image; false when it cannot be held.
  virtual bool BeginImage(int32_t width, int32_t height, int32_t format, const uint32_t* palette) = 0;
  // Asked once, after BeginImage and before the first row, by a stretcher
  // that can hand over ZV_FMT_ARGB32 rows with their colours already
  // multiplied by alpha (B, G, R at most A): true when this composer takes
  // them so, and every row it then gets is so. Compositing such rows needs
  // no division back to straight colours and back again.
  virtual bool TakePremultipliedRows() { return false; }
};

// Collects the rows into one new bitmap.
class CZV_BitmapStorer : public IZV_ScanlineComposer {
 public:
  CZV_BitmapStorer() = default;
  ~CZV_BitmapStorer() override;
  CZV_BitmapStorer(const CZV_BitmapStorer&) = delete;
  CZV_BitmapStorer& operator=(const CZV_BitmapStorer&) = delete;

  void ComposeScanline(int32_t row, const uint8_t* pixels, const uint8_t* mask_row) override;
  bool BeginImage(int32_t width, int32_t height, int32_t format, const uint32_t* palette) override;

  // A bitmap from an earlier image that BeginImage may fill again instead of
  // allocating a zeroed one (every row is composed anew); the storer owns it.
  void Recycle(CZV_DIBitmap* bitmap);

  CZV_DIBitmap* GetBitmap() const { return bitmap_; }
  // Hands the bitmap over; the storer forgets it.
  CZV_DIBitmap* Detach();

 private:
  CZV_DIBitmap* bitmap_ = nullptr;
};

// A CZV_DIBitmap for any source: a view over the source's own pixels, or a
// copy when the source has no pixel buffer.
class CZV_DIBExtractor {
 public:
  explicit CZV_DIBExtractor(const CZV_DIBSource* source);
  ~CZV_DIBExtractor();
  CZV_DIBExtractor(const CZV_DIBExtractor&) = delete;
  CZV_DIBExtractor& operator=(const CZV_DIBExtractor&) = delete;

  // Null when the view could not be made.
  CZV_DIBitmap* GetBitmap() const { return bitmap_; }

 private:
  CZV_DIBitmap* bitmap_ = nullptr;
};
