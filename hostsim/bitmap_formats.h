// The host's bitmap formats: row layout, what a pixel shows, and conversions
// between formats (the rules are listed in hostsim/README.md).
#pragma once

#include <cstdint>
#include <vector>

namespace hostsim {

struct HostBitmap;

// Bits a pixel of a format; 0 for a format the host does not know.
int32_t BitmapBitsPerPixel(int32_t format);
// Bytes of one row: formats 1, 8 and 257 padded to 4 bytes, the others
// unpadded; 0 for an unknown format or a width not positive.
int64_t BitmapPitch(int32_t format, int32_t width);

// The pixel as 0xAARRGGBB as it shows: palette entries (without a palette
// 1-bit 0 black and 1 white, 8-bit grey), masks black through their coverage.
uint32_t BitmapPixelArgb(const HostBitmap& bitmap, const uint8_t* row, int32_t x);
// The pixel's stored value: a palette index, a bit, a coverage byte,
// 0x00RRGGBB or 0xAARRGGBB.
uint32_t BitmapPixelValue(const HostBitmap& bitmap, const uint8_t* row, int32_t x);

// `to` made of `from`'s pixels in another format (width, height and pixels;
// no palette). False for an unknown target format or an unplaceable size.
// `from` must not be a device's bitmap (its pixels are read as stored).
bool ConvertBitmap(const HostBitmap& from, int32_t format, HostBitmap* to);

// Writes a pixel of value `value` (as BitmapPixelValue gives it) into a row.
void SetBitmapPixelValue(int32_t format, uint8_t* row, int32_t x, uint32_t value);

// Grey of a colour: (R x 30 + G x 59 + B x 11) / 100.
inline uint8_t GreyOf(uint32_t rgb) {
  return static_cast<uint8_t>((((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100);
}

}  // namespace hostsim
