// Non-owning text: a pointer and a length in units, for byte and UTF-16 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename Unit>
class CZV_StringViewT {
 public:
  constexpr CZV_StringViewT() = default;
  // A zero-terminated text; null gives length 0. A text longer than the int
  // range cannot be viewed and gives the empty view.
  CZV_StringViewT(const Unit* text) {  // NOLINT: implicit by design
    if (!text) return;
    const size_t length = TextLength(text);
    if (length > static_cast<size_t>(INT32_MAX)) return;
    ptr_ = text;
    length_ = static_cast<int32_t>(length);
  }
  // A negative length or a null pointer gives the empty view.
  constexpr CZV_StringViewT(const Unit* units, int32_t length)
      : ptr_(units && length > 0 ? units : nullptr), length_(units && length > 0 ? length : 0) {}

  const Unit* GetPtr() const { return ptr_; }
  int32_t GetLength() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  // The caller keeps the index in 0..length-1.
  Unit operator[](int32_t index) const { return ptr_[index]; }
  const Unit* begin() const { return ptr_; }
  const Unit* end() const { return ptr_ + length_; }

  // Byte-exact (unit-exact) comparison: lengths first, then the units.
  bool Equals(CZV_StringViewT other) const { return *this == other; }
  bool Differs(CZV_StringViewT other) const { return !(*this == other); }

  friend bool operator==(CZV_StringViewT x, CZV_StringViewT y) {
    return x.length_ == y.length_ && (x.length_ == 0 || std::memcmp(x.ptr_, y.ptr_, x.length_ * sizeof(Unit)) == 0);
  }
  friend bool operator!=(CZV_StringViewT x, CZV_StringViewT y) { return !(x == y); }

  static size_t TextLength(const Unit* text) {
    if constexpr (sizeof(Unit) == 1) {
      return std::strlen(reinterpret_cast<const char*>(text));
    } else {
      size_t length = 0;
      while (text[length]) ++length;
      return length;
    }
  }

 private:
  const Unit* ptr_ = nullptr;
  int32_t length_ = 0;
};

using CZV_String8View = CZV_StringViewT<char>;
using CZV_String16View = CZV_StringViewT<char16_t>;
