/*
 * Checks CZV_String16 through its public calls: empty construction, copy-on-write sharing,
 * ordering and case-insensitive comparison, search and in-place edits, the wide formatter, and
 * conversion between byte and wide text through code-page maps. A ScopedHeapFault watches every
 * heap request, so the tests can count allocations and reallocations, read requested block sizes
 * and force a request to fail. Text() copies exactly GetLength() units out of c_str(), so embedded
 * zero units are compared instead of cutting the text short.
 */
#include "core/string16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/codepage_map.h"
#include "core/tests/heap_fault.h"
#include "platform/codepage.h"

namespace {

std::u16string Text(const CZV_String16& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.GetLength())); }

TEST(String16Test, ConstructionSharingAndBlockSize) {
  ScopedHeapFault heap;
  // Each listed way of making an empty string must give capacity 0 with no heap call at all: no
  // text, empty text, null with length -1, a zero length that ignores its text, and FromTextIf
  // with a false condition or a null text.
  const CZV_String16 empties[] = {CZV_String16(), CZV_String16(u""), CZV_String16(nullptr, -1), CZV_String16(u"ab", 0),
                                  CZV_String16::FromTextIf(u"x", false), CZV_String16::FromTextIf(nullptr, true)};
  for (const CZV_String16& s : empties) {
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetCapacity(), 0);
  }
  EXPECT_EQ(heap.allocations, 0);
  // Length 4 takes only "hell" from the five-unit literal, so capacity is 4 and the block request
  // is 2 * 4 + 14 = 22 bytes.
  const CZV_String16 s(u"hello", 4);
  EXPECT_EQ(heap.sizes.back(), 2u * 4 + 14);  // 2 * capacity + 14 bytes
  // Clone shares the block, so both strings point at the same units until MakeUpper gives copy its
  // own block, and s keeps "hell".
  CZV_String16 copy = s.Clone();
  EXPECT_EQ(copy.c_str(), s.c_str());
  copy.MakeUpper();
  EXPECT_EQ(Text(s), u"hell");
  EXPECT_EQ(Text(copy), u"HELL");
  EXPECT_EQ(Text(CZV_String16::FromTextIf(u"x", true)), u"x");
  // operator+ chains a single unit, a C string and another string in any mix: "hell" + '!' + "?" +
  // "HELL".
  EXPECT_EQ(Text(s + u'!' + u"?" + copy), u"hell!?HELL");
  EXPECT_EQ(Text(ZV_ConcatString16(s, CZV_String16())), u"hell");
  EXPECT_EQ(Text(u'[' + s), u"[hell");

  // Block arithmetic is wide: a capacity whose byte size passes the int range
  // is refused before the heap is asked.
  CZV_String16 huge(u"keep");
  // Allocations and reallocations are summed, so a refused GetBuffer must leave the total exactly
  // as it was.
  const int before = heap.allocations + heap.reallocations;
  // 0x7FFFFFF0 units need about twice that many bytes, above INT32_MAX, so GetBuffer returns null
  // and the old text stays.
  EXPECT_EQ(huge.GetBuffer(0x7FFFFFF0), nullptr);
  EXPECT_EQ(heap.allocations + heap.reallocations, before);
  EXPECT_EQ(Text(huge), u"keep");
}

