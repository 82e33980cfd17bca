// The sixteen built-in font programs, compiled into the library (see
// cmake/font_programs.cmake): 0 to 13 the standard fonts as bare CFF
// programs, in the order of the standard font names; 14 the serif and 15 the
// sans substitute, variable fonts whose first axis is the weight and whose
// second is the width.
#pragma once

#include <cstdint>

struct ZV_FontProgramData {
  const uint8_t* bytes;
  uint32_t size;
};

extern const ZV_FontProgramData kZV_FontProgramData[16];
