// Break classes of code units and the six-rule break decision.
#include <gtest/gtest.h>

#include <set>

#include "pagewright/text/line_break.h"
#include "pagewright/text/provider.h"

namespace pagewright {
namespace {

// The printable ASCII members of each class, written out from the class
// summary rather than from the entry table the code holds.
TEST(BreakClassesTest, AsciiMembers) {
  const std::set<char16_t> opening = {0x28, 0x5B, 0x7B, 0x01, 0x03};
  const std::set<char16_t> closing = {0x01, 0x02, 0x03, 0x04, 0x21, 0x22, 0x27, 0x28, 0x29, 0x2C, 0x2D,
                                      0x2E, 0x2F, 0x3A, 0x3B, 0x3F, 0x5B, 0x5D, 0x7B, 0x7D};
  const std::set<char16_t> joiner = {0x06, 0x27, 0x2C, 0x2D, 0x2E, 0x2F};
  for (char16_t c = 0; c < 128; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    const uint8_t classes = GetBreakClasses(c);
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    EXPECT_EQ((classes & kBreakLatin) != 0, letter);
    EXPECT_EQ((classes & kBreakDigit) != 0, c >= u'0' && c <= u'9');
    EXPECT_EQ((classes & kBreakOpening) != 0, opening.count(c) == 1);
    EXPECT_EQ((classes & kBreakClosing) != 0, closing.count(c) == 1);
    EXPECT_EQ((classes & kBreakJoiner) != 0, joiner.count(c) == 1);
    EXPECT_EQ((classes & kBreakPrefix) != 0, c == u'$');
    EXPECT_EQ((classes & kBreakSpace) != 0, c == u' ');
    EXPECT_EQ(classes & kBreakCJK, 0);
  }
}

// The edges of the ranges outside ASCII: the first and last member and the
// neighbours just outside.
TEST(BreakClassesTest, RangeEdges) {
  struct Case {
    char16_t c;
    uint8_t classes;
  };
  const Case cases[] = {
      {0x00BF, 0},
      {0x00C0, kBreakLatin},
      {0x024F, kBreakLatin},
      {0x0250, 0},
      {0x1DFF, 0},
      {0x1E00, kBreakLatin},
      {0x2C7F, kBreakLatin},
      {0xA720, kBreakLatin},
      {0xFF20, 0},
      {0xFF21, kBreakLatin},
      {0xFF5A, kBreakLatin},
      {0x10FF, 0},
      {0x1100, kBreakCJK},
      {0x11FF, kBreakCJK},
      {0x2E80, kBreakCJK},
      {0x3000, kBreakSpace},
      {0x3004, 0},
      {0x3005, kBreakCJK | kBreakClosing},
      {0x3006, kBreakCJK},
      {0x3007, 0},
      {0x300A, kBreakOpening | kBreakClosing},
      {0x3009, kBreakClosing},
      {0x3012, 0},
      {0x301C, 0},
      {0x3020, 0},
      {0x3021, kBreakCJK},
      {0x3029, kBreakCJK},
      {0x302A, 0},
      {0x3030, 0},
      {0x3035, kBreakCJK},
      {0x3036, 0},
      {0x3040, kBreakCJK},
      {0x9FBF, kBreakCJK},
      {0x9FC0, 0},
      {0xAC00, kBreakCJK},
      {0xD7AF, kBreakCJK},
      {0xD7B0, 0},
      {0xFE30, kBreakCJK},
      {0xFE50, kBreakClosing},
      {0xFE5E, kBreakClosing},
      {0xFE5F, 0},
      {0xFF3B, kBreakOpening | kBreakClosing},
      {0xFF65, kBreakClosing},
      {0xFF66, kBreakCJK},
      {0xFF9D, kBreakCJK},
      {0xFF9E, kBreakClosing},
      {0xFFA0, 0},
      {0x0080, kBreakClosing | kBreakPrefix},
      {0x0094, kBreakClosing},
      {0x0095, 0},
      {0x0096, kBreakClosing},
      {0x00A1, 0},
      {0x00A2, kBreakPrefix},
      {0x00A5, kBreakPrefix},
      {0x00B4, kBreakClosing},
      {0x2010, kBreakClosing},
      {0x2014, 0},
      {0x2044, kBreakClosing},
      {0x20A0, kBreakPrefix},
      {0x20CF, kBreakPrefix},
      {0x2116, kBreakPrefix},
      {0xFE69, kBreakPrefix},
      {0xFFE5, kBreakPrefix},
      {0xFFE4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetBreakClasses(c.c), c.classes) << std::hex << static_cast<int>(c.c);
  }
}

TEST(BreakRuleTest, Decisions) {
  struct Case {
    char16_t prev, cur;
    bool brk;
  };
  const Case cases[] = {
      {u'a', u'b', false},          // 1: letters stay together
      {u'a', u'7', false},          // 1: a digit after a letter
      {u'7', u'a', false},          // 1
      {0x00E9, u'x', false},        // 1: accented Latin
      {u'a', u' ', false},          // 2: no break before a space
      {u'a', u',', false},          // 2: closing (and joiner) never starts a line
      {u'a', u'.', false},          // 2
      {0x4E00, 0x3002, false},      // 2: ideographic full stop
      {u'-', u'a', false},          // 2: after a joiner
      {u'a', u'(', false},          // 2: '(' is also closing
      {u' ', u'c', true},           // 3: after a space
      {u')', u'x', true},           // 3: after closing
      {0x3000, 0x4E00, true},       // 3: after the ideographic space
      {u'$', u'5', false},          // 4: after a prefix
      {0x4E00, u'$', true},         // 5: before a prefix
      {u'1', 0x00A3, true},         // 5
      {0x4E00, 0x4E01, true},       // 6: CJK breaks anywhere
      {u'a', 0x4E00, true},         // 6
      {0x4E00, u'a', true},         // 6
      {u'#', u'%', false},          // 6: neither is CJK
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBreakOpportunity(c.prev, c.cur), c.brk)
        << std::hex << static_cast<int>(c.prev) << " " << static_cast<int>(c.cur);
  }
}

// The characters words are made of for navigation and the spell check.
TEST(WordCharacterTest, Members) {
  const char16_t members[] = {0x27, 0x2D, u'A', u'Z', u'a', u'z', 0xC0, 0xD7, 0xFF, 0x100, 0x2AF};
  const char16_t others[] = {0x26, 0x28, 0x2C, 0x2E, u'0', u'9', u'@', u'[', u'`', u'{', 0xBF, 0x2B0, 0x4E00, u' '};
  for (char16_t c : members) EXPECT_TRUE(IsLatinWordChar(c)) << std::hex << static_cast<int>(c);
  for (char16_t c : others) EXPECT_FALSE(IsLatinWordChar(c)) << std::hex << static_cast<int>(c);
}

}  // namespace
}  // namespace pagewright
