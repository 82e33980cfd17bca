// A singly linked chain of allocation blocks: the store the hash maps take
// their associations from. Each block starts with a pointer to the block
// allocated before it, followed by count entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"

struct ZV_BlockChain {
  ZV_BlockChain* previous;

  // Allocates a block of count entries of entry_size bytes (through the hooks,
  // or the global manager when null), links it in front of the chain and
  // returns it; null (chain unchanged) when the count or entry size is not
  // positive, the size passes the allocation limit, or the heap is exhausted.
  static ZV_BlockChain* Create(ZV_AllocatorHooks* hooks, ZV_BlockChain*& head, int32_t count, size_t entry_size);
  // Releases every block along the links (a null chain holds none).
  static void FreeChain(ZV_BlockChain* chain, ZV_AllocatorHooks* hooks);

  // The first entry, aligned for any pointer-sized field.
  void* Entries() { return this + 1; }
};
