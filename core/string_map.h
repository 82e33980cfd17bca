// A hash map from byte-string keys to pointers, over the shared map storage
// (16 buckets, associations from blocks of 10, nothing held while empty). The
// map keeps its own copy of each key.
#pragma once

#include <cstdint>

#include "core/hash_map_base.h"
#include "core/string8.h"

class CZV_String8Map : public CZV_HashMapStorage {
 public:
  explicit CZV_String8Map(int32_t block_size = kDefaultBlockSize, ZV_AllocatorHooks* hooks = nullptr)
      : CZV_HashMapStorage(sizeof(Assoc), block_size, hooks) {}
  ~CZV_String8Map() { RemoveAll(); }

  // h = h * 31 + byte over the key's bytes (unsigned, from 0).
  static uint32_t HashKey(CZV_String8View key);

  bool Lookup(CZV_String8View key, void*& value) const;
  void* GetValue(CZV_String8View key) const;
  // The key's value slot, made (holding null, with a copy of the key) at the
  // head of its bucket's chain when the key is new. Null, with the map
  // unchanged, when no storage can be had.
  void** SetAt(CZV_String8View key);
  bool SetAt(CZV_String8View key, void* value);
  bool RemoveKey(CZV_String8View key);
  // As CZV_PointerMap::GetNextAssoc; the key is handed out as a shared copy.
  ZV_Position GetNextAssoc(ZV_Position position, CZV_String8& key, void*& value) const;
  void RemoveAll();

 private:
  struct Assoc : ZV_MapLink {
    uint32_t bucket;
    CZV_String8 key;
    void* value;
  };

  Assoc* Find(CZV_String8View key, uint32_t bucket) const;
};
