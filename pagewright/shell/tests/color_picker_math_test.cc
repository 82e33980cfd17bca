/*
 * Checks the colour picker's conversions against Python's colorsys module as a reference. Each
 * test runs a short script through RunPython and gets back rows of numbers. It then compares the
 * C++ result for every row, allowing one step on the 0–255 scale. ZV_REQUIRE makes each test
 * depend on python3 having produced rows, and the last test fixes the edge values the picker
 * expects.
 */
#include "pagewright/shell/color_picker_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pagewright/shell/tests/python_oracle.h"
#include "testdata/testdata.h"

namespace pagewright {
namespace {

using testing::RunPython;

// In a COLORREF red is the low byte, green the next and blue the third. The edge test shows this:
// HsvToRgb(1, 1, 1), which is red, gives 0x0000FF.
int Red(COLORREF c) { return c & 0xFF; }
int Green(COLORREF c) { return (c >> 8) & 0xFF; }
int Blue(COLORREF c) { return (c >> 16) & 0xFF; }

TEST(ColorPickerMathTest, HsvToRgbAgreesWithColorsysOverAGrid) {
  const auto rows = RunPython(
      "import colorsys\n"
      "for i in range(25):\n"
      " for j in range(6):\n"
      "  for k in range(6):\n"
      "   h,s,v=i/24,j/5,k/5\n"
      "   r,g,b=colorsys.hsv_to_rgb(h,s,v)\n"
      "   print(h,s,v,r*255,g*255,b*255)\n");
  ZV_REQUIRE(!rows.empty(), "python3");
  // The grid has 25 hues, 6 saturations and 6 values, which makes 900 rows.
  ASSERT_EQ(rows.size(), 25u * 36u);
  for (const auto& row : rows) {
    const COLORREF c = HsvToRgb(row[0], row[1], row[2]);
    EXPECT_NEAR(Red(c), row[3], 1) << row[0] << " " << row[1] << " " << row[2];
    EXPECT_NEAR(Green(c), row[4], 1);
    EXPECT_NEAR(Blue(c), row[5], 1);
  }
}

TEST(ColorPickerMathTest, RgbToHsvAgreesWithColorsysOverAGrid) {
  const auto rows = RunPython(
      "import colorsys\n"
      "for r in range(0,256,51):\n"
      " for g in range(0,256,17):\n"
      "  for b in range(0,256,85):\n"
      "   h,s,v=colorsys.rgb_to_hsv(r/255,g/255,b/255)\n"
      "   print(r,g,b,h,s,v)\n");
  ZV_REQUIRE(!rows.empty(), "python3");
  for (const auto& row : rows) {
    double h, s, v;
    RgbToHsv(MakeColorRef(static_cast<uint32_t>(row[0]), static_cast<uint32_t>(row[1]), static_cast<uint32_t>(row[2])),
             &h, &s, &v);
    SCOPED_TRACE(std::to_string(row[0]) + " " + std::to_string(row[1]) + " " + std::to_string(row[2]));
    // Hue within one degree, the circle's ends being one.
    double dh = std::fabs(h - row[3]) * 360;
    // The hue distance is measured around the circle, so hues of 359° and 1° are 2° apart, not
    // 358°.
    if (dh > 180) dh = 360 - dh;
    // A colour with zero saturation has no defined hue, so only coloured rows check it.
    if (row[4] > 0) {
      EXPECT_LE(dh, 1);
    }
    EXPECT_NEAR(s * 255, row[4] * 255, 1);
    EXPECT_NEAR(v * 255, row[5] * 255, 1);
  }
}

TEST(ColorPickerMathTest, SwatchGridIsHlsOnTheTwoFortyScale) {
  const auto rows = RunPython(testing::kSwatchGridScript);
  ZV_REQUIRE(!rows.empty(), "python3");
  ASSERT_EQ(rows.size(), 91u);
  for (const auto& row : rows) {
    const COLORREF c = SwatchColor(static_cast<int32_t>(row[0]), 0);
    EXPECT_NEAR(Red(c), row[1], 1) << row[0];
    EXPECT_NEAR(Green(c), row[2], 1) << row[0];
    EXPECT_NEAR(Blue(c), row[3], 1) << row[0];
  }
  // Swatch 0 gives white whatever colour is passed; index 92 hands the passed colour back
  // unchanged.
  EXPECT_EQ(SwatchColor(0, 0x123456), 0xFFFFFFu);
  EXPECT_EQ(SwatchColor(92, 0x123456), 0x123456u);
}

TEST(ColorPickerMathTest, HsvEdgesAsThePickerWantsThem) {
  EXPECT_EQ(HsvToRgb(1, 1, 1), 0x0000FFu);  // hue 1 wraps to red
  EXPECT_EQ(HsvToRgb(0.5, 0, 1), 0xFFFFFFu);
  EXPECT_EQ(HsvToRgb(0, 1, 0), 0u);
  double h, s, v;
  RgbToHsv(0x0000FF, &h, &s, &v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 1);
}

}  // namespace
}  // namespace pagewright
