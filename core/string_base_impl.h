// Definitions of CZV_StringBase, included only by the .cc files that
// instantiate it for a string class.
#pragma once

#include <cstring>
#include <functional>
#include <type_traits>

#include "core/format.h"
#include "core/memory.h"
#include "core/string_base.h"

namespace zv_string_detail {

// Bytes of a block of the capacity, computed wide; a size past the int range
// comes out above 0x7FFFFFFF, which ZV_Allocate refuses (and reports).
template <typename Unit>
size_t BlockBytes(int64_t capacity) {
  // A capacity past the int range maps to SIZE_MAX so the allocator refuses it. Otherwise the size
  // is the header plus capacity units and the zero unit. For example, a byte block of capacity 10
  // takes 12 + 11 = 23 bytes, and a two-byte block takes 12 + 22 = 34.
  if (capacity > INT32_MAX) return SIZE_MAX;
  const uint64_t bytes = sizeof(ZV_StringHeader) + (static_cast<uint64_t>(capacity) + 1) * sizeof(Unit);
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
}

template <typename Unit>
int32_t BoundedLength(const Unit* units, int32_t limit) {
  // Counts the units before the first zero, never reading past limit, and returns limit when no
  // unit is zero.
  if constexpr (sizeof(Unit) == 1) {
    const void* zero = std::memchr(units, 0, static_cast<size_t>(limit));
    return zero ? static_cast<int32_t>(static_cast<const Unit*>(zero) - units) : limit;
  } else {
    int32_t n = 0;
    while (n < limit && units[n]) ++n;
    return n;
  }
}

template <typename Unit>
const Unit* FindUnit(const Unit* units, int32_t length, Unit unit) {
  if constexpr (sizeof(Unit) == 1) {
    // memchr compares the byte as unsigned char, so negative char values still match.
    return static_cast<const Unit*>(std::memchr(units, static_cast<unsigned char>(unit), static_cast<size_t>(length)));
  } else {
    for (int32_t i = 0; i < length; ++i) {
      if (units[i] == unit) return units + i;
    }
    return nullptr;
  }
}

// Index of the first occurrence of the needle in the haystack, or -1 (also for
// an empty needle).
template <typename Unit>
int32_t FindUnits(const Unit* haystack, int32_t haystack_length, const Unit* needle, int32_t needle_length) {
  // An empty needle, or one longer than the haystack, can never match. This check also keeps
  // needle[0] readable below.
  if (needle_length <= 0 || needle_length > haystack_length) return -1;
  const Unit first = needle[0];
  const int32_t last_start = haystack_length - needle_length;
  // last_start is the last index where the needle still fits. Each round jumps to the next copy of
  // the first unit within that range, then compares the rest. For example, with haystack "aab" and
  // needle "ab", last_start is 1. The hit at 0 fails on 'a' versus 'b', the search resumes at 1,
  // and that hit matches, giving 1.
  for (int32_t i = 0; i <= last_start;) {
    const Unit* hit = FindUnit(haystack + i, last_start - i + 1, first);
    if (!hit) return -1;
    // Turns the hit back into an index in the whole haystack.
    i = static_cast<int32_t>(hit - haystack);
    if (std::memcmp(hit + 1, needle + 1, static_cast<size_t>(needle_length - 1) * sizeof(Unit)) == 0) return i;
    // After a failed comparison the search starts past this hit, so the same first unit is not
    // found again.
    ++i;
  }
  return -1;
}

template <typename Unit>
bool Within(const Unit* p, const Unit* begin, const Unit* end) {
  // std::less and std::less_equal give a total order even for pointers into different blocks,
  // where the built-in operators have no specified result. The range is half-open.
  return std::less_equal<const Unit*>()(begin, p) && std::less<const Unit*>()(p, end);
}

}  // namespace zv_string_detail

template <typename Derived, typename Unit>
ZV_StringHeader* CZV_StringBase<Derived, Unit>::AllocBlock(int64_t capacity) {
  // A capacity of zero or below gives no block, which callers treat as the empty string.
  if (capacity <= 0) return nullptr;
  auto* block = static_cast<ZV_StringHeader*>(ZV_Allocate(zv_string_detail::BlockBytes<Unit>(capacity), 1, 0));
  if (!block) return nullptr;
  block->refs = 1;
  block->length = 0;
  block->capacity = static_cast<int32_t>(capacity);
  // Zeros at 0 and at the capacity keep the text terminated both while empty and once filled to
  // the capacity; the units between are not set here.
  Units(block)[0] = 0;
  Units(block)[capacity] = 0;
  return block;
}

