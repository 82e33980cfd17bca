// The colour maths of the colour picker and the swatch popup: HSV to and
// from RGB as the picker computes them, and the swatch grid's colours (HLS
// on the 0-240 scale).
#pragma once

#include <cstdint>

#include "pagewright/shell/color_value.h"

namespace pagewright {

// h, s, v from 0 to 1.
COLORREF HsvToRgb(double h, double s, double v);
void RgbToHsv(COLORREF color, double* h, double* s, double* v);

// HLS on the 0-240 scale to RGB, each channel rounded.
COLORREF HlsToRgb(int32_t hue, int32_t luminance, int32_t saturation);

// The swatch popup's items: 0 the "no color" band (white), 1 to 91 the grid
// (13 columns of 7, filled column by column; column 12 grey), 92 the "other
// color" band (the current colour, given).
inline constexpr int32_t kSwatchGridCount = 91;
COLORREF SwatchColor(int32_t item, COLORREF current);

}  // namespace pagewright
