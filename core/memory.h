// The core's one memory manager: every allocation of the core, the codecs and
// the graphics engine goes through it. It forwards to a replaceable table of
// system heap routines, tells an optional observer of every request and reports
// an exhausted heap to an optional out-of-memory callback.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocation flag bit 0: the caller handles a null result itself, so an
// exhausted heap is not reported. Other bits go unchanged to the system routines.
constexpr uint32_t ZV_ALLOC_MAY_FAIL = 1;

// The largest request in bytes (count times unit size) that reaches the heap,
// the same in 32-bit and 64-bit builds.
constexpr size_t ZV_MAX_ALLOCATION_SIZE = 0x7FFFFFFF;

struct ZV_HeapManager;

// The system heap routines. Each receives its own table, so a replacement can
// keep state beside it.
struct ZV_SystemHeap {
  void* (*allocate)(ZV_SystemHeap* heap, size_t size, uint32_t flags);
  void* (*allocate_debug)(ZV_SystemHeap* heap, size_t size, uint32_t flags, const char* file, int line);
  void* (*reallocate)(ZV_SystemHeap* heap, void* block, size_t size, uint32_t flags);
  void* (*reallocate_debug)(ZV_SystemHeap* heap, void* block, size_t size, uint32_t flags, const char* file,
                            int line);
  void* unused1;  // never called by the manager
  void* unused2;
  void (*release)(ZV_SystemHeap* heap, void* block, uint32_t flags);
  void* unused3;
};

// The default routines: the standard heap, flags ignored. A request of 0 bytes
// asks the heap for 1, so null always means an exhausted heap and a reallocation
// never frees the block behind its caller's back.
void* ZV_SystemAllocate(ZV_SystemHeap* heap, size_t size, uint32_t flags);
void* ZV_SystemReallocate(ZV_SystemHeap* heap, void* block, size_t size, uint32_t flags);
void ZV_SystemRelease(ZV_SystemHeap* heap, void* block, uint32_t flags);
// The table of the default routines.
ZV_SystemHeap* ZV_GetDefaultSystemHeap();

// Told of every request; block and new block are the system routine's result
// (null when it failed).
struct ZV_HeapObserver {
  void (*allocated)(ZV_HeapManager* manager, void* block, size_t size, uint32_t flags);
  void (*allocated_debug)(ZV_HeapManager* manager, void* block, size_t size, uint32_t flags, const char* file,
                          int line);
  void (*reallocated)(ZV_HeapManager* manager, void* old_block, void* new_block, size_t size, uint32_t flags);
  void (*reallocated_debug)(ZV_HeapManager* manager, void* old_block, void* new_block, size_t size,
                            uint32_t flags, const char* file, int line);
  void (*released)(ZV_HeapManager* manager, void* block, uint32_t flags);
};

// The manager keeps no lock: a host of the library installs its table, observer
// and callback at start-up, before anything is allocated through them, and each
// must then be safe from every thread that allocates. A replaced table must also
// release the blocks that the table before it handed out (forwarding to
// ZV_GetDefaultSystemHeap() does).
struct ZV_HeapManager {
  ZV_SystemHeap* system_heap;  // never null
  ZV_HeapObserver* observer;   // null when none
  void (*out_of_memory)(ZV_HeapManager* manager, void* user_data);  // null when none
  void* user_data;

  // System routine, then the observer (also on failure), then the report when
  // the result is null and ZV_ALLOC_MAY_FAIL is clear.
  void* Allocate(size_t size, uint32_t flags);
  void* AllocateDebug(size_t size, uint32_t flags, const char* file, int line);
  void* Reallocate(void* block, size_t size, uint32_t flags);
  void* ReallocateDebug(void* block, size_t size, uint32_t flags, const char* file, int line);
  // Null does nothing; otherwise the observer first, then the system release.
  void Release(void* block, uint32_t flags);
  void ReportOutOfMemory();
};

// The global manager (one static instance: default table, no observer, no callback).
ZV_HeapManager* ZV_GetHeapManager();

// False for a zero count or unit size (no report); true when count * unit size
// is at most ZV_MAX_ALLOCATION_SIZE; otherwise false after reporting the refusal
// unless ZV_ALLOC_MAY_FAIL is set.
bool ZV_CheckAllocationSize(size_t count, size_t unit_size, uint32_t flags);

// The allocator of all core code: count * unit size bytes from the global
// manager, null for a zero or refused size.
void* ZV_Allocate(size_t count, size_t unit_size, uint32_t flags);
// A null block allocates. On failure the old block stays valid and the caller's.
void* ZV_Reallocate(void* block, size_t count, size_t unit_size, uint32_t flags);
// Without the size check: the routines handed to zlib, libpng, Little CMS,
// libtiff and FreeType, which size their own requests.
void* ZV_AllocateBytes(size_t size, uint32_t flags);
void* ZV_ReallocateBytes(void* block, size_t size, uint32_t flags);
void ZV_Release(void* block, uint32_t flags);
// The one-argument release (flags 0), for libraries' free routines.
void ZV_ReleasePlain(void* block);

// An allocator record that containers, buffers, streams and the XML reader
// accept in place of the global manager. An object given one keeps the pointer
// and uses it for all its storage. Null hooks always mean the global manager
// with flags 0.
struct ZV_AllocatorHooks {
  void* (*allocate_debug)(ZV_AllocatorHooks* hooks, size_t size, const char* file, int line);
  void* (*allocate)(ZV_AllocatorHooks* hooks, size_t size);
  void* (*reallocate_debug)(ZV_AllocatorHooks* hooks, void* block, size_t size, const char* file, int line);
  void* (*reallocate)(ZV_AllocatorHooks* hooks, void* block, size_t size);
  void (*release)(ZV_AllocatorHooks* hooks, void* block);
  ZV_HeapManager* manager;  // the manager the default routines forward to
};

// The default routines: forward to hooks->manager with flags 0. Like
// ZV_Allocate they give null for 0 bytes and refuse (and report) a request above
// ZV_MAX_ALLOCATION_SIZE.
void* ZV_HookAllocateDebug(ZV_AllocatorHooks* hooks, size_t size, const char* file, int line);
void* ZV_HookAllocate(ZV_AllocatorHooks* hooks, size_t size);
void* ZV_HookReallocateDebug(ZV_AllocatorHooks* hooks, void* block, size_t size, const char* file, int line);
void* ZV_HookReallocate(ZV_AllocatorHooks* hooks, void* block, size_t size);
void ZV_HookRelease(ZV_AllocatorHooks* hooks, void* block);
// The library's default record: the routines above over the global manager.
ZV_AllocatorHooks* ZV_GetDefaultHooks();

// Through the hooks when given, else the global manager (ZV_Allocate (size, 1, 0),
// ZV_Reallocate, ZV_Release with flags 0).
void* ZV_AllocateWith(size_t size, ZV_AllocatorHooks* hooks);
void* ZV_ReallocateWith(void* block, size_t size, ZV_AllocatorHooks* hooks);
void ZV_ReleaseWith(void* block, ZV_AllocatorHooks* hooks);

// Copy and fill of size bytes (the regions may overlap for the copy).
void ZV_CopyAligned(void* destination, const void* source, size_t size);
void ZV_FillAligned(void* destination, uint8_t byte, size_t size);

// Root of the core's object classes: operator new and delete through the global
// manager. A failed allocation gives null after the out-of-memory report, and the
// new-expression then runs no constructor; nothing throws.
class CZV_Object {
 public:
  static void* operator new(size_t size) noexcept;
  static void* operator new[](size_t size) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}
};
