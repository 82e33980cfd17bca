// GDI+ and DirectWrite for the GDI display driver: the loader of GDIPLUS.DLL
// from the system folder, the GDI+ path renderer and pen rules, the GDI+
// image drawer, and the idle DirectWrite in-memory font loader objects.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/memory.h"
#include "platform/com.h"
#include "platform/gdiplus_flat.h"

class CZV_DIBSource;
class CZV_Path;
class CZV_StrokeStyle;
namespace platform {
class GdiContext;
}

class CGdiplusLoader {
 public:
  // Loads GDIPLUS.DLL from the system folder and finds its 78 entry points;
  // the first one missing leaves GDI+ unavailable. Then GDI32.DLL and its
  // two font-memory entry points (absent until the system font code joins).
  void Load();
  bool IsLoaded() const { return gdiplus_module_ != nullptr; }
  template <typename Fn>
  Fn Get(gdiplus_flat::EntryIndex index) const {
    return reinterpret_cast<Fn>(entries_[index]);
  }
  void* AddFontMemResourceEx() const { return add_font_mem_; }
  void* RemoveFontMemResourceEx() const { return remove_font_mem_; }
  void* GdiModule() const { return gdi32_module_; }

 private:
  void* entries_[gdiplus_flat::kEntryCount] = {};
  void* add_font_mem_ = nullptr;
  void* remove_font_mem_ = nullptr;
  void* gdiplus_module_ = nullptr;
  void* gdi32_module_ = nullptr;
};

// The GDI+ loader of the graphics module's platform data; null without one
// or when GDI+ is not loaded.
const CGdiplusLoader* ZV_GetGdiplus();

// GdipCreateSolidFill of the ARGB colour; null on failure.
gdiplus_flat::GpBrush* ZV_GdiplusSolidBrush(uint32_t argb);
// Fills and strokes the path through GDI+; false when the path could not be
// made (the caller then draws with GDI).
bool ZV_GdiplusRenderPath(platform::GdiContext* dc, const CZV_Path* path, const CZV_Transform* matrix,
                          const CZV_StrokeStyle* style, uint32_t fill_argb, uint32_t stroke_argb, int32_t fill_mode);
gdiplus_flat::GpPen* ZV_GdiplusCreatePen(const CZV_Transform* matrix, const CZV_StrokeStyle* style,
                                         uint32_t stroke_argb, bool keep_width);
// Draws the whole bitmap stretched into (left, top, width, height); false
// for formats GDI+ has no pixel format for.
bool ZV_GdiplusDrawImage(platform::GdiContext* dc, const CZV_DIBSource* bitmap, int32_t left, int32_t top,
                         int32_t width, int32_t height, const CZV_IntRect* clip, uint32_t flags);

// ---- DirectWrite, our own declarations of what the loader objects need.

extern const platform::com::IID IID_IDWriteFontFileLoader;
extern const platform::com::IID IID_IDWriteFontFileStream;

class IDWriteFontFileStream : public platform::com::IUnknown {
 public:
  virtual platform::com::HRESULT ReadFileFragment(const void** start, uint64_t offset, uint64_t size,
                                                  void** context) = 0;
  virtual void ReleaseFileFragment(void* context) = 0;
  virtual platform::com::HRESULT GetFileSize(uint64_t* size) = 0;
  virtual platform::com::HRESULT GetLastWriteTime(uint64_t* time) = 0;
};

class IDWriteFontFileLoader : public platform::com::IUnknown {
 public:
  virtual platform::com::HRESULT CreateStreamFromKey(const void* key, uint32_t key_size,
                                                     IDWriteFontFileStream** stream) = 0;
};

// What the holder's tear-down calls of a factory.
class IDWriteFactory : public platform::com::IUnknown {
 public:
  virtual platform::com::HRESULT UnregisterFontFileLoader(IDWriteFontFileLoader* loader) = 0;
};

class CDwFontFileStream final : public IDWriteFontFileStream, public CZV_Object {
 public:
  CDwFontFileStream(const void* data, uint32_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  platform::com::HRESULT QueryInterface(platform::com::REFIID iid, void** out) override;
  platform::com::ULONG AddRef() override;
  platform::com::ULONG Release() override;
  platform::com::HRESULT ReadFileFragment(const void** start, uint64_t offset, uint64_t size,
                                          void** context) override;
  void ReleaseFileFragment(void*) override {}
  platform::com::HRESULT GetFileSize(uint64_t* size) override;
  platform::com::HRESULT GetLastWriteTime(uint64_t* time) override;

 private:
  ~CDwFontFileStream() = default;
  int32_t references_ = 0;
  const uint8_t* data_;
  uint32_t size_;
};

class CDwFontFileLoader final : public IDWriteFontFileLoader, public CZV_Object {
 public:
  // The one loader of the process, created on first request (held without
  // a reference; its final release clears it).
  static CDwFontFileLoader* GetInstance();
  static bool HasInstance();
  platform::com::HRESULT QueryInterface(platform::com::REFIID iid, void** out) override;
  platform::com::ULONG AddRef() override;
  platform::com::ULONG Release() override;
  platform::com::HRESULT CreateStreamFromKey(const void* key, uint32_t key_size,
                                             IDWriteFontFileStream** stream) override;

 private:
  CDwFontFileLoader() = default;
  ~CDwFontFileLoader() = default;
  int32_t references_ = 0;
};

// The factory record and a second interface; nothing in the system creates a
// factory, so both stay null unless a test sets them.
struct CZV_DirectWriteFactoryRecord {
  bool skip_unregister = false;
  IDWriteFactory* factory = nullptr;
};
struct CZV_DirectWriteHolder {
  CZV_DirectWriteFactoryRecord* record = nullptr;  // owned
  platform::com::IUnknown* second = nullptr;
  // Unregisters the loader from the factory (unless told to skip), releases
  // the factory and the second interface.
  void Release();
};
