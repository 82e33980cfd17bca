/*
 * Reads and writes single pixels of the host's bitmap formats and converts whole bitmaps between
 * them. BitmapPitch fixes the row layout. BitmapPixelValue and SetBitmapPixelValue move one stored
 * value in or out of a row. RgbOf and CoverageOf turn a stored value into a colour or a coverage
 * byte. ConvertBitmap maps each source pixel through those into a freshly zeroed buffer.
 */
#include "hostsim/bitmap_formats.h"

#include "hostsim/host.h"

namespace hostsim {

int32_t BitmapBitsPerPixel(int32_t format) {
  switch (format) {
    case 1:
    case 257: return 1;
    case 8:
    case 264: return 8;
    case 24: return 24;
    case 32:
    case 544: return 32;
    default: return 0;
  }
}

int64_t BitmapPitch(int32_t format, int32_t width) {
  const int64_t bits = BitmapBitsPerPixel(format);
  if (bits == 0 || width <= 0) return 0;
  // These rows round up to a multiple of 32 bits: a 1-bit row 10 wide takes (10 + 31) / 32 * 4 = 4
  // bytes, and an 8-bit row 5 wide takes 8 bytes.
  if (format == 1 || format == 8 || format == 257) return (int64_t{width} * bits + 31) / 32 * 4;
  // Unpadded: a 24-bit row 5 wide takes 15 bytes.
  return int64_t{width} * bits / 8;
}

uint32_t BitmapPixelValue(const HostBitmap& bitmap, const uint8_t* row, int32_t x) {
  const size_t i = static_cast<size_t>(x);
  switch (bitmap.format) {
    case 1:
    // Bits run from the high bit of each byte, so pixel 9 is bit 6 of byte 1.
    case 257: return (row[i / 8] >> (7 - i % 8)) & 1u;
    case 8:
    case 264: return row[i];
    // Bytes are stored blue, green, red and reassembled as 0x00RRGGBB. Format 32 ignores its
    // fourth byte, and 544 makes it the top byte.
    case 24: return (uint32_t{row[3 * i + 2]} << 16) | (uint32_t{row[3 * i + 1]} << 8) | row[3 * i];
    case 32:
      return (uint32_t{row[4 * i + 2]} << 16) | (uint32_t{row[4 * i + 1]} << 8) | row[4 * i];
    case 544:
      return (uint32_t{row[4 * i + 3]} << 24) | (uint32_t{row[4 * i + 2]} << 16) | (uint32_t{row[4 * i + 1]} << 8) |
             row[4 * i];
    default: return 0;
  }
}

void SetBitmapPixelValue(int32_t format, uint8_t* row, int32_t x, uint32_t value) {
  const size_t i = static_cast<size_t>(x);
  switch (format) {
    case 1:
    case 257: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (i % 8));
      // Only the one bit changes; its seven neighbours in the byte are kept.
      row[i / 8] = static_cast<uint8_t>((value & 1u) != 0 ? row[i / 8] | bit : row[i / 8] & ~bit);
      break;
    }
    case 8:
    case 264: row[i] = static_cast<uint8_t>(value); break;
    case 24:
      row[3 * i] = static_cast<uint8_t>(value), row[3 * i + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * i + 2] = static_cast<uint8_t>(value >> 16);
      break;
    case 32:
    case 544:
      row[4 * i] = static_cast<uint8_t>(value), row[4 * i + 1] = static_cast<uint8_t>(value >> 8);
      row[4 * i + 2] = static_cast<uint8_t>(value >> 16);
      // Format 32 always stores 0xFF in the fourth byte, whatever the value's top byte is.
      row[4 * i + 3] = format == 32 ? 0xFF : static_cast<uint8_t>(value >> 24);
      break;
    default: break;
  }
}

