// The shell's colour record: a model and four components 0 to 1.
#pragma once

#include <cstdint>

namespace pagewright {

enum : int32_t {
  kColorModelRgb = 0,
  kColorModelCmyk = 1,
  kColorModelGray = 2,
  // Absent, or not a plain colour (a pattern).
  kColorModelNone = 99,
};

struct ColorValue {
  int32_t model = kColorModelNone;
  float c0 = 0, c1 = 0, c2 = 0, c3 = 0;  // RGB; CMYK; gray in c0
};

// A Windows colour value: 0x00BBGGRR, red in the low byte.
using COLORREF = uint32_t;
inline constexpr COLORREF MakeColorRef(uint32_t red, uint32_t green, uint32_t blue) {
  return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

// JOIN(colour values): the packed and screen forms and the conversions
// between the models join this record here.
ColorValue ColorValueFromRGB(COLORREF color);

}  // namespace pagewright
