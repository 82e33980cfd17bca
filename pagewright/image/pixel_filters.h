// The ten filters of the Filter gallery and the colour panel's channel scale.
// Each changes the first three bytes of the pixels of a 24-bit or 32-bit image
// in place (never the alpha byte), over the whole image or, with an active
// selection, over the selected pixels of its box, and gives the changed
// rectangle. Images of 1 byte a pixel are left alone (three bytes would not
// fit in a pixel).
#ifndef PAGEWRIGHT_IMAGE_PIXEL_FILTERS_H_
#define PAGEWRIGHT_IMAGE_PIXEL_FILTERS_H_

#include <cstdint>

#include "pagewright/image/bitmap_view.h"

namespace pagewright {

PixelRect FilterDodge(const BitmapView& image, double gamma, const SelectionView* selection);
PixelRect FilterVivify(const BitmapView& image, double contrast, double brightness,
                       const SelectionView* selection);
PixelRect FilterGreyen(const BitmapView& image, const SelectionView* selection);
PixelRect FilterSoftness(const BitmapView& image, const SelectionView* selection);
PixelRect FilterSharpen(const BitmapView& image, double amount, const SelectionView* selection);
PixelRect FilterBinarize(const BitmapView& image, const SelectionView* selection);
PixelRect FilterConvex(const BitmapView& image, const SelectionView* selection);
PixelRect FilterConcave(const BitmapView& image, const SelectionView* selection);
PixelRect FilterOpposite(const BitmapView& image, const SelectionView* selection);
PixelRect FilterDeceptiveColor(const BitmapView& image, const SelectionView* selection);
// channel: byte index in the pixel (0 blue, 1 green, 2 red); a negative
// percent does nothing.
PixelRect ScaleChannel(const BitmapView& image, int32_t channel, int32_t percent,
                       const SelectionView* selection);

}  // namespace pagewright

#endif  // PAGEWRIGHT_IMAGE_PIXEL_FILTERS_H_
