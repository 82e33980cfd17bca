#include "pagewright/shell/color_value.h"

namespace pagewright {

ColorValue ColorValueFromRGB(COLORREF color) {
  ColorValue value;
  value.model = kColorModelRgb;
  value.c0 = static_cast<float>(color & 0xFF) / 255.0f;
  value.c1 = static_cast<float>(color >> 8 & 0xFF) / 255.0f;
  value.c2 = static_cast<float>(color >> 16 & 0xFF) / 255.0f;
  value.c3 = 0;
  return value;
}

}  // namespace pagewright
