#include "codec/jbig2/jbig2_module_interface.h"

void* CPDF_Jbig2Interface::Allocate(size_t size) { return ZV_Allocate(size, 1, 0); }

void* CPDF_Jbig2Interface::AllocateArray(uint32_t count, uint32_t unit_size) {
  if (unit_size != 0 && count >= 0xFFFFFFFFu / unit_size) {
    ZV_GetHeapManager()->ReportOutOfMemory();
    return nullptr;
  }
  return ZV_Allocate(static_cast<size_t>(count) * unit_size, 1, 0);
}

void* CPDF_Jbig2Interface::AllocateArray3(uint32_t unit_size, uint32_t width, uint32_t height) {
  if ((height != 0 && width >= 0xFFFFFFFFu / height) ||
      (width * height != 0 && unit_size >= 0xFFFFFFFFu / (width * height))) {
    ZV_GetHeapManager()->ReportOutOfMemory();
    return nullptr;
  }
  return ZV_Allocate(static_cast<size_t>(unit_size) * width * height, 1, 0);
}

void* CPDF_Jbig2Interface::Reallocate(void* block, size_t size) { return ZV_Reallocate(block, size, 1, 0); }

void CPDF_Jbig2Interface::Free(void* block) { ZV_Release(block, 0); }

void CPDF_Jbig2Interface::ReportError(const char*, ...) {}

void CPDF_Jbig2Interface::ReportWarning(const char*) {}
