// Line breaking, placement and alignment, vertical writing and incremental
// rearranging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

using Lines = std::vector<std::pair<int32_t, int32_t>>;

class TypesetTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    vt.auto_wrap = 1;
  }
  const CVTLineInfo& Line(int32_t section, int32_t line) { return vt.GetSection(section)->lines.GetAt(line)->info; }
  const CVTWordInfo& Word(int32_t section, int32_t word) { return *vt.GetSection(section)->words.GetAt(word); }
};

TEST_F(TypesetTest, BreaksAtOpportunities) {
  provider.widths[u'W'] = 6000;  // 60 wide
  struct Case {
    const char* name;
    std::u16string text;
    float width;
    Lines lines;
  };
  const Case cases[] = {
      // Four fit, the fifth does not: the break after the space takes c and d along.
      {"a b space c d", u"ab cd", 22, {{0, 2}, {3, 4}}},
      {"word wider than the plate", u"W ab", 22, {{0, 0}, {1, 3}}},
      {"word wider than the plate after a space", u"a Wb", 22, {{0, 1}, {2, 2}, {3, 3}}},
      // Digits stay with the letters before them.
      {"digits after letters", u"x ab12", 27, {{0, 1}, {2, 5}}},
      // No break between an opening parenthesis and what follows it.
      {"opening parenthesis", u"x (ab", 22, {{0, 1}, {2, 4}}},
      {"comma", u"xx yy,", 27, {{0, 2}, {3, 5}}},
      {"full stop", u"xx yy.", 27, {{0, 2}, {3, 5}}},
      // Without an opportunity the line is cut where it overflows.
      {"no opportunity", u"abcdefg", 22, {{0, 3}, {4, 6}}},
      {"CJK anywhere", u"\u4E00\u4E01\u4E02\u4E03\u4E04", 12, {{0, 1}, {2, 3}, {4, 4}}},
      {"exact fit", u"abcd", 20, {{0, 3}}},
      // A line cut inside an opening state starts the next one outside it:
      // the letter after the carried-over space may then break.
      {"opening state ends at a cut", u"(    abcdef", 22, {{0, 3}, {4, 4}, {5, 8}, {9, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt.ResetSections();
    SetWidth(c.width);
    Load(c.text);
    EXPECT_EQ(LinesOf(vt, 0), c.lines);
    for (int32_t l = 0; l < vt.GetSection(0)->lines.GetSize(); ++l) {
      const CVTLineInfo& line = Line(0, l);
      EXPECT_EQ(line.total_words, line.end_word - line.begin_word + 1);
    }
  }
}

TEST_F(TypesetTest, OneLineWithoutWrappingOrExtent) {
  const std::u16string text(50, u'a');
  vt.auto_wrap = 0;
  SetWidth(22);
  Load(text + u" " + text);
  EXPECT_EQ(LinesOf(vt, 0), (Lines{{0, 100}}));
  EXPECT_FLOAT_EQ(Line(0, 0).width, 505);

  // The indent leaves no extent: no wrapping either.
  vt.ResetSections();
  vt.auto_wrap = 1;
  const CVTSecProps indented(0, 30, kAlignLeft);
  vt.Initialize(&indented, nullptr);
  AppendText(vt, text);
  vt.RearrangeAll();
  EXPECT_EQ(LinesOf(vt, 0), (Lines{{0, 49}}));
  EXPECT_FLOAT_EQ(Line(0, 0).x, 30);
}

TEST_F(TypesetTest, EmptySectionsHaveHeight) {
  Load(u"\r\n\r\nab");
  for (int32_t s = 0; s < 3; ++s) vt.GetSection(s)->info.sec_props->line_leading = 1;
  vt.RearrangeAll();
  EXPECT_EQ(LinesOf(vt, 0), (Lines{{-1, -1}}));
  EXPECT_FLOAT_EQ(Line(0, 0).ascent, 8);
  EXPECT_FLOAT_EQ(Line(0, 0).descent, -2);
  EXPECT_EQ(Line(0, 0).total_words, 0);
  for (int32_t s = 0; s < 3; ++s) {
    const CVTFloatRect& rect = vt.GetSection(s)->info.rect;
    EXPECT_FLOAT_EQ(rect.top, 11.0f * static_cast<float>(s));
    EXPECT_FLOAT_EQ(rect.bottom, 11.0f * static_cast<float>(s + 1));
  }
  EXPECT_FLOAT_EQ(vt.GetContentRectInEngine().bottom, 33);
  // Baselines: leading, then ascent.
  EXPECT_FLOAT_EQ(Line(2, 0).y, 9);
  EXPECT_FLOAT_EQ(Word(2, 1).x, 5);
  EXPECT_FLOAT_EQ(Word(2, 1).y, 9);
}

TEST_F(TypesetTest, LineAscentIncludesTheNextLinesFirstWordAfterABreak) {
  const CVTWordProps big(0, 20);
  SetWidth(22);
  vt.Initialize(nullptr, nullptr);
  AppendText(vt, u"ab ");
  AppendText(vt, u"c", &big);
  AppendText(vt, u"d");
  vt.RearrangeAll();
  ASSERT_EQ(LinesOf(vt, 0), (Lines{{0, 2}, {3, 4}}));
  EXPECT_FLOAT_EQ(Line(0, 0).ascent, 16);
  EXPECT_FLOAT_EQ(Line(0, 0).descent, -4);

  // Only the first line starts from the section's default ascent.
  vt.ResetSections();
  const CVTWordProps tall(0, 30);
  vt.Initialize(nullptr, &tall);
  AppendText(vt, u"ab cd");
  vt.RearrangeAll();
  ASSERT_EQ(LinesOf(vt, 0), (Lines{{0, 2}, {3, 4}}));
  EXPECT_FLOAT_EQ(Line(0, 0).ascent, 24);
  EXPECT_FLOAT_EQ(Line(0, 1).ascent, 8);
}

TEST_F(TypesetTest, ScriptsShiftTheBaseline) {
  CVTWordProps super(0, 10);
  super.script = kScriptSuper;
  CVTWordProps sub(0, 10);
  sub.script = kScriptSub;
  vt.Initialize(nullptr, nullptr);
  AppendText(vt, u"a");
  AppendText(vt, u"b", &super);
  AppendText(vt, u"c", &sub);
  vt.RearrangeAll();
  EXPECT_FLOAT_EQ(Word(0, 0).y, 8);
  EXPECT_FLOAT_EQ(Word(0, 1).y, 4);   // raised by its (halved) ascent
  EXPECT_FLOAT_EQ(Word(0, 2).y, 9);   // lowered by its descent
  EXPECT_FLOAT_EQ(Word(0, 2).x, 7.5f);  // after a 5 and a 2.5 wide word
}

// Lines 100 and 60 wide in an extent of 200: a kerned character pulls the
// second line back to 60 after its wide first word forced the break.
TEST_F(TypesetTest, CentringOffsetsTheBlockAndEachLine) {
  provider.widths[u'W'] = 11000;  // 110 wide
  CVTWordProps kerned(0, 10);
  kerned.kerning = 5500;  // (500 - 5500) * 10 / 1000 = -50
  const CVTSecProps centred(0, 0, kAlignCenter);
  SetWidth(200);
  vt.Initialize(&centred, nullptr);
  provider.widths[u' '] = 0;
  AppendText(vt, std::u16string(20, u'a') + u" W");
  AppendText(vt, u"k", &kerned);
  vt.RearrangeAll();
  ASSERT_EQ(LinesOf(vt, 0), (Lines{{0, 20}, {21, 22}}));
  ASSERT_FLOAT_EQ(Line(0, 0).width, 100);
  ASSERT_FLOAT_EQ(Line(0, 1).width, 60);
  const CVTFloatRect& rect = vt.GetSection(0)->info.rect;
  EXPECT_FLOAT_EQ(rect.left, 50);
  EXPECT_FLOAT_EQ(rect.right, 150);
  EXPECT_FLOAT_EQ(rect.left + Line(0, 0).x, 50);
  EXPECT_FLOAT_EQ(rect.left + Line(0, 1).x, 70);

  // Right alignment puts the block at the far edge.
  vt.GetSection(0)->info.sec_props->alignment = kAlignRight;
  vt.RearrangeAll();
  EXPECT_FLOAT_EQ(rect.left, 100);
  EXPECT_FLOAT_EQ(rect.left + Line(0, 1).x, 140);
}

TEST_F(TypesetTest, VerticalParagraphsGrowLeftward) {
  vt.vertical = 1;
  vt.auto_wrap = 0;
  SetHeight(100);
  Load(u"ab\r\ncd");
  // Section 0: one column, baseline 8 left of the plate's edge, 13 wide.
  const CVTFloatRect& first = vt.GetSection(0)->info.rect;
  const CVTFloatRect& second = vt.GetSection(1)->info.rect;
  EXPECT_FLOAT_EQ(first.right, 0);
  EXPECT_FLOAT_EQ(first.left, -13);
  EXPECT_FLOAT_EQ(first.bottom, 10);
  EXPECT_FLOAT_EQ(second.right, -13);
  EXPECT_FLOAT_EQ(second.left, -26);
  EXPECT_FLOAT_EQ(Line(0, 0).x, 5);  // baseline at -8 from the plate's left
  // Horizontal-font words are laid rotated, one after the other down the column.
  EXPECT_EQ(Word(0, 0).rotated, 1);
  EXPECT_FLOAT_EQ(Word(0, 1).y, 5);
  const CVTFloatRect& content = vt.GetContentRectInEngine();
  EXPECT_FLOAT_EQ(content.left, -26);
  EXPECT_FLOAT_EQ(content.right, 0);
}

TEST_F(TypesetTest, VerticalFontsStandUprightAndWrapIntoColumns) {
  provider.vertical_fonts.insert(0);
  vt.vertical = 1;
  SetHeight(25);  // two upright characters (10 high each) to a column
  Load(u"\u4E00\u4E01\u4E02\u4E03\u4E04");
  EXPECT_EQ(LinesOf(vt, 0), (Lines{{0, 1}, {2, 3}, {4, 4}}));
  EXPECT_EQ(Word(0, 0).rotated, 0);
  EXPECT_FLOAT_EQ(Word(0, 1).y, 10);
  // Columns from right to left: the first as wide as the section's default
  // height, later ones half a character width either side of the baseline.
  EXPECT_FLOAT_EQ(Line(0, 0).ascent, 5);
  EXPECT_FLOAT_EQ(Line(0, 0).descent, -5);
  EXPECT_FLOAT_EQ(Line(0, 1).ascent, 2.5f);
  EXPECT_FLOAT_EQ(Line(0, 0).x - Line(0, 1).x, 7.5f);
  EXPECT_FLOAT_EQ(vt.GetSection(0)->info.rect.left, -20);
}

// Sections added before the last one leave its stored index behind until
// a rearrange; laying out the whole text still reaches it.
TEST_F(TypesetTest, RearrangeAllReachesTheLastSectionByPosition) {
  SetWidth(20);
  Load(u"ab\r\ncd");
  vt.InsertSection(CVTWordPlace(0, 0, 0), nullptr, nullptr);
  vt.InsertWord(CVTWordPlace(2, 0, 1), u'e', 0, nullptr);
  ASSERT_EQ(vt.GetEndWordPlace().section, 1);  // stale
  vt.RearrangeAll();
  EXPECT_EQ(LinesOf(vt, 2), (Lines{{0, 2}}));
  EXPECT_EQ(vt.GetEndWordPlace(), CVTWordPlace(2, 0, 2));
}

TEST_F(TypesetTest, LineObjectsAreReusedAndSurplusFreed) {
  SetWidth(20);
  Load(std::u16string(40, u'a'));
  ASSERT_EQ(vt.GetSection(0)->lines.GetSize(), 10);
  const CLine* second = vt.GetSection(0)->lines.GetAt(1);
  vt.DeleteWords(CVTWordRange(CVTWordPlace(0, 0, 5), vt.GetEndWordPlace()));
  vt.RearrangeAll();
  EXPECT_EQ(vt.GetSection(0)->lines.GetSize(), 2);
  EXPECT_EQ(vt.GetSection(0)->lines.GetObjectCount(), 2);
  EXPECT_EQ(vt.GetSection(0)->lines.GetAt(1), second);
  EXPECT_EQ(vt.GetSection(0)->info.line_count, 2);
}

// A keystroke in the first of 1,000 paragraphs lays out that paragraph
// alone: every other one only moves. Each paragraph's characters are its
// own, so the characters measured name the paragraphs typeset.
TEST_F(TypesetTest, KeystrokeTypesetsOneSectionOfAThousand) {
  SetWidth(100);
  vt.Initialize(nullptr, nullptr);
  for (char16_t p = 0; p < 1000; ++p) {
    if (p > 0) AppendText(vt, u"\r\n");
    AppendText(vt, std::u16string(30, static_cast<char16_t>(0x4E00 + p)));
  }
  vt.RearrangeAll();
  const CVTFloatRect before = vt.GetContentRectInEngine();
  const float last_top = vt.GetSection(999)->info.rect.top;

  provider.measured.clear();
  const CVTWordPlace caret(0, 0, 3);
  const CVTWordPlace after = vt.InsertWord(caret, u'x', 0, nullptr);
  for (int i = 0; i < 10; ++i) vt.InsertWord(after, u'y', 0, nullptr);  // 41 characters: a third line
  vt.RearrangePart(CVTWordRange(caret, after));
  EXPECT_EQ(provider.measured, (std::set<char32_t>{0x4E00, u'x', u'y'}));
  // The rest moved down by the new line.
  EXPECT_FLOAT_EQ(vt.GetSection(999)->info.rect.top, last_top + 10);
  EXPECT_FLOAT_EQ(vt.GetContentRectInEngine().bottom, before.bottom + 10);
  EXPECT_EQ(vt.GetSection(999)->lines.GetAt(0)->place, CVTWordPlace(999, 0, -1));
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
