// Global memory blocks, the medium that data objects hand their data in:
// allocated, locked to reach the bytes, unlocked and freed. A block's bytes
// stay where they are while it lives.
#pragma once

#include <cstddef>

#include "platform/com.h"

namespace platform {

// A zero-filled block of the size; null when memory is exhausted.
com::HGLOBAL AllocGlobalMemory(size_t size);
// The block's bytes, counting one lock; null for a null or empty block.
void* LockGlobalMemory(com::HGLOBAL block);
// Drops one lock; false when the block was not locked.
bool UnlockGlobalMemory(com::HGLOBAL block);
// 0 for a null block.
size_t GlobalMemorySize(com::HGLOBAL block);
void FreeGlobalMemory(com::HGLOBAL block);
#ifndef _WIN32
// Blocks allocated and not yet freed, so a test can see that none leaked.
size_t LiveGlobalMemoryCount();
#endif

}  // namespace platform
