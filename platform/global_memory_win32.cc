// Global memory on Windows: the system's movable global blocks, which data
// objects hand over and the receiver frees.
#include "platform/global_memory.h"

namespace platform {

com::HGLOBAL AllocGlobalMemory(size_t size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size); }

void* LockGlobalMemory(com::HGLOBAL block) { return block ? GlobalLock(block) : nullptr; }

bool UnlockGlobalMemory(com::HGLOBAL block) {
  if (!block) return false;
  // Zero with no error means the last lock went.
  SetLastError(NO_ERROR);
  return GlobalUnlock(block) != 0 || GetLastError() == NO_ERROR;
}

size_t GlobalMemorySize(com::HGLOBAL block) { return block ? GlobalSize(block) : 0; }

void FreeGlobalMemory(com::HGLOBAL block) {
  if (block) GlobalFree(block);
}

}  // namespace platform
