/*
 * Converts between RGB COLORREFs and HSV or HLS, and maps the swatch popup's items to colours;
 * every result channel is rounded through Channel.
 */
#include "pagewright/shell/color_picker_math.h"

#include <algorithm>
#include <cmath>

namespace pagewright {
namespace {

// Rounds half up and keeps one byte: 1.0 gives 255 and 0.5 gives 128.
uint32_t Channel(double x) { return static_cast<uint32_t>(static_cast<int32_t>(x * 255 + 0.5)) & 0xFF; }

// Wraps the hue once into 0 to 1. The channel rises from m1 to m2 over the first sixth, holds at
// m2 until one half, falls back by two thirds, and then stays at m1.
double HueToChannel(double m1, double m2, double hue) {
  if (hue < 0) hue += 1;
  if (hue > 1) hue -= 1;
  if (hue * 6 < 1) return m1 + (m2 - m1) * hue * 6;
  if (hue * 2 < 1) return m2;
  if (hue * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
  return m1;
}

}  // namespace

COLORREF HsvToRgb(double h, double s, double v) {
  h *= 6;
  // A hue of 1 wraps to 0, so it lands in the red sector.
  if (h == 6) h = 0;
  if (s == 0) return MakeColorRef(Channel(v), Channel(v), Channel(v));
  const double i = std::floor(h);
  const double f = h - i;
  const double p = v * (1 - s);
  const double q = v * (1 - s * f);
  const double t = v * (1 - s * (1 - f));
  double r, g, b;
  // The sector picks which of v, p, q and t feed each channel; default covers sector 5. For
  // example, h = 0.5 with s = v = 1 gives sector 3 with f = 0, so r = p = 0 and g = b = 1, which
  // is cyan.
  switch (static_cast<int>(i)) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return MakeColorRef(Channel(r), Channel(g), Channel(b));
}

// A grey, where the channels differ by less than 1e-6, returns hue 0 and saturation 0. For pure
// green, dr = db = (1/6 + 1/2) / 1, so h = 1/3 + dr - db = 1/3.
void RgbToHsv(COLORREF color, double* h, double* s, double* v) {
  const double r = (color & 0xFF) / 255.0;
  const double g = ((color >> 8) & 0xFF) / 255.0;
  const double b = ((color >> 16) & 0xFF) / 255.0;
  const double most = std::max({r, g, b});
  const double least = std::min({r, g, b});
  *v = most;
  const double span = most - least;
  if (span < 1e-6) {
    *h = 0;
    *s = 0;
    return;
  }
  *s = span / most;
  const double dr = ((most - r) / 6 + span / 2) / span;
  const double dg = ((most - g) / 6 + span / 2) / span;
  const double db = ((most - b) / 6 + span / 2) / span;
  if (std::fabs(r - most) < 1e-6) {
    *h = db - dg;
  } else if (std::fabs(g - most) < 1e-6) {
    *h = 1.0 / 3 + dr - db;
  } else {
    *h = 2.0 / 3 + dg - dr;
  }
  if (*h < 0) *h += 1;
  if (*h > 1) *h -= 1;
}

COLORREF HlsToRgb(int32_t hue, int32_t luminance, int32_t saturation) {
  const double h = hue / 240.0;
  const double l = luminance / 240.0;
  const double s = saturation / 240.0;
  if (s == 0) return MakeColorRef(Channel(l), Channel(l), Channel(l));
  // For hue 0, luminance 120 and saturation 240, l = 0.5 and s = 1, so m2 = 1 and m1 = 0. Red
  // samples 1/3 and gets m2, which is 255; green samples 0 and blue samples 2/3, and both get m1,
  // which is 0.
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double m1 = 2 * l - m2;
  return MakeColorRef(Channel(HueToChannel(m1, m2, h + 1.0 / 3)), Channel(HueToChannel(m1, m2, h)),
                      Channel(HueToChannel(m1, m2, h - 1.0 / 3)));
}

// Items are numbered from 1 column by column, seven to a column; item 9 is column 1, row 1, which
// gives HlsToRgb(20, 180, 240). Column 12, items 85 to 91, runs grey from luminance 240 down by 40
// a row to 0.
COLORREF SwatchColor(int32_t item, COLORREF current) {
  if (item <= 0) return 0xFFFFFF;
  if (item > kSwatchGridCount) return current;
  const int32_t column = (item - 1) / 7;
  const int32_t row = (item - 1) % 7;
  if (column == 12) return HlsToRgb(0, 240 - 40 * row, 0);
  return HlsToRgb(20 * column, 210 - 30 * row, 240);
}

}  // namespace pagewright
