// Modules here are ELF images found with dladdr; bitmaps are objects in memory.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <atomic>
#include <new>
#include <vector>

#include "platform/module_resources.h"
#include "platform/unicode.h"

namespace platform {

struct BitmapObject {
  int32_t width;
  int32_t height;
  std::vector<uint32_t> pixels;
};

namespace {
std::atomic<size_t> g_live_bitmaps{0};
}  // namespace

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

com::HBITMAP LoadModuleBitmap(ModuleInstance module, uint32_t id) {
  const ModuleBitmap* picture = FindModuleBitmap(module, id);
  if (!picture || picture->width <= 0 || picture->height <= 0 || picture->width > 4096 || picture->height > 4096) {
    return nullptr;
  }
  auto* bitmap = new (std::nothrow) BitmapObject{picture->width, picture->height, {}};
  if (!bitmap) return nullptr;
  bitmap->pixels.resize(static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height));
  if (!ExpandModuleBitmap(*picture, bitmap->pixels.data())) {
    delete bitmap;
    return nullptr;
  }
  g_live_bitmaps.fetch_add(1);
  return bitmap;
}

void DeleteModuleBitmap(com::HBITMAP bitmap) {
  if (!bitmap) return;
  delete bitmap;
  g_live_bitmaps.fetch_sub(1);
}

bool GetBitmapFormat(com::HBITMAP bitmap, BitmapFormat* format) {
  if (!bitmap) return false;
  *format = BitmapFormat{bitmap->width, bitmap->height, 24};
  return true;
}

uint32_t GetBitmapPixel(com::HBITMAP bitmap, int32_t x, int32_t y) {
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return 0;
  return bitmap->pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap->width) + static_cast<size_t>(x)];
}

size_t LiveModuleBitmapCount() { return g_live_bitmaps.load(); }

}  // namespace platform