TEST(String16Test, Comparisons) {
  const CZV_String16 empty;
  const CZV_String16 abc(u"abc");
  struct Case {
    const CZV_String16* s;
    const char16_t* text;
    int compare_text;
    int no_case_sign;
  };
  // compare_text is the exact CompareText result, and only the sign of CompareNoCase is checked.
  // "abc" against "ABC" gives 1 from CompareText, because lower-case units are larger, but 0
  // without case. A null text counts as empty.
  const Case cases[] = {
      {&abc, u"abd", -1, -1},  {&abc, u"abc", 0, 0},   {&abc, u"ab", 1, 1},     {&abc, u"ABC", 1, 0},
      {&abc, u"ABd", 1, -1},   {&empty, u"a", -1, -1}, {&empty, u"", 0, 0},     {&empty, nullptr, 0, 0},
      {&abc, u"\xFFFF", -1, -1},  // units compare unsigned
      // Folding is to lower case: "_" (5F) sorts before "a" but after "A".
      {&abc, u"_", 1, 1},
  };
  for (const Case& c : cases) {
    // The UTF-8 form of the string identifies the failing case in the message.
    EXPECT_EQ(c.s->CompareText(c.text), c.compare_text) << c.s->UTF8Encode().c_str();
    const int no_case = c.s->CompareNoCase(c.text);
    // (x > 0) - (x < 0) turns any magnitude into -1, 0 or 1 before comparing.
    EXPECT_EQ((no_case > 0) - (no_case < 0), c.no_case_sign) << c.s->UTF8Encode().c_str();
  }
  // The empty string answers exactly -1, whatever the text's first unit.
  EXPECT_EQ(empty.CompareNoCase(u"a"), -1);
  EXPECT_EQ(empty.CompareNoCase(u"\xFFFF"), -1);
  EXPECT_EQ(empty.Compare(abc), -1);
  EXPECT_EQ(abc.Compare(empty), 1);
  EXPECT_EQ(empty.Compare(CZV_String16()), 0);
  // When one string is a prefix of the other, the shorter one orders first: "abc" before "abcd".
  EXPECT_EQ(abc.Compare(CZV_String16(u"abcd")), -1);
  EXPECT_TRUE(empty.EqualText(nullptr));
  EXPECT_TRUE(abc == u"abc");
  EXPECT_TRUE(abc != u"ab");
  // Case rules of the C runtime's default locale: ASCII letters only.
  EXPECT_EQ(CZV_String16(u"\u00E9").CompareNoCase(u"\u00C9"), 0xE9 - 0xC9);
}

TEST(String16Test, SearchAndChange) {
  const CZV_String16 s(u"C:\\Docs\\Report.Final.PDF");
  // The path has dots at 14 and 20, and the reverse search returns the last one. An empty string
  // gives -1.
  EXPECT_EQ(ZV_ReverseFindChar16(s, u'.'), 20);
  EXPECT_EQ(ZV_ReverseFindChar16(CZV_String16(), u'.'), -1);
  // The search starts at index 3, past the backslash at 2, so it finds the one at 7. A start past
  // the end gives -1.
  EXPECT_EQ(s.FindChar(u'\\', 3), 7);
  EXPECT_EQ(s.FindChar(u'\\', 100), -1);
  EXPECT_EQ(s.FindText(u"Final"), 15);
  // An empty needle matches at the start index itself, here 4, when there is text. On an empty
  // string it gives -1 instead.
  EXPECT_EQ(s.FindText(u"", 4), 4);
  EXPECT_EQ(s.FindText(u"x"), -1);
  EXPECT_EQ(s.FindText(u"F", 25), -1);
  EXPECT_EQ(CZV_String16().FindText(u""), -1);

  // Mid(21) takes from the 'P' after the last dot to the end, giving "PDF".
  CZV_String16 ext = s.Mid(21);
  ext.MakeLower();
  EXPECT_EQ(Text(ext), u"pdf");
  CZV_String16 mixed(u"\u00C4bC-\u00E4");
  mixed.MakeLower();
  EXPECT_EQ(Text(mixed), u"\u00C4bc-\u00E4");

  CZV_String16 t(u"  \t value \t ");
  // The argument is a set of units, any of which is stripped from that end, not a sequence to
  // match.
  t.TrimRight(u" \t");
  EXPECT_EQ(Text(t), u"  \t value");
  t.TrimLeft(u" \t");
  EXPECT_EQ(Text(t), u"value");
  t.TrimLeft(u"");
  EXPECT_EQ(Text(t), u"value");
  // Every unit of "value" is in the set, so trimming from the right empties the string.
  t.TrimRight(u"aeluv");
  EXPECT_TRUE(t.IsEmpty());

  CZV_String16 r(u"a.b.c");
  // Replace returns the number of matches, and a null replacement deletes each match.
  EXPECT_EQ(r.Replace(u".", u"::"), 2);
  EXPECT_EQ(Text(r), u"a::b::c");
  EXPECT_EQ(r.Replace(u"::", nullptr), 2);
  EXPECT_EQ(Text(r), u"abc");
  // Delete clamps the count to what lies after index 1 and returns the new length, 1. Remove then
  // drops the lone 'a' and returns the number it removed.
  EXPECT_EQ(r.Delete(1, 100), 1);
  EXPECT_EQ(r.Remove(u'a'), 1);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(Text(s.Left(2)), u"C:");
  EXPECT_EQ(Text(s.Right(3)), u"PDF");
}

