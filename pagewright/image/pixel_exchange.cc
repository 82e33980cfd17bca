/*
 * Checks and decodes packed DIBs, and builds 24-bit DIBs and BMP files, all through the
 * little-endian byte helpers below. ParseDib checks a block once and records in a DibLayout where
 * its table and rows lie. DecodeDibPixels reads through that layout with no size of its own, so it
 * needs a layout that ParseDib accepted for the same bytes. NewDib24 makes a header and zeroed
 * rows, which FillDibRows parses again and paints bottom-up. EncodeBmp24 writes a top-down file in
 * one pass, and SetRgb24Header keeps the two writers' headers alike.
 */
#include "pagewright/image/pixel_exchange.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace pagewright {
namespace {

// DIB fields are little-endian, so bytes are assembled one by one and the host's byte order never
// matters.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// A stored 0xFFFFFF9C comes back as -100, which is how a top-down height arrives.
int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16), p[3] = static_cast<uint8_t>(v >> 24);
}
void WriteU16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8); }

// The 40-byte BITMAPINFOHEADER of a 24-bit uncompressed picture; the pixels
// per metre are left as the caller has them.
void SetRgb24Header(uint8_t* h, int32_t width, int32_t height, uint32_t image_size) {
  WriteU32(h + 0, kDibInfoHeaderSize);
  WriteU32(h + 4, static_cast<uint32_t>(width));
  WriteU32(h + 8, static_cast<uint32_t>(height));
  WriteU16(h + 12, 1);
  WriteU16(h + 14, 24);
  WriteU32(h + 16, kDibRgb);
  WriteU32(h + 20, image_size);
  WriteU32(h + 32, 0);  // biClrUsed: the rows follow the header at once
  WriteU32(h + 36, 0);
}

}  // namespace

DibStatus ParseDib(const uint8_t* data, size_t size, DibLayout* layout) {
  *layout = DibLayout{};
  // The 40-byte minimum keeps every header read below in bounds before header_size itself is
  // trusted.
  if (data == nullptr || size < kDibInfoHeaderSize) return DibStatus::kBadHeader;
  const uint32_t header_size = ReadU32(data);
  const int32_t width = ReadI32(data + 4);
  const int32_t height = ReadI32(data + 8);
  const int32_t bits = ReadU16(data + 14);
  const uint32_t compression = ReadU32(data + 16);
  const uint32_t colours_used = ReadU32(data + 32);
  if (header_size < kDibInfoHeaderSize || header_size > size) return DibStatus::kBadHeader;
  // INT32_MIN is refused because its magnitude does not fit the int32 height kept in the layout.
  if (width <= 0 || height == 0 || height == INT32_MIN) return DibStatus::kBadHeader;
  // A depth without rows (0 marks an embedded JPEG or PNG) would let any
  // size pass the check against the block.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return DibStatus::kBadHeader;
  if (compression != kDibRgb && compression != kDibBitFields) return DibStatus::kUnsupported;
  if (compression == kDibBitFields && bits != 16 && bits != 32) return DibStatus::kUnsupported;
  const int64_t rows = height < 0 ? -int64_t{height} : height;
  // 8192 x 8192 is exactly 2^26 and passes; the cap also keeps row_size times rows far from
  // wrapping.
  if (int64_t{width} * rows > kMaxDibPixels) return DibStatus::kTooLarge;

  uint64_t table_count = 0, table_bytes = 0;
  if (compression == kDibBitFields) {
    table_bytes = 12;
  } else {
    // When biClrUsed is 0, indexed depths get a full table of 2, 16 or 256 entries and deeper ones
    // get none; a nonzero count is taken as given and is bounded only by the size check.
    table_count = colours_used != 0 ? colours_used : bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    table_bytes = table_count * 4;
  }
  // Rows are padded to 4 bytes: a width of 5 at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes, 15
  // of pixels and 1 of padding.
  const uint64_t row_size = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4;
  // Every term is below 2^48, so no sum can wrap.
  const uint64_t pixel_bytes = row_size * uint64_t(rows);
  // Example: a 2 x 2 4-bit block has 4-byte rows, 8 pixel bytes and a 64-byte table, 112 bytes in
  // all; a 48-byte block fails this check but matches header plus rows, so it is kept without a
  // table.
  if (uint64_t{header_size} + table_bytes + pixel_bytes > size) {
    // An indexed block that holds its rows right after the header and no
    // room for a table has none: its indices read as greys.
    if (bits > 8 || compression != kDibRgb || uint64_t{header_size} + pixel_bytes != size) {
      return DibStatus::kTruncated;
    }
    table_count = table_bytes = 0;
  }
  const uint64_t pixels_offset = uint64_t{header_size} + table_bytes;

  layout->width = width;
  layout->height = static_cast<int32_t>(rows);
  layout->bottom_up = height > 0;
  layout->bit_count = bits;
  layout->compression = compression;
  layout->table_offset = header_size;
  layout->table_count = static_cast<size_t>(table_count);
  layout->pixels_offset = static_cast<size_t>(pixels_offset);
  layout->row_size = static_cast<size_t>(row_size);
  return DibStatus::kOk;
}

