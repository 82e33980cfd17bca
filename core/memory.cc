/*
 * Holds the global heap manager, its default system table and the default hooks record as static
 * instances wired to each other. Every allocation entry point is routed to them. Sized entry
 * points check count times unit size against ZV_MAX_ALLOCATION_SIZE, and the hook routines apply
 * the same limit on behalf of their own manager. Each manager call passes the request to the
 * system table, then tells the observer, then reports exhaustion unless ZV_ALLOC_MAY_FAIL is set.
 */
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

void* ZV_SystemAllocate(ZV_SystemHeap*, size_t size, uint32_t) { return std::malloc(size ? size : 1); }

void* ZV_SystemReallocate(ZV_SystemHeap*, void* block, size_t size, uint32_t) {
  return std::realloc(block, size ? size : 1);
}

void ZV_SystemRelease(ZV_SystemHeap*, void* block, uint32_t) { std::free(block); }

namespace {

// The debug variants drop file and line and reuse the plain routines.
void* SystemAllocateDebug(ZV_SystemHeap* heap, size_t size, uint32_t flags, const char*, int) {
  return ZV_SystemAllocate(heap, size, flags);
}

void* SystemReallocateDebug(ZV_SystemHeap* heap, void* block, size_t size, uint32_t flags, const char*, int) {
  return ZV_SystemReallocate(heap, block, size, flags);
}

// The slot order follows ZV_SystemHeap; the three null slots fill unused1, unused2 and unused3,
// which the manager never calls.
ZV_SystemHeap g_default_system_heap = {
    ZV_SystemAllocate, SystemAllocateDebug, ZV_SystemReallocate, SystemReallocateDebug,
    nullptr,           nullptr,             ZV_SystemRelease,    nullptr,
};

ZV_HeapManager g_heap_manager = {&g_default_system_heap, nullptr, nullptr, nullptr};

// The field order follows ZV_AllocatorHooks, with each debug routine before its plain one, and the
// global manager is the target of every forward.
ZV_AllocatorHooks g_default_hooks = {
    ZV_HookAllocateDebug, ZV_HookAllocate, ZV_HookReallocateDebug, ZV_HookReallocate, ZV_HookRelease,
    &g_heap_manager,
};

}  // namespace

ZV_SystemHeap* ZV_GetDefaultSystemHeap() { return &g_default_system_heap; }

ZV_HeapManager* ZV_GetHeapManager() { return &g_heap_manager; }

void* ZV_HeapManager::Allocate(size_t size, uint32_t flags) {
  void* block = system_heap->allocate(system_heap, size, flags);
  // The observer sees the result even when it is null, so it also learns of failed requests.
  if (observer) observer->allocated(this, block, size, flags);
  if (!block && !(flags & ZV_ALLOC_MAY_FAIL)) ReportOutOfMemory();
  return block;
}

void* ZV_HeapManager::AllocateDebug(size_t size, uint32_t flags, const char* file, int line) {
  void* block = system_heap->allocate_debug(system_heap, size, flags, file, line);
  if (observer) observer->allocated_debug(this, block, size, flags, file, line);
  if (!block && !(flags & ZV_ALLOC_MAY_FAIL)) ReportOutOfMemory();
  return block;
}

void* ZV_HeapManager::Reallocate(void* block, size_t size, uint32_t flags) {
  void* result = system_heap->reallocate(system_heap, block, size, flags);
  if (observer) observer->reallocated(this, block, result, size, flags);
  if (!result && !(flags & ZV_ALLOC_MAY_FAIL)) ReportOutOfMemory();
  return result;
}

void* ZV_HeapManager::ReallocateDebug(void* block, size_t size, uint32_t flags, const char* file, int line) {
  void* result = system_heap->reallocate_debug(system_heap, block, size, flags, file, line);
  if (observer) observer->reallocated_debug(this, block, result, size, flags, file, line);
  if (!result && !(flags & ZV_ALLOC_MAY_FAIL)) ReportOutOfMemory();
  return result;
}

void ZV_HeapManager::Release(void* block, uint32_t flags) {
  if (!block) return;
  // The observer is told before the system release, while the block is still valid.
  if (observer) observer->released(this, block, flags);
  system_heap->release(system_heap, block, flags);
}

void ZV_HeapManager::ReportOutOfMemory() {
  if (out_of_memory) out_of_memory(this, user_data);
}

bool ZV_CheckAllocationSize(size_t count, size_t unit_size, uint32_t flags) {
  if (count == 0 || unit_size == 0) return false;
  // Dividing instead of multiplying avoids overflow. For example, count 0x40000000 with unit size
  // 2 gives 0x7FFFFFFF / 2 = 0x3FFFFFFF, which is below count, so the request is refused.
  if (ZV_MAX_ALLOCATION_SIZE / unit_size >= count) return true;
  // A refused size is reported to the global manager, the one ZV_Allocate and ZV_Reallocate draw
  // from.
  if (!(flags & ZV_ALLOC_MAY_FAIL)) g_heap_manager.ReportOutOfMemory();
  return false;
}

