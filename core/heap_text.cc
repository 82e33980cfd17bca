/*
 * Owns one zero-terminated buffer of bytes or UTF-16 units, together with the hooks it came from.
 * Every release goes back through those same hooks, whether it happens in Set, Free, move
 * assignment or the destructor. Set copies a view into a new buffer one unit longer than the text.
 * A move hands the buffer over and leaves the source empty.
 */
#include "core/heap_text.h"

#include <cstring>

CZV_HeapText::CZV_HeapText(CZV_HeapText&& other) noexcept
    : data_(other.data_), length_(other.length_), hooks_(other.hooks_) {
  other.data_ = nullptr;
  other.length_ = 0;
}

CZV_HeapText& CZV_HeapText::operator=(CZV_HeapText&& other) noexcept {
  // Self-assignment is skipped, because freeing first would release the very buffer about to be
  // taken.
  if (this != &other) {
    Free(hooks_);
    data_ = other.data_;
    length_ = other.length_;
    hooks_ = other.hooks_;
    other.data_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

template <typename Unit>
int32_t CZV_HeapText::Set(CZV_StringViewT<Unit> view, ZV_AllocatorHooks* hooks) {
  // The old buffer goes back through the old hooks before the new hooks are stored.
  Free(hooks_);
  hooks_ = hooks;
  if (view.GetLength() <= 0) return 0;
  // length + 1 units, in size_t: at most 2^32 bytes, and the hooks and
  // ZV_Allocate refuse anything past 0x7FFFFFFF.
  const size_t bytes = (static_cast<size_t>(view.GetLength()) + 1) * sizeof(Unit);
  auto* units = static_cast<Unit*>(ZV_AllocateWith(bytes, hooks));
  if (!units) return 0;
  std::memcpy(units, view.GetPtr(), bytes - sizeof(Unit));
  units[view.GetLength()] = 0;
  data_ = units;
  length_ = view.GetLength();
  return length_;
}

int32_t CZV_HeapText::SetBytes(CZV_String8View bytes, ZV_AllocatorHooks* hooks) { return Set(bytes, hooks); }

int32_t CZV_HeapText::SetWide(CZV_String16View wide, ZV_AllocatorHooks* hooks) { return Set(wide, hooks); }

void CZV_HeapText::Free(ZV_AllocatorHooks* hooks) {
  if (data_) ZV_ReleaseWith(data_, hooks);
  data_ = nullptr;
  length_ = 0;
}

void CZV_HeapText::TrimRight(const char16_t* set) {
  if (!data_ || length_ == 0 || !set || !*set) return;
  auto* units = static_cast<char16_t*>(data_);
  auto in_set = [set](char16_t unit) {
    for (const char16_t* s = set; *s; ++s) {
      if (*s == unit) return true;
    }
    return false;
  };
  while (length_ > 0 && in_set(units[length_ - 1])) --length_;
  // The terminator is rewritten at the new length, so GetWide reads as the trimmed text; for
  // example, u"ab  " with the set u" " leaves length 2.
  units[length_] = 0;
}
