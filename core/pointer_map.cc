/*
 * Lookup, insertion, removal and iteration for the pointer map, all built on Find, which walks the
 * key's bucket chain and compares full keys. Insertion makes the buckets lazily and links each new
 * association at the head of its chain. Iteration hands out positions that are association links,
 * and moves from one bucket's chain on to the next non-empty bucket.
 */
#include "core/pointer_map.h"

uint32_t CZV_PointerMap::HashKey(uintptr_t key) {
  const auto low = static_cast<uint32_t>(key);
  // For example, a low half of 0x00020003 hashes to 3 * 1313 + 2 = 3941.
  uint32_t hash = (low & 0xFFFF) * 1313u + (low >> 16);
  if constexpr (sizeof(uintptr_t) > 4) hash += static_cast<uint32_t>(static_cast<uint64_t>(key) >> 32);
  return hash;
}

CZV_PointerMap::Assoc* CZV_PointerMap::Find(uintptr_t key) const {
  // An empty map holds no buckets, so lookups on it return null without hashing.
  if (!buckets_) return nullptr;
  for (ZV_MapLink* link = buckets_[BucketOf(key)]; link; link = link->next) {
    auto* assoc = static_cast<Assoc*>(link);
    if (assoc->key == key) return assoc;
  }
  return nullptr;
}

bool CZV_PointerMap::Lookup(uintptr_t key, void*& value) const {
  const Assoc* assoc = Find(key);
  if (!assoc) return false;
  value = assoc->value;
  return true;
}

void* CZV_PointerMap::GetValue(uintptr_t key) const {
  const Assoc* assoc = Find(key);
  return assoc ? assoc->value : nullptr;
}

void** CZV_PointerMap::SetAt(uintptr_t key) {
  if (Assoc* assoc = Find(key)) return &assoc->value;
  // This is recorded before EnsureBuckets so that, when this call made the buckets and the
  // association cannot be had, the map goes back to holding no storage.
  const bool had_buckets = buckets_ != nullptr;
  if (!EnsureBuckets()) return nullptr;
  auto* assoc = static_cast<Assoc*>(NewAssoc());
  if (!assoc) {
    if (!had_buckets) ReleaseStorage();  // as it was: an empty map holds nothing
    return nullptr;
  }
  assoc->key = key;
  LinkAtHead(BucketOf(key), assoc);
  return &assoc->value;
}

bool CZV_PointerMap::SetAt(uintptr_t key, void* value) {
  void** slot = SetAt(key);
  if (!slot) return false;
  *slot = value;
  return true;
}

bool CZV_PointerMap::RemoveKey(uintptr_t key) {
  Assoc* assoc = Find(key);
  if (!assoc) return false;
  Unlink(BucketOf(key), assoc);
  FreeAssoc(assoc);
  return true;
}

ZV_Position CZV_PointerMap::GetNextAssoc(ZV_Position position, uintptr_t& key, void*& value) const {
  const auto* assoc = static_cast<const Assoc*>(position == ZV_MAP_START ? FirstFrom(0)
                                                                         : static_cast<ZV_MapLink*>(position));
  if (!assoc) {
    key = 0;
    value = nullptr;
    return nullptr;
  }
  key = assoc->key;
  value = assoc->value;
  // The next position is the rest of this chain, or else the first association of a later bucket,
  // which is found from the stored key's bucket.
  if (assoc->next) return assoc->next;
  return FirstFrom(BucketOf(assoc->key) + 1);
}
