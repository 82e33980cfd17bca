// Rows of a stretched image composited straight onto 32-bit device pixels
// (B, G, R and an unused byte) inside the device's clip rectangles, as
// reading the pixels back, compositing the image onto them and drawing them
// again would leave them: the unused byte of every pixel drawn becomes 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "graphics/bitmap_storer.h"
#include "graphics/row_compositor.h"

class CZV_DeviceRowComposer : public IZV_ScanlineComposer {
 public:
  // The device: `first_row` is its row 0, rows `pitch` bytes apart (negative
  // for bottom-up pixels); `clip` the rectangles that may change (inside the
  // device, not overlapping); the image's pixel (0, 0) lands on (left, top).
  // Masks are drawn in `colour` with `alpha_flag`, as CompositeMask draws
  // them; other images as CompositeBitmap does.
  CZV_DeviceRowComposer(uint8_t* first_row, ptrdiff_t pitch, std::vector<CZV_IntRect> clip, int32_t left,
                        int32_t top, uint32_t colour, uint32_t alpha_flag, int32_t blend_type);

  // The image formats drawn here: inline alpha, 8-bit masks, and formats
  // without alpha; those with a separate alpha mask are not.
  static bool Takes(int32_t format);
  // True when the stretch of `source` is drawn here and is composited
  // rather than copied: a mask, alpha, or a blend other than Normal.
  static bool TakesStretchOf(const CZV_DIBSource* source, int32_t blend_type);

  // Stretches `source` to `width` by `height` (negative: mirrored), the
  // `window` of it (inside 0, 0, |width|, |height|) composited here with the
  // stretcher's flags; false when the stretch failed.
  bool Stretch(const CZV_DIBSource* source, int32_t width, int32_t height, const CZV_IntRect& window,
               int32_t flags);

  // False when the compositor cannot be set up for the format (the
  // composite would have failed).
  bool BeginImage(int32_t width, int32_t height, int32_t format, const uint32_t* palette) override;
  void ComposeScanline(int32_t row, const uint8_t* pixels, const uint8_t* mask_row) override;
  // ARGB images blended Normal take premultiplied rows.
  bool TakePremultipliedRows() override;
  // True once BeginImage found no compositor for the image.
  bool Refused() const { return refused_; }

 private:
  uint8_t* first_row_;
  ptrdiff_t pitch_;
  std::vector<CZV_IntRect> clip_;
  int32_t left_;
  int32_t top_;
  uint32_t colour_;
  uint32_t alpha_flag_;
  int32_t blend_type_;
  int32_t width_ = 0;
  int32_t format_ = 0;
  bool skip_ = false;  // a mask with fill alpha 0 composites nothing
  bool refused_ = false;
  bool premultiplied_ = false;
  CZV_RowCompositor compositor_;
};