template <typename Derived, typename Unit>
ZV_StringHeader* CZV_StringBase<Derived, Unit>::AllocData(int32_t length) {
  ZV_StringHeader* block = AllocBlock(length);
  // The length equals the capacity here and no units are written, so the caller must fill all of
  // them.
  if (block) block->length = length;
  return block;
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::ReleaseData(ZV_StringHeader* block) {
  // A null block, the empty string, is ignored.
  if (block && --block->refs <= 0) ZV_Release(block, 0);
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::CopyBeforeWrite() {
  // An absent or unshared block is already private.
  if (!data_ || data_->refs <= 1) return;
  ZV_StringHeader* shared = data_;
  // This string's reference is dropped first; the other holders keep the old block alive, so
  // reading from shared stays valid. If the allocation fails, data_ is null and the string is
  // empty, which callers check afterwards.
  --shared->refs;  // still held by another string
  data_ = AllocData(shared->length);
  if (data_) std::memcpy(Units(data_), Units(shared), static_cast<size_t>(shared->length) * sizeof(Unit));
}

template <typename Derived, typename Unit>
bool CZV_StringBase<Derived, Unit>::AllocBeforeWrite(int32_t length) {
  // A private block with room is reused with its contents untouched. Otherwise the old reference
  // goes and a fresh block of exactly length is made, and the caller must write its units.
  if (data_ && data_->refs <= 1 && data_->capacity >= length) return true;
  ReleaseData(data_);
  data_ = AllocData(length);
  return data_ != nullptr;
}

template <typename Derived, typename Unit>
bool CZV_StringBase<Derived, Unit>::GrowTo(int64_t capacity) {
  // With no block, a new empty one is made and the caller sets the length.
  if (!data_) {
    data_ = AllocBlock(capacity);
    return data_ != nullptr;
  }
  // ZV_Reallocate may move the block, so data_ changes only on success; on failure the old block
  // stays held and the caller decides.
  auto* block =
      static_cast<ZV_StringHeader*>(ZV_Reallocate(data_, zv_string_detail::BlockBytes<Unit>(capacity), 1, 0));
  if (!block) return false;
  data_ = block;
  data_->capacity = static_cast<int32_t>(capacity);
  // Refreshes the zero at the new capacity; the text's own terminator stays where it was.
  Units(data_)[capacity] = 0;
  return true;
}

template <typename Derived, typename Unit>
Unit* CZV_StringBase<Derived, Unit>::GetBuffer(int32_t minimum) {
  if (minimum < 0) minimum = 0;
  // A private block with enough room is handed out as it is, text included.
  if (data_ && data_->refs <= 1 && data_->capacity >= minimum) return Units(data_);
  // An empty string asking for nothing needs no block, hence null.
  if (!data_ && minimum == 0) return nullptr;
  const int32_t length = GetLength();
  // The new block holds at least the current text. For example, length 5 with minimum 3 on a
  // shared block gives capacity 5.
  ZV_StringHeader* block = AllocBlock(minimum > length ? minimum : length);
  if (!block) return nullptr;
  if (length) std::memcpy(Units(block), Units(data_), static_cast<size_t>(length) * sizeof(Unit));
  block->length = length;
  Units(block)[length] = 0;
  // The old block is released only after its text is copied. If the allocation above fails, the
  // old block is untouched and the string unchanged.
  ReleaseData(data_);
  data_ = block;
  return Units(data_);
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::ReleaseBuffer(int32_t length) {
  if (!data_) return;
  // Only a private block is changed; if the copy fails, the string is empty and nothing more is
  // done.
  CopyBeforeWrite();
  if (!data_) return;
  const int32_t capacity = data_->capacity;
  // A negative length means up to the first zero. The search stops at the capacity, where
  // AllocBlock and GrowTo keep a zero.
  if (length < 0) length = zv_string_detail::BoundedLength(Units(data_), capacity);
  if (length > capacity) length = capacity;
  // A length of 0 drops the block, so the empty string stays a null pointer.
  if (length == 0) {
    Empty();
    return;
  }
  data_->length = length;
  Units(data_)[length] = 0;
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::AssignString(const Derived& other) {
  // Returning early on the same block avoids releasing a block before taking a reference to it.
  if (data_ == other.data_) return;
  // An empty other has no block to share, so this string is emptied instead of touching a null
  // pointer.
  if (other.GetLength() == 0) {
    Empty();
    return;
  }
  // The blocks differ here, so releasing this one cannot free the block about to be shared.
  ReleaseData(data_);
  data_ = other.data_;
  ++data_->refs;
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::AssignText(const Unit* text) {
  AssignView(View(text));
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::AssignView(View view) {
  if (view.IsEmpty()) {
    Empty();
    return;
  }
  AssignCopy(view.GetLength(), view.GetPtr());
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::AssignCopy(int32_t length, const Unit* units) {
  if (length <= 0 || !units) {
    Empty();
    return;
  }
  // A private block large enough is kept, and may hold the units themselves.
  if (!AllocBeforeWrite(length)) return;
  // memmove, because the source may overlap the destination in a reused block.
  std::memmove(Units(data_), units, static_cast<size_t>(length) * sizeof(Unit));
  data_->length = length;
  Units(data_)[length] = 0;
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::Load(const Unit* units, int32_t length) {
  // The current block is never reused. The new one is filled first and the old reference dropped
  // after, so units inside the old block are read before release. A failed allocation leaves the
  // string empty.
  ZV_StringHeader* block = units && length > 0 ? AllocData(length) : nullptr;
  if (block) std::memcpy(Units(block), units, static_cast<size_t>(length) * sizeof(Unit));
  ReleaseData(data_);
  data_ = block;
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::Empty() {
  ReleaseData(data_);
  data_ = nullptr;
}

template <typename Derived, typename Unit>
bool CZV_StringBase<Derived, Unit>::ConcatCopy(View first, View second) {
  // The sum is formed in 64 bits so two long texts cannot wrap. A total past INT32_MAX makes
  // AllocBlock refuse it, and the string ends empty with false.
  const int64_t total = int64_t{first.GetLength()} + second.GetLength();
  if (total == 0) {
    Empty();
    return true;
  }
  ZV_StringHeader* block = AllocBlock(total);
  if (block) {
    block->length = static_cast<int32_t>(total);
    // A zero-length view may carry a null pointer, so empty parts are never passed to memcpy.
    if (first.GetLength()) {
      std::memcpy(Units(block), first.GetPtr(), static_cast<size_t>(first.GetLength()) * sizeof(Unit));
    }
    if (second.GetLength()) {
      std::memcpy(Units(block) + first.GetLength(), second.GetPtr(),
                  static_cast<size_t>(second.GetLength()) * sizeof(Unit));
    }
    Units(block)[total] = 0;
  }
  // Both texts may lie in the old block: it goes only after the copy.
  ReleaseData(data_);
  data_ = block;
  return block != nullptr;
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::ConcatInPlace(int32_t length, const Unit* units) {
  // A null pointer or no units leaves the string unchanged.
  if (length <= 0 || !units) return;
  if (!data_) {
    ConcatCopy(View(), View(units, length));
    return;
  }
  const int32_t old_length = data_->length;
  const int64_t total = int64_t{old_length} + length;
  // A shared block is never written: the joined text goes into a new block, and this string's
  // reference moves there.
  if (data_->refs > 1) {
    ConcatCopy(GetView(), View(units, length));
    return;
  }
  // The block grows to exactly the total with no spare room, so every append past the capacity
  // reallocates.
  if (total > data_->capacity) {
    // Reallocation may move the block, and the units with it when they lie in it.
    Unit* old_units = Units(data_);
    const bool inside = zv_string_detail::Within<Unit>(units, old_units, old_units + data_->capacity + 1);
    // The position of the units is kept as an offset, since a pointer into the old block would
    // dangle after a move.
    const ptrdiff_t offset = inside ? units - old_units : 0;
    // If growth fails, the block is still held by data_, so Empty releases it and the string ends
    // empty.
    if (!GrowTo(total)) {
      Empty();
      return;
    }
    if (inside) units = Units(data_) + offset;
  }
  // memmove, because the appended units may come from this block.
  std::memmove(Units(data_) + old_length, units, static_cast<size_t>(length) * sizeof(Unit));
  data_->length = static_cast<int32_t>(total);
  Units(data_)[total] = 0;
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::AppendText(const Unit* text) {
  const View view(text);
  ConcatInPlace(view.GetLength(), view.GetPtr());
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::AppendString(const Derived& other) {
  ConcatInPlace(other.GetLength(), other.c_str());
}

template <typename Derived, typename Unit>
int32_t CZV_StringBase<Derived, Unit>::Insert(int32_t index, Unit unit) {
  // Records whether a block existed, so a failed CopyBeforeWrite can be told apart from a string
  // that was empty to begin with.
  const bool had_text = data_ != nullptr;
  CopyBeforeWrite();
  if (had_text && !data_) return 0;
  const int32_t length = GetLength();
  // Out-of-range indexes are clamped. For example, index 9 in "abc" stores the unit at 3, after
  // the text.
  if (index < 0) index = 0;
  if (index > length) index = length;
  // Grows by exactly one unit when the block is missing or full; on failure the string is emptied
  // and 0 returned.
  if ((!data_ || data_->capacity < int64_t{length} + 1) && !GrowTo(int64_t{length} + 1)) {
    Empty();
    return 0;
  }
  Unit* units = Units(data_);
  // Moves the tail together with its zero, length - index + 1 units, to open one slot at index.
  std::memmove(units + index + 1, units + index, static_cast<size_t>(length - index + 1) * sizeof(Unit));
  units[index] = unit;
  return ++data_->length;
}

template <typename Derived, typename Unit>
bool CZV_StringBase<Derived, Unit>::EqualView(View view) const {
  const int32_t length = GetLength();
  // With length 0 no units are read, so a null view pointer never reaches memcmp.
  return length == view.GetLength() &&
         (length == 0 || std::memcmp(Units(data_), view.GetPtr(), static_cast<size_t>(length) * sizeof(Unit)) == 0);
}

template <typename Derived, typename Unit>
bool CZV_StringBase<Derived, Unit>::EqualString(const Derived& other) const {
  // Two strings on one block, or both empty, are equal without comparing units.
  return data_ == other.data_ || EqualView(other.GetView());
}

template <typename Derived, typename Unit>
int CZV_StringBase<Derived, Unit>::Compare(View view) const {
  const int32_t length = GetLength();
  const int32_t other = view.GetLength();
  const int32_t common = length < other ? length : other;
  // A common length of 0 skips reading the block, which may be null.
  if (common) {
    const Unit* units = Units(data_);
    if constexpr (sizeof(Unit) == 1) {
      // memcmp orders bytes as unsigned char, so bytes above 0x7F sort after ASCII.
      const int result = std::memcmp(units, view.GetPtr(), static_cast<size_t>(common));  // unsigned bytes
      if (result) return result < 0 ? -1 : 1;
    } else {
      for (int32_t i = 0; i < common; ++i) {
        if (units[i] != view[i]) return units[i] < view[i] ? -1 : 1;
      }
    }
  }
  // With an equal common prefix, the shorter text sorts first: "ab" comes before "abc".
  return length < other ? -1 : (length > other ? 1 : 0);
}

template <typename Derived, typename Unit>
int32_t CZV_StringBase<Derived, Unit>::Find(Unit unit, int32_t start) const {
  const int32_t length = GetLength();
  // This check also covers the empty string, where start 0 equals length 0.
  if (start < 0 || start >= length) return -1;
  const Unit* units = Units(data_);
  const Unit* found = zv_string_detail::FindUnit(units + start, length - start, unit);
  return found ? static_cast<int32_t>(found - units) : -1;
}

template <typename Derived, typename Unit>
int32_t CZV_StringBase<Derived, Unit>::ReverseFind(Unit unit) const {
  // An empty string gives the static empty text, and the loop does not run.
  const Unit* units = c_str();
  for (int32_t i = GetLength() - 1; i >= 0; --i) {
    if (units[i] == unit) return i;
  }
  return -1;
}

template <typename Derived, typename Unit>
void CZV_StringBase<Derived, Unit>::SetAt(int32_t index, Unit unit) {
  // The check comes before unsharing, so an ignored index never copies the block.
  if (index < 0 || index >= GetLength()) return;
  CopyBeforeWrite();
  if (data_) Units(data_)[index] = unit;
}

template <typename Derived, typename Unit>
int32_t CZV_StringBase<Derived, Unit>::Delete(int32_t index, int32_t count) {
  const int32_t length = GetLength();
  if (length == 0) return 0;
  if (index < 0) index = 0;
  // A count of 0 or below, or an index past the text, changes nothing and leaves the block shared.
  if (count <= 0 || index >= length) return length;
  CopyBeforeWrite();
  if (!data_) return 0;
  // The end is clamped to the length. For example, Delete(1, 2) on "hello" gives end 3; "lo" and
  // its zero move down to index 1, giving "hlo" and 3.
  const int32_t end = count > length - index ? length : index + count;
  Unit* units = Units(data_);
  std::memmove(units + index, units + end, static_cast<size_t>(length - end + 1) * sizeof(Unit));
  data_->length = length - (end - index);
  // Deleting everything drops the block, so the empty string stays null.
  if (data_->length == 0) Empty();
  return GetLength();
}

template <typename Derived, typename Unit>
int32_t CZV_StringBase<Derived, Unit>::Remove(Unit unit) {
  const int32_t length = GetLength();
  if (length == 0) return 0;
  const Unit* first = zv_string_detail::FindUnit(Units(data_), length, unit);
  // The search runs before unsharing, so a string without the unit stays shared and untouched.
  if (!first) return 0;
  const int32_t start = static_cast<int32_t>(first - Units(data_));
  CopyBeforeWrite();
  if (!data_) return 0;
  Unit* units = Units(data_);
  int32_t kept = start;
  // Compacts in place from the first hit, moving kept units down over removed ones. For example,
  // removing 'a' from "banana" leaves "bnn" and returns 3.
  for (int32_t i = start; i < length; ++i) {
    if (units[i] != unit) units[kept++] = units[i];
  }
  units[kept] = 0;
  data_->length = kept;
  if (kept == 0) Empty();
  return length - kept;
}

template <typename Derived, typename Unit>
int32_t CZV_StringBase<Derived, Unit>::Replace(View old_text, View new_text) {
  const int32_t length = GetLength();
  const int32_t old_length = old_text.GetLength();
  if (length == 0 || old_length == 0) return 0;
  const Unit* units = Units(data_);
  int32_t count = 0;
  // The first pass counts non-overlapping matches, resuming after each one. For example, "aaa"
  // searched for "aa" counts 1.
  for (int32_t pos = 0;;) {
    const int32_t found = zv_string_detail::FindUnits(units + pos, length - pos, old_text.GetPtr(), old_length);
    if (found < 0) break;
    ++count;
    pos += found + old_length;
  }
  if (count == 0) return 0;
  // For example, "aXbXc" with "X" replaced by "--" gives 5 + (2 - 1) * 2 = 7. A result past
  // INT32_MAX is refused by AllocBlock.
  const int64_t new_length = length + (int64_t{new_text.GetLength()} - old_length) * count;
  // If every unit is replaced by empty text, the string becomes empty but the count is still
  // returned.
  if (new_length == 0) {
    Empty();
    return count;
  }
  ZV_StringHeader* block = AllocBlock(new_length);
  if (!block) return 0;  // refused or exhausted: the string stays as it was
  Unit* out = Units(block);
  const size_t insert_bytes = static_cast<size_t>(new_text.GetLength()) * sizeof(Unit);
  // The second pass repeats the same search, copying the kept run before each match and then the
  // new text; the final run is the tail after the last match.
  for (int32_t pos = 0;;) {
    const int32_t found = zv_string_detail::FindUnits(units + pos, length - pos, old_text.GetPtr(), old_length);
    const int32_t keep = found < 0 ? length - pos : found;
    std::memcpy(out, units + pos, static_cast<size_t>(keep) * sizeof(Unit));
    out += keep;
    if (found < 0) break;
    if (insert_bytes) std::memcpy(out, new_text.GetPtr(), insert_bytes);
    out += new_text.GetLength();
    pos += found + old_length;
  }
  block->length = static_cast<int32_t>(new_length);
  Units(block)[new_length] = 0;
  ReleaseData(data_);  // the views may lie in it: released only now
  data_ = block;
  return count;
}

template <typename Derived, typename Unit>
Derived CZV_StringBase<Derived, Unit>::AllocCopy(int32_t count, int32_t index) const {
  // There is no bounds check here: the callers clamp count and index into the text first.
  return Derived(View(Units(data_) + index, count));
}

template <typename Derived, typename Unit>
Derived CZV_StringBase<Derived, Unit>::Mid(int32_t start, int32_t count) const {
  const int32_t length = GetLength();
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  // A negative start or count counts as 0, and a start past the text gives the empty string.
  if (start >= length) return Derived();
  if (count > length - start) count = length - start;
  if (count == 0) return Derived();
  // The whole text is returned as a copy of this string, sharing its block instead of copying
  // units.
  if (count == length) return static_cast<const Derived&>(*this);
  return AllocCopy(count, start);
}

template <typename Derived, typename Unit>
Derived CZV_StringBase<Derived, Unit>::Mid(int32_t start) const {
  if (start < 0) start = 0;
  // With start clamped first, what remains is the rest of the text: Mid(2) of "hello" gives "llo".
  return Mid(start, GetLength() - start);
}

template <typename Derived, typename Unit>
Derived CZV_StringBase<Derived, Unit>::Left(int32_t count) const {
  const int32_t length = GetLength();
  if (count < 0) count = 0;
  if (count >= length) return static_cast<const Derived&>(*this);
  return count ? AllocCopy(count, 0) : Derived();
}

template <typename Derived, typename Unit>
Derived CZV_StringBase<Derived, Unit>::Right(int32_t count) const {
  const int32_t length = GetLength();
  if (count < 0) count = 0;
  if (count >= length) return static_cast<const Derived&>(*this);
  // The last count units start at length - count: Right(2) of "hello" gives "lo".
  return count ? AllocCopy(count, length - count) : Derived();
}

template <typename Derived, typename Unit>
bool CZV_StringBase<Derived, Unit>::Format(const Unit* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = FormatV(format, args);
  va_end(args);
  return ok;
}

template <typename Derived, typename Unit>
bool CZV_StringBase<Derived, Unit>::FormatV(const Unit* format, va_list args) {
  // Most texts are short: written once on the stack, then copied into a block
  // of their exact length. Longer ones are measured, then written in place.
  Unit text[256];
  size_t written = 0;
  // The writer is given one unit less than the array holds.
  ZV_FormatResult result = ZV_FormatWrite(format, args, text, sizeof text / sizeof(Unit) - 1, &written);
  if (result == ZV_FormatResult::Ok) {
    // The text is cut at the first zero unit, so a "%c" of 0 ends it.
    const int32_t text_length = zv_string_detail::BoundedLength(text, static_cast<int32_t>(written));
    AssignCopy(text_length, text);
    // AssignCopy leaves the string empty when its allocation fails, and the length mismatch then
    // reports false. A text of length 0 gives the empty string and true.
    return GetLength() == text_length;
  }
  size_t length = 0;
  // Only a lack of room is worth measuring; every other result goes straight to the checks below.
  if (result == ZV_FormatResult::NoRoom) result = ZV_FormatMeasure(format, args, &length);
  // A message for the result replaces the contents, and this counts as success.
  if (const Unit* message = ZV_FormatMessage<Unit>(result)) {
    AssignText(message);
    return true;
  }
  if (result != ZV_FormatResult::Ok) {
    Empty();
    return false;
  }
  // A new block: the arguments may point into the current one.
  ZV_StringHeader* block = AllocBlock(static_cast<int64_t>(length));
  if (!block) {
    Empty();
    return false;
  }
  // The second write goes into a block of exactly the measured size. If it fails, the new block is
  // freed and the string emptied.
  if (ZV_FormatWrite(format, args, Units(block), length, &written) != ZV_FormatResult::Ok) {
    ZV_Release(block, 0);
    Empty();
    return false;
  }
  const int32_t text_length = zv_string_detail::BoundedLength(Units(block), static_cast<int32_t>(written));
  ReleaseData(data_);
  data_ = block;
  // A zero as the first unit leaves no text, so the block is dropped and the empty string stays
  // null.
  if (text_length == 0) {
    Empty();
  } else {
    data_->length = text_length;
    Units(data_)[text_length] = 0;
  }
  return true;
}
