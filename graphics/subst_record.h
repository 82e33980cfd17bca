// What a substitute face must imitate of the font a page asked for, filled by
// the font mapper and read by the glyph outlines.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/string8.h"

// Record flags.
enum : uint32_t {
  ZV_SUBST_MULTIPLE_MASTER = 0x01,  // weight and width imitated through the design axes
  ZV_SUBST_CHARSET_CHOICE = 0x20,   // chosen by its charset
  ZV_SUBST_KNOWN_FACE = 0x40,       // a known face was found for the name
  ZV_SUBST_NOT_HONOURED = 0x80,     // a standard, built-in or fallback face stands in
};

// The charset whose glyphs embolden by their own table.
constexpr int32_t ZV_CHARSET_SHIFTJIS = 128;

struct ZV_SubstRecord : CZV_Object {
  uint32_t system_font_value = 0;  // the system font info's value for the font used
  CZV_String8 family;
  int32_t charset = 0;
  uint32_t flags = 0;
  int32_t weight = 0;        // set only when it differs from the face's
  int32_t italic_angle = 0;  // degrees; negative leans right
  uint32_t cjk_substitute = 0;
  int32_t cjk_weight = 0;
  uint32_t cjk_italic = 0;
};
