// The reference-counted, copy-on-write string shared by the byte string
// (CZV_String8) and the wide string: the data block, its management and the
// operations whose rules are the same for both unit sizes.
//
// A string is one pointer to a ZV_StringHeader; null is the empty string. Copies
// share the block; every change first makes it private. Growth allocates exactly
// the new length, without spare room. Lengths are signed 32-bit: a result that
// would pass INT32_MAX is refused like an exhausted heap. An allocation that
// fails (or is refused) inside an operation leaves the string empty, except
// Replace and GetBuffer, which leave it unchanged; operations with a count
// result then give 0. Blocks are not locked and their counts are not atomic: a
// block shared between threads may only be read.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/string_view.h"

// The data block: reference count, length and capacity in units, then the units
// and one zero unit.
struct ZV_StringHeader {
  int32_t refs;
  int32_t length;
  int32_t capacity;
};
static_assert(sizeof(ZV_StringHeader) == 12, "the block header is three 32-bit words");

template <typename Derived, typename Unit>
class CZV_StringBase {
 public:
  using View = CZV_StringViewT<Unit>;

  // Reading.
  int32_t GetLength() const { return data_ ? data_->length : 0; }
  bool IsEmpty() const { return GetLength() == 0; }
  // Units that fit without reallocation; 0 without a block.
  int32_t GetCapacity() const { return data_ ? data_->capacity : 0; }
  // The zero-terminated text; "" for the empty string. Valid until the next change.
  const Unit* c_str() const { return data_ ? Units(data_) : kEmptyText; }
  // A view of the text; the empty string gives a null pointer and length 0.
  View GetView() const { return data_ ? View(Units(data_), data_->length) : View(); }
  operator View() const { return GetView(); }  // NOLINT: implicit by design
  // The unit at the index; 0 for an index outside the text.
  Unit GetAt(int32_t index) const {
    return index >= 0 && index < GetLength() ? Units(data_)[index] : Unit(0);
  }
  Unit operator[](int32_t index) const { return GetAt(index); }

  // Exact comparisons; the empty string equals any text of length 0.
  bool EqualView(View view) const;
  bool EqualString(const Derived& other) const;
  bool EqualText(const Unit* text) const { return EqualView(View(text)); }  // null counts as empty
  bool NotEqualText(const Unit* text) const { return !EqualText(text); }
  // -1, 0, 1: unsigned units over the common length, then the shorter first.
  int Compare(View view) const;

  // Index of the unit at or after start (which must lie in 0..length-1), or -1.
  int32_t Find(Unit unit, int32_t start = 0) const;
  int32_t ReverseFind(Unit unit) const;

  // Block management.
  // A block with count 1 and length = capacity = length; null for 0 or failure.
  static ZV_StringHeader* AllocData(int32_t length);
  // Drops one reference; the block is released when none is left.
  static void ReleaseData(ZV_StringHeader* block);
  // Makes a shared block private (a copy with capacity = length).
  void CopyBeforeWrite();
  // Makes sure a private block of at least the length exists; contents not kept.
  // False when it could not (the string is then empty).
  bool AllocBeforeWrite(int32_t length);
  // A writable text of at least minimum units (plus a zero unit) holding the
  // current text; null for an empty string with minimum 0, or when the block
  // could not be allocated (the string unchanged).
  Unit* GetBuffer(int32_t minimum);
  // After writing through GetBuffer: the new length, or -1 (any negative value)
  // for up to the first zero unit; clamped to the capacity. 0 empties.
  void ReleaseBuffer(int32_t length = -1);

  // Assignment.
  void AssignString(const Derived& other);  // shares the other's block
  void AssignText(const Unit* text);        // null or "" empties
  void AssignView(View view);
  // Reuses a private block that is large enough; the units may lie in it.
  void AssignCopy(int32_t length, const Unit* units);
  // Always a new block (length 0: empty).
  void Load(const Unit* units, int32_t length);
  void Empty();

  // Appending: nothing for a null text or length 0. The units may lie in this
  // string's own block.
  void ConcatInPlace(int32_t length, const Unit* units);
  void AppendText(const Unit* text);
  void AppendChar(Unit unit) { ConcatInPlace(1, &unit); }
  void AppendString(const Derived& other);
  void AppendView(View view) { ConcatInPlace(view.GetLength(), view.GetPtr()); }
  // Inserts the unit at the index (clamped to 0..length); the new length.
  int32_t Insert(int32_t index, Unit unit);

  // Changing.
  // Stores the unit; an index outside the text is ignored.
  void SetAt(int32_t index, Unit unit);
  // Removes count units from the index (below 0 counts as 0); the new length.
  int32_t Delete(int32_t index, int32_t count = 1);
  // Removes every occurrence; how many were removed.
  int32_t Remove(Unit unit);
  // Replaces every occurrence, left to right without overlap; the count. The
  // views may point into this string.
  int32_t Replace(View old_text, View new_text);

  // Substrings; a result that is the whole string shares its block.
  Derived Mid(int32_t start, int32_t count) const;
  Derived Mid(int32_t start) const;
  Derived Left(int32_t count) const;
  Derived Right(int32_t count) const;

  // Replaces the contents with the formatted text (see core/format.h). A bad
  // width or precision gives the text "Bad width" or "Bad precision" and true;
  // a refused conversion, a result too long or a failed allocation empties the
  // string and gives false. The text ends at the first zero unit (a "%c" of 0).
  // The arguments may point into this string.
  bool Format(const Unit* format, ...);
  bool FormatV(const Unit* format, va_list args);

 protected:
  CZV_StringBase() = default;
  CZV_StringBase(const CZV_StringBase& other) noexcept : data_(other.data_) {
    if (data_) ++data_->refs;
  }
  CZV_StringBase(CZV_StringBase&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  CZV_StringBase& operator=(const CZV_StringBase&) = delete;
  ~CZV_StringBase() { ReleaseData(data_); }

  static Unit* Units(ZV_StringHeader* block) { return reinterpret_cast<Unit*>(block + 1); }
  // A block of the capacity with length 0 and a zero unit at 0 and at the
  // capacity; null for a capacity <= 0, past INT32_MAX, or failure.
  static ZV_StringHeader* AllocBlock(int64_t capacity);
  // This string becomes the two texts joined, in a new block.
  bool ConcatCopy(View first, View second);
  // A new string of count units from the index.
  Derived AllocCopy(int32_t count, int32_t index) const;
  void Swap(CZV_StringBase& other) noexcept {
    ZV_StringHeader* block = data_;
    data_ = other.data_;
    other.data_ = block;
  }

  ZV_StringHeader* data_ = nullptr;

 private:
  // Grows a private block (or makes one) to the capacity, keeping the text.
  bool GrowTo(int64_t capacity);
  static constexpr Unit kEmptyText[1] = {0};
};
