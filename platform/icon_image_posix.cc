/*
 * Decodes icon and cursor resources into Pictures. ReadIconDirectory parses a group directory and
 * LookupIconIdFromDirectory picks one entry's id from it; ReadIconImage strips a cursor's hot spot
 * and hands the rest to ReadPng, through libpng's simplified API, when it opens with the PNG
 * signature, else to ReadMaskedDib, which works through the packed DIB helpers. The create and
 * load functions wrap the result in Icon or Cursor objects. live_icons is raised for each Icon
 * made through CreateIconFromPicture and lowered by ReleaseIcon; cursors are not counted.
 */
#include "platform/icon_image.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/byte_reader.h"
#include "platform/packed_dib.h"

namespace platform {
namespace {

size_t live_icons = 0;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool ReadPng(const uint8_t* data, size_t size, Picture* picture) {
  // The simplified API needs the struct zeroed and its version set before reading begins.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  // Only the header has been read at this point, so the size cap refuses a huge PNG before any
  // pixel buffer is allocated.
  if (image.width == 0 || image.height == 0 || image.width > kMaxIconSide || image.height > kMaxIconSide) {
    png_image_free(&image);
    return false;
  }
  // B, G, R, A bytes are 0xAARRGGBB words on a little-endian machine; the
  // words are assembled below so that the byte order does not matter.
  image.format = PNG_FORMAT_BGRA;
  // With the BGRA format PNG_IMAGE_SIZE gives 4 bytes per pixel; the row stride of 0 passed next
  // lets libpng use that packed layout.
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  Picture out{static_cast<int32_t>(image.width), static_cast<int32_t>(image.height), {}};
  out.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    const uint8_t* p = &bytes[4 * i];
    // A fully transparent pixel becomes 0 whatever its colour bytes; otherwise bytes 10 20 30 80
    // (B, G, R, A) give the word 0x80302010.
    out.pixels[i] = p[3] == 0 ? 0 : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
  *picture = std::move(out);
  return true;
}

bool ReadMaskedDib(const uint8_t* data, size_t size, Picture* picture) {
  DibHeader header;
  // The header's height counts colour rows and mask rows together, so 64 means 32 rows of picture;
  // a height of 1 leaves no rows and is refused.
  if (!ReadDibHeader(data, size, &header) || header.height <= 0 || header.height / 2 == 0) return false;
  if (header.width > kMaxIconSide || header.height / 2 > kMaxIconSide) return false;
  const int32_t rows = header.height / 2;
  const uint32_t colours = DibColourCount(header);
  ByteReader reader(data, size);
  reader.Skip(header.header_size);
  // The colour table follows the header at 4 bytes per entry; any take past the end of the data
  // leaves ok() false, which is checked before use.
  const uint8_t* table = reader.Take(size_t{colours} * 4);
  const size_t pitch = DibPitch(header.width, header.bit_count);
  const size_t mask_pitch = DibPitch(header.width, 1);
  if (!reader.ok() || pitch == 0) return false;
  // Colour bits and then the 1-bit mask, each with its rows padded to DibPitch.
  const uint8_t* bits = reader.Take(pitch * static_cast<size_t>(rows));
  const uint8_t* mask = reader.Take(mask_pitch * static_cast<size_t>(rows));
  Picture out;
  if (!reader.ok() || !DibToPicture(header, rows, table, colours, bits, pitch * rows, true, &out)) return false;
  bool has_alpha = false;
  // Only a 32-bit image can carry alpha, and only when some pixel's top byte is nonzero; an
  // all-zero alpha channel counts as none, so the mask decides.
  if (header.bit_count == 32) {
    for (uint32_t pixel : out.pixels) has_alpha = has_alpha || (pixel >> 24) != 0;
  }
  for (int32_t y = 0; y < rows; ++y) {
    // Mask rows are read bottom-up, so picture row y uses mask row rows-1-y.
    const uint8_t* mask_row = mask + mask_pitch * static_cast<size_t>(rows - 1 - y);
    // Bit x of a mask row sits in byte x/8, most significant bit first: x = 10 reads byte 1
    // shifted right by 5.
    for (int32_t x = 0; x < out.width; ++x) {
      uint32_t& pixel = out.pixels[static_cast<size_t>(y) * out.width + x];
      if (has_alpha) {
        if ((pixel >> 24) == 0) pixel = 0;
      } else {
        // A set mask bit lets the screen through (an inverting pixel shows clear).
        pixel = (mask_row[x / 8] >> (7 - x % 8) & 1) ? 0 : pixel | 0xFF000000u;
      }
    }
  }
  *picture = std::move(out);
  return true;
}

}  // namespace

bool ReadIconDirectory(const uint8_t* data, size_t size, IconKind kind, std::vector<IconDirectoryEntry>* entries) {
  ByteReader reader(data, size);
  reader.U16();
  // The first word is skipped; the type must be 1 for icons and 2 for cursors.
  const uint16_t type = reader.U16();
  const uint16_t count = reader.U16();
  if (!reader.ok() || type != (kind == IconKind::Icon ? 1 : 2)) return false;
  // On a false return, entries may keep those read before the failure.
  entries->clear();
  for (uint16_t i = 0; i < count; ++i) {
    IconDirectoryEntry entry;
    if (kind == IconKind::Icon) {
      const uint8_t width = reader.U8();
      const uint8_t height = reader.U8();
      const uint8_t colours = reader.U8();
      reader.U8();
      reader.U16();  // planes
      entry.width = width == 0 ? 256 : width;
      entry.height = height == 0 ? 256 : height;
      entry.bit_count = reader.U16();
      // A zero bit count is taken from the colour count: up to 2 colours gives 1, up to 16 gives
      // 4, and 0 or more than 16 gives 8.
      if (entry.bit_count == 0) entry.bit_count = colours == 0 ? 8 : colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    } else {
      entry.width = reader.U16();
      // Cursor heights are halved back so that cursor sizes compare with the standard side just as
      // icon sizes do.
      entry.height = reader.U16() / 2;
      reader.U16();  // planes
      entry.bit_count = reader.U16();
    }
    entry.bytes = reader.U32();
    entry.id = reader.U16();
    if (!reader.ok()) return false;
    entries->push_back(entry);
  }
  return true;
}

uint16_t LookupIconIdFromDirectory(const uint8_t* data, size_t size, IconKind kind) {
  std::vector<IconDirectoryEntry> entries;
  if (!ReadIconDirectory(data, size, kind, &entries) || entries.empty()) return 0;
  // Distance from 32×32 summed over both sides: 48×48 and 16×16 are both 32 away, and the tie goes
  // to the wider, 48.
  auto distance = [](const IconDirectoryEntry& e) {
    return std::abs(e.width - kStandardIconSide) + std::abs(e.height - kStandardIconSide);
  };
  const IconDirectoryEntry* best_size = &entries[0];
  for (const IconDirectoryEntry& e : entries) {
    if (distance(e) < distance(*best_size) || (distance(e) == distance(*best_size) && e.width > best_size->width)) {
      best_size = &e;
    }
  }
  // The entry chosen as best_size itself matches the size test below, so best is always set before
  // it is read.
  const IconDirectoryEntry* best = nullptr;
  for (const IconDirectoryEntry& e : entries) {
    if (e.width != best_size->width || e.height != best_size->height) continue;
    if (best == nullptr) {
      best = &e;
      continue;
    }
    const bool fits = e.bit_count <= kScreenBitCount;
    const bool best_fits = best->bit_count <= kScreenBitCount;
    // When one depth fits the screen and the other does not, the fitting one wins; when both fit
    // the deeper wins, when neither fits the shallower; depths 4, 8 and 32 pick 32, and equal
    // depths keep the first.
    if (fits != best_fits ? fits : fits ? e.bit_count > best->bit_count : e.bit_count < best->bit_count) best = &e;
  }
  return best->id;
}

bool ReadIconImage(const uint8_t* data, size_t size, IconKind kind, Picture* picture, Point* hot_spot) {
  ByteReader reader(data, size);
  *hot_spot = Point{};
  if (kind == IconKind::Cursor) {
    hot_spot->x = reader.U16();
    hot_spot->y = reader.U16();
    if (!reader.ok()) return false;
  }
  const uint8_t* image = data + reader.position();
  const size_t image_size = size - reader.position();
  // Data shorter than the signature goes to the DIB reader.
  if (image_size >= sizeof kPngSignature && std::memcmp(image, kPngSignature, sizeof kPngSignature) == 0) {
    return ReadPng(image, image_size, picture);
  }
  return ReadMaskedDib(image, image_size, picture);
}

IconHandle CreateIconFromResource(const uint8_t* data, size_t size) {
  Picture picture;
  Point hot_spot;
  // The hot spot is read but discarded for icons.
  if (data == nullptr || !ReadIconImage(data, size, IconKind::Icon, &picture, &hot_spot)) return nullptr;
  return CreateIconFromPicture(std::move(picture));
}

IconHandle CreateIconFromPicture(Picture picture) {
  ++live_icons;
  return new Icon(std::move(picture));
}

IconHandle LoadIconResource(ModuleHandle module, uint32_t id) {
  if (module == nullptr) return nullptr;
  for (size_t i = 0; i < module->icon_count; ++i) {
    // The first icon of the module with that id is used; each call makes a new counted icon.
    if (module->icons[i].id == id) return CreateIconFromPicture(MakePicture(module->icons[i].picture));
  }
  return nullptr;
}

CursorHandle CreateCursorFromResource(const uint8_t* data, size_t size) {
  Picture picture;
  Point hot_spot;
  if (data == nullptr || !ReadIconImage(data, size, IconKind::Cursor, &picture, &hot_spot)) return nullptr;
  // Cursors are not counted in live_icons.
  return new Cursor(std::move(picture), hot_spot, false);
}

void ReleaseIcon(IconHandle icon) {
  if (icon == nullptr || icon == StockApplicationIcon()) return;
  --live_icons;
  delete icon;
}

size_t LiveIconCount() { return live_icons; }

}  // namespace platform
