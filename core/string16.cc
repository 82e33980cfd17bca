/*
 * Implements the out-of-line members of the UTF-16 string over CZV_StringBase, which is explicitly
 * instantiated here. Comparisons and searches read through c_str and the base helpers. Members
 * that change text make the block private first: MapUnits through CopyBeforeWrite, and trimming
 * through Delete.
 */
#include "core/string16.h"

#include "core/string_base_impl.h"

template class CZV_StringBase<CZV_String16, char16_t>;

// A length of 0 or more copies exactly that many units, zeros included.
CZV_String16::CZV_String16(const char16_t* text, int32_t length) {
  if (length < 0) {
    AssignText(text);
  } else {
    AssignCopy(length, text);
  }
}

CZV_String16::CZV_String16(CZV_String16View view) { AssignView(view); }

CZV_String16::CZV_String16(CZV_String16View first, CZV_String16View second) { ConcatCopy(first, second); }

CZV_String16 CZV_String16::FromTextIf(const char16_t* text, bool flag) {
  return text && flag ? CZV_String16(text) : CZV_String16();
}

namespace {

// The C runtime's folding in its default locale, which folds to lower case
// (so "_" sorts before letters).
char16_t FoldLower(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit; }
char16_t FoldUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit; }

// The scan stops at the set's terminating zero, so unit 0 is never found.
bool InSet(const char16_t* set, char16_t unit) {
  for (; *set; ++set) {
    if (*set == unit) return true;
  }
  return false;
}

}  // namespace

// For example, "ab" against "abc" meets 0 against 'c' at index 2 and answers -1.
int CZV_String16::CompareText(const char16_t* text) const {
  if (!text) text = u"";
  const char16_t* units = c_str();
  for (;; ++units, ++text) {
    if (*units != *text) return *units < *text ? -1 : 1;
    if (!*units) return 0;
  }
}

// For example, "Ab" against "aC" answers 'b' - 'c' = -1, and "a" against "_" answers 97 - 95 = 2.
int CZV_String16::CompareNoCase(const char16_t* text) const {
  if (!text) text = u"";
  // The empty string answers -1, not the difference of the first units.
  if (IsEmpty()) return *text ? -1 : 0;
  const char16_t* units = c_str();
  for (;; ++units, ++text) {
    const char16_t a = FoldLower(*units);
    const char16_t b = FoldLower(*text);
    if (a != b) return int{a} - int{b};
    if (!a) return 0;
  }
}

int32_t CZV_String16::FindText(CZV_String16View text, int32_t start) const {
  const int32_t length = GetLength();
  if (length == 0 || start < 0 || start > length) return -1;
  if (text.IsEmpty()) return start;
  // FindUnits answers an offset in the slice from start. Finding "c" from 3 in "abcabc" gives 2,
  // so the result is 5.
  const int32_t found = zv_string_detail::FindUnits(c_str() + start, length - start, text.GetPtr(), text.GetLength());
  return found < 0 ? -1 : start + found;
}

void CZV_String16::MapUnits(char16_t (*map)(char16_t)) {
  if (IsEmpty()) return;
  CopyBeforeWrite();
  // When no private block could be made, the text stays unchanged.
  if (!data_) return;
  char16_t* units = Units(data_);
  for (int32_t i = 0; i < data_->length; ++i) units[i] = map(units[i]);
}

void CZV_String16::MakeUpper() { MapUnits(FoldUpper); }

void CZV_String16::MakeLower() { MapUnits(FoldLower); }

void CZV_String16::TrimRight(const char16_t* set) {
  if (IsEmpty() || !set || !*set) return;
  const char16_t* units = c_str();
  int32_t end = GetLength();
  while (end > 0 && InSet(set, units[end - 1])) --end;
  // For example, "ab  " with set " " stops at end 2, and one Delete removes the 2 trailing units.
  if (end < GetLength()) Delete(end, GetLength() - end);
}

void CZV_String16::TrimLeft(const char16_t* set) {
  if (IsEmpty() || !set || !*set) return;
  const char16_t* units = c_str();
  int32_t start = 0;
  while (start < GetLength() && InSet(set, units[start])) ++start;
  if (start) Delete(0, start);
}

CZV_String16 ZV_ConcatString16(const CZV_String16& first, const CZV_String16& second) {
  return CZV_String16(first.GetView(), second.GetView());
}

int32_t ZV_ReverseFindChar16(const CZV_String16& text, char16_t unit) { return text.ReverseFind(unit); }
