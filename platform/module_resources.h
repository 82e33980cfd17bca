// A loaded module (a shared library or a program) as its code sees itself:
// its file's full path and its resources, written as data and compiled in:
// string tables and bitmaps, found by number. A module names itself by the
// address of its definition, which lies inside its own image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com.h"

namespace platform {

struct ModuleString {
  uint32_t id;
  const char16_t* text;
};

// A picture as rows of characters, one pixel each, the top row first; the
// palette maps each character used to 0xRRGGBB.
struct ModulePaletteEntry {
  char key;
  uint32_t rgb;
};
struct ModuleBitmap {
  uint32_t id;
  int32_t width;
  int32_t height;
  const char* const* rows;
  const ModulePaletteEntry* palette;
  size_t palette_count;
};

struct ModuleDefinition {
  const ModuleString* strings;
  size_t string_count;
  const ModuleBitmap* bitmaps;
  size_t bitmap_count;
};
using ModuleInstance = const ModuleDefinition*;

// The full path of the module's file, whole however long; false when the
// system cannot tell it.
bool GetModuleFilePath(ModuleInstance module, std::u16string* path);

// Copies string `id` into the buffer: at most capacity - 1 units and a
// terminating zero. The units copied; 0 when the string is missing, the
// module null or the capacity below 1 (nothing is written then).
int32_t LoadModuleString(ModuleInstance module, uint32_t id, char16_t* buffer, int32_t capacity);

// A new 24-bit bitmap of the picture, freed with DeleteModuleBitmap; null
// when missing or malformed.
com::HBITMAP LoadModuleBitmap(ModuleInstance module, uint32_t id);
void DeleteModuleBitmap(com::HBITMAP bitmap);

struct BitmapFormat {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
};
// False for a null bitmap.
bool GetBitmapFormat(com::HBITMAP bitmap, BitmapFormat* format);
// The colour 0xRRGGBB at a point; 0 outside the bitmap.
uint32_t GetBitmapPixel(com::HBITMAP bitmap, int32_t x, int32_t y);
// Bitmaps made by this module's platform layer and not yet deleted.
size_t LiveModuleBitmapCount();

// The picture's pixels as 0xRRGGBB, the top row first; false when a row is
// missing or short, or a character is not in the palette.
bool ExpandModuleBitmap(const ModuleBitmap& bitmap, uint32_t* pixels);
const ModuleBitmap* FindModuleBitmap(ModuleInstance module, uint32_t id);

}  // namespace platform
