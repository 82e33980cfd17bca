/*
 * Computes the hue, saturation, colour and luminosity blends for one pixel held as B, G, R. The
 * blends are built from helpers that measure and set a colour's luminosity and saturation. The
 * CMYK form complements C, M and Y into that order, blends, and complements the result back. The
 * file also holds a 256-entry byte table.
 */
#include "graphics/blend.h"

const uint8_t ZV_SoftLightRootTable[256] = {
    0, 3, 7, 11, 15, 18, 22, 25, 29, 32, 35, 38, 41, 44, 47, 50,
    53, 55, 58, 60, 63, 65, 67, 70, 72, 74, 76, 78, 80, 82, 84, 86,
    87, 89, 91, 92, 94, 96, 97, 99, 100, 101, 103, 104, 105, 107, 108, 109,
    110, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
    128, 129, 130, 131, 132, 133, 134, 135, 135, 136, 137, 138, 139, 140, 141, 142,
    143, 144, 145, 145, 146, 147, 148, 149, 150, 151, 151, 152, 153, 154, 155, 156,
    156, 157, 158, 159, 160, 160, 161, 162, 163, 164, 164, 165, 166, 167, 167, 168,
    169, 170, 170, 171, 172, 173, 173, 174, 175, 176, 176, 177, 178, 179, 179, 180,
    181, 181, 182, 183, 183, 184, 185, 186, 186, 187, 188, 188, 189, 190, 190, 191,
    192, 192, 193, 194, 194, 195, 196, 196, 197, 198, 198, 199, 199, 200, 201, 201,
    202, 203, 203, 204, 204, 205, 206, 206, 207, 208, 208, 209, 209, 210, 211, 211,
    212, 212, 213, 214, 214, 215, 215, 216, 217, 217, 218, 218, 219, 220, 220, 221,
    221, 222, 222, 223, 224, 224, 225, 225, 226, 226, 227, 228, 228, 229, 229, 230,
    230, 231, 231, 232, 233, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238, 238,
    239, 240, 240, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 247,
    247, 248, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255,
};

// A weighted mean, truncated: (255, 0, 0) gives 76.
int32_t ZV_Lum(int32_t r, int32_t g, int32_t b) { return (r * 30 + g * 59 + b * 11) / 100; }

// Pulls the channels back into 0 to 255 along the line through their luminosity. For example,
// (300, 100, 100) has luminosity 160 and becomes (255, 120, 120), since integer division truncates
// -40.7 to -40.
void ZV_ClipColor(int32_t& r, int32_t& g, int32_t& b) {
  const int32_t l = ZV_Lum(r, g, b);
  int32_t n = r < g ? r : g;
  n = n < b ? n : b;
  int32_t x = r > g ? r : g;
  x = x > b ? x : b;
  // l equals n (or x) only when all three channels do; the scaling would then
  // divide by zero and leave them as they are.
  if (n < 0 && l != n) {
    r = l + ((r - l) * l) / (l - n);
    g = l + ((g - l) * l) / (l - n);
    b = l + ((b - l) * l) / (l - n);
  }
  if (x > 255 && x != l) {
    r = l + ((r - l) * (255 - l)) / (x - l);
    g = l + ((g - l) * (255 - l)) / (x - l);
    b = l + ((b - l) * (255 - l)) / (x - l);
  }
}

// Moves all three channels by the same amount, then clips, which can shift the luminosity again by
// rounding.
void ZV_SetLum(int32_t& r, int32_t& g, int32_t& b, int32_t lum) {
  const int32_t d = lum - ZV_Lum(r, g, b);
  r += d;
  g += d;
  b += d;
  ZV_ClipColor(r, g, b);
}

int32_t ZV_GetSat(int32_t r, int32_t g, int32_t b) {
  int32_t n = r < g ? r : g;
  n = n < b ? n : b;
  int32_t x = r > g ? r : g;
  x = x > b ? x : b;
  return x - n;
}

