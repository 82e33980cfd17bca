// The image editor's pixel exchange formats: packed device-independent
// bitmaps (the clipboard's CF_DIB) read and written, and the bytes of a
// 24-bit BMP file. Plain functions over bitmap views, so that a hostile block
// can be fuzzed without a host.
#ifndef PAGEWRIGHT_IMAGE_PIXEL_EXCHANGE_H_
#define PAGEWRIGHT_IMAGE_PIXEL_EXCHANGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pagewright/image/bitmap_view.h"

namespace pagewright {

inline constexpr uint32_t kDibRgb = 0;        // BI_RGB
inline constexpr uint32_t kDibBitFields = 3;  // BI_BITFIELDS
inline constexpr size_t kDibInfoHeaderSize = 40;
inline constexpr size_t kBmpFileHeaderSize = 14;
// More pixels than this are refused: a pasted picture of 8192 x 8192 fits.
inline constexpr int64_t kMaxDibPixels = int64_t{1} << 26;

enum class DibStatus {
  kOk,
  kBadHeader,    // too short for its header, biSize below 40, a width or height out of range
  kUnsupported,  // a compression other than plain RGB and bit fields
  kTooLarge,     // more pixels than kMaxDibPixels
  kTruncated,    // the colour table or the rows run past the block
};

// Where a checked packed DIB keeps its parts.
struct DibLayout {
  int32_t width = 0;
  int32_t height = 0;      // |biHeight|
  bool bottom_up = true;   // biHeight > 0
  int32_t bit_count = 0;
  uint32_t compression = kDibRgb;
  size_t table_offset = 0;  // the colour table (or the three masks of bit fields)
  size_t table_count = 0;   // colours in the table (0 for bit fields)
  size_t pixels_offset = 0;
  size_t row_size = 0;      // (width x bits + 31) / 32 x 4
};

// Checks a packed DIB of `size` bytes: header, colour table and rows must lie
// inside it, with every size computed in 64 bits. An indexed block of exactly
// header and rows has no colour table.
DibStatus ParseDib(const uint8_t* data, size_t size, DibLayout* layout);

// Writes the DIB's pixels into a width x height ARGB view (blue, green, red,
// alpha), top row first. 32 bits copy their four bytes; 24 bits get alpha
// 255; 1, 4 and 8 bits go through the colour table (a grey ramp without
// one; an index past the table is black). Other depths, and 32-bit bit
// fields other than the usual masks, write nothing.
void DecodeDibPixels(const uint8_t* data, const DibLayout& layout, const BitmapView& argb);

// Row bytes of a 24-bit row of `width` pixels, padded to 4; -1 past int32.
int64_t Rgb24RowSize(int64_t width);

// A packed 24-bit bottom-up DIB of width x height: the 40-byte header (from
// `header_template` when it holds one, with the size, depth, compression,
// image size and colour counts set) and zeroed rows. Empty when the size is
// not positive or does not fit in int32.
std::vector<uint8_t> NewDib24(const uint8_t* header_template, size_t template_size, int32_t width,
                              int32_t height);

// Fills the rows of a DIB made by NewDib24 with the pixels of `source` (24 or
// 32 bits) from (left, top) on: a pixel inside the source is copied (blue,
// green, red) where `mask` is null or non-zero at the pixel's place relative
// to (mask_x, mask_y) in source coordinates, and white elsewhere; pixels past
// the source stay 0.
void FillDibRows(std::vector<uint8_t>* dib, const BitmapView& source, int32_t left, int32_t top,
                 const MaskView* mask, int32_t mask_x, int32_t mask_y);

// The bytes of a BMP file of a 24-bit view: the 14-byte file header, the
// 40-byte info header with a negative height (top row first) and the rows,
// each width x 3 bytes padded to 4. Empty when the view is not 24-bit or the
// file would pass 2 GB.
std::vector<uint8_t> EncodeBmp24(const BitmapView& image);

// The name a BMP is saved under: ".bmp" appended unless the name ends so
// (in any case).
std::u16string BmpFileName(const std::u16string& chosen);

}  // namespace pagewright

#endif  // PAGEWRIGHT_IMAGE_PIXEL_EXCHANGE_H_
