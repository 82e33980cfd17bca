// A small map from byte-string keys to pointers, kept in a segmented array
// (16 entries per segment, index blocks of 4) and searched linearly: meant for
// a handful of entries whose addresses must not move. Removed entries are
// marked free and reused. Keys up to kShortKey bytes live in the entry; longer
// ones in a buffer of their own from the map's hooks.
#pragma once

#include <cstdint>

#include "core/chunked_array.h"
#include "core/string_view.h"

class CZV_CompactString8Map {
 public:
  static constexpr int32_t kShortKey = 15;

  explicit CZV_CompactString8Map(ZV_AllocatorHooks* hooks = nullptr);
  ~CZV_CompactString8Map() { RemoveAll(); }
  CZV_CompactString8Map(const CZV_CompactString8Map&) = delete;
  CZV_CompactString8Map& operator=(const CZV_CompactString8Map&) = delete;

  // Entries in use.
  int32_t GetCount() const { return count_; }
  // Sets the key's value (a new entry for a new key); false, the map
  // unchanged, when storage cannot be had.
  bool SetAt(CZV_String8View key, void* value);
  bool Lookup(CZV_String8View key, void*& value) const;
  void* GetValue(CZV_String8View key) const;
  bool RemoveKey(CZV_String8View key);

  // The position (index + 1) of the first entry in use, 0 when none.
  int32_t GetStartPosition() const;
  // The value at the position; the position moves to the next entry in use, 0
  // after the last.
  void* GetNextValue(int32_t& position) const;
  // As GetNextValue, also handing out the key (valid until the entry changes).
  void* GetNextAssoc(int32_t& position, CZV_String8View& key) const;
  // Releases the buffers of long keys, then the whole array.
  void RemoveAll();

 private:
  static constexpr int32_t kFree = -2;
  static constexpr int32_t kLongKey = -1;
  struct Entry {
    char* long_key;
    int32_t mark;  // kFree, kLongKey, or the length of a key kept in short_key
    int32_t long_length;
    void* value;
    char short_key[kShortKey + 1];
  };

  static CZV_String8View KeyOf(const Entry* entry);
  Entry* Find(CZV_String8View key) const;
  Entry* EntryAt(int32_t index) const { return static_cast<Entry*>(entries_.GetAt(index)); }
  // The position after the index of the next entry in use, 0 when none.
  int32_t NextInUse(int32_t index) const;

  CZV_ChunkedArray entries_;
  ZV_AllocatorHooks* hooks_;
  int32_t count_ = 0;
};
