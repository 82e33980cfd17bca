// A hash map from pointer-sized keys to pointers, over the shared map storage
// (16 buckets, associations from blocks of 10, nothing held while empty).
// Keys compare in full: two keys that differ only above bit 32 are different.
#pragma once

#include <cstdint>

#include "core/hash_map_base.h"

class CZV_PointerMap : public CZV_HashMapStorage {
 public:
  explicit CZV_PointerMap(int32_t block_size = kDefaultBlockSize, ZV_AllocatorHooks* hooks = nullptr)
      : CZV_HashMapStorage(sizeof(Assoc), block_size, hooks) {}
  ~CZV_PointerMap() { RemoveAll(); }

  // (key & 0xFFFF) * 1313 + (key >> 16) over the low 32 bits, in 32-bit
  // unsigned arithmetic; the high half of a 64-bit key is added in.
  static uint32_t HashKey(uintptr_t key);

  bool Lookup(uintptr_t key, void*& value) const;
  // The value, or null when the key is absent.
  void* GetValue(uintptr_t key) const;
  // The key's value slot, made (holding null) at the head of its bucket's
  // chain when the key is new: the map's operator[]. Null, with the map
  // unchanged, when no storage can be had.
  void** SetAt(uintptr_t key);
  bool SetAt(uintptr_t key, void* value);
  // False when the key is absent.
  bool RemoveKey(uintptr_t key);
  // Starting from ZV_MAP_START: hands out one association and returns the
  // position of the next, null after the last. The order is bucket by bucket,
  // each chain from its head.
  ZV_Position GetNextAssoc(ZV_Position position, uintptr_t& key, void*& value) const;
  void RemoveAll() { ReleaseStorage(); }

 private:
  struct Assoc : ZV_MapLink {
    uintptr_t key;
    void* value;
  };

  uint32_t BucketOf(uintptr_t key) const { return HashKey(key) % bucket_count_; }
  Assoc* Find(uintptr_t key) const;
};
