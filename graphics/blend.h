// Blend modes on 8-bit channels (ISO 32000-1 11.3.5), in integer arithmetic:
// every division by 255 truncates and is never a shift, and a product is
// formed before it is divided. The compositing row routines call these for
// every pixel, so the separable mode is inline.
#pragma once

#include <cstdint>

enum ZV_BlendType : int32_t {
  ZV_BLEND_NORMAL = 0,
  ZV_BLEND_MULTIPLY = 1,
  ZV_BLEND_SCREEN = 2,
  ZV_BLEND_OVERLAY = 3,
  ZV_BLEND_DARKEN = 4,
  ZV_BLEND_LIGHTEN = 5,
  ZV_BLEND_COLORDODGE = 6,
  ZV_BLEND_COLORBURN = 7,
  ZV_BLEND_HARDLIGHT = 8,
  ZV_BLEND_SOFTLIGHT = 9,
  ZV_BLEND_DIFFERENCE = 10,
  ZV_BLEND_EXCLUSION = 11,
  // Row routines treat every type above this as non-separable.
  ZV_BLEND_NONSEPARABLE = 20,
  ZV_BLEND_HUE = 21,
  ZV_BLEND_SATURATION = 22,
  ZV_BLEND_COLOR = 23,
  ZV_BLEND_LUMINOSITY = 24,
};

// Entry i is 255 * sqrt(i / 255) rounded half up from 64 on; entries 0 to 63
// are fixed values.
extern const uint8_t ZV_SoftLightRootTable[256];

namespace zv_blend_internal {
inline int32_t Screen(int32_t cb, int32_t cs) { return cb + cs - cb * cs / 255; }
inline int32_t HardLight(int32_t cb, int32_t cs) {
  return cs < 128 ? 2 * cb * cs / 255 : Screen(cb, 2 * cs - 255);
}
}  // namespace zv_blend_internal

// One channel of a separable mode; backdrop and source 0-255. Types 0 and
// above 11 return the source.
inline int32_t ZV_BlendChannel(int32_t type, int32_t backdrop, int32_t source) {
  using namespace zv_blend_internal;
  const int32_t cb = backdrop;
  const int32_t cs = source;
  switch (type) {
    case ZV_BLEND_MULTIPLY:
      return cb * cs / 255;
    case ZV_BLEND_SCREEN:
      return Screen(cb, cs);
    case ZV_BLEND_OVERLAY:
      return HardLight(cs, cb);
    case ZV_BLEND_DARKEN:
      return cb < cs ? cb : cs;
    case ZV_BLEND_LIGHTEN:
      return cb > cs ? cb : cs;
    case ZV_BLEND_COLORDODGE: {
      if (cs == 255) return 255;
      const int32_t value = cb * 255 / (255 - cs);
      return value < 255 ? value : 255;
    }
    case ZV_BLEND_COLORBURN: {
      if (cs == 0) return 0;
      const int32_t value = (255 - cb) * 255 / cs;
      return 255 - (value < 255 ? value : 255);
    }
    case ZV_BLEND_HARDLIGHT:
      return HardLight(cb, cs);
    case ZV_BLEND_SOFTLIGHT:
      if (cs < 128) return cb - ((255 - 2 * cs) * (255 - cb) * cb / 255) / 255;
      return cb + ((ZV_SoftLightRootTable[cb] - cb) * (2 * cs - 255)) / 255;
    case ZV_BLEND_DIFFERENCE:
      return cb >= cs ? cb - cs : cs - cb;
    case ZV_BLEND_EXCLUSION:
      return cb + cs - 2 * cb * cs / 255;
    default:
      return cs;
  }
}

// The standard's helpers on signed channels (11.3.5.3), with truncating
// division.
int32_t ZV_Lum(int32_t r, int32_t g, int32_t b);
void ZV_ClipColor(int32_t& r, int32_t& g, int32_t& b);
void ZV_SetLum(int32_t& r, int32_t& g, int32_t& b, int32_t lum);
int32_t ZV_GetSat(int32_t r, int32_t g, int32_t b);
void ZV_SetSat(int32_t& r, int32_t& g, int32_t& b, int32_t sat);

// Hue, Saturation, Color and Luminosity of two pixels of three bytes B, G, R;
// the result is B, G, R. Any other type gives the source's channels.
void ZV_BlendNonSeparable(int32_t type, const uint8_t* source, const uint8_t* backdrop, int32_t result[3]);
// The same on C, M, Y, K pixels, blended on the complements of C, M and Y.
// K comes from the backdrop for Hue, Saturation and Color and from the source
// for Luminosity; for other types result[3] is left as the caller set it.
void ZV_BlendNonSeparableCmyk(int32_t type, const uint8_t* source, const uint8_t* backdrop, int32_t result[4]);