namespace {

// The colour (0x00RRGGBB) a pixel gives in a 24-bit conversion.
uint32_t RgbOf(const HostBitmap& bitmap, uint32_t value) {
  switch (bitmap.format) {
    case 1:
      // A palette index gives its colour without the top byte. Past the palette, 1-bit falls back
      // to black or white, and 8-bit to grey, so 0x80 gives 0x808080.
      if (value < bitmap.palette.size()) return bitmap.palette[value] & 0xFFFFFF;
      return value != 0 ? 0xFFFFFF : 0;
    case 8:
      if (value < bitmap.palette.size()) return bitmap.palette[value] & 0xFFFFFF;
      return value * 0x010101u;
    case 257: return value != 0 ? 0xFFFFFF : 0;
    case 264: return value * 0x010101u;
    default: return value & 0xFFFFFF;
  }
}

// The coverage byte a pixel gives in a conversion to a mask.
uint8_t CoverageOf(const HostBitmap& bitmap, uint32_t value) {
  switch (bitmap.format) {
    case 257: return value != 0 ? 255 : 0;
    case 264: return static_cast<uint8_t>(value);
    case 544: return static_cast<uint8_t>(value >> 24);
    // Formats without coverage of their own use the grey of their colour, so white gives 255.
    default: return GreyOf(RgbOf(bitmap, value));
  }
}

}  // namespace

uint32_t BitmapPixelArgb(const HostBitmap& bitmap, const uint8_t* row, int32_t x) {
  const uint32_t value = BitmapPixelValue(bitmap, row, x);
  switch (bitmap.format) {
    // Masks show black, with their coverage as alpha: value 0x40 in 264 gives 0x40000000.
    case 257: return value != 0 ? 0xFF000000u : 0;
    case 264: return value << 24;
    case 544: return value;
    default: return 0xFF000000u | RgbOf(bitmap, value);
  }
}

bool ConvertBitmap(const HostBitmap& from, int32_t format, HostBitmap* to) {
  const int64_t pitch = BitmapPitch(format, from.width);
  // The target size is checked in 64 bits before anything is allocated.
  if (pitch == 0 || from.height <= 0 || pitch * from.height > 0x7FFFFFFF) return false;
  const int64_t from_pitch = BitmapPitch(from.format, from.width);
  // A source buffer shorter than its rows at its own pitch is refused rather than read past.
  if (from_pitch == 0 || static_cast<int64_t>(from.pixels.size()) < from_pitch * from.height) return false;
  // All checks come before this point, so a false return leaves `to` untouched.
  to->width = from.width;
  to->height = from.height;
  to->format = format;
  to->palette.clear();
  std::vector<uint8_t> pixels(static_cast<size_t>(pitch * from.height), 0);
  for (int32_t y = 0; y < from.height; ++y) {
    const uint8_t* in = from.pixels.data() + static_cast<size_t>(from_pitch) * static_cast<size_t>(y);
    uint8_t* out = pixels.data() + static_cast<size_t>(pitch) * static_cast<size_t>(y);
    for (int32_t x = 0; x < from.width; ++x) {
      const uint32_t value = BitmapPixelValue(from, in, x);
      uint32_t result;
      switch (format) {
        case 264:
        case 8:
          // Into 8 from a non-mask, the grey of the colour is written. Into 264, or into 8 from
          // 257 or 264, the coverage is written, which is alpha for a 544 source.
          result = format == 8 && from.format != 264 && from.format != 257 ? GreyOf(RgbOf(from, value))
                                                                           : CoverageOf(from, value);
          break;
        // The threshold is 128: coverage 127 gives 0, and 128 gives 1.
        case 257: result = CoverageOf(from, value) >= 128 ? 1 : 0; break;
        case 1: result = GreyOf(RgbOf(from, value)) >= 128 ? 1 : 0; break;
        // Only 544 to 544 keeps alpha; every other source becomes opaque.
        case 544: result = from.format == 544 ? value : 0xFF000000u | RgbOf(from, value); break;
        default: result = RgbOf(from, value); break;  // 24 and 32
      }
      SetBitmapPixelValue(format, out, x, result);
    }
  }
  to->pixels = std::move(pixels);
  return true;
}

}  // namespace hostsim
