/*
 * Builds a toolbar-style bitmap whose fixed greys, black and white follow the system's button
 * colours. The packed header and colour table are copied into a local buffer, and the leading
 * entries of that copy are remapped through kMappings. The bitmap is then created from the copy
 * plus the original pixel bits, which are left untouched.
 */
#include "core/resources/sys_color_bitmap.h"

#include <vector>

#include "platform/dialogs.h"
#include "platform/packed_dib.h"

namespace {

struct ColourMapping {
  uint32_t from;  // 0x00RRGGBB as a colour-table entry reads
  int32_t to;
};
constexpr ColourMapping kMappings[] = {
    {0x000000, kZV_ColorBtnText},
    {0x808080, kZV_ColorBtnShadow},
    {0xC0C0C0, kZV_ColorBtnFace},
    {0xFFFFFF, kZV_ColorBtnHighlight},
};
// Only this many leading colour-table entries are examined; any later entries keep their colours.
constexpr uint32_t kMappedEntries = 16;

}  // namespace

uint32_t ZV_GetSysColor(int32_t index) { return platform::GetSystemColor(static_cast<platform::SystemColor>(index)); }

platform::BitmapHandle ZV_LoadSysColorBitmap(const uint8_t* packed, size_t size, bool monochrome) {
  platform::DibHeader header;
  if (packed == nullptr || !platform::ReadDibHeader(packed, size, &header)) return nullptr;
  const uint32_t colours = platform::DibColourCount(header);
  // Comparing by division means colours * 4 is never formed before the check. For example, a
  // 40-byte header with 16 colours needs 64 table bytes, so size must be at least 104.
  if (colours > (size - header.header_size) / 4) return nullptr;
  const size_t info_size = header.header_size + size_t{colours} * 4;
  std::vector<uint8_t> info(packed, packed + info_size);
  for (uint32_t i = 0; i < colours && i < kMappedEntries; ++i) {
    uint8_t* entry = &info[header.header_size + 4 * i];  // B, G, R, reserved
    const uint32_t rgb = uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
    for (const ColourMapping& mapping : kMappings) {
      if (rgb != mapping.from) continue;
      if (monochrome) {
        // In monochrome mode, black stays black and every other matched grey becomes white.
        if (mapping.to != kZV_ColorBtnText) entry[0] = entry[1] = entry[2] = 0xFF;
      } else {
        const uint32_t bgr = ZV_GetSysColor(mapping.to);  // 0x00BBGGRR: red in the low byte
        // Example: a system colour of 0x00112233 writes blue 0x11, green 0x22 and red 0x33 into
        // the B, G and R slots.
        entry[0] = static_cast<uint8_t>(bgr >> 16);
        entry[1] = static_cast<uint8_t>(bgr >> 8);
        entry[2] = static_cast<uint8_t>(bgr);
      }
      // The four source colours are distinct, so an entry matches at most one mapping and the
      // search stops at the first match.
      break;
    }
  }
  // Drawn 1:1 into a bitmap compatible with the screen: the same pixels.
  return platform::CreateBitmapFromDib(info.data(), info.size(), packed + info_size, size - info_size);
}
