// A loaded module (a shared library or a program) as its code sees itself:
// its file's full path and its resources. Here the resources are written as
// data and compiled in (platform/resources.h), and a module names itself by
// the address of its resource table, which lies inside its own image; on
// Windows they are the image's own resources and a module is named by its
// instance handle. Bitmaps are handed out as the system's bitmap handles,
// which a menu item can show.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"
#include "platform/resources.h"

namespace platform {

#if defined(_WIN32)
using ModuleInstance = HINSTANCE;
#else
using ModuleInstance = ModuleHandle;
#endif

// The full path of the module's file, whole however long; false when the
// system cannot tell it.
bool GetModuleFilePath(ModuleInstance module, std::u16string* path);

// Copies string `id` of the module's string table into the buffer: at most
// capacity - 1 units and a terminating zero. Answers the units copied; 0 when
// the string is missing or the buffer has no room.
int32_t LoadModuleString(ModuleInstance module, uint32_t id, char16_t* buffer, int32_t capacity);

// The bytes of resource `id` of a named type ("REGISTRY", "TYPELIB"), which
// live as long as the module; false when missing.
bool FindModuleData(ModuleInstance module, const char* type, uint32_t id, const void** data, size_t* size);

// A new bitmap of the module's picture, freed with DeleteModuleBitmap; null
// when missing.
com::HBITMAP LoadModuleBitmap(ModuleInstance module, uint32_t id);
void DeleteModuleBitmap(com::HBITMAP bitmap);

struct BitmapFormat {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
};
// The bitmap's size and colour depth, as the bitmap holds them. False for a
// null bitmap.
bool GetBitmapFormat(com::HBITMAP bitmap, BitmapFormat* format);

}  // namespace platform
