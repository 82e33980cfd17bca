/*
 * Tests the printf-style formatter behind CZV_String8::Format and its two-pass C interface, where
 * ZV_FormatMeasure counts the units a format yields and ZV_FormatWrite writes them into a caller's
 * buffer. Helpers run each format through the string class, through snprintf, and through the
 * measure-then-write pair for char16_t formats, so results can be compared directly. The tests
 * cover random conversions against the C library, Windows-style size prefixes, width and precision
 * limits, refused conversions, the writer's capacity bound, and how the string's block is sized.
 */
#include "core/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/string8.h"
#include "core/tests/heap_fault.h"
#include "platform/codepage.h"

namespace {

// Builds the std::string from the explicit length rather than stopping at a zero unit, so an
// embedded zero in a result would still show up in comparisons.
std::string Text(const CZV_String8& s) { return std::string(s.c_str(), static_cast<size_t>(s.GetLength())); }

// A failed Format call is tagged with its format in the test log; the string's text is returned
// either way so the comparison still runs.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  CZV_String8 s;
  EXPECT_TRUE(s.Format(format, args...)) << format;
  return Text(s);
}

// The first snprintf, with a null buffer, only measures; the second is given n + 1 so its
// terminating zero lands in the std::string's own terminator slot.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

// Drives the C interface the way a caller would: measure first, then either take the message text
// ZV_FormatMessage gives for the result, or, on Ok, write exactly the measured number of units.
std::u16string Wide(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  size_t length = 0;
  std::u16string out;
  const ZV_FormatResult measured = ZV_FormatMeasure(format, args, &length);
  if (const char16_t* message = ZV_FormatMessage<char16_t>(measured)) {
    out = message;
  } else if (measured == ZV_FormatResult::Ok) {
    // resize gives length units plus the string's terminator slot, and that slot receives the
    // writer's zero unit at index length.
    out.resize(length);
    size_t written = 0;
    EXPECT_EQ(ZV_FormatWrite(format, args, out.data(), length, &written), ZV_FormatResult::Ok);
    EXPECT_EQ(written, length);
  }
  va_end(args);
  return out;
}

// Single conversions of the portable subset, with random flags, widths and
// precisions, against the C library.
TEST(FormatTest, PortableConversionsMatchPrintf) {
  // A fixed seed produces the same 20000 formats on every run, so a failure logged with its format
  // can be reproduced.
  std::mt19937 rng(99);
  const int ints[] = {0, 1, -1, 7, -42, 255, 65535, 123456789, INT_MAX, INT_MIN};
  const double doubles[] = {0.0,     -0.0,    1.0,     -1.5,    3.14159265358979,
                            1e-300,  1e308,   DBL_MAX, 123456.789e10, -2.5e-5,
                            0.5,     9.9999999, std::numeric_limits<double>::infinity()};
  const char* strings[] = {"", "a", "hello", "a longer text of some length"};
  // Each allowed flag is taken with probability one third, in the order given, so a format may get
  // none, some or all of them.
  auto pick_flags = [&](const char* allowed) {
    std::string flags;
    for (const char* f = allowed; *f; ++f) {
      if (rng() % 3 == 0) flags += *f;
    }
    return flags;
  };
  // Width 0..29 and precision 0..24 each appear half the time; %c gets no precision.
  auto width_precision = [&](bool precision_allowed) {
    std::string wp;
    if (rng() % 2) wp += std::to_string(rng() % 30);
    if (precision_allowed && rng() % 2) wp += "." + std::to_string(rng() % 25);
    return wp;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string format;
    switch (rng() % 5) {
      case 0: {
        const char conversion = "diuxXo"[rng() % 6];
        const bool is_signed = conversion == 'd' || conversion == 'i';
        // Flag sets depend on the conversion: '+' and ' ' go only with d and i, '#' only with the
        // others.
        format = "[%" + pick_flags(is_signed ? "-+ 0" : "-0#") + width_precision(true) + conversion + "]";
        const int v = ints[rng() % 10];
        ASSERT_EQ(Format(format.c_str(), v), Printf(format.c_str(), v)) << format << " " << v;
        break;
      }
      case 1: {
        const char* conversion = rng() % 2 ? "f" : "lf";
        format = "%" + pick_flags("-+ 0#") + width_precision(true) + conversion;
        const double v = doubles[rng() % 13];
        ASSERT_EQ(Format(format.c_str(), v), Printf(format.c_str(), v)) << format << " " << v;
        break;
      }
      case 2: {
        const char conversion = "eEgG"[rng() % 4];
        format = "x%" + pick_flags("-+ 0#") + width_precision(true) + conversion + "y";
        const double v = doubles[rng() % 13];
        ASSERT_EQ(Format(format.c_str(), v), Printf(format.c_str(), v)) << format << " " << v;
        break;
      }
      case 3: {
        format = "<%" + pick_flags("-") + width_precision(true) + "s>";
        const char* v = strings[rng() % 4];
        ASSERT_EQ(Format(format.c_str(), v), Printf(format.c_str(), v)) << format << " " << v;
        break;
      }
      case 4: {
        format = "%" + pick_flags("-") + width_precision(false) + "c";
        // Passed as int, the type a char argument promotes to through varargs.
        const int v = "aZ~ "[rng() % 4];
        ASSERT_EQ(Format(format.c_str(), v), Printf(format.c_str(), v)) << format << " " << v;
        break;
      }
    }
  }
  // '*' takes width and precision from the arguments: width 6 pads 42 with four spaces, and width
  // 5 with precision 2 left-aligns "ab" in five columns.
  EXPECT_EQ(Format("%d:%s:%5.2f:%c:%x%%", 3, "ab", 2.5, 'z', 255u), "3:ab: 2.50:z:ff%");
  EXPECT_EQ(Format("%*d|%-*.*s|", 6, 42, 5, 2, "abcdef"), "    42|ab   |");
}

