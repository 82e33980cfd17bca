/*
 * Keeps the bucket array and association pool shared by the core's hash maps. Associations come
 * from blocks of assoc_size_ bytes threaded onto a free list, and NewAssoc and FreeAssoc keep
 * count_ in step with them. The derived map links them into bucket chains with LinkAtHead and
 * Unlink, after EnsureBuckets has made the array. When count_ falls to zero, ReleaseStorage frees
 * buckets, blocks and free list together.
 */
#include "core/hash_map_base.h"

#include <cstring>

// A block size of zero or below falls back to kDefaultBlockSize.
CZV_HashMapStorage::CZV_HashMapStorage(size_t assoc_size, int32_t block_size, ZV_AllocatorHooks* hooks)
    : hooks_(hooks), block_size_(block_size > 0 ? block_size : kDefaultBlockSize), assoc_size_(assoc_size) {}

bool CZV_HashMapStorage::InitHashTable(uint32_t bucket_count, bool allocate) {
  // Rejected without touching the current buckets.
  if (count_ || bucket_count == 0) return false;
  ZV_ReleaseWith(buckets_, hooks_);
  buckets_ = nullptr;
  bucket_count_ = bucket_count;
  if (!allocate) return true;
  // Checked before multiplying so bytes cannot wrap around.
  if (bucket_count > ZV_MAX_ALLOCATION_SIZE / sizeof(ZV_MapLink*)) return false;
  const size_t bytes = bucket_count * sizeof(ZV_MapLink*);
  buckets_ = static_cast<ZV_MapLink**>(ZV_AllocateWith(bytes, hooks_));
  if (!buckets_) return false;
  std::memset(buckets_, 0, bytes);
  return true;
}

bool CZV_HashMapStorage::EnsureBuckets() {
  return buckets_ || InitHashTable(kDefaultBuckets, true);
}

ZV_MapLink* CZV_HashMapStorage::NewAssoc() {
  if (!free_list_) {
    // Called only when the free list is empty; the current chain head is handed to Create.
    ZV_BlockChain* block = ZV_BlockChain::Create(hooks_, blocks_, block_size_, assoc_size_);
    if (!block) return nullptr;
    // Pushed from the last to the first, so the lowest address is taken first.
    auto* entries = static_cast<uint8_t*>(block->Entries());
    for (int32_t i = block_size_ - 1; i >= 0; --i) {
      auto* assoc = reinterpret_cast<ZV_MapLink*>(entries + static_cast<size_t>(i) * assoc_size_);
      assoc->next = free_list_;
      free_list_ = assoc;
    }
  }
  ZV_MapLink* assoc = free_list_;
  free_list_ = assoc->next;
  // The whole association is zeroed, not only its link, so the derived map's fields start at zero.
  std::memset(static_cast<void*>(assoc), 0, assoc_size_);
  ++count_;
  return assoc;
}

void CZV_HashMapStorage::FreeAssoc(ZV_MapLink* assoc) {
  assoc->next = free_list_;
  free_list_ = assoc;
  // Releasing at zero also drops the free list, including the association just pushed.
  if (--count_ == 0) ReleaseStorage();
}

void CZV_HashMapStorage::ReleaseStorage() {
  ZV_ReleaseWith(buckets_, hooks_);
  buckets_ = nullptr;
  ZV_BlockChain::FreeChain(blocks_, hooks_);
  blocks_ = nullptr;
  free_list_ = nullptr;
  count_ = 0;
}

ZV_MapLink* CZV_HashMapStorage::FirstFrom(uint32_t bucket) const {
  if (!buckets_) return nullptr;
  // Scans upward from the given bucket; a walk resumes by passing the index after the current
  // bucket.
  for (; bucket < bucket_count_; ++bucket) {
    if (buckets_[bucket]) return buckets_[bucket];
  }
  return nullptr;
}

bool CZV_HashMapStorage::Unlink(uint32_t bucket, ZV_MapLink* assoc) {
  if (!buckets_) return false;
  // Walking the address of each link lets the head and the middle of a chain be removed the same
  // way.
  for (ZV_MapLink** link = &buckets_[bucket]; *link; link = &(*link)->next) {
    if (*link == assoc) {
      *link = assoc->next;
      return true;
    }
  }
  return false;
}
