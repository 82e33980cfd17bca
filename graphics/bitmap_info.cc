/*
 * Fills a string with a bitmap info header and its colour table, as little-endian fields. The
 * colour table holds 2 entries at 1 bpp, 256 at 8 bpp and none otherwise. A negative height marks
 * the rows as top-down, and a bitmap without a palette gets black and white or a grey ramp.
 */
#include <cstring>

#include "graphics/convert.h"
#include "graphics/dib.h"

namespace {

// Least significant byte first: 0x0102 in 2 bytes is stored as 02 01.
void PutLittleEndian(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void ZV_BuildBitmapInfo(CZV_String8& info, const CZV_DIBSource* bitmap) {
  const int32_t bpp = bitmap->GetBPP();
  const int32_t entries = bpp == 1 ? 2 : bpp == 8 ? 256 : 0;
  const int32_t size = static_cast<int32_t>(sizeof(ZV_BitmapInfoHeader)) + entries * 4;
  uint8_t* p = reinterpret_cast<uint8_t*>(info.GetBuffer(size));
  if (!p) return;
  // The zeroing leaves every header field not written below at zero.
  std::memset(p, 0, size);
  PutLittleEndian(p, 40, 4);                                          // biSize
  PutLittleEndian(p + 4, static_cast<uint32_t>(bitmap->GetWidth()), 4);
  PutLittleEndian(p + 8, static_cast<uint32_t>(-bitmap->GetHeight()), 4);  // top-down rows
  PutLittleEndian(p + 12, 1, 2);                                      // biPlanes
  PutLittleEndian(p + 14, static_cast<uint32_t>(bpp), 2);             // biBitCount
  uint8_t* table = p + 40;
  const uint32_t* palette = bitmap->GetPalette();
  for (int32_t i = 0; i < entries; ++i) {
    // Palette words land as B, G, R and the alpha byte in the reserved one.
    const uint32_t word = palette ? palette[i] : bpp == 1 ? (i ? 0xFFFFFFu : 0u) : static_cast<uint32_t>(i) * 0x010101u;
    PutLittleEndian(table + 4 * i, word, 4);
  }
  info.ReleaseBuffer(size);
}
