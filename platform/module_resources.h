// A loaded module (a shared library or a program) as its code sees itself:
// its file's full path and its resources, written as data and compiled in
// (platform/resources.h). A module names itself by the address of its
// resource table, which lies inside its own image. Bitmaps are handed out as
// the system's bitmap handles, which a menu item can show.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"
#include "platform/resources.h"

namespace platform {

using ModuleInstance = ModuleHandle;

// The full path of the module's file, whole however long; false when the
// system cannot tell it.
bool GetModuleFilePath(ModuleInstance module, std::u16string* path);

// A new bitmap of the module's picture, freed with DeleteModuleBitmap; null
// when missing.
com::HBITMAP LoadModuleBitmap(ModuleInstance module, uint32_t id);
void DeleteModuleBitmap(com::HBITMAP bitmap);

struct BitmapFormat {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
};
// Module bitmaps are 24-bit colour images. False for a null bitmap.
bool GetBitmapFormat(com::HBITMAP bitmap, BitmapFormat* format);

}  // namespace platform