TEST(FormatTest, ExamplesWithWindowsMeanings) {
  EXPECT_EQ(Format("%d:%d", 3, 4), "3:4");
  EXPECT_EQ(Format("<%02X>", 10), "<0A>");
  EXPECT_EQ(Format("%I64d|%I64x|%lld", -9000000000LL, 0x123456789ALL, 1LL << 40),
            "-9000000000|123456789a|1099511627776");
  EXPECT_EQ(Format("%I32d %ld %lu", 5, -6, 7u), "5 -6 7");  // long is 32 bits, as on Windows
  // h truncates to 16 bits before printing: 70000 - 65536 = 4464, 65537 becomes 1, and 0x12345
  // becomes 2345.
  EXPECT_EQ(Format("%hd %hu %hx", 70000, 65537, 0x12345), "4464 1 2345");
  EXPECT_EQ(Format("%Lf %Fs %Nd", 1.5, "far", 7), "1.500000 far 7");  // F, L, N ignored
  // In a narrow format h and l name the text type outright, while S and C without a prefix read
  // char16_t.
  EXPECT_EQ(Format("[%hs][%ls][%S][%hS][%lS]", "a", u"b", u"c", "d", u"e"), "[a][b][c][d][e]");
  EXPECT_EQ(Format("[%hc][%lc][%C][%hC][%3C][%-3c]", 'a', u'b', u'c', 'd', u'e', 'f'), "[a][b][c][d][  e][f  ]");
  // Null text prints as (null), and precision and width then apply to that text as to any other:
  // precision 3 keeps "(nu", width 8 adds two spaces.
  EXPECT_EQ(Format("[%s][%S][%.3s][%8s]", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr),
                   static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)),
            "[(null)][(null)][(nu][  (null)]");
  EXPECT_EQ(Format("[%05s][%-05s]", "ab", "ab"), "[000ab][ab   ]");  // zeros pad text too
  // %% ignores flags and width given to it, so each conversion prints a single %.
  EXPECT_EQ(Format("%5%|%-+ #0%"), "%|%");
  EXPECT_EQ(Format("%E %a %A", 1.5, 1.0, 1.0), Printf("%E %a %A", 1.5, 1.0, 1.0));
  EXPECT_EQ(Format("%.3s", "abcdef"), "abc");
  // The array has no zero unit, so the formatter must read no more units than the precision
  // allows.
  char unterminated[3] = {'x', 'y', 'z'};  // a precision bounds the read
  EXPECT_EQ(Format("%.2s", unterminated), "xy");

  const void* pointer = reinterpret_cast<const void*>(uintptr_t{0xBEEF});
  // %p prints uppercase hex zero-padded to two digits per pointer byte: with 8-byte pointers,
  // 0xBEEF gets 2 * 8 - 4 = 12 leading zeros.
  const std::string digits = std::string(2 * sizeof(void*) - 4, '0') + "BEEF";
  EXPECT_EQ(Format("%p", pointer), digits);
  // A width pads around those zero-padded digits with spaces, on the left by default and on the
  // right with '-'.
  EXPECT_EQ(Format("[%*p]", static_cast<int>(digits.size() + 2), pointer), "[  " + digits + "]");
  EXPECT_EQ(Format("[%-*p]", static_cast<int>(digits.size() + 1), pointer), "[" + digits + " ]");
}

