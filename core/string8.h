// The core's byte string: reference-counted and copy-on-write over a shared
// ZV_StringHeader block (see core/string_base.h for the sharing, growth and
// failure rules), with the byte-only operations and the byte formatter.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/string_base.h"
#include "core/string_view.h"

class CZV_String16;
struct ZV_CodePageMap;

class CZV_String8 : public CZV_StringBase<CZV_String8, char> {
 public:
  CZV_String8() = default;
  // A negative length means up to the terminating zero (null: empty); 0 empties.
  CZV_String8(const char* text, int32_t length = -1);  // NOLINT: implicit by design
  // Raw bytes; a length of 0 or below gives the empty string.
  CZV_String8(const uint8_t* bytes, int32_t length);
  CZV_String8(CZV_String8View view);  // NOLINT: implicit by design
  // The two texts joined.
  CZV_String8(CZV_String8View first, CZV_String8View second);
  CZV_String8(const CZV_String8& other) = default;  // shares the block
  CZV_String8(CZV_String8&& other) noexcept = default;

  CZV_String8& operator=(const CZV_String8& other) {
    AssignString(other);
    return *this;
  }
  CZV_String8& operator=(CZV_String8&& other) noexcept {
    Swap(other);
    other.Empty();
    return *this;
  }
  CZV_String8& operator=(const char* text) {
    AssignText(text);
    return *this;
  }
  CZV_String8& operator=(CZV_String8View view) {
    AssignView(view);
    return *this;
  }
  CZV_String8& operator+=(const CZV_String8& other) {
    AppendString(other);
    return *this;
  }
  CZV_String8& operator+=(const char* text) {
    AppendText(text);
    return *this;
  }
  CZV_String8& operator+=(CZV_String8View view) {
    AppendView(view);
    return *this;
  }
  CZV_String8& operator+=(char byte) {
    AppendChar(byte);
    return *this;
  }

  // The two texts joined: the + of two strings.
  static CZV_String8 Concat(CZV_String8View first, CZV_String8View second) { return CZV_String8(first, second); }

  // Equal lengths and equal bytes after folding A..Z to a..z (no other letter folds).
  bool EqualNoCase(CZV_String8View view) const;
  // The first occurrence at or after start (0..length), or -1; an empty view is
  // never found.
  int32_t FindText(CZV_String8View view, int32_t start = 0) const;
  // Lower-cases with the C library's single-byte rules of the current locale.
  void MakeLower();

  // The text of ZV_IntegerToText (flags ZV_INTTEXT_...).
  static CZV_String8 FromInteger(int32_t value, uint32_t flags = 0);

  // Conversions from wide text (core/codepage_map.h, core/utf8.h; include
  // core/string16.h to use them).
  // The wide string through the map's to-multibyte routine (null: the default
  // map, the system ANSI code page).
  static CZV_String8 ConvertFrom(const CZV_String16& wide, const ZV_CodePageMap* map = nullptr);
  // The units (negative length: up to the terminating zero) in the system ANSI
  // code page.
  static CZV_String8 FromWide(const char16_t* units, int32_t length = -1);
  static CZV_String8 FromWideString(const CZV_String16& wide);
  // These bytes decoded as UTF-8 (see CZV_String16::FromUTF8).
  CZV_String16 UTF8Decode() const;
};

extern template class CZV_StringBase<CZV_String8, char>;

// The first occurrence of the pattern in the block, by a plain left-to-right
// search; null when the pattern is empty or longer than the block.
const char* ZV_FindBytes(const char* block, int32_t block_length, const char* pattern, int32_t pattern_length);

inline bool operator==(const CZV_String8& a, const CZV_String8& b) { return a.EqualString(b); }
inline bool operator==(const CZV_String8& a, const char* b) { return a.EqualText(b); }
inline bool operator==(const char* a, const CZV_String8& b) { return b.EqualText(a); }
inline bool operator==(const CZV_String8& a, CZV_String8View b) { return a.EqualView(b); }
inline bool operator==(CZV_String8View a, const CZV_String8& b) { return b.EqualView(a); }
inline bool operator!=(const CZV_String8& a, const CZV_String8& b) { return !a.EqualString(b); }
inline bool operator!=(const CZV_String8& a, const char* b) { return a.NotEqualText(b); }
inline bool operator!=(const char* a, const CZV_String8& b) { return b.NotEqualText(a); }
inline bool operator!=(const CZV_String8& a, CZV_String8View b) { return !a.EqualView(b); }
inline bool operator!=(CZV_String8View a, const CZV_String8& b) { return !b.EqualView(a); }

inline CZV_String8 operator+(const CZV_String8& a, const CZV_String8& b) { return CZV_String8(a, b); }
inline CZV_String8 operator+(const CZV_String8& a, const char* b) { return CZV_String8(a, b); }
inline CZV_String8 operator+(const char* a, const CZV_String8& b) { return CZV_String8(a, b); }
inline CZV_String8 operator+(const CZV_String8& a, CZV_String8View b) { return CZV_String8(a, b); }
inline CZV_String8 operator+(CZV_String8View a, const CZV_String8& b) { return CZV_String8(a, b); }
inline CZV_String8 operator+(const CZV_String8& a, char b) { return CZV_String8(a, CZV_String8View(&b, 1)); }
inline CZV_String8 operator+(char a, const CZV_String8& b) { return CZV_String8(CZV_String8View(&a, 1), b); }
