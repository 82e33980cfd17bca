/*
 * Allocates unfilled bitmap pixel buffers from the core allocator and decides, for each request,
 * whether the allocator may return null.
 */
#include "graphics/dib_memory.h"

#include "core/memory.h"
#include "graphics/graphics_module.h"

uint8_t* ZV_AllocateBitmapBuffer(size_t size, bool may_fail) {
  if (!may_fail) {
    const CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
    const int32_t threshold =
        module ? module->GetLargeAllocationThreshold() : CZV_GraphicsModule::kDefaultLargeAllocation;
    // A negative threshold turns this off; with a threshold of 4096, a 4096-byte request may fail
    // but a 4095-byte one may not.
    may_fail = threshold >= 0 && size >= static_cast<size_t>(threshold);
  }
  return static_cast<uint8_t*>(ZV_Allocate(size, 1, may_fail ? ZV_ALLOC_MAY_FAIL : 0));
}
