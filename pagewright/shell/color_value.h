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

// Byte and percent forms of a component x: (int)(x * 255 + 0.5) and
// (int)(x * 100 + 0.5). Components outside 0 to 1 (or NaN, from a damaged
// document) count as the nearest end of that range.
int ColorComponentByte(const ColorValue& value, int index);  // 0 for an index outside 0 to 3
int ColorComponentPercent(const ColorValue& value, int index);

void SetColorValue(ColorValue& value, int32_t model, float c0, float c1, float c2, float c3);
// RGB red | green << 8 | blue << 16; CMYK cyan | magenta << 8 | yellow << 16 |
// black << 24; gray the level in the low byte; 0 for other models.
uint32_t ColorValueToPacked(const ColorValue& value);
// The screen colour: CMYK through the press-profile grid (CmykToRgb).
COLORREF ColorValueToCOLORREF(const ColorValue& value);
// As ColorValueToCOLORREF, with CMYK through CmyToRgb (black ignored).
COLORREF ColorValueToCOLORREFPlain(const ColorValue& value);
// A CMYK value's components rounded to whole percents; other models unchanged.
void RoundColorValuePercent(ColorValue& value);
// Converts in place to another of the three models; nothing changes for the
// same model or a model outside them. RGB to CMYK and back rounds the
// components to steps of 1/255.
void ConvertColorValue(ColorValue& value, int32_t model);

struct CmykComponents {
  float c, m, y, k;
};
// c = 1 - red / 255 and so on; k the smallest of the three, the inks kept.
CmykComponents RgbToCmykComponents(COLORREF color);
// Each colour as 1 - ink, black ignored.
COLORREF CmyToRgb(float c, float m, float y);
// The inks' byte forms through CmykToRgb.
COLORREF CmykColorValueToRgb(float c, float m, float y, float k);
// Ink bytes to screen colour bytes through the press-profile grid
// (pagewright/shell/cmyk_grid.h), one linear step along each ink from the
// nearest node.
void CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);

ColorValue ColorValueFromRGB(COLORREF color);

// A packed colour of the preferences into the value: model 1 takes bytes 0
// to 3 as cyan, magenta, yellow and black; model 2 byte 0 as the gray level
// (the other components stay as they were); any other model becomes RGB
// from bytes 0 to 2 (red in the low byte). Each byte is divided by 255.
void ColorValueFromPacked(ColorValue& value, int32_t model, uint32_t packed);

}  // namespace pagewright