// Writes nothing when the view is not ARGB, is smaller than the layout, or has a depth it does not
// handle; 16-bit blocks stay unwritten.
void DecodeDibPixels(const uint8_t* data, const DibLayout& layout, const BitmapView& argb) {
  if (argb.format != kImageFormatArgb32 || !argb.Usable()) return;
  if (argb.width < layout.width || argb.height < layout.height) return;
  const int32_t bits = layout.bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return;
  if (bits == 32 && layout.compression == kDibBitFields) {
    // Only the usual masks (red, green, blue in bytes 2, 1, 0) keep the bytes
    // where a plain 32-bit row has them.
    const uint8_t* masks = data + layout.table_offset;
    if (ReadU32(masks) != 0x00FF0000 || ReadU32(masks + 4) != 0x0000FF00 || ReadU32(masks + 8) != 0x000000FF) return;
  }

  // Indexed rows: blue, green, red, alpha of each index.
  uint8_t palette[256][4] = {};
  if (bits <= 8) {
    const size_t entries = size_t{1} << bits;
    const uint8_t* table = data + layout.table_offset;
    for (size_t i = 0; i < entries; ++i) {
      uint8_t* e = palette[i];
      if (layout.table_count == 0) {
        // The ramp spreads the indices over 0 to 255: 1 bit gives 0 and 255, 4 bits give steps of
        // 17. entries - 1 is never zero here.
        const uint8_t grey = static_cast<uint8_t>(i * 255 / (entries - 1));
        e[0] = e[1] = e[2] = grey;
      } else if (i < layout.table_count) {
        std::memcpy(e, table + i * 4, 3);
      }
      e[3] = 255;
    }
  }

  for (int32_t y = 0; y < layout.height; ++y) {
    // Bottom-up blocks store the last picture row first, so output row 0 reads the final stored
    // row.
    const int32_t source_row = layout.bottom_up ? layout.height - 1 - y : y;
    const uint8_t* in = data + layout.pixels_offset + layout.row_size * static_cast<size_t>(source_row);
    uint8_t* out = argb.Row(y);
    const int32_t width = layout.width;
    switch (bits) {
      case 32:
        std::memcpy(out, in, static_cast<size_t>(width) * 4);
        break;
      case 24:
        for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
          out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
        }
        break;
      default: {
        const int per_byte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int32_t x = 0; x < width; ++x, out += 4) {
          // The leftmost pixel sits in the high bits: at 4 bits, x = 3 gives shift 8 - 4 * 2 = 0,
          // the low nibble of byte 1.
          const int shift = 8 - bits * (x % per_byte + 1);
          const unsigned index = (in[x / per_byte] >> shift) & mask;
          std::memcpy(out, palette[index], 4);
        }
      }
    }
  }
}

// A width of 5 gives 16; the result is -1 when a row would pass INT32_MAX.
int64_t Rgb24RowSize(int64_t width) {
  if (width < 0) return -1;
  const int64_t row = (width * 24 + 31) / 32 * 4;
  return row > INT32_MAX ? -1 : row;
}

std::vector<uint8_t> NewDib24(const uint8_t* header_template, size_t template_size, int32_t width,
                              int32_t height) {
  if (width <= 0 || height <= 0) return {};
  const int64_t row = Rgb24RowSize(width);
  if (row < 0) return {};
  const int64_t rows = row * height;
  // Header and rows together fit in int32, so both the size_t allocation and the uint32 image size
  // hold the total exactly.
  if (rows > INT32_MAX - int64_t{kDibInfoHeaderSize}) return {};
  std::vector<uint8_t> dib(kDibInfoHeaderSize + static_cast<size_t>(rows), 0);
  // A shorter template is ignored and its fields stay zero; a full one keeps fields such as the
  // pixels per metre.
  if (header_template != nullptr && template_size >= kDibInfoHeaderSize) {
    std::memcpy(dib.data(), header_template, kDibInfoHeaderSize);
  }
  SetRgb24Header(dib.data(), width, height, static_cast<uint32_t>(rows));
  return dib;
}

