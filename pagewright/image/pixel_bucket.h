// The Paint Bucket fill and the Eyedropper sample.
#ifndef PAGEWRIGHT_IMAGE_PIXEL_BUCKET_H_
#define PAGEWRIGHT_IMAGE_PIXEL_BUCKET_H_

#include <cstdint>

#include "pagewright/image/bitmap_view.h"

namespace pagewright {

// The Paint Bucket settings a fill runs with.
struct BucketSettings {
  uint32_t colour = 0;  // 0x00BBGGRR
  int32_t code = 0;
  int32_t opacity = 255;
  int32_t tolerance = 0;  // only the low byte counts
  bool contiguous = false;
};

// `BucketFill` at (x, y) of the 24-bit working image: paints the eligible
// pixels matching the colour at (x, y), all of them or the 4-connected area
// (`BucketFloodFill`), and sets *changed. Eligible: inside the image and,
// with an active selection, inside its box and selected. Without an active
// selection the contiguous fill keeps its visited map in the selection's mask
// when it covers the image (left holding 1 for the filled pixels, for the
// caller to clear), else in a map of its own. Returns false, leaving *changed
// alone, when nothing happens (a point outside the image or the selection).
bool BucketFill(const BitmapView& working, const SelectionView* selection,
                const BucketSettings& settings, int32_t x, int32_t y, PixelRect* changed);

// `PickColor`: the 0x00BBGGRR colour at (x, y), averaged over 1 x 1, 3 x 3 or
// 5 x 5 pixels (code 0, 1, 2) with pixels outside the image counted black;
// 0xC0C0C0 outside the image.
uint32_t PickColor(const BitmapView& working, int32_t x, int32_t y, int32_t sample_code);

}  // namespace pagewright

#endif  // PAGEWRIGHT_IMAGE_PIXEL_BUCKET_H_
