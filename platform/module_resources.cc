/*
 * Looks up a module's compiled-in strings and bitmaps by id, each by a linear search of the
 * module's tables in which the first entry with a matching id wins. Bitmaps are stored as rows of
 * key characters, one per pixel, and ExpandModuleBitmap turns each key into a colour through the
 * bitmap's palette.
 */
#include <cstring>

#include "platform/module_resources.h"

namespace platform {

int32_t LoadModuleString(ModuleInstance module, uint32_t id, char16_t* buffer, int32_t capacity) {
  if (!module || !buffer || capacity < 1) return 0;
  for (size_t i = 0; i < module->string_count; ++i) {
    if (module->strings[i].id != id) continue;
    const char16_t* text = module->strings[i].text;
    int32_t n = 0;
    // Stops one short of capacity to leave room for the zero: with capacity 4 and the text
    // "Hello", three units are copied and 3 is returned.
    while (n < capacity - 1 && text[n] != 0) {
      buffer[n] = text[n];
      ++n;
    }
    buffer[n] = 0;
    return n;
  }
  return 0;
}

const ModuleBitmap* FindModuleBitmap(ModuleInstance module, uint32_t id) {
  if (!module) return nullptr;
  for (size_t i = 0; i < module->bitmap_count; ++i) {
    if (module->bitmaps[i].id == id) return &module->bitmaps[i];
  }
  return nullptr;
}

bool ExpandModuleBitmap(const ModuleBitmap& bitmap, uint32_t* pixels) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.rows) return false;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const char* row = bitmap.rows[y];
    // Each row must hold exactly width keys; a row that is shorter or longer fails the whole
    // bitmap, and the rows before it are already written to pixels.
    if (!row || std::strlen(row) != static_cast<size_t>(bitmap.width)) return false;
    for (int32_t x = 0; x < bitmap.width; ++x) {
      const ModulePaletteEntry* found = nullptr;
      for (size_t p = 0; p < bitmap.palette_count && !found; ++p) {
        if (bitmap.palette[p].key == row[x]) found = &bitmap.palette[p];
      }
      if (!found) return false;
      pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)] = found->rgb;
    }
  }
  return true;
}

}  // namespace platform
