// The one global object of the graphics engine: the text gamma table, the
// font lock, the codec link, the large-allocation threshold, and the owners of
// the font repository, the glyph cache store and the platform data.
#pragma once

#include <cstdint>

#include "core/lock.h"

class CCodec_ModuleSet;
class CZV_GlyphCacheStore;
class CZV_FontRepository;
class CZV_PlatformData;

class CZV_GraphicsModule {
 public:
  // Bitmap buffers of at least this many bytes are requested with failure
  // allowed.
  static constexpr int32_t kDefaultLargeAllocation = 12000000;

  // Creates the global module with a text gamma of 2.2. When the module
  // cannot be allocated, Get stays null.
  static void Create();
  // The global module; null before Create and after Destroy.
  static CZV_GraphicsModule* Get();
  // Destroys the global module when there is one; the codec link is not
  // touched.
  static void Destroy();

  CZV_GraphicsModule(const CZV_GraphicsModule&) = delete;
  CZV_GraphicsModule& operator=(const CZV_GraphicsModule&) = delete;

  // Refills the table: entry i = 255 * (i / 255) ^ (gamma / 2.2), rounded half
  // up. False, the table unchanged, for a gamma that is not above 0.
  bool SetTextGamma(float gamma);
  const uint8_t* GetTextGammaTable() const { return text_gamma_; }

  // The per-face glyph caches; created on first request (null, and tried
  // again next time, when that fails).
  CZV_GlyphCacheStore* GetGlyphCacheStore();
  bool HasGlyphCacheStore() const { return glyph_cache_store_ != nullptr; }
  CZV_FontRepository* GetFontRepository() const { return font_repository_; }
  CZV_PlatformData* GetPlatformData() const { return platform_data_; }
  // Serialises font-face loading across the engine; the module never takes it.
  CZV_LockObject* GetFontLock() { return &font_lock_; }
  void* GetExternalFontHandler() const { return external_font_handler_; }

  // The codec module set; not owned.
  CCodec_ModuleSet* GetCodecModule() const { return codec_link_; }
  void SetCodecModule(CCodec_ModuleSet* codecs) { codec_link_ = codecs; }

  // A negative threshold allocates every bitmap buffer without failure allowed.
  int32_t GetLargeAllocationThreshold() const { return large_allocation_threshold_; }

 private:
  CZV_GraphicsModule();
  ~CZV_GraphicsModule();

  void InitPlatform();
  void DestroyPlatform();

  uint8_t text_gamma_[256];
  CZV_GlyphCacheStore* glyph_cache_store_ = nullptr;
  CZV_LockObject font_lock_;
  void* external_font_handler_ = nullptr;
  CZV_FontRepository* font_repository_ = nullptr;
  CCodec_ModuleSet* codec_link_ = nullptr;
  CZV_PlatformData* platform_data_ = nullptr;
  int32_t large_allocation_threshold_ = kDefaultLargeAllocation;
};
