/*
 * Creates and tears down the single global graphics module. The module lives in a block from
 * ZV_Allocate and is built there with placement new, so Destroy must run the destructor by hand
 * before handing the block to ZV_Release. Create builds the font repository before InitPlatform,
 * because InitPlatform gives the repository its system font info only when the repository already
 * exists; the gamma table is filled last.
 */
#include "graphics/graphics_module.h"

#include <cmath>
#include <new>

#include "graphics/font_repository.h"
#include "graphics/glyph_cache.h"
#include "graphics/render_device.h"
#include "graphics/win32_font_info.h"
#include "platform/gdi.h"

namespace {

CZV_GraphicsModule* g_graphics_module = nullptr;

}  // namespace

void CZV_GraphicsModule::Create() {
  void* block = ZV_Allocate(1, sizeof(CZV_GraphicsModule), 0);
  if (!block) return;
  g_graphics_module = new (block) CZV_GraphicsModule;
  g_graphics_module->font_repository_ = new CZV_FontRepository;
  g_graphics_module->InitPlatform();
  g_graphics_module->SetTextGamma(2.2f);
}

CZV_GraphicsModule* CZV_GraphicsModule::Get() { return g_graphics_module; }

void CZV_GraphicsModule::Destroy() {
  if (g_graphics_module) {
    g_graphics_module->~CZV_GraphicsModule();
    ZV_Release(g_graphics_module, 0);
  }
  // Cleared even when nothing was there, so a second Destroy does nothing.
  g_graphics_module = nullptr;
}

CZV_GraphicsModule::CZV_GraphicsModule() {
  // All zeros until Create calls SetTextGamma, which overwrites every entry.
  for (int i = 0; i < 256; ++i) text_gamma_[i] = 0;
}

CZV_GraphicsModule::~CZV_GraphicsModule() {
  delete glyph_cache_store_;
  glyph_cache_store_ = nullptr;
  delete font_repository_;
  font_repository_ = nullptr;
  // The font lock goes with its member.
  DestroyPlatform();
}

void CZV_GraphicsModule::InitPlatform() {
  auto* data = new CZV_PlatformData;
  if (!data) return;
  data->newer_windows = platform::GetWindowsVersion().major > 4;
  data->gdiplus.Load();
  platform_data_ = data;
  if (font_repository_) font_repository_->SetSystemFontInfo(CWin32FontInfo::CreateDefault());
}

void CZV_GraphicsModule::DestroyPlatform() {
  if (platform_data_) {
    platform_data_->direct_write.Release();
    delete platform_data_;
  }
  platform_data_ = nullptr;
}

bool CZV_GraphicsModule::SetTextGamma(float gamma) {
  // Not above 0 (or NaN): the exponent would send pow to infinity, which has
  // no byte value.
  if (!(gamma > 0)) return false;
  // For example, gamma 2.2 gives exponent 1, so entry i stays i. Gamma 1.1 gives exponent 0.5, so
  // entry 64 becomes sqrt(64 / 255) * 255 + 0.5 = 128.25, which truncates to 128.
  const float exponent = static_cast<float>(gamma / 2.2);
  for (int i = 0; i < 256; ++i) {
    const float x = static_cast<float>(i / 255.0);
    const float p = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(exponent)));
    text_gamma_[i] = static_cast<uint8_t>(static_cast<int>(p * 255.0 + 0.5));
  }
  return true;
}

CZV_GlyphCacheStore* CZV_GraphicsModule::GetGlyphCacheStore() {
  // No lock: the store is made on the first call, before any other use.
  if (!glyph_cache_store_) glyph_cache_store_ = new CZV_GlyphCacheStore;
  return glyph_cache_store_;
}
