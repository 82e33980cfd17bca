// Helpers shared by the codec, graphics and Corvel tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/memory.h"

namespace codec_test {

using Bytes = std::vector<uint8_t>;

// The bytes of a buffer from the core heap, which is then freed.
inline Bytes Take(uint8_t* buffer, uint32_t size) {
  Bytes bytes(buffer, buffer + size);
  ZV_Release(buffer, 0);
  return bytes;
}

// Records the blocks the global memory manager hands out and takes back, in
// order, while it lives.
class HeapLog {
 public:
  HeapLog() {
    observer_ = {Allocated, AllocatedDebug, Reallocated, ReallocatedDebug, Released};
    ZV_GetHeapManager()->observer = &observer_;
    current_ = this;
  }
  ~HeapLog() {
    ZV_GetHeapManager()->observer = nullptr;
    current_ = nullptr;
  }
  HeapLog(const HeapLog&) = delete;
  HeapLog& operator=(const HeapLog&) = delete;

  // The block's position in a log, -1 when absent.
  static int IndexOf(const std::vector<const void*>& log, const void* block) {
    auto it = std::find(log.begin(), log.end(), block);
    return it == log.end() ? -1 : static_cast<int>(it - log.begin());
  }

  std::vector<const void*> allocated;
  std::vector<const void*> released;

 private:
  static void Allocated(ZV_HeapManager*, void* block, size_t, uint32_t) {
    if (block) current_->allocated.push_back(block);
  }
  static void AllocatedDebug(ZV_HeapManager* manager, void* block, size_t size, uint32_t flags, const char*, int) {
    Allocated(manager, block, size, flags);
  }
  static void Reallocated(ZV_HeapManager*, void*, void*, size_t, uint32_t) {}
  static void ReallocatedDebug(ZV_HeapManager*, void*, void*, size_t, uint32_t, const char*, int) {}
  static void Released(ZV_HeapManager*, void* block, uint32_t) { current_->released.push_back(block); }

  static inline HeapLog* current_ = nullptr;
  ZV_HeapObserver observer_;
};

}  // namespace codec_test