void FillDibRows(std::vector<uint8_t>* dib, const BitmapView& source, int32_t left, int32_t top,
                 const MaskView* mask, int32_t mask_x, int32_t mask_y) {
  DibLayout layout;
  // The layout is read back from the block itself, so only a 24-bit DIB is filled.
  if (ParseDib(dib->data(), dib->size(), &layout) != DibStatus::kOk || layout.bit_count != 24) return;
  if (!source.Usable() || (mask != nullptr && !mask->Usable())) return;
  const int32_t bpp = ImageBytesPerPixel(source.format);
  if (bpp < 3) return;
  // Source columns [x0, x1) of the block lie inside the source.
  const int64_t x0 = std::clamp<int64_t>(-int64_t{left}, 0, layout.width);
  const int64_t x1 = std::clamp<int64_t>(int64_t{source.width} - left, x0, layout.width);
  for (int32_t y = 0; y < layout.height; ++y) {
    const int64_t sy = int64_t{top} + y;
    if (sy < 0 || sy >= source.height) continue;
    // Picture row y goes to stored row height - 1 - y, the bottom-up order a positive height
    // means.
    uint8_t* out = dib->data() + layout.pixels_offset + layout.row_size * static_cast<size_t>(layout.height - 1 - y);
    const uint8_t* in = source.Row(static_cast<int32_t>(sy));
    const int64_t my = sy - mask_y;
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t sx = left + x;
      uint8_t* o = out + x * 3;
      bool take = true;
      if (mask != nullptr) {
        // The mask is placed at (mask_x, mask_y) in source coordinates; any place outside it
        // counts as unselected and turns white.
        const int64_t mx = sx - mask_x;
        take = mx >= 0 && my >= 0 && mx < mask->width && my < mask->height &&
               mask->At(static_cast<int32_t>(mx), static_cast<int32_t>(my)) != 0;
      }
      if (take) {
        const uint8_t* p = in + sx * bpp;
        o[0] = p[0], o[1] = p[1], o[2] = p[2];
      } else {
        o[0] = o[1] = o[2] = 255;
      }
    }
  }
}

std::vector<uint8_t> EncodeBmp24(const BitmapView& image) {
  if (image.format != kImageFormatRgb24 && image.format != kImageFormatArgb32) return {};
  if (!image.Usable() || image.width <= 0 || image.height <= 0) return {};
  const int64_t row = Rgb24RowSize(image.width);
  if (row < 0) return {};
  const int64_t rows = row * image.height;
  const int64_t headers = kBmpFileHeaderSize + kDibInfoHeaderSize;
  if (rows > INT32_MAX - headers) return {};
  std::vector<uint8_t> file(static_cast<size_t>(headers + rows), 0);
  uint8_t* f = file.data();
  f[0] = 'B', f[1] = 'M';
  // The two bytes after 'BM' give the whole file size, header included; the reserved bytes stay
  // zero.
  WriteU32(f + 2, static_cast<uint32_t>(headers + rows));
  WriteU32(f + 10, static_cast<uint32_t>(headers));
  // The negative height marks the file top-down, so picture row y is written at offset row * y
  // with no flip.
  SetRgb24Header(f + kBmpFileHeaderSize, image.width, -image.height, static_cast<uint32_t>(rows));
  const int32_t bpp = ImageBytesPerPixel(image.format);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* out = f + headers + row * y;
    const uint8_t* in = image.Row(y);
    if (bpp == 3) {
      std::memcpy(out, in, static_cast<size_t>(image.width) * 3);
      continue;
    }
    // ARGB pixels lose their alpha byte; blue, green and red are copied in stored order.
    for (int32_t x = 0; x < image.width; ++x, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
  }
  return file;
}

// Only ASCII letters are folded to lower case: "Photo.BMP" stays as it is, "photo" becomes
// "photo.bmp", and "x.bm" becomes "x.bm.bmp".
std::u16string BmpFileName(const std::u16string& chosen) {
  static const char16_t kExtension[] = u".bmp";
  bool ends_so = chosen.size() >= 4;
  for (size_t i = 0; ends_so && i < 4; ++i) {
    char16_t c = chosen[chosen.size() - 4 + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    ends_so = c == kExtension[i];
  }
  return ends_so ? chosen : chosen + kExtension;
}

}  // namespace pagewright