void* ZV_Allocate(size_t count, size_t unit_size, uint32_t flags) {
  if (!ZV_CheckAllocationSize(count, unit_size, flags)) return nullptr;
  return g_heap_manager.Allocate(count * unit_size, flags);
}

void* ZV_Reallocate(void* block, size_t count, size_t unit_size, uint32_t flags) {
  // A null block becomes a fresh allocation, so the size check in ZV_Allocate still applies.
  if (!block) return ZV_Allocate(count, unit_size, flags);
  // A refused size returns null without touching the block, which stays the caller's.
  if (!ZV_CheckAllocationSize(count, unit_size, flags)) return nullptr;
  return g_heap_manager.Reallocate(block, count * unit_size, flags);
}

void* ZV_AllocateBytes(size_t size, uint32_t flags) { return g_heap_manager.Allocate(size, flags); }

void* ZV_ReallocateBytes(void* block, size_t size, uint32_t flags) {
  if (!block) return g_heap_manager.Allocate(size, flags);
  return g_heap_manager.Reallocate(block, size, flags);
}

void ZV_Release(void* block, uint32_t flags) { g_heap_manager.Release(block, flags); }

void ZV_ReleasePlain(void* block) { g_heap_manager.Release(block, 0); }

namespace {

// The allocation rule for the hooks' own manager: 0 bytes give null without a
// report, more than ZV_MAX_ALLOCATION_SIZE is refused with one.
bool HookSizeAllowed(ZV_AllocatorHooks* hooks, size_t size) {
  // A zero size gives null without a report, whereas the default system routine would hand out one
  // byte.
  if (size == 0) return false;
  if (size <= ZV_MAX_ALLOCATION_SIZE) return true;
  // The report goes to the hooks' own manager, so a host that supplied a separate manager gets its
  // own callback.
  hooks->manager->ReportOutOfMemory();
  return false;
}

}  // namespace

void* ZV_HookAllocateDebug(ZV_AllocatorHooks* hooks, size_t size, const char* file, int line) {
  return HookSizeAllowed(hooks, size) ? hooks->manager->AllocateDebug(size, 0, file, line) : nullptr;
}

void* ZV_HookAllocate(ZV_AllocatorHooks* hooks, size_t size) {
  return HookSizeAllowed(hooks, size) ? hooks->manager->Allocate(size, 0) : nullptr;
}

void* ZV_HookReallocateDebug(ZV_AllocatorHooks* hooks, void* block, size_t size, const char* file, int line) {
  if (!block) return ZV_HookAllocateDebug(hooks, size, file, line);
  return HookSizeAllowed(hooks, size) ? hooks->manager->ReallocateDebug(block, size, 0, file, line) : nullptr;
}

void* ZV_HookReallocate(ZV_AllocatorHooks* hooks, void* block, size_t size) {
  if (!block) return ZV_HookAllocate(hooks, size);
  // A zero size returns null and leaves the block alone, so shrinking to nothing never frees it.
  return HookSizeAllowed(hooks, size) ? hooks->manager->Reallocate(block, size, 0) : nullptr;
}

void ZV_HookRelease(ZV_AllocatorHooks* hooks, void* block) { hooks->manager->Release(block, 0); }

ZV_AllocatorHooks* ZV_GetDefaultHooks() { return &g_default_hooks; }

void* ZV_AllocateWith(size_t size, ZV_AllocatorHooks* hooks) {
  // Without hooks, size is passed as a count of single bytes, so the sized check and its report
  // still apply.
  return hooks ? hooks->allocate(hooks, size) : ZV_Allocate(size, 1, 0);
}

void* ZV_ReallocateWith(void* block, size_t size, ZV_AllocatorHooks* hooks) {
  return hooks ? hooks->reallocate(hooks, block, size) : ZV_Reallocate(block, size, 1, 0);
}

void ZV_ReleaseWith(void* block, ZV_AllocatorHooks* hooks) {
  if (hooks) {
    hooks->release(hooks, block);
  } else {
    ZV_Release(block, 0);
  }
}

// The C library's routines already move whole aligned words, without the
// strict-aliasing questions of a hand-written word loop.
void ZV_CopyAligned(void* destination, const void* source, size_t size) {
  if (size) std::memmove(destination, source, size);
}

void ZV_FillAligned(void* destination, uint8_t byte, size_t size) {
  if (size) std::memset(destination, byte, size);
}

// Flags are 0, so an exhausted heap reaches the out-of-memory callback, if any, before null comes
// back.
void* CZV_Object::operator new(size_t size) noexcept { return g_heap_manager.Allocate(size, 0); }

void* CZV_Object::operator new[](size_t size) noexcept { return g_heap_manager.Allocate(size, 0); }

void CZV_Object::operator delete(void* block) noexcept { g_heap_manager.Release(block, 0); }

void CZV_Object::operator delete[](void* block) noexcept { g_heap_manager.Release(block, 0); }