// Stretches the channels so that the smallest is 0, the largest is sat, and the middle keeps its
// relative place. For example, (200, 100, 50) with sat 60 becomes (60, 20, 0). Equal channels all
// become 0.
void ZV_SetSat(int32_t& r, int32_t& g, int32_t& b, int32_t sat) {
  int32_t* channels[3] = {&r, &g, &b};
  // The first channel holding the largest (smallest) value; a later one
  // replaces it only when strictly greater (smaller).
  int max = 0;
  int min = 0;
  for (int i = 1; i < 3; ++i) {
    if (*channels[i] > *channels[max]) max = i;
    if (*channels[i] < *channels[min]) min = i;
  }
  if (*channels[max] == *channels[min]) {
    r = g = b = 0;
    return;
  }
  // Indices 0, 1 and 2 sum to 3, so the middle is whichever index remains.
  const int mid = 3 - max - min;
  *channels[mid] = ((*channels[mid] - *channels[min]) * sat) / (*channels[max] - *channels[min]);
  *channels[max] = sat;
  *channels[min] = 0;
}

// Bytes are read as B, G, R. Hue and colour start from the source, while saturation and luminosity
// start from the backdrop. Any other type returns the source unchanged.
void ZV_BlendNonSeparable(int32_t type, const uint8_t* source, const uint8_t* backdrop, int32_t result[3]) {
  const int32_t sr = source[2], sg = source[1], sb = source[0];
  const int32_t br = backdrop[2], bg = backdrop[1], bb = backdrop[0];
  int32_t r = sr, g = sg, b = sb;
  switch (type) {
    case ZV_BLEND_HUE:
      ZV_SetSat(r, g, b, ZV_GetSat(br, bg, bb));
      ZV_SetLum(r, g, b, ZV_Lum(br, bg, bb));
      break;
    case ZV_BLEND_SATURATION:
      r = br;
      g = bg;
      b = bb;
      ZV_SetSat(r, g, b, ZV_GetSat(sr, sg, sb));
      ZV_SetLum(r, g, b, ZV_Lum(br, bg, bb));
      break;
    case ZV_BLEND_COLOR:
      ZV_SetLum(r, g, b, ZV_Lum(br, bg, bb));
      break;
    case ZV_BLEND_LUMINOSITY:
      r = br;
      g = bg;
      b = bb;
      ZV_SetLum(r, g, b, ZV_Lum(sr, sg, sb));
      break;
    default:
      break;
  }
  result[0] = b;
  result[1] = g;
  result[2] = r;
}

void ZV_BlendNonSeparableCmyk(int32_t type, const uint8_t* source, const uint8_t* backdrop, int32_t result[4]) {
  // The complements of C, M, Y are R, G, B; the additive form is B, G, R.
  const uint8_t additive_source[3] = {static_cast<uint8_t>(255 - source[2]), static_cast<uint8_t>(255 - source[1]),
                                      static_cast<uint8_t>(255 - source[0])};
  const uint8_t additive_backdrop[3] = {static_cast<uint8_t>(255 - backdrop[2]),
                                        static_cast<uint8_t>(255 - backdrop[1]),
                                        static_cast<uint8_t>(255 - backdrop[0])};
  int32_t blended[3];
  ZV_BlendNonSeparable(type, additive_source, additive_backdrop, blended);
  // Complementing back swaps the order again, so C comes from the blended R.
  result[0] = 255 - blended[2];
  result[1] = 255 - blended[1];
  result[2] = 255 - blended[0];
  // The black byte comes from the backdrop for hue, saturation and colour, and from the source for
  // luminosity.
  switch (type) {
    case ZV_BLEND_HUE:
    case ZV_BLEND_SATURATION:
    case ZV_BLEND_COLOR:
      result[3] = backdrop[3];
      break;
    case ZV_BLEND_LUMINOSITY:
      result[3] = source[3];
      break;
    default:
      break;
  }
}
