// Bitmaps from packed device-independent bitmaps (a BITMAPINFOHEADER, its
// colour table, then the rows, bottom-up unless the height is negative, each
// padded to 32 bits), as the screen's compatible bitmaps receive them: the
// pixels are looked up and kept opaque, so the bitmap holds what was drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/user_objects.h"

namespace platform {

struct DibHeader {
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative: top-down
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
};

// The header at the start of the block; false when the block is shorter than
// the 40 bytes of a BITMAPINFOHEADER or than the size it states.
bool ReadDibHeader(const uint8_t* data, size_t size, DibHeader* header);

// Entries of the colour table: biClrUsed, else 2 to the power of the depth
// up to 8 bits per pixel; deeper bitmaps have no table of their own.
uint32_t DibColourCount(const DibHeader& header);

// Bitmaps are refused above this many pixels (a 256 MiB picture).
inline constexpr int64_t kMaxDibPixels = int64_t{1} << 26;

// Rows of the bitmap the picture needs (for icons, half the stated height).
// Uncompressed 1, 4, 8, 24 and 32 bits only; colour indices past the table
// are black. With keep_alpha the fourth byte of 32-bit pixels is the alpha,
// else every pixel is opaque. False when a size is not positive, above 32768,
// the pixels exceed kMaxDibPixels, or the bits hold fewer rows than asked.
bool DibToPicture(const DibHeader& header, int32_t rows, const uint8_t* colours, uint32_t colour_count,
                  const uint8_t* bits, size_t bits_size, bool keep_alpha, Picture* picture);

// Bytes of one row of the bitmap's bits; 0 when too large.
size_t DibPitch(int32_t width, uint16_t bit_count);

// A new bitmap from a header with its colour table (`info`, `info_size`
// bytes) and the bits; null when either does not describe a bitmap. Released
// with ReleaseBitmap.
BitmapHandle CreateBitmapFromDib(const uint8_t* info, size_t info_size, const uint8_t* bits, size_t bits_size);

}  // namespace platform
