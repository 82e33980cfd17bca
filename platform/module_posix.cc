// Modules here are ELF images found with dladdr; bitmaps are the in-memory
// bitmaps of platform/user_objects.h.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/module_resources.h"
#include "platform/unicode.h"
#include "platform/user_objects.h"

namespace platform {

bool GetModuleFilePath(ModuleInstance module, std::u16string* path) {
  Dl_info info{};
  if (!module || dladdr(module, &info) == 0 || !info.dli_fname || !*info.dli_fname) return false;
  // The path the image was loaded by, as the system keeps it; a relative one
  // is made absolute.
  std::string file = info.dli_fname;
  if (file[0] != '/') {
    char* real = realpath(file.c_str(), nullptr);
    if (!real) return false;
    file = real;
    free(real);
  }
  return Utf8ToUtf16(file, path);
}

int32_t LoadModuleString(ModuleInstance module, uint32_t id, char16_t* buffer, int32_t capacity) {
  return LoadStringResource(module, id, buffer, capacity);
}

bool FindModuleData(ModuleInstance module, const char* type, uint32_t id, const void** data, size_t* size) {
  const BinaryResource* found = FindBinaryResource(module, type, id);
  if (!found) return false;
  *data = found->data;
  *size = found->size;
  return true;
}

com::HBITMAP LoadModuleBitmap(ModuleInstance module, uint32_t id) { return LoadBitmapResource(module, id); }

void DeleteModuleBitmap(com::HBITMAP bitmap) { ReleaseBitmap(bitmap); }

bool GetBitmapFormat(com::HBITMAP bitmap, BitmapFormat* format) {
  if (!bitmap) return false;
  *format = BitmapFormat{bitmap->size().width, bitmap->size().height, bitmap->bits_per_pixel()};
  return true;
}

}  // namespace platform
