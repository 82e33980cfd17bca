/*
 * Keeps entries in a chunked array and finds them by scanning every slot, so lookup, insertion and
 * removal cost time linear in the slots ever made. The mark records each entry's state: kFree for
 * a reusable slot, kLongKey for a key in its own buffer, otherwise the length of the inline key.
 * Iteration positions are the slot index plus one, leaving 0 as the end marker.
 */
#include "core/compact_string_map.h"

#include <cstring>

CZV_CompactString8Map::CZV_CompactString8Map(ZV_AllocatorHooks* hooks)
    : entries_(sizeof(Entry), 16, 4, hooks), hooks_(hooks) {}

// A mark of 0 is the empty key, which stays distinct from a free slot (-2).
CZV_String8View CZV_CompactString8Map::KeyOf(const Entry* entry) {
  if (entry->mark == kLongKey) return CZV_String8View(entry->long_key, entry->long_length);
  return CZV_String8View(entry->short_key, entry->mark);
}

CZV_CompactString8Map::Entry* CZV_CompactString8Map::Find(CZV_String8View key) const {
  for (int32_t i = 0; i < entries_.GetSize(); ++i) {
    Entry* entry = EntryAt(i);
    if (entry->mark != kFree && KeyOf(entry) == key) return entry;
  }
  return nullptr;
}

bool CZV_CompactString8Map::SetAt(CZV_String8View key, void* value) {
  if (Entry* entry = Find(key)) {
    entry->value = value;
    return true;
  }
  char* long_key = nullptr;
  // Keys longer than 15 bytes get their own unterminated buffer, with the length kept in
  // long_length. It is allocated before a slot is taken, so a failure leaves the map untouched.
  if (key.GetLength() > kShortKey) {
    long_key = static_cast<char*>(ZV_AllocateWith(static_cast<size_t>(key.GetLength()), hooks_));
    if (!long_key) return false;
    std::memcpy(long_key, key.GetPtr(), static_cast<size_t>(key.GetLength()));
  }
  Entry* entry = nullptr;
  // Free slots are reused first, lowest index first; the array grows only when none is left.
  for (int32_t i = 0; i < entries_.GetSize() && !entry; ++i) {
    if (EntryAt(i)->mark == kFree) entry = EntryAt(i);
  }
  if (!entry) entry = static_cast<Entry*>(entries_.Add());
  if (!entry) {
    ZV_ReleaseWith(long_key, hooks_);
    return false;
  }
  std::memset(entry, 0, sizeof(Entry));
  if (long_key) {
    entry->mark = kLongKey;
    entry->long_key = long_key;
    entry->long_length = key.GetLength();
  } else {
    entry->mark = key.GetLength();
    if (key.GetLength()) std::memcpy(entry->short_key, key.GetPtr(), static_cast<size_t>(key.GetLength()));
  }
  entry->value = value;
  ++count_;
  return true;
}

bool CZV_CompactString8Map::Lookup(CZV_String8View key, void*& value) const {
  const Entry* entry = Find(key);
  if (!entry) return false;
  value = entry->value;
  return true;
}

void* CZV_CompactString8Map::GetValue(CZV_String8View key) const {
  const Entry* entry = Find(key);
  return entry ? entry->value : nullptr;
}

bool CZV_CompactString8Map::RemoveKey(CZV_String8View key) {
  Entry* entry = Find(key);
  if (!entry) return false;
  if (entry->mark == kLongKey) ZV_ReleaseWith(entry->long_key, hooks_);
  std::memset(entry, 0, sizeof(Entry));
  entry->mark = kFree;
  --count_;
  return true;
}

int32_t CZV_CompactString8Map::NextInUse(int32_t index) const {
  for (; index < entries_.GetSize(); ++index) {
    // Returning index + 1 makes the position name the entry to hand out next; GetNextAssoc
    // subtracts one to reach it.
    if (EntryAt(index)->mark != kFree) return index + 1;
  }
  return 0;
}

int32_t CZV_CompactString8Map::GetStartPosition() const { return NextInUse(0); }

void* CZV_CompactString8Map::GetNextValue(int32_t& position) const {
  CZV_String8View key;
  return GetNextAssoc(position, key);
}

void* CZV_CompactString8Map::GetNextAssoc(int32_t& position, CZV_String8View& key) const {
  const Entry* entry = position > 0 ? EntryAt(position - 1) : nullptr;
  // A position of 0, or one whose entry has been freed since, ends the walk and clears the key.
  if (!entry || entry->mark == kFree) {
    position = 0;
    key = CZV_String8View();
    return nullptr;
  }
  key = KeyOf(entry);
  position = NextInUse(position);
  return entry->value;
}

void CZV_CompactString8Map::RemoveAll() {
  // Long-key buffers are released while the entries holding their pointers are still readable,
  // before the array frees its segments.
  for (int32_t i = 0; i < entries_.GetSize(); ++i) {
    Entry* entry = EntryAt(i);
    if (entry->mark == kLongKey) ZV_ReleaseWith(entry->long_key, hooks_);
  }
  entries_.RemoveAll();
  count_ = 0;
}
