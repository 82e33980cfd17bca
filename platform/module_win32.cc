// Modules on Windows: the file path the loader keeps, and the image's own
// string table and bitmaps.
#include "platform/module_resources.h"

#include <vector>

#include "platform/win32_text.h"

namespace platform {

bool GetModuleFilePath(ModuleInstance module, std::u16string* path) {
  if (!module || !path) return false;
  // The call cuts a long path to the buffer without saying so on older
  // systems: a result that fills the buffer is taken as cut and asked again.
  for (DWORD capacity = MAX_PATH; capacity <= 32768; capacity *= 2) {
    std::vector<char16_t> buffer(capacity);
    const DWORD units = GetModuleFileNameW(module, WideBuffer(buffer.data()), capacity);
    if (units == 0) return false;
    if (units < capacity - 1) {
      path->assign(buffer.data(), units);
      return true;
    }
  }
  return false;
}

int32_t LoadModuleString(ModuleInstance module, uint32_t id, char16_t* buffer, int32_t capacity) {
  if (!buffer || capacity < 1) return 0;
  buffer[0] = 0;
  // The system copies at most capacity - 1 units and terminates.
  return LoadStringW(module, id, WideBuffer(buffer), capacity);
}

bool FindModuleData(ModuleInstance module, const char* type, uint32_t id, const void** data, size_t* size) {
  if (!type || !data || !size) return false;
  std::u16string wide_type;
  for (; *type; ++type) wide_type.push_back(static_cast<unsigned char>(*type));
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), WideZ(wide_type));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  *data = bytes;
  *size = SizeofResource(module, found);
  return true;
}

com::HBITMAP LoadModuleBitmap(ModuleInstance module, uint32_t id) {
  return static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

void DeleteModuleBitmap(com::HBITMAP bitmap) {
  if (bitmap) DeleteObject(bitmap);
}

bool GetBitmapFormat(com::HBITMAP bitmap, BitmapFormat* format) {
  BITMAP info = {};
  if (!bitmap || !format || GetObjectW(bitmap, sizeof info, &info) != sizeof info) return false;
  *format = BitmapFormat{info.bmWidth, info.bmHeight, info.bmBitsPixel};
  return true;
}

}  // namespace platform
