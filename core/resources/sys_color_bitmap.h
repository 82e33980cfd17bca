// Toolbar bitmaps with their greys, black and white turned into the current
// button colours of the system, as the framework shows toolbar images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/user_objects.h"

// The system colour indices the mapping reads (the system's numbers).
enum : int32_t {
  kZV_ColorBtnFace = 15,
  kZV_ColorBtnShadow = 16,
  kZV_ColorBtnText = 18,
  kZV_ColorBtnHighlight = 20,
};

// The current system colour (0x00BBGGRR) of an index: the dialog model's
// settable colours (platform::SetSystemColor).
uint32_t ZV_GetSysColor(int32_t index);

// A new bitmap of the packed bitmap (header, colour table, bits; `size`
// bytes) whose colour entries equal to black, 0x808080, 0xC0C0C0 or white
// become the button text, shadow, face and highlight colours; in monochrome
// mode every match but black becomes white. Only the bitmap's own entries,
// at most the first 16, are mapped. Null when the block does not hold a
// bitmap.
platform::BitmapHandle ZV_LoadSysColorBitmap(const uint8_t* packed, size_t size, bool monochrome);
