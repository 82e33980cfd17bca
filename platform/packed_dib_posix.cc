/*
 * Reads packed DIBs into Pictures on POSIX. ReadDibHeader parses the header, and DibColourCount
 * sizes the colour table that follows it. DibToPicture converts the rows into 0xAARRGGBB pixels,
 * which are either opaque or keep their alpha, and CreateBitmapFromDib wraps the result in a new
 * Bitmap.
 */
#include "platform/packed_dib.h"

#include <cstdint>
#include <utility>

#include "platform/byte_reader.h"

namespace platform {
namespace {

constexpr int32_t kMaxSide = 32768;
constexpr uint32_t kUncompressed = 0;

// Colour-table entries and 24- and 32-bit pixels store blue, green, then red: the bytes 10 20 30
// give 0xFF302010.
uint32_t Opaque(const uint8_t* bgr) { return 0xFF000000u | uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0]; }

}  // namespace

bool ReadDibHeader(const uint8_t* data, size_t size, DibHeader* header) {
  ByteReader reader(data, size);
  header->header_size = reader.U32();
  header->width = reader.I32();
  header->height = reader.I32();
  header->planes = reader.U16();
  header->bit_count = reader.U16();
  header->compression = reader.U32();
  reader.Skip(12);  // image size, resolutions
  header->colours_used = reader.U32();
  reader.Skip(4);   // important colours
  // ok() reports whether all 40 bytes were present; header_size may exceed 40 but not the block,
  // and CreateBitmapFromDib relies on that to find the colour table.
  return reader.ok() && header->header_size >= 40 && header->header_size <= size;
}

uint32_t DibColourCount(const DibHeader& header) {
  if (header.colours_used != 0) return header.colours_used;
  // A shift by the depth is defined (and a table meaningful) only this far.
  return header.bit_count <= 8 ? 1u << header.bit_count : 0;
}

size_t DibPitch(int32_t width, uint16_t bit_count) {
  if (width <= 0 || width > kMaxSide || bit_count > 32) return 0;
  // Bits per row are rounded up to a whole 32-bit word: width 3 at 24 bits is 72 bits, which gives
  // 12 bytes.
  return (static_cast<size_t>(width) * bit_count + 31) / 32 * 4;
}

bool DibToPicture(const DibHeader& header, int32_t rows, const uint8_t* colours, uint32_t colour_count,
                  const uint8_t* bits, size_t bits_size, bool keep_alpha, Picture* picture) {
  const uint16_t depth = header.bit_count;
  if (header.compression != kUncompressed) return false;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return false;
  if (rows <= 0 || rows > kMaxSide || int64_t{header.width} * rows > kMaxDibPixels) return false;
  const size_t pitch = DibPitch(header.width, depth);
  // Dividing instead of multiplying pitch by rows keeps the size check from overflowing.
  if (pitch == 0 || bits == nullptr || bits_size / pitch < static_cast<size_t>(rows)) return false;
  const bool top_down = header.height < 0;
  Picture out{header.width, rows, {}};
  out.pixels.resize(static_cast<size_t>(header.width) * static_cast<size_t>(rows));
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = bits + pitch * static_cast<size_t>(top_down ? y : rows - 1 - y);
    uint32_t* dest = &out.pixels[static_cast<size_t>(y) * static_cast<size_t>(header.width)];
    for (int32_t x = 0; x < header.width; ++x) {
      if (depth <= 8) {
        const int32_t bit = x * depth;
        // The leftmost pixel sits in the high bits of a byte: at 4 bits, x = 1 takes the low
        // nibble of byte 0 (shift 0); at 1 bit, x = 0 takes bit 7.
        const uint32_t index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        dest[x] = index < colour_count ? Opaque(colours + 4 * index) : 0xFF000000u;
      } else if (depth == 24) {
        dest[x] = Opaque(row + 3 * x);
      } else {
        const uint8_t* p = row + 4 * x;
        dest[x] = keep_alpha ? (Opaque(p) & 0xFFFFFFu) | uint32_t{p[3]} << 24 : Opaque(p);
      }
    }
  }
  *picture = std::move(out);
  return true;
}

BitmapHandle CreateBitmapFromDib(const uint8_t* info, size_t info_size, const uint8_t* bits, size_t bits_size) {
  DibHeader header;
  if (info == nullptr || !ReadDibHeader(info, info_size, &header) || header.height == 0) return nullptr;
  const uint32_t table = DibColourCount(header);
  // colours_used is read from the data, so the table it claims must fit in the bytes after the
  // header; header_size <= info_size keeps this subtraction from wrapping.
  if (table > (info_size - header.header_size) / 4) return nullptr;
  // Negating INT32_MIN would overflow.
  if (header.height == INT32_MIN) return nullptr;
  const int32_t rows = header.height < 0 ? -header.height : header.height;
  Picture picture;
  if (!DibToPicture(header, rows, info + header.header_size, table, bits, bits_size, false, &picture)) return nullptr;
  return new Bitmap(std::move(picture));
}

}  // namespace platform
