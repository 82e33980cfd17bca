/*
 * Stores pointer values under copied byte-string keys in chained buckets. A key's hash picks the
 * bucket, Find walks that chain, and SetAt links each new association at the chain's head. Each
 * association records its bucket, so GetNextAssoc and RemoveAll can step from one chain's end to
 * the next bucket that has links.
 */
#include "core/string_map.h"

#include <new>

uint32_t CZV_String8Map::HashKey(CZV_String8View key) {
  uint32_t hash = 0;
  // Unsigned 32-bit arithmetic wraps silently; "ab" gives 97, then 97 * 31 + 98 = 3105.
  for (char c : key) hash = hash * 31 + static_cast<uint8_t>(c);
  return hash;
}

CZV_String8Map::Assoc* CZV_String8Map::Find(CZV_String8View key, uint32_t bucket) const {
  // Before the first insert there are no buckets, so every lookup and RemoveKey misses here.
  if (!buckets_) return nullptr;
  for (ZV_MapLink* link = buckets_[bucket]; link; link = link->next) {
    auto* assoc = static_cast<Assoc*>(link);
    if (assoc->key.EqualView(key)) return assoc;
  }
  return nullptr;
}

bool CZV_String8Map::Lookup(CZV_String8View key, void*& value) const {
  const Assoc* assoc = Find(key, HashKey(key) % bucket_count_);
  if (!assoc) return false;
  value = assoc->value;
  return true;
}

void* CZV_String8Map::GetValue(CZV_String8View key) const {
  const Assoc* assoc = Find(key, HashKey(key) % bucket_count_);
  return assoc ? assoc->value : nullptr;
}

void** CZV_String8Map::SetAt(CZV_String8View key) {
  const uint32_t hash = HashKey(key);
  if (Assoc* assoc = Find(key, hash % bucket_count_)) return &assoc->value;
  // Noted so that a failure below can put a map that held nothing back to holding nothing.
  const bool had_buckets = buckets_ != nullptr;
  if (!EnsureBuckets()) return nullptr;
  const uint32_t bucket = hash % bucket_count_;
  auto* assoc = static_cast<Assoc*>(NewAssoc());
  if (assoc) {
    new (&assoc->key) CZV_String8(key);
    // Only a full-length copy is linked in.
    if (assoc->key.GetLength() == key.GetLength()) {
      // Kept so a walk can go on from the next bucket once this chain ends.
      assoc->bucket = bucket;
      LinkAtHead(bucket, assoc);
      return &assoc->value;
    }
    assoc->key.~CZV_String8();  // the copy of the key failed
    FreeAssoc(assoc);
  }
  if (!had_buckets && count_ == 0) ReleaseStorage();
  return nullptr;
}

bool CZV_String8Map::SetAt(CZV_String8View key, void* value) {
  void** slot = SetAt(key);
  if (!slot) return false;
  *slot = value;
  return true;
}

bool CZV_String8Map::RemoveKey(CZV_String8View key) {
  const uint32_t bucket = HashKey(key) % bucket_count_;
  Assoc* assoc = Find(key, bucket);
  if (!assoc) return false;
  Unlink(bucket, assoc);
  assoc->key.~CZV_String8();
  FreeAssoc(assoc);
  return true;
}

ZV_Position CZV_String8Map::GetNextAssoc(ZV_Position position, CZV_String8& key, void*& value) const {
  // ZV_MAP_START begins at the first link found from bucket 0; any other position is the link
  // returned last time.
  const auto* assoc = static_cast<const Assoc*>(position == ZV_MAP_START ? FirstFrom(0)
                                                                         : static_cast<ZV_MapLink*>(position));
  if (!assoc) {
    key.Empty();
    value = nullptr;
    return nullptr;
  }
  key = assoc->key;
  value = assoc->value;
  if (assoc->next) return assoc->next;
  // Past a chain's end the walk goes on at the next bucket with a link; null ends the walk.
  return FirstFrom(assoc->bucket + 1);
}

void CZV_String8Map::RemoveAll() {
  for (ZV_MapLink* link = FirstFrom(0); link;) {
    auto* assoc = static_cast<Assoc*>(link);
    // The next link is taken before this association's key is destroyed.
    link = assoc->next ? assoc->next : FirstFrom(assoc->bucket + 1);
    assoc->key.~CZV_String8();
  }
  ReleaseStorage();
}
