// Code pages of characters, charsets of code pages, the standard font names
// and the system's faces by charset.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pagewright/shell/code_pages.h"
#include "platform/font_catalogue.h"
#include "platform/tests/fc_list.h"

namespace pagewright {
namespace {

using platform::testing::FcListCovers;

// The cases sit on the edges of ranges, where the first range that holds a character decides its
// code page: 0x011F gives 1254 but 0x0110 gives 1250, and 0x216B gives 936 while 0x216C, one past
// it, gives 0xFFFF. 0xFFFF is the expected result for any character no range holds, including
// every character above 0xFFFF.
TEST(CodePagesTest, CharactersTakeTheFirstRangeThatHoldsThem) {
  const struct {
    uint32_t character;
    uint32_t code_page;
  } kCases[] = {
      {0x0041, 1252}, {0x00FF, 1252}, {0x011F, 1254}, {0x0110, 1250}, {0x0130, 1254}, {0x015F, 1254},
      {0x0160, 1250}, {0x024F, 1250}, {0x0250, 0xFFFF}, {0x0391, 1253}, {0x0416, 1251}, {0x05D0, 1255},
      {0x0627, 1256}, {0x0915, 0xFFFF}, {0x0E01, 874}, {0x1EA0, 1258}, {0x1F00, 1253}, {0x216B, 936},
      {0x216C, 0xFFFF}, {0x2190, 949}, {0x219A, 0xFFFF}, {0x2460, 932}, {0x2474, 936}, {0x24E9, 949},
      {0x2574, 0xFFFF}, {0x2580, 0xFFFF}, {0x3042, 932}, {0x30FF, 932}, {0x3105, 936}, {0x3131, 949},
      {0x3388, 949}, {0x4E00, 936}, {0x9FA5, 936}, {0x9FA6, 0xFFFF}, {0xAC00, 949}, {0xE815, 936},
      {0xF900, 949}, {0xFA0C, 936}, {0xFA0E, 932}, {0xFB50, 1256}, {0xFE70, 1256}, {0xFF01, 936},
      {0xFF61, 932}, {0xFFA0, 0xFFFF}, {0x10000, 0xFFFF}, {0x10FFFD, 0xFFFF},
  };
  // std::hex makes a failure print the character in hex, matching how the table is written.
  for (const auto& c : kCases) EXPECT_EQ(CodePageFromUnicode(c.character), c.code_page) << std::hex << c.character;
}

// Code pages missing from the table, such as 0, 65001 and 0xFFFF, all expect charset 1.
TEST(CodePagesTest, CodePagesGiveTheirCharsetsAndOthersTheDefault) {
  const struct {
    uint32_t code_page;
    int32_t charset;
  } kCases[] = {{1252, 0},  {0, 1},      {42, 2},     {10000, 77}, {10007, 89}, {932, 128}, {949, 129},
                {1361, 130}, {936, 134}, {950, 136},  {1253, 161}, {1254, 162}, {1258, 163}, {1255, 177},
                {1256, 178}, {1257, 186}, {1251, 204}, {874, 222},  {1250, 238}, {437, 254},  {850, 255},
                {65001, 1}, {0xFFFF, 1}, {10004, 84}};
  for (const auto& c : kCases) EXPECT_EQ(CharsetFromCodePage(c.code_page), c.charset) << c.code_page;
}

// The name must match exactly: a lower-case first letter, a known suffix, one extra letter or an
// empty name each give 0.
TEST(CodePagesTest, StandardFontNamesCompareWholeAndWithCase) {
  EXPECT_EQ(IsStandardFontName(u"Helvetica"), 1);
  EXPECT_EQ(IsStandardFontName(u"ZapfDingbats"), 1);
  EXPECT_EQ(IsStandardFontName(u"Times-BoldItalic"), 1);
  EXPECT_EQ(IsStandardFontName(u"helvetica"), 0);
  EXPECT_EQ(IsStandardFontName(u"Helvetica-Narrow"), 0);
  EXPECT_EQ(IsStandardFontName(u"Helveticax"), 0);
  EXPECT_EQ(IsStandardFontName(u""), 0);
}


// For these faces the expected answer is read from fc-list's language coverage of the installed
// fonts, so it follows the machine: charset 204 is checked against "ru", 178 against "ar" and 128
// against "ja".
TEST(CodePagesTest, SystemFacesHaveTheCharsetsTheSystemEnumerates) {
  EXPECT_EQ(SystemFontHasCharset(u"Liberation Sans", 204), FcListCovers("Liberation Sans", "ru") ? 1 : 0);
  EXPECT_EQ(SystemFontHasCharset(u"Liberation Sans", 178), FcListCovers("Liberation Sans", "ar") ? 1 : 0);
  EXPECT_EQ(SystemFontHasCharset(u"DejaVu Sans", 178), FcListCovers("DejaVu Sans", "ar") ? 1 : 0);
  EXPECT_EQ(SystemFontHasCharset(u"WenQuanYi Micro Hei", 128), FcListCovers("WenQuanYi Micro Hei", "ja") ? 1 : 0);
  // The Windows names, by their table: a CJK name has its charset and 0 only.
  EXPECT_EQ(SystemFontHasCharset(u"MS Mincho", 128), 1);
  EXPECT_EQ(SystemFontHasCharset(u"MS Mincho", 0), 1);
  EXPECT_EQ(SystemFontHasCharset(u"MS Mincho", 134), 0);
  EXPECT_EQ(SystemFontHasCharset(u"SimSun", 134), 1);
  EXPECT_EQ(SystemFontHasCharset(u"Gulim", 129), 1);
  EXPECT_EQ(SystemFontHasCharset(u"PMingLiU", 136), 1);
  EXPECT_EQ(SystemFontHasCharset(u"Arial", 0), 1);
  // A face that is in neither the table nor the system gives 0, even for charset 0.
  EXPECT_EQ(SystemFontHasCharset(u"No Such Face", 0), 0);
}

}  // namespace
}  // namespace pagewright
