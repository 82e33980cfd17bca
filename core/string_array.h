// Arrays of byte strings and of wide strings over a unit array. Each element
// holds its own reference to its string's block; removing an element or
// clearing the array releases them.
#pragma once

#include <cstdint>
#include <new>

#include "core/string16.h"
#include "core/string8.h"
#include "core/unit_array.h"

template <typename S>
class CZV_StringArrayOf {
 public:
  explicit CZV_StringArrayOf(ZV_AllocatorHooks* hooks = nullptr) : units_(sizeof(S), hooks) {}
  ~CZV_StringArrayOf() { RemoveAll(); }
  CZV_StringArrayOf(const CZV_StringArrayOf&) = delete;
  CZV_StringArrayOf& operator=(const CZV_StringArrayOf&) = delete;

  int32_t GetSize() const { return units_.GetSize(); }
  bool IsEmpty() const { return GetSize() == 0; }
  // The caller keeps the index in 0..size-1.
  const S& GetAt(int32_t index) const { return Data()[index]; }
  const S& operator[](int32_t index) const { return GetAt(index); }
  // The element's address, null outside 0..size-1.
  S* GetDataPtr(int32_t index) const { return static_cast<S*>(units_.GetDataPtr(index)); }
  void SetAt(int32_t index, const S& value) { Data()[index] = value; }

  // Appends a copy (sharing the block); false when the array cannot grow.
  bool Add(const S& value) { return InsertAt(GetSize(), value); }
  // Inserts a copy at the index (0..size); false when the array cannot grow.
  bool InsertAt(int32_t index, const S& value) {
    if (index < 0 || index > GetSize()) return false;
    S copy = value;  // the value may be one of the elements, which growing moves
    void* slot = units_.InsertSpaceAt(index, 1);
    if (!slot) return false;
    new (slot) S(static_cast<S&&>(copy));  // over zero bytes: an empty string, nothing to release
    return true;
  }
  // Releases count elements from the index and closes the gap; false (nothing
  // removed) for a range outside the array.
  bool RemoveAt(int32_t index, int32_t count = 1) {
    if (index < 0 || count <= 0 || int64_t{index} + count > GetSize()) return false;
    for (int32_t i = index; i < index + count; ++i) Data()[i].~S();
    return units_.RemoveAt(index, count);
  }
  // Releases every element, then the storage.
  void RemoveAll() {
    for (int32_t i = 0; i < GetSize(); ++i) Data()[i].~S();
    units_.SetSize(0);
  }
  // The first index holding an equal string at or after start, or -1.
  int32_t Find(typename S::View text, int32_t start = 0) const {
    for (int32_t i = start < 0 ? 0 : start; i < GetSize(); ++i) {
      if (Data()[i].EqualView(text)) return i;
    }
    return -1;
  }
  const S* begin() const { return Data(); }
  const S* end() const { return Data() + GetSize(); }

 private:
  // A string is one pointer to its block, and all-zero bytes are the empty
  // string, so elements move bytewise with the units.
  static_assert(sizeof(S) == sizeof(void*), "a string is one block pointer");
  S* Data() const { return static_cast<S*>(units_.GetData()); }

  CZV_UnitArray units_;
};

using CZV_String8Array = CZV_StringArrayOf<CZV_String8>;
using CZV_String16Array = CZV_StringArrayOf<CZV_String16>;
