/*
 * Global memory off Windows: each block is a heap GlobalBlock holding a byte vector sized once at
 * allocation, so its bytes never move, and a lock count that locking and unlocking only tally. A
 * counter shared by the whole file is raised for each allocation and lowered for each free, which
 * is what LiveGlobalMemoryCount reports.
 */
#include <new>
#include <vector>

#include "platform/global_memory.h"

namespace platform {
namespace {
size_t live_blocks = 0;
}  // namespace

struct GlobalBlock {
  std::vector<unsigned char> bytes;
  size_t locks = 0;
};

com::HGLOBAL AllocGlobalMemory(size_t size) {
  auto* block = new (std::nothrow) GlobalBlock();
  if (!block) return nullptr;
  try {
    block->bytes.resize(size);
  } catch (const std::bad_alloc&) {
    delete block;
    return nullptr;
  }
  ++live_blocks;
  return block;
}

void* LockGlobalMemory(com::HGLOBAL block) {
  // An empty block is never locked, so its count stays 0 and a later UnlockGlobalMemory on it
  // returns false.
  if (!block || block->bytes.empty()) return nullptr;
  ++block->locks;
  return block->bytes.data();
}

bool UnlockGlobalMemory(com::HGLOBAL block) {
  if (!block || block->locks == 0) return false;
  --block->locks;
  return true;
}

size_t GlobalMemorySize(com::HGLOBAL block) { return block ? block->bytes.size() : 0; }

void FreeGlobalMemory(com::HGLOBAL block) {
  if (block == nullptr) return;
  // Locks still held do not stop the free; only null is skipped.
  --live_blocks;
  delete block;
}

size_t LiveGlobalMemoryCount() { return live_blocks; }

}  // namespace platform
