// Conversions between byte strings and wide strings through code pages: the
// system ANSI code page (the default map) and the maps of the East Asian code
// pages 932, 936, 949 and 950. The work is done by the platform's code-page
// conversion (platform/codepage.h): a size query, then a fill of exactly that
// size; unmappable or malformed input becomes a replacement character there. A
// conversion that yields nothing gives the empty string; no error is reported.
#pragma once

#include <cstdint>

#include "core/string16.h"
#include "core/string8.h"

struct ZV_CodePageMap {
  void (*to_wide)(CZV_String16* result, const ZV_CodePageMap* map, const CZV_String8& bytes);
  void (*to_multibyte)(CZV_String8* result, const ZV_CodePageMap* map, const CZV_String16& wide);
  // The map's code page; null for the system ANSI code page.
  uint32_t (*get_code_page)(const ZV_CodePageMap* map);
};

// 0 gives the default map; 932, 936, 949 and 950 their maps; any other code
// page null.
const ZV_CodePageMap* ZV_GetCodePageMap(uint32_t code_page);

// The routines every map shares: the map's code page (the system ANSI code
// page when its getter is null) through the platform's conversion with flags 0
// and, towards bytes, no default character given.
void ZV_MultiByteToWide(CZV_String16* result, const ZV_CodePageMap* map, const CZV_String8& bytes);
void ZV_WideToMultiByte(CZV_String8* result, const ZV_CodePageMap* map, const CZV_String16& wide);