TEST(FormatTest, BadWidthAndPrecision) {
  // A refused width or precision leaves the message text in the string in place of output; 131072
  // is the largest value accepted, as the last lines check.
  EXPECT_EQ(Format("%200000d", 1), "Bad width");
  EXPECT_EQ(Format("%*d", 200000, 1), "Bad width");
  // A negative '*' width is refused rather than taken as '-' with its absolute value.
  EXPECT_EQ(Format("%*d", -5, 1), "Bad width");
  // 4294967297 is 2^32 + 1, which would wrap to 1 in 32-bit arithmetic; the parser has to detect
  // the overflow.
  EXPECT_EQ(Format("a%4294967297d", 1), "Bad width");  // no wrap to a small width
  EXPECT_EQ(Format("%.*f", -1, 1.0), "Bad precision");
  EXPECT_EQ(Format("%.200000f", 1.0), "Bad precision");
  // 0x20001 is 131073, one above the limit, and it is still refused after an earlier conversion
  // has produced output.
  EXPECT_EQ(Format("%d %.*s", 1, 0x20001, "x"), "Bad precision");
  EXPECT_EQ(Format("%300s%200000d", "x", 1), "Bad width");  // found after a long text
  // The limits themselves are allowed.
  EXPECT_EQ(Format("%131072d", 1).size(), 131072u);
  // 1.0 at precision 131072 is "1", a point and 131072 zeros: 131074 units.
  EXPECT_EQ(Format("%.131072f", 1.0).size(), 131074u);
  // The char16_t path returns the same message text through ZV_FormatMessage.
  EXPECT_EQ(Wide(u"%*d", -1, 5), u"Bad width" + std::u16string());
}

// Conversions whose text an estimate would undersize: every one must come out
// exactly as the C library writes it (the ASan build sees any overflow).
TEST(FormatTest, LongResultsAreMeasuredExactly) {
  EXPECT_EQ(Format("%.200e", 1e308), Printf("%.200e", 1e308));
  EXPECT_EQ(Format("%.101f", 1e308), Printf("%.101f", 1e308));
  // This result is a sign, 309 integer digits, a point and 131072 decimals, far more than a
  // per-conversion estimate allows.
  EXPECT_EQ(Format("%.131072f", -DBL_MAX), Printf("%.131072f", -DBL_MAX));
  EXPECT_EQ(Format("%131072.131072e", DBL_MIN), Printf("%131072.131072e", DBL_MIN));
  EXPECT_EQ(Format("%.40d", -1), Printf("%.40d", -1));
  EXPECT_EQ(Format("%#.100o", 8u), Printf("%#.100o", 8u));
  // Zero padding goes between the sign and the digits across the whole 131072-unit width.
  EXPECT_EQ(Format("%+0131072.3f", 1.0), Printf("%+0131072.3f", 1.0));
  const std::string plain(100000, 'p');  // sized as k*(k+1)/2 it once was huge; now exact
  // The 200001-unit result checks that literal text around a conversion is counted exactly once in
  // the measured size.
  EXPECT_EQ(Format((plain + "%d" + plain).c_str(), 5), plain + "5" + plain);
  EXPECT_EQ(Format("%.100f|%.60e|%.100f|%.60e", 1e300, -1e300, DBL_MAX, DBL_MIN),
            Printf("%.100f|%.60e|%.100f|%.60e", 1e300, -1e300, DBL_MAX, DBL_MIN));
}

TEST(FormatTest, WideTextThroughAMultiByteCodePage) {
  // The ANSI code page is global state, so it is saved here and restored at the end for the tests
  // that follow.
  const uint32_t saved = platform::AnsiCodePage();
  platform::SetAnsiCodePage(platform::kCodePageUtf8);
  // Two UTF-16 units become five bytes; the width pads the converted text.
  EXPECT_EQ(Format("[%S][%8ls][%-7S][%C]", u"\u00e9\u20ac", u"\u00e9\u20ac", u"\u00e9\u20ac", u'\u20ac'),
            "[\xC3\xA9\xE2\x82\xAC][   \xC3\xA9\xE2\x82\xAC][\xC3\xA9\xE2\x82\xAC  ][\xE2\x82\xAC]");
  // The precision counts units of the argument.
  EXPECT_EQ(Format("[%.1S]", u"\u20ac\u20ac"), "[\xE2\x82\xAC]");
  const std::u16string many(5000, u'\u4E2D');
  // Each of the 5000 units converts to three bytes, giving 15000.
  EXPECT_EQ(Format("%S", many.c_str()).size(), 15000u);
  // In a char16_t format the roles swap: %S and %hs read narrow text converted through the code
  // page, while %s and %c read char16_t.
  EXPECT_EQ(Wide(u"[%S][%hs][%s][%c][%C]", "\xE2\x82\xAC", "\xC3\xA9", u"w", u'x', 'y'), u"[\u20ac][\u00e9][w][x][y]");
  platform::SetAnsiCodePage(1252);
  EXPECT_EQ(Format("%S", u"\u20ac\u4E2D"), "\x80?");
  platform::SetAnsiCodePage(saved);
}

