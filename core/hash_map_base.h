// The storage shared by the core's hash maps: a bucket array of chains, and
// associations taken from blocks of a fixed count (10 in every map of the
// system) through a free list. The bucket array (16 buckets) is made at the
// first insertion, and a map that becomes empty releases all its storage.
// No map locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/block_chain.h"
#include "core/memory.h"

// A position in a walk over a map: the association itself, ZV_MAP_START before
// the first, null after the last.
using ZV_Position = void*;
inline const ZV_Position ZV_MAP_START = reinterpret_cast<ZV_Position>(~uintptr_t{0});

struct ZV_MapLink {
  ZV_MapLink* next;
};

class CZV_HashMapStorage {
 public:
  static constexpr uint32_t kDefaultBuckets = 16;
  static constexpr int32_t kDefaultBlockSize = 10;

  CZV_HashMapStorage(const CZV_HashMapStorage&) = delete;
  CZV_HashMapStorage& operator=(const CZV_HashMapStorage&) = delete;

  int32_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  uint32_t GetBucketCount() const { return bucket_count_; }
  bool HasBuckets() const { return buckets_ != nullptr; }
  int32_t GetBlockSize() const { return block_size_; }
  // ZV_MAP_START when the map holds associations, null when it is empty.
  ZV_Position GetStartPosition() const { return count_ ? ZV_MAP_START : nullptr; }

  // Releases the old buckets, stores the count and, when asked, allocates the
  // new array zeroed. Refused (false) while the map holds associations, which
  // the old buckets alone lead to, for a count of 0, or when the allocation
  // fails (the map then holds no buckets).
  bool InitHashTable(uint32_t bucket_count, bool allocate = true);

 protected:
  CZV_HashMapStorage(size_t assoc_size, int32_t block_size, ZV_AllocatorHooks* hooks);
  ~CZV_HashMapStorage() { ReleaseStorage(); }

  // Makes the bucket array when there is none; false when it cannot.
  bool EnsureBuckets();
  // A zeroed association from the free list (a new block when it is empty);
  // the count grows by one. Null when no block can be allocated.
  ZV_MapLink* NewAssoc();
  // Returns the association to the free list; when none is left in use, all
  // storage is released. The caller has unlinked it and destroyed its fields.
  void FreeAssoc(ZV_MapLink* assoc);
  // Releases the buckets and every block; count 0, free list empty.
  void ReleaseStorage();
  // The first association in the buckets from the index on, or null.
  ZV_MapLink* FirstFrom(uint32_t bucket) const;
  // Takes the association out of its bucket's chain; false when absent.
  bool Unlink(uint32_t bucket, ZV_MapLink* assoc);
  void LinkAtHead(uint32_t bucket, ZV_MapLink* assoc) {
    assoc->next = buckets_[bucket];
    buckets_[bucket] = assoc;
  }

  ZV_AllocatorHooks* hooks_;
  ZV_MapLink** buckets_ = nullptr;
  uint32_t bucket_count_ = kDefaultBuckets;
  int32_t count_ = 0;
  ZV_MapLink* free_list_ = nullptr;
  ZV_BlockChain* blocks_ = nullptr;
  int32_t block_size_;
  size_t assoc_size_;
};
