// The core's UTF-16 string: the byte string's block, sharing, copy-on-write,
// growth and failure rules (core/string_base.h) with 16-bit units, a block of
// capacity c taking 2 * c + 14 bytes. Adds the wide comparisons, trimming and
// case changes, the conversions through code pages and UTF-8, and the wide
// formatter ("s" takes UTF-16 text, "S" byte text).
//
// Case rules are those of the C runtime in its default locale: only the ASCII
// letters A..Z and a..z have a case.
#pragma once

#include <cstdint>

#include "core/string8.h"
#include "core/string_base.h"
#include "core/string_view.h"

struct ZV_CodePageMap;

class CZV_String16 : public CZV_StringBase<CZV_String16, char16_t> {
 public:
  CZV_String16() = default;
  // A negative length means up to the terminating zero (null: empty); 0 empties.
  CZV_String16(const char16_t* text, int32_t length = -1);  // NOLINT: implicit by design
  CZV_String16(CZV_String16View view);                      // NOLINT: implicit by design
  // The two texts joined.
  CZV_String16(CZV_String16View first, CZV_String16View second);
  CZV_String16(const CZV_String16& other) = default;  // shares the block
  CZV_String16(CZV_String16&& other) noexcept = default;

  CZV_String16& operator=(const CZV_String16& other) {
    AssignString(other);
    return *this;
  }
  CZV_String16& operator=(CZV_String16&& other) noexcept {
    Swap(other);
    other.Empty();
    return *this;
  }
  CZV_String16& operator=(const char16_t* text) {
    AssignText(text);
    return *this;
  }
  CZV_String16& operator=(CZV_String16View view) {
    AssignView(view);
    return *this;
  }
  CZV_String16& operator+=(const CZV_String16& other) {
    AppendString(other);
    return *this;
  }
  CZV_String16& operator+=(const char16_t* text) {
    AppendText(text);
    return *this;
  }
  CZV_String16& operator+=(CZV_String16View view) {
    AppendView(view);
    return *this;
  }
  CZV_String16& operator+=(char16_t unit) {
    AppendChar(unit);
    return *this;
  }

  // A copy of the text when it is not null and the flag is set; else empty.
  static CZV_String16 FromTextIf(const char16_t* text, bool flag);
  // A new string sharing this string's block.
  CZV_String16 Clone() const { return *this; }
  static CZV_String16 Concat(CZV_String16View first, CZV_String16View second) {
    return CZV_String16(first, second);
  }

  // -1, 0, 1: unsigned units compared up to the first difference or the
  // common terminating zero (null text counts as empty).
  int CompareText(const char16_t* text) const;
  // Negative, 0, positive: as CompareText after folding A..Z to a..z.
  int CompareNoCase(const char16_t* text) const;

  int32_t FindChar(char16_t unit, int32_t start = 0) const { return Find(unit, start); }
  // The first occurrence at or after start (an empty text is found at start);
  // -1 for the empty string, a start outside 0..length, or no occurrence.
  int32_t FindText(CZV_String16View text, int32_t start = 0) const;

  // Case changes of a..z and A..Z, after making the block private.
  void MakeUpper();
  void MakeLower();
  // Remove trailing or leading units found in the zero-terminated set.
  void TrimRight(const char16_t* set);
  void TrimLeft(const char16_t* set);

  // Conversions (core/codepage_map.h, core/utf8.h).
  // The byte string through the map's to-wide routine (null: the default map).
  static CZV_String16 ConvertFrom(const CZV_String8& bytes, const ZV_CodePageMap* map = nullptr);
  // The bytes (negative length: up to the terminating zero) in the system
  // ANSI code page.
  static CZV_String16 FromLocal(const char* bytes, int32_t length = -1);
  // The UTF-8 bytes (negative length: up to the terminating zero; null gives
  // the empty string) through ZV_UTF8Decoder.
  static CZV_String16 FromUTF8(const char* bytes, int32_t length = -1);
  // The text through ZV_UTF8Encoder.
  CZV_String8 UTF8Encode() const;

 private:
  // Replaces every unit by its image, after making the block private.
  void MapUnits(char16_t (*map)(char16_t));
};

extern template class CZV_StringBase<CZV_String16, char16_t>;

// The + of two wide strings.
CZV_String16 ZV_ConcatString16(const CZV_String16& first, const CZV_String16& second);
// The index of the last occurrence of the unit, or -1.
int32_t ZV_ReverseFindChar16(const CZV_String16& text, char16_t unit);

inline bool operator==(const CZV_String16& a, const CZV_String16& b) { return a.EqualString(b); }
inline bool operator==(const CZV_String16& a, const char16_t* b) { return a.EqualText(b); }
inline bool operator==(const char16_t* a, const CZV_String16& b) { return b.EqualText(a); }
inline bool operator==(const CZV_String16& a, CZV_String16View b) { return a.EqualView(b); }
inline bool operator==(CZV_String16View a, const CZV_String16& b) { return b.EqualView(a); }
inline bool operator!=(const CZV_String16& a, const CZV_String16& b) { return !a.EqualString(b); }
inline bool operator!=(const CZV_String16& a, const char16_t* b) { return a.NotEqualText(b); }
inline bool operator!=(const char16_t* a, const CZV_String16& b) { return b.NotEqualText(a); }
inline bool operator!=(const CZV_String16& a, CZV_String16View b) { return !a.EqualView(b); }
inline bool operator!=(CZV_String16View a, const CZV_String16& b) { return !b.EqualView(a); }

inline CZV_String16 operator+(const CZV_String16& a, const CZV_String16& b) { return ZV_ConcatString16(a, b); }
inline CZV_String16 operator+(const CZV_String16& a, const char16_t* b) { return CZV_String16(a, b); }
inline CZV_String16 operator+(const char16_t* a, const CZV_String16& b) { return CZV_String16(a, b); }
inline CZV_String16 operator+(const CZV_String16& a, CZV_String16View b) { return CZV_String16(a, b); }
inline CZV_String16 operator+(CZV_String16View a, const CZV_String16& b) { return CZV_String16(a, b); }
inline CZV_String16 operator+(const CZV_String16& a, char16_t b) {
  return CZV_String16(a, CZV_String16View(&b, 1));
}
inline CZV_String16 operator+(char16_t a, const CZV_String16& b) {
  return CZV_String16(CZV_String16View(&a, 1), b);
}
