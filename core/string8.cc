/*
 * Byte-string operations that rely on one-byte units: constructors from text, raw bytes, views and
 * joined views, ASCII-only case-insensitive equality, substring search, lower-casing by the
 * current locale and integer text, plus a raw byte search. The explicit instantiation compiles the
 * shared template's definitions for char here, and both searches reuse its FindUnits.
 */
#include "core/string8.h"

#include <cctype>

#include "core/number.h"
#include "core/string_base_impl.h"

template class CZV_StringBase<CZV_String8, char>;

CZV_String8::CZV_String8(const char* text, int32_t length) {
  // A negative length means the text up to its zero (through AssignText). Otherwise AssignCopy
  // takes exactly length bytes, and a length of 0 empties the string.
  if (length < 0) {
    AssignText(text);
  } else {
    AssignCopy(length, text);
  }
}

CZV_String8::CZV_String8(const uint8_t* bytes, int32_t length) {
  AssignCopy(length, reinterpret_cast<const char*>(bytes));
}

CZV_String8::CZV_String8(CZV_String8View view) { AssignView(view); }

CZV_String8::CZV_String8(CZV_String8View first, CZV_String8View second) { ConcatCopy(first, second); }

namespace {

// Only A..Z fold; bytes above 0x7F are compared as they are.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

bool CZV_String8::EqualNoCase(CZV_String8View view) const {
  const int32_t length = GetLength();
  if (length != view.GetLength()) return false;
  const char* text = c_str();
  for (int32_t i = 0; i < length; ++i) {
    if (FoldAscii(text[i]) != FoldAscii(view[i])) return false;
  }
  return true;
}

int32_t CZV_String8::FindText(CZV_String8View view, int32_t start) const {
  const int32_t length = GetLength();
  if (start < 0 || start > length) return -1;
  // The search covers only the tail from start, and the offset found is shifted back. For example,
  // "abcab" searched for "ab" from 1 scans "bcab", finds 2 and returns 3.
  const int32_t found = zv_string_detail::FindUnits(c_str() + start, length - start, view.GetPtr(), view.GetLength());
  return found < 0 ? -1 : start + found;
}

void CZV_String8::MakeLower() {
  if (IsEmpty()) return;
  CopyBeforeWrite();
  if (!data_) return;
  char* text = Units(data_);
  for (int32_t i = 0; i < data_->length; ++i) {
    // std::tolower needs a value representable as unsigned char, hence the cast of a possibly
    // negative char.
    text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
}

CZV_String8 CZV_String8::FromInteger(int32_t value, uint32_t flags) {
  char text[ZV_INTTEXT_MAX];
  return CZV_String8(text, ZV_IntegerToText(flags, value, text));
}

const char* ZV_FindBytes(const char* block, int32_t block_length, const char* pattern, int32_t pattern_length) {
  if (!block || !pattern) return nullptr;
  const int32_t found = zv_string_detail::FindUnits(block, block_length, pattern, pattern_length);
  return found < 0 ? nullptr : block + found;
}
