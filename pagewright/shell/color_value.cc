/*
 * Converts the shell's ColorValue record to and from byte and percent forms, packed preference
 * words and screen COLORREFs. Every byte or percent form first passes the component through
 * Limited, so out-of-range or NaN inputs land on 0 or 1. CMYK reaches the screen two ways:
 * ColorValueToCOLORREF blends all four inks in the press-profile grid, while CmyToRgb inverts
 * cyan, magenta and yellow and ignores black. Every conversion into CMYK sets black to the
 * smallest ink without taking it out of the other three.
 */
#include "pagewright/shell/color_value.h"

#include <algorithm>
#include <initializer_list>

#include "pagewright/shell/cmyk_grid.h"

namespace pagewright {

namespace {

// A component limited to 0 to 1; NaN gives 0.
float Limited(float x) { return x > 1 ? 1 : x > 0 ? x : 0; }

// The 0.5 rounds to the nearest byte, e.g. 0.5 gives 128.
int ByteForm(float x) { return static_cast<int>(Limited(x) * 255 + 0.5); }

int PercentForm(float x) { return static_cast<int>(Limited(x) * 100 + 0.5); }

// The weights sum to 1, so white stays 1.
float GrayOf(float red, float green, float blue) { return 0.3f * red + 0.59f * green + 0.11f * blue; }

float ComponentOf(const ColorValue& value, int index) {
  switch (index) {
    case 0: return value.c0;
    case 1: return value.c1;
    case 2: return value.c2;
    case 3: return value.c3;
    default: return 0;
  }
}

// One ink's place in the grid: the nearest node i = (v * 256 + 4096) >> 13,
// its neighbour j in the cell holding v, and the rate (v * 256 - i * 8192) *
// (i - j). A rate times a difference of entries, over 32, is a whole
// multiple of 8, so the quotients need no rounding.
struct GridStep {
  int node;
  int neighbour;
  int rate;
};

// Worked case v = 100: f = 25600. The node is 29696 >> 13 = 3, f >> 13 is also 3, so the neighbour
// becomes 4. The rate is 1024 * -1 = -1024, and CmykToRgb turns that into 32 / 256 = 0.125 of the
// step toward node 4. For v = 255 the node is 8 with neighbour 7, so indices stay within 0 to 8.
GridStep StepOf(int v) {
  const int f = v * 256;
  GridStep step;
  step.node = (f + 4096) >> 13;
  step.neighbour = f >> 13;
  if (step.neighbour == step.node) step.neighbour = step.node + 1;
  step.rate = (f - step.node * 8192) * (step.node - step.neighbour);
  return step;
}

// The grid holds 9 nodes per ink, with black varying fastest and three bytes per node.
const uint8_t* GridEntry(int c, int m, int y, int k) { return kCmykGrid + (((c * 9 + m) * 9 + y) * 9 + k) * 3; }

}  // namespace

int ColorComponentByte(const ColorValue& value, int index) { return ByteForm(ComponentOf(value, index)); }

int ColorComponentPercent(const ColorValue& value, int index) { return PercentForm(ComponentOf(value, index)); }

void SetColorValue(ColorValue& value, int32_t model, float c0, float c1, float c2, float c3) {
  value.model = model;
  value.c0 = c0;
  value.c1 = c1;
  value.c2 = c2;
  value.c3 = c3;
}

uint32_t ColorValueToPacked(const ColorValue& value) {
  const auto byte = [&value](int index) { return static_cast<uint32_t>(ColorComponentByte(value, index)); };
  switch (value.model) {
    // Red sits in the low byte, matching the COLORREF layout.
    case kColorModelRgb: return byte(0) | byte(1) << 8 | byte(2) << 16;
    case kColorModelCmyk: return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    case kColorModelGray: return byte(0);
    default: return 0;
  }
}

COLORREF ColorValueToCOLORREF(const ColorValue& value) {
  switch (value.model) {
    case kColorModelRgb:
      return MakeColorRef(static_cast<uint32_t>(ByteForm(value.c0)), static_cast<uint32_t>(ByteForm(value.c1)),
                          static_cast<uint32_t>(ByteForm(value.c2)));
    case kColorModelCmyk: return CmykColorValueToRgb(value.c0, value.c1, value.c2, value.c3);
    // The multiplier copies the gray byte into red, green and blue.
    case kColorModelGray: return static_cast<COLORREF>(ByteForm(value.c0)) * 0x010101;
    default: return 0;
  }
}

COLORREF ColorValueToCOLORREFPlain(const ColorValue& value) {
  if (value.model == kColorModelCmyk) return CmyToRgb(value.c0, value.c1, value.c2);
  return ColorValueToCOLORREF(value);
}

void RoundColorValuePercent(ColorValue& value) {
  if (value.model != kColorModelCmyk) return;
  // For example, 0.456 becomes 46 and then 0.46.
  for (float* component : {&value.c0, &value.c1, &value.c2, &value.c3}) {
    *component = static_cast<float>(PercentForm(*component)) / 100;
  }
}

void ConvertColorValue(ColorValue& value, int32_t model) {
  const int32_t source = value.model;
  const auto known = [](int32_t m) { return m == kColorModelRgb || m == kColorModelCmyk || m == kColorModelGray; };
  // Nothing changes here, not even the model, for an unknown or identical model.
  if (source == model || !known(source) || !known(model)) return;
  if (source == kColorModelRgb) {
    if (model == kColorModelCmyk) {
      // Example: RGB (0.2, 0.6, 1.0) gives inks 0.8, 0.4 and 0, and black 0.
      value.c0 = static_cast<float>(1.0 - value.c0);
      value.c1 = static_cast<float>(1.0 - value.c1);
      value.c2 = static_cast<float>(1.0 - value.c2);
      value.c3 = std::min({value.c0, value.c1, value.c2});
    } else {
      value.c0 = GrayOf(value.c0, value.c1, value.c2);
    }
  } else if (source == kColorModelCmyk) {
    // The trip to RGB drops black and steps the components to multiples of 1/255.
    const COLORREF rgb = CmyToRgb(value.c0, value.c1, value.c2);
    const float red = static_cast<float>(rgb & 0xFF) / 255.0f;
    const float green = static_cast<float>(rgb >> 8 & 0xFF) / 255.0f;
    const float blue = static_cast<float>(rgb >> 16 & 0xFF) / 255.0f;
    if (model == kColorModelRgb) {
      SetColorValue(value, model, red, green, blue, 0);
    } else {
      value.c0 = GrayOf(red, green, blue);
    }
  } else if (model == kColorModelRgb) {
    // Gray becomes equal red, green and blue; in the branch below it becomes CMYK, where gray 0.25
    // gives 0.75 for all four inks.
    SetColorValue(value, model, value.c0, value.c0, value.c0, 0);
  } else {
    const float ink = 1 - value.c0;
    SetColorValue(value, model, ink, ink, ink, ink);
  }
  value.model = model;
}

CmykComponents RgbToCmykComponents(COLORREF color) {
  CmykComponents inks;
  inks.c = 1 - static_cast<float>(color & 0xFF) / 255.0f;
  inks.m = 1 - static_cast<float>(color >> 8 & 0xFF) / 255.0f;
  inks.y = 1 - static_cast<float>(color >> 16 & 0xFF) / 255.0f;
  // This mirrors ConvertColorValue's RGB to CMYK branch, starting from bytes.
  inks.k = std::min({inks.c, inks.m, inks.y});
  return inks;
}

COLORREF CmyToRgb(float c, float m, float y) {
  // Each ink is clamped, inverted and rounded to a byte.
  const auto byte = [](float ink) { return static_cast<uint32_t>(static_cast<int>((1 - Limited(ink)) * 255 + 0.5)); };
  return MakeColorRef(byte(c), byte(m), byte(y));
}

COLORREF CmykColorValueToRgb(float c, float m, float y, float k) {
  uint8_t r, g, b;
  CmykToRgb(static_cast<uint8_t>(ByteForm(c)), static_cast<uint8_t>(ByteForm(m)), static_cast<uint8_t>(ByteForm(y)),
            static_cast<uint8_t>(ByteForm(k)), r, g, b);
  return MakeColorRef(r, g, b);
}

void CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  const GridStep sc = StepOf(c), sm = StepOf(m), sy = StepOf(y), sk = StepOf(k);
  const uint8_t* s0 = GridEntry(sc.node, sm.node, sy.node, sk.node);
  const uint8_t* s_c = GridEntry(sc.neighbour, sm.node, sy.node, sk.node);
  const uint8_t* s_m = GridEntry(sc.node, sm.neighbour, sy.node, sk.node);
  const uint8_t* s_y = GridEntry(sc.node, sm.node, sy.neighbour, sk.node);
  const uint8_t* s_k = GridEntry(sc.node, sm.node, sy.node, sk.neighbour);
  uint8_t* out[3] = {&r, &g, &b};
  for (int channel = 0; channel < 3; ++channel) {
    const int base = s0[channel];
    // Each ink adds its own linear step from the nearest node, with no cross terms, in 1/256
    // units. The sum is then floored at 0, shifted down and capped at 255.
    int value = base * 256 + sc.rate * (base - s_c[channel]) / 32 + sk.rate * (base - s_k[channel]) / 32 +
                sy.rate * (base - s_y[channel]) / 32 + sm.rate * (base - s_m[channel]) / 32;
    if (value < 0) value = 0;
    value >>= 8;
    *out[channel] = static_cast<uint8_t>(value > 255 ? 255 : value);
  }
}

ColorValue ColorValueFromRGB(COLORREF color) {
  ColorValue value;
  value.model = kColorModelRgb;
  // Bytes divided by 255 need no clamping.
  value.c0 = static_cast<float>(color & 0xFF) / 255.0f;
  value.c1 = static_cast<float>(color >> 8 & 0xFF) / 255.0f;
  value.c2 = static_cast<float>(color >> 16 & 0xFF) / 255.0f;
  value.c3 = 0;
  return value;
}

void ColorValueFromPacked(ColorValue& value, int32_t model, uint32_t packed) {
  auto byte = [packed](int index) { return static_cast<float>(packed >> (8 * index) & 0xFF) / 255.0f; };
  switch (model) {
    case kColorModelCmyk: SetColorValue(value, kColorModelCmyk, byte(0), byte(1), byte(2), byte(3)); break;
    // The unused components of a gray value keep their old contents.
    case kColorModelGray: SetColorValue(value, kColorModelGray, byte(0), value.c1, value.c2, value.c3); break;
    default: SetColorValue(value, kColorModelRgb, byte(0), byte(1), byte(2), 0); break;
  }
}

}  // namespace pagewright
