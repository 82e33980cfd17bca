// The one global object of the PDF level: a codec link (the codec module set
// that start-up hands over), the default page, render and debug module
// objects, and a lock. Users reach codecs through Get() and its codec link.
#pragma once

#include <cstdint>

#include "core/compact_string_map.h"
#include "core/lock.h"
#include "core/memory.h"
#include "core/pointer_map.h"
#include "core/string8.h"
#include "core/unit_array.h"

class CCodec_ModuleSet;

// Default hooks of the PDF page level. This system installs only these
// defaults and calls none of them.
class CPDF_PageModuleDef : public CZV_Object {
 public:
  virtual ~CPDF_PageModuleDef() = default;
  virtual void* GetPageData() { return nullptr; }
  virtual void ClearPageData() {}
  virtual void ResetCaches() {}
  virtual void* GetFontData() { return nullptr; }
  virtual void ClearFontData() {}
  virtual void ReleaseObject(void*) {}
  virtual void* GetColourData() { return nullptr; }
};

// Default hooks of the PDF render level, likewise never called.
class CPDF_RenderModuleDef : public CZV_Object {
 public:
  virtual ~CPDF_RenderModuleDef() = default;
  virtual void* GetRenderData() { return nullptr; }
  virtual void ClearRenderData() {}
  virtual void ResetCaches() {}
  virtual void* GetImageCache() { return nullptr; }
  virtual void* GetFontCache() { return nullptr; }
  virtual void ClearImageCache() {}
  virtual void ReleaseObject(void*) {}
  virtual void* GetOptions() { return nullptr; }
};

// The debug hook: one operation that does nothing and no virtual destructor;
// the set frees it as plain memory.
class CPDF_DebugModuleDef final : public CZV_Object {
 public:
  virtual void Trace() {}
};

class CPDF_ModuleSet {
 public:
  // Allocates the global set, stores it and initialises it; when the
  // allocation fails the global slot stays null.
  static void CreateGlobal();
  // The global set; null before CreateGlobal and after DestroyGlobal.
  static CPDF_ModuleSet* Get();
  // Destroys and frees the global set when there is one, and clears the slot.
  static void DestroyGlobal();

  CPDF_ModuleSet(const CPDF_ModuleSet&) = delete;
  CPDF_ModuleSet& operator=(const CPDF_ModuleSet&) = delete;

  // The codec module set, written by start-up after CreateGlobal; not owned.
  CCodec_ModuleSet* GetCodecModule() const { return codec_link_; }
  void SetCodecModule(CCodec_ModuleSet* codecs) { codec_link_ = codecs; }

  CPDF_PageModuleDef* GetPageModule() const { return page_module_; }
  CPDF_RenderModuleDef* GetRenderModule() const { return render_module_; }
  CPDF_DebugModuleDef* GetDebugModule() const { return debug_module_; }
  ZV_HeapManager* GetHeapManager() const { return heap_manager_; }
  int32_t GetFileBufferSize() const { return file_buffer_size_; }
  ZV_CriticalSection* GetLock() { return &lock_; }

 private:
  CPDF_ModuleSet();
  ~CPDF_ModuleSet();

  void Initialise();
  void CreateDefaultModules();

  int32_t file_buffer_size_ = 512;
  CCodec_ModuleSet* codec_link_ = nullptr;
  CPDF_RenderModuleDef* render_module_ = nullptr;
  CPDF_PageModuleDef* page_module_ = nullptr;
  CPDF_DebugModuleDef* debug_module_ = nullptr;
  ZV_HeapManager* heap_manager_ = nullptr;
  ZV_CriticalSection lock_;
  bool lock_ready_ = false;
  // Bookkeeping that this system never fills; destroyed in reverse order
  // (unit array, pointer map, string map, string).
  CZV_String8 name_;
  CZV_CompactString8Map strings_;  // values are owned CZV_String8 objects
  CZV_PointerMap objects_{10};
  CZV_UnitArray records_{16};
};