TEST(FormatTest, RefusedConversionsConsumeNothingAndEmptyTheString) {
  // Each format holds a conversion the formatter refuses: %n, unknown letters, size prefixes on
  // conversions they do not fit, a bare I, and '*' followed by digits.
  const char* refused[] = {"%n", "%d %n", "%k", "%y%d", "%I64s", "%I64c", "%I32S", "%I64f", "%I%d", "%*5d", "%w"};
  for (const char* format : refused) {
    int written = 77;
    CZV_String8 s("previous");
    // written stays 77, so the pointer argument is never written through, and the earlier content
    // is cleared on refusal.
    EXPECT_FALSE(s.Format(format, 1, 2, &written)) << format;
    EXPECT_TRUE(s.IsEmpty()) << format;
    EXPECT_EQ(written, 77);
  }
  // Refusal gives neither message text nor Ok, so Wide leaves its result empty.
  EXPECT_EQ(Wide(u"%n", nullptr), u"");
  size_t length = 99;
  // A null format is refused before any argument is read, and the length output is set to zero
  // rather than left at 99.
  va_list none{};
  EXPECT_EQ(ZV_FormatMeasure<char>(nullptr, none, &length), ZV_FormatResult::BadConversion);
  EXPECT_EQ(length, 0u);
  // A format that ends inside a conversion drops it.
  EXPECT_EQ(Format("abc%"), "abc");
  EXPECT_EQ(Format("abc%-08.3"), "abc");
  EXPECT_EQ(Format("abc%I64"), "abc");
  EXPECT_EQ(Format(""), "");
}

TEST(FormatTest, WriterNeverPassesItsCapacity) {
  // The arguments give more text when written than the capacity allows.
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  size_t written = 0;
  auto write = [&](const char* format, ...) {
    va_list args;
    va_start(args, format);
    const ZV_FormatResult result = ZV_FormatWrite(format, args, buffer, 4, &written);
    va_end(args);
    return result;
  };
  EXPECT_EQ(write("%s", "abcdefgh"), ZV_FormatResult::NoRoom);
  EXPECT_EQ(write("%d", 123456789), ZV_FormatResult::NoRoom);
  EXPECT_EQ(write("ab%5c", 'x'), ZV_FormatResult::NoRoom);
  EXPECT_EQ(write("abcdefg"), ZV_FormatResult::NoRoom);
  EXPECT_EQ(buffer[5], '#');  // the zero unit lands at most at [capacity]
  // Output that fills the capacity exactly, four units, succeeds and gets its terminator at [4].
  EXPECT_EQ(write("%4d", 12), ZV_FormatResult::Ok);
  EXPECT_STREQ(buffer, "  12");
}

TEST(FormatTest, StringFormatRules) {
  CZV_String8 s("old text");
  // The arguments come from the string being formatted, so its old text must stay readable until
  // the new text is complete.
  ASSERT_TRUE(s.Format("[%s|%s]", s.c_str(), s.Mid(4).c_str()));  // arguments from the string itself
  EXPECT_EQ(s, "[old text|text]");
  // %c with 0 writes a zero unit, and the string's length ends there.
  ASSERT_TRUE(s.Format("ab%cde", 0));  // the text ends at the first zero
  EXPECT_EQ(s, "ab");
  ASSERT_TRUE(s.Format("%s", ""));
  EXPECT_TRUE(s.IsEmpty());
  // Empty output leaves the string with no block at all.
  EXPECT_EQ(s.GetCapacity(), 0);
  ASSERT_TRUE(s.Format("%c", 0));
  EXPECT_EQ(s.GetCapacity(), 0);
  ASSERT_TRUE(s.Format("%5.1f", 2.25));
  // Width 5 gives a five-unit text, and the block holds exactly that with no spare capacity.
  EXPECT_EQ(s.GetCapacity(), 5);  // a block of exactly the text
  ScopedHeapFault heap;
  ASSERT_TRUE(s.Format("%.3000f", 1.0));
  EXPECT_EQ(heap.allocations, 1);  // one block; the number was written straight into it
  // 1.0 at precision 3000 is "1", a point and 3000 zeros.
  EXPECT_EQ(s.GetLength(), 3002);
}

}  // namespace
