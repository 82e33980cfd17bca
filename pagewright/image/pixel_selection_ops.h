// The pixel work of the selection tools: the Magic Wand, lifting the selected
// pixels into a floating selection, filling them (Cut Out) and flipping them.
#ifndef PAGEWRIGHT_IMAGE_PIXEL_SELECTION_OPS_H_
#define PAGEWRIGHT_IMAGE_PIXEL_SELECTION_OPS_H_

#include <cstdint>
#include <vector>

#include "pagewright/image/bitmap_view.h"

namespace pagewright {

struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PixelPoint& o) const { return x == o.x && y == o.y; }
  bool operator<(const PixelPoint& o) const { return y != o.y ? y < o.y : x < o.x; }
};

// `ColorWithinTolerance`: each of the pixel's blue, green and red bytes lies
// within tolerance of the 0x00BBGGRR colour's.
inline bool ColorWithinTolerance(const uint8_t* pixel, uint32_t colour, int32_t tolerance) {
  const auto near = [tolerance](int32_t a, int32_t b) { return (a > b ? a - b : b - a) <= tolerance; };
  return near(pixel[0], (colour >> 16) & 0xFF) && near(pixel[1], (colour >> 8) & 0xFF) &&
         near(pixel[2], colour & 0xFF);
}

// ColorWithinTolerance against one colour, as per-channel ranges: a byte v
// matches when v - low[k] (unsigned) is at most span[k].
struct ColourRange {
  uint8_t low[3];
  uint8_t span[3];
  ColourRange(uint32_t colour, int32_t tolerance) {
    const int32_t c[3] = {int32_t(colour >> 16 & 0xFF), int32_t(colour >> 8 & 0xFF), int32_t(colour & 0xFF)};
    for (int k = 0; k < 3; ++k) {
      const int32_t lo = c[k] - tolerance < 0 ? 0 : c[k] - tolerance;
      const int32_t hi = c[k] + tolerance > 255 ? 255 : c[k] + tolerance;
      low[k] = static_cast<uint8_t>(lo);
      span[k] = static_cast<uint8_t>(hi - lo);
    }
  }
  // Without branches: on a busy picture the channels' outcomes are not
  // predictable.
  bool Contains(const uint8_t* p) const {
    return (static_cast<uint8_t>(p[0] - low[0]) <= span[0]) &
           (static_cast<uint8_t>(p[1] - low[1]) <= span[1]) &
           (static_cast<uint8_t>(p[2] - low[2]) <= span[2]);
  }
};

// The 0x00BBGGRR colour of a blue, green, red pixel.
inline uint32_t PixelColour(const uint8_t* p) {
  return uint32_t{p[2]} | uint32_t{p[1]} << 8 | uint32_t{p[0]} << 16;
}

// `MagicWandSelect`: marks (value 1) the pixels of the 24-bit image that match
// the colour at (x, y) within the tolerance's low byte, every one (global) or
// the 4-connected area around (x, y) (contiguous), in the image-sized
// selection mask (cleared by the caller), and appends to region the selected
// pixels that have a 4-neighbour outside the image or not matching. Nothing
// happens for a point outside the image or views that do not fit.
void MagicWandSelect(const BitmapView& image, const MaskView& selection_mask, int32_t x, int32_t y,
                     int32_t tolerance, bool contiguous, std::vector<PixelPoint>* region);

// `LiftSelection`, in two steps so the caller can make the floating bitmap
// between them: LiftBox gives the box of the active selection clipped to the
// image (empty: nothing to lift, the lift answers 0), LiftPixels fills the
// 32-bit floating bitmap of that box's size and, with cut, paints the taken
// working pixels with the colour.
PixelRect LiftBox(const BitmapView& working, const SelectionView* selection);
void LiftPixels(const BitmapView& working, const SelectionView& selection, const PixelRect& box,
                uint32_t colour, bool cut, const BitmapView& floating);

// `FillSelection`: returns 0 when an active selection's box lies wholly
// outside the image, else 1; *changed is emptied first.
int32_t FillSelection(const BitmapView& working, const SelectionView* selection, uint32_t colour,
                      PixelRect* changed);

// `FlipVertical` and `FlipHorizontal`: the image (and its soft mask, when one
// is given) whole, or the selected pixels of an active selection's clipped box
// mirrored inside it, the places they leave turning white. Returns the
// changed rectangle. The selection itself is mirrored by its owner.
PixelRect FlipVertical(const BitmapView& image, const MaskView* soft_mask,
                       const SelectionView* selection);
PixelRect FlipHorizontal(const BitmapView& image, const MaskView* soft_mask,
                         const SelectionView* selection);

}  // namespace pagewright

#endif  // PAGEWRIGHT_IMAGE_PIXEL_SELECTION_OPS_H_
