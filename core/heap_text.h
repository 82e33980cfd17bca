// Owned zero-terminated text (bytes or UTF-16 units) whose buffer comes from an
// allocator record: the tag names, attribute values and content of XML nodes.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/string_view.h"

class CZV_HeapText {
 public:
  CZV_HeapText() = default;
  // Releases the buffer through the hooks it was allocated with.
  ~CZV_HeapText() { Free(hooks_); }
  CZV_HeapText(const CZV_HeapText&) = delete;
  CZV_HeapText& operator=(const CZV_HeapText&) = delete;
  CZV_HeapText(CZV_HeapText&& other) noexcept;
  CZV_HeapText& operator=(CZV_HeapText&& other) noexcept;

  // Frees the old text, then copies the view into a buffer of length + 1 units
  // from the hooks (null: the global manager). The new length; 0 for an empty
  // view or when the allocation failed.
  int32_t SetBytes(CZV_String8View bytes, ZV_AllocatorHooks* hooks);
  int32_t SetWide(CZV_String16View wide, ZV_AllocatorHooks* hooks);
  // Releases the buffer through the hooks (those it was allocated with) and
  // clears pointer and length.
  void Free(ZV_AllocatorHooks* hooks);
  // On wide text: removes trailing units found in the zero-terminated set.
  void TrimRight(const char16_t* set);

  // Length in units of the text last set; the text reads as "" when empty.
  int32_t GetLength() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  const char* GetBytes() const { return data_ ? static_cast<const char*>(data_) : ""; }
  const char16_t* GetWide() const { return data_ ? static_cast<const char16_t*>(data_) : u""; }
  CZV_String8View GetByteView() const { return CZV_String8View(GetBytes(), length_); }
  CZV_String16View GetWideView() const { return CZV_String16View(GetWide(), length_); }

 private:
  template <typename Unit>
  int32_t Set(CZV_StringViewT<Unit> view, ZV_AllocatorHooks* hooks);

  void* data_ = nullptr;
  int32_t length_ = 0;
  ZV_AllocatorHooks* hooks_ = nullptr;
};
