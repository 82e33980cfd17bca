/*
 * Keeps the single CPDF_ModuleSet in a file-level pointer. CreateGlobal builds it in ZV_Allocate
 * memory and runs Initialise. DestroyGlobal runs the destructor, releases the memory and clears
 * the pointer, so Get answers null again.
 */
#include "codec/pdf_module_set.h"

#include <new>

namespace {

CPDF_ModuleSet* g_pdf_module_set = nullptr;

}  // namespace

void CPDF_ModuleSet::CreateGlobal() {
  void* block = ZV_Allocate(1, sizeof(CPDF_ModuleSet), 0);
  if (!block) return;
  g_pdf_module_set = new (block) CPDF_ModuleSet;
  g_pdf_module_set->Initialise();
}

CPDF_ModuleSet* CPDF_ModuleSet::Get() { return g_pdf_module_set; }

void CPDF_ModuleSet::DestroyGlobal() {
  if (g_pdf_module_set) {
    g_pdf_module_set->~CPDF_ModuleSet();
    ZV_Release(g_pdf_module_set, 0);
  }
  g_pdf_module_set = nullptr;
}

CPDF_ModuleSet::CPDF_ModuleSet() = default;

void CPDF_ModuleSet::CreateDefaultModules() {
  // Starts null; start-up fills it through SetCodecModule.
  codec_link_ = nullptr;
  page_module_ = new CPDF_PageModuleDef;
  render_module_ = new CPDF_RenderModuleDef;
  debug_module_ = new CPDF_DebugModuleDef;
}

void CPDF_ModuleSet::Initialise() {
  CreateDefaultModules();
  heap_manager_ = ZV_GetHeapManager();
  file_buffer_size_ = 512;
  // Lets the destructor delete the lock only when its setup succeeded.
  lock_ready_ = ZV_LockInit(&lock_);
}

CPDF_ModuleSet::~CPDF_ModuleSet() {
  int32_t position = strings_.GetStartPosition();
  while (position) {
    auto* text = static_cast<CZV_String8*>(strings_.GetNextValue(position));
    // Each map value is an owned string, freed here before the map is emptied.
    if (text) {
      text->~CZV_String8();
      ZV_Release(text, 0);
    }
  }
  strings_.RemoveAll();
  delete page_module_;
  delete render_module_;
  delete debug_module_;
  if (lock_ready_) ZV_LockDelete(&lock_);
  // The codec link is not touched: the codec set outlives this set.
}
