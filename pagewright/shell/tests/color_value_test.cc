// The shell's colour record: component forms, packed and screen colours, the
// conversions between the models and the grid behind CMYK screen colours.
#include "pagewright/shell/color_value.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "codec/cmyk_to_rgb.h"
#include "pagewright/shell/cmyk_grid.h"

namespace pagewright {
namespace {

// Builds a value through SetColorValue, the same setter the shell uses. Components that are not
// given default to 0.
ColorValue Make(int32_t model, float c0, float c1 = 0, float c2 = 0, float c3 = 0) {
  ColorValue value;
  SetColorValue(value, model, c0, c1, c2, c3);
  return value;
}

// One grid coordinate, each ink counted 0..8 in steps of 32, paired with the RGB the grid must
// hold there.
struct Node {
  int c, m, y, k;
  std::array<int, 3> rgb;
};

// The nodes the conversion was published with.
const Node kListedNodes[] = {
    {0, 0, 0, 0, {255, 255, 255}}, {8, 0, 0, 0, {0, 174, 239}},  {0, 8, 0, 0, {237, 0, 140}},
    {0, 0, 8, 0, {255, 241, 0}},   {0, 0, 0, 8, {34, 30, 31}},   {0, 0, 0, 4, {147, 149, 152}},
    {8, 8, 0, 0, {46, 48, 146}},   {0, 8, 8, 0, {238, 28, 35}},  {8, 0, 8, 0, {0, 165, 79}},
    {4, 4, 4, 4, {82, 74, 71}},    {2, 3, 5, 1, {174, 141, 101}}, {8, 8, 8, 8, {0, 0, 0}},
};

// kCmykGrid is a 9×9×9×9 table of RGB triples, with c varying slowest and k fastest. For example,
// (0,0,0,4) is entry 4, so its bytes are 12 to 14.
std::array<int, 3> GridNode(int c, int m, int y, int k) {
  const uint8_t* entry = kCmykGrid + (((c * 9 + m) * 9 + y) * 9 + k) * 3;
  return {entry[0], entry[1], entry[2]};
}

std::array<int, 3> Convert(int c, int m, int y, int k) {
  uint8_t r = 0, g = 0, b = 0;
  CmykToRgb(static_cast<uint8_t>(c), static_cast<uint8_t>(m), static_cast<uint8_t>(y), static_cast<uint8_t>(k), r, g,
            b);
  return {r, g, b};
}

TEST(ColorValueTest, ComponentForms) {
  const ColorValue value = Make(kColorModelCmyk, 0.5f, 0.004f, 1.0f, 0.333f);
  // Bytes are rounded from component × 255: 0.5 gives 127.5, which rounds to 128; 0.004 gives
  // 1.02, so 1; 0.333 gives 84.9, so 85.
  EXPECT_EQ(ColorComponentByte(value, 0), 128);
  EXPECT_EQ(ColorComponentByte(value, 1), 1);
  EXPECT_EQ(ColorComponentByte(value, 2), 255);
  EXPECT_EQ(ColorComponentByte(value, 3), 85);
  EXPECT_EQ(ColorComponentPercent(value, 0), 50);
  EXPECT_EQ(ColorComponentPercent(value, 1), 0);
  EXPECT_EQ(ColorComponentPercent(value, 3), 33);
  // Indexes outside 0..3 read as 0 in both forms.
  EXPECT_EQ(ColorComponentByte(value, 4), 0);
  EXPECT_EQ(ColorComponentPercent(value, -1), 0);
  // Values a damaged document may hold stay within the forms' ranges.
  const ColorValue wild = Make(kColorModelRgb, 1e30f, -1e30f, std::nanf(""));
  EXPECT_EQ(ColorComponentByte(wild, 0), 255);
  EXPECT_EQ(ColorComponentByte(wild, 1), 0);
  EXPECT_EQ(ColorComponentByte(wild, 2), 0);
  EXPECT_EQ(ColorComponentPercent(wild, 0), 100);
  EXPECT_EQ(ColorValueToPacked(Make(kColorModelRgb, 2.0f, 0, 0)), 0xFFu);
}

TEST(ColorValueTest, PackedAndScreenForms) {
  EXPECT_EQ(ColorValueToPacked(Make(kColorModelRgb, 1, 0.5f, 0)), 0x0080FFu);
  // A packed CMYK value holds c in the low byte and k in the high byte. Here 0.1→26 (0x1A), 0.2→51
  // (0x33), 0.3→77 (0x4D) and k 1→0xFF.
  EXPECT_EQ(ColorValueToPacked(Make(kColorModelCmyk, 0.1f, 0.2f, 0.3f, 1)), 0xFF4D331Au);
  // Gray packs only its first component; the rest are ignored.
  EXPECT_EQ(ColorValueToPacked(Make(kColorModelGray, 0.5f, 0.9f, 0.9f)), 0x80u);
  EXPECT_EQ(ColorValueToPacked(Make(kColorModelNone, 1, 1, 1, 1)), 0u);

  EXPECT_EQ(ColorValueToCOLORREF(Make(kColorModelRgb, 1, 0.5f, 0)), MakeColorRef(255, 128, 0));
  EXPECT_EQ(ColorValueToCOLORREF(Make(kColorModelGray, 0.5f)), 0x00808080u);
  EXPECT_EQ(ColorValueToCOLORREF(Make(kColorModelNone, 1, 1, 1)), 0u);
  // A model number outside the known ones gives black (0).
  EXPECT_EQ(ColorValueToCOLORREF(Make(7, 1, 1, 1)), 0u);
  // CMYK through the grid: full cyan is the grid's cyan node; black counts.
  EXPECT_EQ(ColorValueToCOLORREF(Make(kColorModelCmyk, 0, 0, 0, 0)), MakeColorRef(255, 255, 255));
  const std::array<int, 3> half_black = GridNode(0, 0, 0, 4);
  // A black ink of 128/255 is byte 128, which lands exactly on grid node 4 (128 / 32). The result
  // therefore equals that node with no step between nodes.
  EXPECT_EQ(ColorValueToCOLORREF(Make(kColorModelCmyk, 0, 0, 0, 128 / 255.0f)),
            MakeColorRef(half_black[0], half_black[1], half_black[2]));
  // The plain form ignores black and takes 1 - ink.
  EXPECT_EQ(ColorValueToCOLORREFPlain(Make(kColorModelCmyk, 0, 0.5f, 1, 1)), MakeColorRef(255, 128, 0));
  EXPECT_EQ(ColorValueToCOLORREFPlain(Make(kColorModelGray, 0.5f)), 0x00808080u);
  EXPECT_EQ(CmykColorValueToRgb(0, 0, 0, 0.5f), ColorValueToCOLORREF(Make(kColorModelCmyk, 0, 0, 0, 0.5f)));
}

TEST(ColorValueTest, CmyAndRgbToCmyk) {
  EXPECT_EQ(CmyToRgb(0, 0.5f, 1), MakeColorRef(255, 128, 0));
  // Inks above 1 count as 1; below 0 (or NaN) as 0.
  EXPECT_EQ(CmyToRgb(1.5f, -0.5f, std::nanf("")), MakeColorRef(0, 255, 255));
  // The inks are 1 − channel: 255, 51, 102 give 0, 0.8 and 0.6. The brightest channel is 255, so
  // black is 0.
  const CmykComponents inks = RgbToCmykComponents(MakeColorRef(255, 51, 102));
  EXPECT_FLOAT_EQ(inks.c, 0);
  EXPECT_FLOAT_EQ(inks.m, 0.8f);
  EXPECT_FLOAT_EQ(inks.y, 0.6f);
  EXPECT_FLOAT_EQ(inks.k, 0);
  // Black is 1 − 153/255 = 0.4, taken from the brightest channel; cyan stays 1 − 51/255.
  const CmykComponents dark = RgbToCmykComponents(MakeColorRef(51, 102, 153));
  EXPECT_FLOAT_EQ(dark.k, 0.4f);
  EXPECT_FLOAT_EQ(dark.c, 0.8f);  // not reduced by black
}

TEST(ColorValueTest, RoundToPercent) {
  // Rounding is to the nearest whole percent: 0.123→0.12, 0.456→0.46, 0.999→1.0, and 0.005 rounds
  // up to 0.01.
  ColorValue cmyk = Make(kColorModelCmyk, 0.123f, 0.456f, 0.999f, 0.005f);
  RoundColorValuePercent(cmyk);
  EXPECT_FLOAT_EQ(cmyk.c0, 0.12f);
  EXPECT_FLOAT_EQ(cmyk.c1, 0.46f);
  EXPECT_FLOAT_EQ(cmyk.c2, 1.0f);
  EXPECT_FLOAT_EQ(cmyk.c3, 0.01f);
  ColorValue rgb = Make(kColorModelRgb, 0.123f, 0.456f, 0.999f);
  RoundColorValuePercent(rgb);
  // Only CMYK values are rounded to percent; RGB keeps its fractions.
  EXPECT_FLOAT_EQ(rgb.c0, 0.123f);
}

TEST(ColorValueTest, ConvertBetweenModels) {
  struct Case {
    ColorValue from;
    int32_t to;
    ColorValue expected;
  };
  // Gray is found with the weights 0.3, 0.59 and 0.11 for red, green and blue.
  const float gray = 0.3f * 0.2f + 0.59f * 0.4f + 0.11f * 0.6f;
  // CMYK reaches gray through the plain RGB form: black is ignored, each channel is 1 − ink, and
  // that is rounded to a byte (0.5 gives 128/255). Converting to gray writes only c0, so the other
  // expected components keep their old values.
  const float cmyk_gray = 0.3f * (204 / 255.0f) + 0.59f * (128 / 255.0f) + 0.11f * (0 / 255.0f);
  const Case cases[] = {
      {Make(kColorModelRgb, 1, 0, 0), kColorModelCmyk, Make(kColorModelCmyk, 0, 1, 1, 0)},
      {Make(kColorModelRgb, 0.2f, 0.4f, 0.6f), kColorModelCmyk, Make(kColorModelCmyk, 0.8f, 0.6f, 0.4f, 0.4f)},
      {Make(kColorModelRgb, 0.2f, 0.4f, 0.6f), kColorModelGray, Make(kColorModelGray, gray, 0.4f, 0.6f)},
      {Make(kColorModelCmyk, 0.2f, 0.5f, 1, 1), kColorModelRgb, Make(kColorModelRgb, 204 / 255.0f, 128 / 255.0f, 0)},
      {Make(kColorModelCmyk, 0.2f, 0.5f, 1, 1), kColorModelGray, Make(kColorModelGray, cmyk_gray, 0.5f, 1, 1)},
      {Make(kColorModelGray, 0.25f, 9, 9, 9), kColorModelRgb, Make(kColorModelRgb, 0.25f, 0.25f, 0.25f)},
      {Make(kColorModelGray, 0.25f), kColorModelCmyk, Make(kColorModelCmyk, 0.75f, 0.75f, 0.75f, 0.75f)},
      // The same model, and models outside the three, change nothing.
      {Make(kColorModelRgb, 0.2f, 0.4f, 0.6f), kColorModelRgb, Make(kColorModelRgb, 0.2f, 0.4f, 0.6f)},
      {Make(kColorModelRgb, 0.2f, 0.4f, 0.6f), 3, Make(kColorModelRgb, 0.2f, 0.4f, 0.6f)},
      {Make(kColorModelNone, 0.2f, 0.4f, 0.6f), kColorModelRgb, Make(kColorModelNone, 0.2f, 0.4f, 0.6f)},
      {Make(-1, 0.2f), kColorModelGray, Make(-1, 0.2f)},
  };
  for (const Case& c : cases) {
    ColorValue value = c.from;
    ConvertColorValue(value, c.to);
    SCOPED_TRACE(std::to_string(c.from.model) + " to " + std::to_string(c.to));
    EXPECT_EQ(value.model, c.expected.model);
    EXPECT_FLOAT_EQ(value.c0, c.expected.c0);
    EXPECT_FLOAT_EQ(value.c1, c.expected.c1);
    EXPECT_FLOAT_EQ(value.c2, c.expected.c2);
    EXPECT_FLOAT_EQ(value.c3, c.expected.c3);
  }
}

TEST(ColorValueTest, RgbToCmykAndBackRoundsToSteps) {
  // Going from RGB to CMYK and back lands each component on its nearest 1/255 step, so the round
  // trip comes back rounded to bytes.
  for (int i = 0; i <= 1000; ++i) {
    const float x = static_cast<float>(i) / 1000;
    ColorValue value = Make(kColorModelRgb, x, 1 - x, x * x);
    ConvertColorValue(value, kColorModelCmyk);
    ConvertColorValue(value, kColorModelRgb);
    const float components[3] = {x, 1 - x, x * x};
    const float back[3] = {value.c0, value.c1, value.c2};
    for (int c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(back[c], std::floor(components[c] * 255 + 0.5f) / 255.0f) << i << " " << c;
    }
  }
}

TEST(ColorValueTest, GridHoldsTheListedNodes) {
  for (const Node& node : kListedNodes) {
    EXPECT_EQ(GridNode(node.c, node.m, node.y, node.k), node.rgb) << node.c << node.m << node.y << node.k;
  }
}

TEST(ColorValueTest, CmykToRgbSteps) {
  EXPECT_EQ(Convert(0, 0, 0, 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(Convert(255, 255, 255, 255), (std::array<int, 3>{0, 0, 0}));
  // Cyan 16 uses node 1 and steps half back toward node 0.
  const std::array<int, 3> node0 = GridNode(0, 0, 0, 0), node1 = GridNode(1, 0, 0, 0);
  std::array<int, 3> halfway;
  // The integer division truncates toward zero, matching the converter's integer step.
  for (int i = 0; i < 3; ++i) halfway[i] = node1[i] + (node0[i] - node1[i]) / 2;
  EXPECT_EQ(Convert(16, 0, 0, 0), halfway);
  // Each ink here is an exact multiple of 32, so the result is a grid node with no step between
  // nodes.
  EXPECT_EQ(Convert(96, 32, 0, 224), GridNode(3, 1, 0, 7));
}

// The shell and the codec library each carry the grid and the one-step rule
// (the plug-in links no core library); both give the same colours.
TEST(ColorValueTest, AgreesWithTheCodecConversion) {
  // The two tables must be byte-identical before their conversions are compared.
  ASSERT_EQ(0, std::memcmp(kCmykGrid, kCodec_CmykGrid, sizeof(kCmykGrid)));
  std::vector<int> inks;
  // The inks are the nine node values (256 capped to 255) plus the off-node values 1, 7, …, 253.
  // That is 52 values, giving 52⁴ combinations.
  for (int node = 0; node < 9; ++node) inks.push_back(node * 32 > 255 ? 255 : node * 32);
  for (int v = 1; v < 256; v += 6) inks.push_back(v);
  for (int c : inks) {
    for (int m : inks) {
      for (int y : inks) {
        for (int k : inks) {
          uint8_t r, g, b;
          Codec_CmykToRgb(static_cast<uint8_t>(c), static_cast<uint8_t>(m), static_cast<uint8_t>(y),
                          static_cast<uint8_t>(k), r, g, b);
          // ASSERT stops at the first mismatch, so a broken table reports one case instead of
          // millions.
          ASSERT_EQ(Convert(c, m, y, k), (std::array<int, 3>{r, g, b})) << c << " " << m << " " << y << " " << k;
        }
      }
    }
  }
}

TEST(ColorValueTest, FromPackedByModel) {
  struct Case {
    int32_t model;
    uint32_t packed;
    ColorValue expected;
  } cases[] = {
      // Any model but CMYK and gray reads RGB, red in the low byte.
      {7, 0x00FF0000u, {kColorModelRgb, 0, 0, 1, 0}},
      {0, 0xFF0000FFu, {kColorModelRgb, 1, 0, 0, 0}},
      {99, 0x0000FF00u, {kColorModelRgb, 0, 1, 0, 0}},
      {kColorModelCmyk, 0xFF00FF33u, {kColorModelCmyk, 0.2f, 1, 0, 1}},
      // Gray takes the low byte and leaves the other components.
      {kColorModelGray, 0x123456FFu, {kColorModelGray, 1, 0.5f, 0.25f, 0.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " " << std::hex << c.packed);
    // The starting components differ from one another, so the gray case shows which components it
    // keeps.
    ColorValue value{kColorModelRgb, 0.3f, 0.5f, 0.25f, 0.75f};
    ColorValueFromPacked(value, c.model, c.packed);
    EXPECT_EQ(value.model, c.expected.model);
    EXPECT_FLOAT_EQ(value.c0, c.expected.c0);
    EXPECT_FLOAT_EQ(value.c1, c.expected.c1);
    EXPECT_FLOAT_EQ(value.c2, c.expected.c2);
    EXPECT_FLOAT_EQ(value.c3, c.expected.c3);
  }
}

}  // namespace
}  // namespace pagewright
