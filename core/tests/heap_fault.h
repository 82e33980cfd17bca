// A system heap table for tests: forwards to the standard heap, records every
// request, fails the N-th allocation or reallocation on demand, and refuses
// requests above a limit without allocating them, so tests can watch gigabyte
// requests go by. Installed on the global manager for its lifetime; it also
// catches the out-of-memory reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory.h"

class ScopedHeapFault {
 public:
  ScopedHeapFault() {
    table_.heap = {Allocate, AllocateDebug, Reallocate, ReallocateDebug, nullptr, nullptr, Release, nullptr};
    table_.owner = this;
    ZV_HeapManager* manager = ZV_GetHeapManager();
    saved_ = *manager;
    manager->system_heap = &table_.heap;
    manager->out_of_memory = OnOutOfMemory;
    manager->user_data = this;
  }
  ~ScopedHeapFault() { *ZV_GetHeapManager() = saved_; }
  ScopedHeapFault(const ScopedHeapFault&) = delete;
  ScopedHeapFault& operator=(const ScopedHeapFault&) = delete;

  // The allocation or reallocation after `successes` more successful ones fails
  // (and every later one, when `sticky`); -1 never.
  void FailAfter(int successes, bool sticky = false) {
    fail_countdown_ = successes;
    sticky_ = sticky;
  }
  // Requests above this many bytes fail without reaching the standard heap.
  void SetLimit(size_t bytes) { limit_ = bytes; }

  std::vector<size_t> sizes;  // every allocation and reallocation request, in order
  int allocations = 0;
  int reallocations = 0;
  int releases = 0;
  int failures = 0;
  int reports = 0;  // out-of-memory reports

 private:
  struct Table {
    ZV_SystemHeap heap;
    ScopedHeapFault* owner;
  };

  static ScopedHeapFault* Of(ZV_SystemHeap* heap) { return reinterpret_cast<Table*>(heap)->owner; }

  bool ShouldFail(size_t size) {
    sizes.push_back(size);
    bool fail = size > limit_;
    if (fail_countdown_ == 0) {
      fail = true;
      if (!sticky_) fail_countdown_ = -1;
    } else if (fail_countdown_ > 0 && !fail) {
      --fail_countdown_;
    }
    if (fail) ++failures;
    return fail;
  }

  static void* Allocate(ZV_SystemHeap* heap, size_t size, uint32_t flags) {
    ScopedHeapFault* self = Of(heap);
    ++self->allocations;
    if (self->ShouldFail(size)) return nullptr;
    return ZV_SystemAllocate(ZV_GetDefaultSystemHeap(), size, flags);
  }
  static void* AllocateDebug(ZV_SystemHeap* heap, size_t size, uint32_t flags, const char*, int) {
    return Allocate(heap, size, flags);
  }
  static void* Reallocate(ZV_SystemHeap* heap, void* block, size_t size, uint32_t flags) {
    ScopedHeapFault* self = Of(heap);
    ++self->reallocations;
    if (self->ShouldFail(size)) return nullptr;
    return ZV_SystemReallocate(ZV_GetDefaultSystemHeap(), block, size, flags);
  }
  static void* ReallocateDebug(ZV_SystemHeap* heap, void* block, size_t size, uint32_t flags, const char*, int) {
    return Reallocate(heap, block, size, flags);
  }
  static void Release(ZV_SystemHeap* heap, void* block, uint32_t flags) {
    ++Of(heap)->releases;
    ZV_SystemRelease(ZV_GetDefaultSystemHeap(), block, flags);
  }
  static void OnOutOfMemory(ZV_HeapManager*, void* user_data) { ++static_cast<ScopedHeapFault*>(user_data)->reports; }

  Table table_;
  ZV_HeapManager saved_;
  int fail_countdown_ = -1;
  bool sticky_ = false;
  size_t limit_ = size_t{1} << 30;
};
