// Data attached to an object under the keys of its owners: a list of entries
// {owner key, data, free routine, is-object flag}, freed with the list.
#pragma once

#include "core/unit_array.h"

// Base of objects handed to the list as objects: freed by deleting them.
class IZV_AttachedObject {
 public:
  virtual ~IZV_AttachedObject() = default;
};

using ZV_FreeRoutine = void (*)(void* data);

class CZV_AttachedDataList {
 public:
  struct Entry {
    const void* owner_key;
    void* data;
    ZV_FreeRoutine free_routine;
    bool is_object;
  };

  explicit CZV_AttachedDataList(ZV_AllocatorHooks* hooks = nullptr) : entries_(hooks) {}
  ~CZV_AttachedDataList() { Clear(); }
  CZV_AttachedDataList(const CZV_AttachedDataList&) = delete;
  CZV_AttachedDataList& operator=(const CZV_AttachedDataList&) = delete;

  // Attaches the data under the key, freeing what the key held before. The
  // free routine (may be null) receives the data when it is freed. False when
  // the list cannot grow: the data is then not attached and stays the caller's.
  bool SetData(const void* owner_key, void* data, ZV_FreeRoutine free_routine);
  // The same for an object, freed by deleting it.
  bool SetObject(const void* owner_key, IZV_AttachedObject* object);
  // The data attached under the key, or null.
  void* GetData(const void* owner_key) const;
  // Frees the key's data and removes its entry; false when the key has none.
  bool RemoveData(const void* owner_key);
  int32_t GetCount() const { return entries_.GetSize(); }

  // With the is-object flag, deletes the object; otherwise calls the free
  // routine with the data when both are set.
  static void FreeEntry(Entry& entry);
  // Frees every entry's data in order, then releases the storage.
  void Clear();

 private:
  bool Attach(const Entry& entry);
  Entry* Find(const void* owner_key) const;

  CZV_ArrayOf<Entry> entries_;
};
