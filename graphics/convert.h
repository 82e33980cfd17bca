// Conversion of pixels between bitmap formats, one colour word to ARGB, and
// the Windows bitmap header of a bitmap. Colour management runs through the
// ICC module of the graphics module's codec link; without the link or the
// module any transform given is ignored, and CMYK becomes RGB through
// Codec_CmykToRgb.
#pragma once

#include <cstdint>

#include "core/string8.h"

class CZV_DIBSource;
class ICodec_IccModule;
struct IccTransform;

// The ICC module when `transform` is set and the graphics module has a codec
// link with an ICC module; else null (no colour management).
ICodec_IccModule* ZV_GetIccModule(const IccTransform* transform);

// Writes the window (src_left, src_top, width, height) of `source` to the
// rows of `dest` (dest_pitch bytes apart) in `dest_format`. Targets with an
// 8-bit palette hand a new 256-entry palette out (the caller frees it with
// ZV_Release); otherwise `palette_out` is null. The transform turns source
// pixels (B, G, R or C, M, Y, K) into the target's (grey, B, G, R or C, M, Y,
// K). False for a pair the converter does not handle, one that needs a
// transform without one, a window outside the source, or exhausted memory;
// rows may then be partly written.
bool ZV_ConvertBuffer(int32_t dest_format, uint8_t* dest, int32_t dest_pitch, int32_t width, int32_t height,
                      const CZV_DIBSource* source, int32_t src_left, int32_t src_top, uint32_t*& palette_out,
                      IccTransform* transform);

// A colour word with its ZV_AlphaFlag as an ARGB word: an RGB colour as it is
// (or through the transform), a CMYK one through the transform or
// Codec_CmykToRgb with the flag's fill or stroke alpha.
void ZV_ColourToArgb(uint32_t& argb, uint32_t colour, uint32_t alpha_flag, IccTransform* transform);

// The 40-byte Windows BITMAPINFOHEADER, little-endian, as GDI reads it.
struct ZV_BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(ZV_BitmapInfoHeader) == 40, "the header is 40 bytes");

// Fills `info` with the header of `bitmap` (top-down rows) and, for 1 and 8
// bpp, its colour table of 2^bpp entries B, G, R, reserved.
void ZV_BuildBitmapInfo(CZV_String8& info, const CZV_DIBSource* bitmap);
