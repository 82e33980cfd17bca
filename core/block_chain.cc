/*
 * Allocates blocks that carry a ZV_BlockChain header ahead of their entries and pushes each one
 * onto the caller's head, so the chain runs from newest to oldest. FreeChain follows those links
 * back.
 */
#include "core/block_chain.h"

ZV_BlockChain* ZV_BlockChain::Create(ZV_AllocatorHooks* hooks, ZV_BlockChain*& head, int32_t count,
                                     size_t entry_size) {
  if (count <= 0 || entry_size == 0) return nullptr;
  // The limit is divided rather than multiplied so the check cannot overflow itself. For a count
  // of 4, the entry size may be at most a quarter of the limit less the header.
  if (entry_size > (ZV_MAX_ALLOCATION_SIZE - sizeof(ZV_BlockChain)) / static_cast<size_t>(count)) return nullptr;
  auto* block = static_cast<ZV_BlockChain*>(
      ZV_AllocateWith(static_cast<size_t>(count) * entry_size + sizeof(ZV_BlockChain), hooks));
  if (!block) return nullptr;
  block->previous = head;
  head = block;
  return block;
}

void ZV_BlockChain::FreeChain(ZV_BlockChain* chain, ZV_AllocatorHooks* hooks) {
  ZV_BlockChain* block = chain;
  while (block) {
    ZV_BlockChain* previous = block->previous;
    ZV_ReleaseWith(block, hooks);
    block = previous;
  }
}