TEST(String16Test, WideFormatter) {
  CZV_String16 s;
  // In the wide formatter %s takes wide text and %S byte text, %hs and %ls force byte and wide
  // text, and %c takes a wide unit.
  ASSERT_TRUE(s.Format(u"%s|%S|%hs|%ls|%c|%d", u"wide", "bytes", "h", u"l", u'\u00E9', -42));
  EXPECT_EQ(Text(s), u"wide|bytes|h|l|\u00E9|-42");
  // A negative * width or precision puts a fixed message in place of the output, and Format still
  // returns true.
  ASSERT_TRUE(s.Format(u"%*d", -1, 5));
  EXPECT_EQ(Text(s), u"Bad width");
  ASSERT_TRUE(s.Format(u"%.*f", -1, 1.0));
  EXPECT_EQ(Text(s), u"Bad precision");
  // %I64d reads a 64-bit argument: -(2^40) = -1099511627776.
  ASSERT_TRUE(s.Format(u"%I64d", -(int64_t{1} << 40)));
  EXPECT_EQ(Text(s), u"-1099511627776");
  // "%f" is measured exactly, however long the fixed-point text.
  for (const auto& [format, value] : {std::pair{"%.100f", 1e300}, std::pair{"%300.200f", -1.5e308}}) {
    // The longest case is about 511 characters (sign, 309 digits, point, 200 decimals), well
    // inside 1200 bytes.
    char expected[1200];
    const int n = std::snprintf(expected, sizeof expected, format, value);
    std::u16string wide_format(format, format + std::char_traits<char>::length(format));
    ASSERT_TRUE(s.Format(wide_format.c_str(), value));
    ASSERT_EQ(s.GetLength(), n);
    EXPECT_EQ(Text(s), std::u16string(expected, expected + n));
    EXPECT_EQ(s.GetCapacity(), n);
  }
}

TEST(String16Test, CodePageMaps) {
  // 1252 and 65001 have no map. 0 gives the default map, which has no get_code_page routine.
  EXPECT_EQ(ZV_GetCodePageMap(1252), nullptr);
  EXPECT_EQ(ZV_GetCodePageMap(65001), nullptr);
  const ZV_CodePageMap* def = ZV_GetCodePageMap(0);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->get_code_page, nullptr);
  // Each of the four maps reports its own number but uses the default map's to_wide routine.
  for (uint32_t cp : {932u, 936u, 949u, 950u}) {
    const ZV_CodePageMap* map = ZV_GetCodePageMap(cp);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->get_code_page(map), cp);
    EXPECT_EQ(map->to_wide, def->to_wide);
  }
  // Null and the default map follow the ANSI setting.
  EXPECT_EQ(Text(CZV_String16::ConvertFrom(CZV_String8("\x80\xE9"), nullptr)), u"\u20AC\u00E9");
  EXPECT_EQ(CZV_String8::FromWide(u"\u20AC\u00E9"), "\x80\xE9");
  // While the ANSI setting is 932, FromLocal and FromWideString use that code page. It is set back
  // to 0 before the explicit-map cases.
  platform::SetAnsiCodePage(932);
  EXPECT_EQ(Text(CZV_String16::FromLocal("\x93\xFA\x96\x7B")), u"\u65E5\u672C");
  EXPECT_EQ(CZV_String8::FromWideString(CZV_String16(u"\u65E5\u672C")), "\x93\xFA\x96\x7B");
  platform::SetAnsiCodePage(0);
  // With an explicit map, conversion uses that map's code page, whatever the ANSI setting.
  EXPECT_EQ(Text(CZV_String16::ConvertFrom(CZV_String8("\xA4@"), ZV_GetCodePageMap(950))), u"\u4E00");
  EXPECT_EQ(CZV_String8::ConvertFrom(CZV_String16(u"\uAC00"), ZV_GetCodePageMap(949)), "\xB0\xA1");
  EXPECT_EQ(CZV_String8::ConvertFrom(CZV_String16(u"\u4E2D"), ZV_GetCodePageMap(936)), "\xD6\xD0");
  // Embedded zero bytes convert like any other; empty input gives empty output.
  EXPECT_EQ(Text(CZV_String16::ConvertFrom(CZV_String8("a\0b", 3))), std::u16string(u"a\0b", 3));
  EXPECT_TRUE(CZV_String16::ConvertFrom(CZV_String8()).IsEmpty());
  // A failed allocation gives the empty string.
  ScopedHeapFault heap;
  // FailAfter(0, ...) makes the next heap request fail, so FromLocal gets no block.
  heap.FailAfter(0, true);
  EXPECT_TRUE(CZV_String16::FromLocal("abc").IsEmpty());
}

}  // namespace
