// Growable arrays of fixed-size units and the typed arrays built on them.
//
// Units are moved with memmove and units gained by growing are zero, so an
// element type must be trivially copyable and valid when all its bytes are zero
// (a pointer, a number, a plain record). Growth adds one eighth of the count
// (4 to 1024 units) unless a grow step is set. A count is at most
// 0x10000000 / unit size; a request past it, or an exhausted heap, fails and
// leaves the array as it was.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/memory.h"

class CZV_UnitArray {
 public:
  // A unit size above 0x10000000 is replaced by 4. A unit size of 0 gives an
  // array that refuses to hold anything.
  explicit CZV_UnitArray(int32_t unit_size, ZV_AllocatorHooks* hooks = nullptr);
  ~CZV_UnitArray();
  CZV_UnitArray(const CZV_UnitArray&) = delete;
  CZV_UnitArray& operator=(const CZV_UnitArray&) = delete;

  int32_t GetSize() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetUnitSize() const { return unit_size_; }
  int32_t GetGrowStep() const { return grow_step_; }
  // The largest count the unit size allows (0 for a unit size of 0).
  int32_t GetLimit() const;
  ZV_AllocatorHooks* GetHooks() const { return hooks_; }

  // Sets the count; a grow step of 0 or more is stored (0: automatic), -1
  // keeps the current one. 0 releases the storage. Units gained are zero.
  // False for a count below 0 or past the limit, or when the heap is
  // exhausted; the array is then unchanged.
  bool SetSize(int32_t new_count, int32_t grow_step = -1);
  // Opens count zeroed units at the index and returns the first; an index at
  // or past the end grows the array to index + count (the gap zeroed). Null for
  // an index below 0, a count <= 0 or a failed growth (array unchanged).
  void* InsertSpaceAt(int32_t index, int32_t count);
  // Removes count units from the index; false (nothing removed) for an index
  // below 0, a count <= 0 or a range past the count. The capacity stays.
  bool RemoveAt(int32_t index, int32_t count = 1);
  // Appends a copy of the unit (unit size bytes, which may be one of this
  // array's units); false when growing failed.
  bool Add(const void* unit);
  // The unit's address, null outside 0..count-1.
  void* GetDataPtr(int32_t index) const;
  void* GetData() const { return data_; }

 private:
  ZV_AllocatorHooks* hooks_;
  uint8_t* data_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t grow_step_ = 0;
  int32_t unit_size_;
};

// A unit array of elements of type T.
template <typename T>
class CZV_ArrayOf : public CZV_UnitArray {
  static_assert(std::is_trivially_copyable_v<T>, "units are moved bytewise");

 public:
  explicit CZV_ArrayOf(ZV_AllocatorHooks* hooks = nullptr) : CZV_UnitArray(sizeof(T), hooks) {}

  // The caller keeps the index in 0..count-1.
  T& operator[](int32_t index) { return GetData()[index]; }
  const T& operator[](int32_t index) const { return GetData()[index]; }
  T GetAt(int32_t index) const { return GetData()[index]; }
  void SetAt(int32_t index, const T& value) { GetData()[index] = value; }
  T* GetData() const { return static_cast<T*>(CZV_UnitArray::GetData()); }
  T* GetDataPtr(int32_t index) const { return static_cast<T*>(CZV_UnitArray::GetDataPtr(index)); }

  bool Add(const T& value) { return CZV_UnitArray::Add(&value); }
  // Inserts count copies of the value at the index (see InsertSpaceAt).
  bool InsertAt(int32_t index, T value, int32_t count = 1) {
    T* units = static_cast<T*>(InsertSpaceAt(index, count));
    if (!units) return false;
    for (int32_t i = 0; i < count; ++i) units[i] = value;
    return true;
  }
  // The first index holding the value at or after start, or -1.
  int32_t Find(const T& value, int32_t start = 0) const {
    for (int32_t i = start < 0 ? 0 : start; i < GetSize(); ++i) {
      if (GetData()[i] == value) return i;
    }
    return -1;
  }
  void RemoveAll() { SetSize(0); }
  T* begin() const { return GetData(); }
  T* end() const { return GetData() + GetSize(); }
};

class CZV_PointerArray : public CZV_ArrayOf<void*> {
 public:
  using CZV_ArrayOf<void*>::CZV_ArrayOf;
  bool AppendPointer(void* pointer) { return Add(pointer); }
};
