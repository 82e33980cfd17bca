// Wide text to and from the system's ANSI code page.
#include <gtest/gtest.h>

#include <string>

#include "pagewright/text/ansi_text.h"
#include "platform/codepage.h"

namespace pagewright {
namespace {

class AnsiTextTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetAnsiCodePage(0); }
};

TEST_F(AnsiTextTest, TheWesternCodePageConvertsItsCharactersBothWays) {
  platform::SetAnsiCodePage(1252);
  // U+20AC and U+0152 sit in 1252's 0x80 row, U+00E9 keeps its value.
  const std::u16string wide = u"Caf\u00e9 \u20ac\u0152";
  const std::string ansi = "Caf\xe9 \x80\x8c";
  EXPECT_EQ(WideToAnsi(wide), ansi);
  EXPECT_EQ(AnsiToWide(ansi), wide);
  std::string out;
  EXPECT_TRUE(WideToAnsiExactly(wide, &out));
  EXPECT_EQ(out, ansi);
  EXPECT_EQ(WideToAnsi(u""), "");
  EXPECT_EQ(AnsiToWide(""), u"");
  EXPECT_TRUE(WideToAnsiExactly(u"", &out));
  EXPECT_EQ(out, "");
}

TEST_F(AnsiTextTest, ACharacterTheCodePageLacksIsNoExactConversion) {
  platform::SetAnsiCodePage(1252);
  // U+0141 is not in 1252 and must not turn into the "L" it looks like.
  EXPECT_EQ(WideToAnsi(u"\u0141\u00f3d\u017a"), "?\xf3\x64?");
  std::string out;
  EXPECT_FALSE(WideToAnsiExactly(u"\u0141\u00f3d\u017a", &out));
  EXPECT_EQ(out, "?\xf3\x64?");
  // A real question mark is exact; a lone surrogate is not.
  EXPECT_TRUE(WideToAnsiExactly(u"why?", &out));
  EXPECT_FALSE(WideToAnsiExactly(std::u16string(1, u'\xd800'), &out));
}

TEST_F(AnsiTextTest, TheSettingChoosesTheCodePage) {
  platform::SetAnsiCodePage(1250);
  std::string out;
  EXPECT_TRUE(WideToAnsiExactly(u"\u0141\u00f3d\u017a", &out));
  EXPECT_EQ(out, "\xa3\xf3\x64\x9f");
  platform::SetAnsiCodePage(932);
  // Shift-JIS: two bytes a character.
  EXPECT_TRUE(WideToAnsiExactly(u"\u65e5\u672c", &out));
  EXPECT_EQ(out, "\x93\xfa\x96\x7b");
  EXPECT_EQ(AnsiToWide("\x93\xfa\x96\x7b"), u"\u65e5\u672c");
  EXPECT_FALSE(WideToAnsiExactly(u"\u0141", &out));
}

}  // namespace
}  // namespace pagewright
