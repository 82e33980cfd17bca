/*
 * Keeps owner-keyed entries in an array searched front to back. Every attach goes through Attach,
 * so a key holds at most one entry. Replacing or removing an entry takes it out of the array
 * before its data is freed, and Clear frees each entry in order before emptying the array.
 */
#include "core/attached_data.h"

void CZV_AttachedDataList::FreeEntry(Entry& entry) {
  if (!entry.data) return;
  if (entry.is_object) {
    delete static_cast<IZV_AttachedObject*>(entry.data);
  } else if (entry.free_routine) {
    entry.free_routine(entry.data);
  }
}

CZV_AttachedDataList::Entry* CZV_AttachedDataList::Find(const void* owner_key) const {
  for (Entry& entry : entries_) {
    if (entry.owner_key == owner_key) return &entry;
  }
  return nullptr;
}

bool CZV_AttachedDataList::Attach(const Entry& entry) {
  if (Entry* old = Find(entry.owner_key)) {
    // Copied out because *old is overwritten next, and FreeEntry still needs the replaced values.
    Entry previous = *old;
    *old = entry;
    FreeEntry(previous);  // after the swap: its routine may look at the list
    return true;
  }
  return entries_.Add(entry);
}

bool CZV_AttachedDataList::SetData(const void* owner_key, void* data, ZV_FreeRoutine free_routine) {
  return Attach(Entry{owner_key, data, free_routine, false});
}

bool CZV_AttachedDataList::SetObject(const void* owner_key, IZV_AttachedObject* object) {
  return Attach(Entry{owner_key, object, nullptr, true});
}

void* CZV_AttachedDataList::GetData(const void* owner_key) const {
  const Entry* entry = Find(owner_key);
  return entry ? entry->data : nullptr;
}

bool CZV_AttachedDataList::RemoveData(const void* owner_key) {
  Entry* entry = Find(owner_key);
  if (!entry) return false;
  // Copied before RemoveAt, which shifts later entries over the slot this pointer names.
  Entry removed = *entry;
  // The index is the entry's distance from the array's first element.
  entries_.RemoveAt(static_cast<int32_t>(entry - entries_.GetData()));
  FreeEntry(removed);
  return true;
}

void CZV_AttachedDataList::Clear() {
  for (Entry& entry : entries_) FreeEntry(entry);
  entries_.SetSize(0);
}
