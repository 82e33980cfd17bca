// Initialisation, insertion and deletion of words and section breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

using EditTest = EngineTest;

// Tests CPDF_VariableText directly through the EngineTest fixture, which supplies the engine vt,
// its provider and helpers that load text and read it back. A place is CVTWordPlace(section, line,
// word): word -1 stands before a section's first word and word n after word n. A break between
// sections counts as one word. The cases cover Initialize, InsertWord, InsertSection, the
// character limit, single-line mode, backspace and delete at every kind of boundary, deleting
// ranges, RefreshFontIndexes and ResetSections.
TEST_F(EditTest, InitialiseMakesOneSectionOnce) {
  // Leading 3, indent 4, centred; the embedded word properties are set so the test can show they
  // are dropped.
  CVTSecProps sec(3, 4, kAlignCenter);
  sec.word_props = CVTWordProps(7, 30);
  // Font index 5, size 14.
  CVTWordProps word(5, 14);
  word.fill_color = 0x12345678;
  vt.Initialize(&sec, &word);
  ASSERT_EQ(vt.GetSections().GetSize(), 1);
  EXPECT_EQ(vt.IsInitialized(), 1);
  const CSection& section = *vt.GetSection(0);
  // Leading, indent and alignment survive; the embedded properties are reset.
  ASSERT_TRUE(section.info.sec_props);
  EXPECT_EQ(section.info.sec_props->line_leading, 3);
  EXPECT_EQ(section.info.sec_props->alignment, kAlignCenter);
  EXPECT_EQ(section.info.sec_props->word_props, CVTWordProps());
  ASSERT_TRUE(section.info.word_props);
  EXPECT_EQ(*section.info.word_props, word);
  // Its first line has the section's default metrics (size 14).
  ASSERT_EQ(section.lines.GetSize(), 1);
  EXPECT_EQ(section.lines.GetAt(0)->place, CVTWordPlace(0, 0, -1));
  // 11.2 is 0.8 of 14: the line takes the section's size 14, not the embedded 30.
  EXPECT_FLOAT_EQ(section.lines.GetAt(0)->info.ascent, 11.2f);
  EXPECT_EQ(vt.GetBeginWordPlace(), CVTWordPlace(0, 0, -1));
  EXPECT_EQ(vt.GetEndWordPlace(), CVTWordPlace(0, 0, -1));

  // A second Initialize adds no section and keeps the first one's properties.
  vt.Initialize(nullptr, nullptr);
  EXPECT_EQ(vt.GetSections().GetSize(), 1);
  EXPECT_EQ(vt.GetSection(0)->info.word_props->font_index, 5);

  // Without arguments: the provider's default font at the engine's size.
  CPDF_VariableText other;
  other.SetProvider(&provider);
  other.font_size = 9;
  other.Initialize(nullptr, nullptr);
  // Font index 0 from the provider and the engine's size 9.
  EXPECT_EQ(*other.GetSection(0)->info.word_props, CVTWordProps(0, 9));
  EXPECT_EQ(other.GetSection(0)->info.sec_props->line_leading, 0);

  // Vertical writing: half the section's height either side.
  CPDF_VariableText upright;
  upright.SetProvider(&provider);
  upright.font_size = 10;
  upright.vertical = 1;
  upright.Initialize(nullptr, nullptr);
  // Size 10 split evenly gives 5 above and -5 below.
  EXPECT_FLOAT_EQ(upright.GetSection(0)->lines.GetAt(0)->info.ascent, 5);
  EXPECT_FLOAT_EQ(upright.GetSection(0)->lines.GetAt(0)->info.descent, -5);
}

TEST_F(EditTest, InsertWordTakesPropertiesAndAsksForAFont) {
  Load(u"ab");
  CVTWordProps props(4, 0);
  props.style_flags = kWordStyleStrikeOut;
  const CVTWordPlace after = vt.InsertWord(CVTWordPlace(0, 0, 0), u'x', 2, &props);
  // Inserting after word 0 returns the place after the new word.
  EXPECT_EQ(after, CVTWordPlace(0, 0, 1));
  EXPECT_EQ(TextOf(vt), u"axb");
  const CVTWordInfo& word = *vt.GetSection(0)->words.GetAt(1);
  EXPECT_EQ(word.charset, 2);
  ASSERT_TRUE(word.props);
  EXPECT_EQ(word.props->font_index, 4);
  EXPECT_EQ(word.props->font_size, 10);  // 0 or less: the engine's size
  EXPECT_EQ(word.props->style_flags, kWordStyleStrikeOut);

  // Without properties: defaults, with the provider's font.
  vt.InsertWord(CVTWordPlace(0, 0, -1), u'y', 0, nullptr);
  EXPECT_EQ(*vt.GetSection(0)->words.GetAt(0)->props, CVTWordProps(0, 10));

  // Without a provider the font index is -1.
  vt.SetProvider(nullptr);
  vt.InsertWord(CVTWordPlace(0, 0, -1), u'z', 0, &props);
  EXPECT_EQ(vt.GetSection(0)->words.GetAt(0)->props->font_index, -1);
}

TEST_F(EditTest, CharacterLimitRefusesWordsAndBreaks) {
  // The limit counts words, and \r\n counts as one, so the five words already fill it.
  vt.char_limit = 5;
  Load(u"abcd\r\n");
  ASSERT_EQ(vt.GetTotalWords(), 5);
  const CVTWordPlace end = vt.GetEndWordPlace();
  EXPECT_EQ(vt.InsertWord(end, u'e', 0, nullptr), end);
  EXPECT_EQ(vt.InsertSection(end, nullptr, nullptr), end);
  EXPECT_EQ(TextOf(vt), u"abcd\r\n");
  // With the limit at 0 the same insert goes through.
  vt.char_limit = 0;
  EXPECT_NE(vt.InsertWord(end, u'e', 0, nullptr), end);
}

TEST_F(EditTest, SingleLineRefusesBreaks) {
  vt.multi_line = 0;
  Load(u"ab");
  ASSERT_EQ(vt.GetSections().GetSize(), 1);
  const CVTWordPlace place(0, 0, 0);
  EXPECT_EQ(vt.InsertSection(place, nullptr, nullptr), place);
  EXPECT_EQ(TextOf(vt), u"ab");
}

TEST_F(EditTest, InsertSectionSplitsAndTakesParagraphPropertiesOnly) {
  Load(u"abcd");
  CVTSecProps sec(2, 6, kAlignRight);
  sec.word_props = CVTWordProps(9, 99);
  CVTWordProps word(3, 12);
  word.kerning = 7;
  // Splitting after word 1 returns the place before the first word of the new section 1.
  EXPECT_EQ(vt.InsertSection(CVTWordPlace(0, 0, 1), &sec, &word), CVTWordPlace(1, 0, -1));
  EXPECT_EQ(TextOf(vt), u"ab\r\ncd");
  const CVTSectionInfo& info = vt.GetSection(1)->info;
  EXPECT_EQ(info.sec_props->line_indent, 6);
  EXPECT_EQ(info.sec_props->alignment, kAlignRight);
  EXPECT_EQ(info.sec_props->word_props, CVTWordProps());
  EXPECT_EQ(*info.word_props, word);
  // Without records: defaults, the provider's font at the engine's size.
  vt.RearrangeAll();
  EXPECT_EQ(vt.InsertSection(CVTWordPlace(1, 0, 1), nullptr, nullptr), CVTWordPlace(2, 0, -1));
  EXPECT_EQ(*vt.GetSection(2)->info.word_props, CVTWordProps(0, 10));
  EXPECT_EQ(vt.GetSection(2)->info.sec_props->line_leading, 0);
  EXPECT_EQ(TextOf(vt), u"ab\r\ncd\r\n");
  // A place beyond the text normalises to its end.
  vt.RearrangeAll();
  EXPECT_EQ(vt.InsertSection(CVTWordPlace(50, 0, 0), nullptr, nullptr), CVTWordPlace(3, 0, -1));
}

TEST_F(EditTest, BackspaceAndDeleteAtSectionEnds) {
  struct Case {
    const char* name;
    std::u16string text;
    CVTWordPlace place;
    bool backspace;
    std::u16string result;
    CVTWordPlace returned;
  };
  // Backspace returns the place before the removed word, delete the place it was given; at the
  // text's start or end nothing changes.
  const Case cases[] = {
      {"backspace at an empty second section", u"ab\r\n\r\ncd", {1, 0, -1}, true, u"ab\r\ncd", {0, 0, 1}},
      {"backspace joins a section", u"ab\r\ncd", {1, 0, -1}, true, u"abcd", {0, 0, 1}},
      {"backspace at the text start", u"ab", {0, 0, -1}, true, u"ab", {0, 0, -1}},
      {"backspace a word", u"abc", {0, 0, 1}, true, u"ac", {0, 0, 0}},
      {"backspace the first word", u"abc", {0, 0, 0}, true, u"bc", {0, 0, -1}},
      {"backspace into an empty section", u"\r\ncd", {1, 0, -1}, true, u"cd", {0, 0, -1}},
      {"delete joins the next section", u"ab\r\ncd", {0, 0, 1}, false, u"abcd", {0, 0, 1}},
      {"delete at the text end", u"ab", {0, 0, 1}, false, u"ab", {0, 0, 1}},
      {"delete a word", u"abc", {0, 0, 0}, false, u"ac", {0, 0, 0}},
      {"delete an empty section", u"ab\r\n\r\ncd", {1, 0, -1}, false, u"ab\r\ncd", {1, 0, -1}},
      {"delete before the first word", u"abc", {0, 0, -1}, false, u"bc", {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty sections so Load rebuilds the text.
    vt.ResetSections();
    Load(c.text);
    const CVTWordPlace returned = c.backspace ? vt.BackspaceWord(c.place) : vt.DeleteWord(c.place);
    EXPECT_EQ(TextOf(vt), c.result);
    EXPECT_EQ(returned, c.returned);
  }
}

TEST_F(EditTest, BackspaceAndDeleteAcrossWrappedLines) {
  vt.auto_wrap = 1;
  // At width 20 the eight words wrap into two lines of four, as the assert checks.
  SetWidth(20);
  Load(u"abcdefgh");
  ASSERT_EQ(LinesOf(vt, 0), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {4, 7}}));
  // The start of line 1 is the end of line 0: backspace removes d.
  EXPECT_EQ(vt.BackspaceWord(CVTWordPlace(0, 1, -1)), CVTWordPlace(0, 0, 2));
  EXPECT_EQ(TextOf(vt), u"abcefgh");
  vt.RearrangeAll();
  // And delete there removes the first word of the next line.
  EXPECT_EQ(vt.DeleteWord(CVTWordPlace(0, 1, -1)), CVTWordPlace(0, 0, 3));
  EXPECT_EQ(TextOf(vt), u"abcegh");
}

TEST_F(EditTest, DeletingARangeAcrossThreeSections) {
  struct Case {
    const char* name;
    CVTWordRange range;
    std::u16string result;
  };
  // Ranges run from after begin through end; the sections are abc, def, ghi and jkl.
  const Case cases[] = {
      {"middle to middle", {{0, 0, 0}, {2, 0, 0}}, u"ahi\r\njkl"},
      {"to the end of section 2", {{0, 0, 0}, {2, 0, 2}}, u"a\r\njkl"},
      {"whole sections", {{0, 0, -1}, {2, 0, 2}}, u"\r\njkl"},
      {"just a break", {{0, 0, 2}, {1, 0, -1}}, u"abcdef\r\nghi\r\njkl"},
      {"inside one section", {{1, 0, -1}, {1, 0, 1}}, u"abc\r\nf\r\nghi\r\njkl"},
      {"everything", {{0, 0, -1}, {3, 0, 2}}, u""},
      {"empty range", {{1, 0, 1}, {1, 0, 1}}, u"abc\r\ndef\r\nghi\r\njkl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt.ResetSections();
    Load(u"abc\r\ndef\r\nghi\r\njkl");
    // Every deletion returns its range's begin.
    EXPECT_EQ(vt.DeleteWords(c.range), c.range.begin);
    EXPECT_EQ(TextOf(vt), c.result);
    vt.RearrangeAll();
    const auto breaks = std::count(c.result.begin(), c.result.end(), u'\n');
    // Each \r\n is one word: ahi\r\njkl has 8 characters, 1 break and 7 words.
    EXPECT_EQ(vt.GetTotalWords(), static_cast<int32_t>(c.result.size() - static_cast<size_t>(breaks)));
  }
}

TEST_F(EditTest, RefreshAndReset) {
  Load(u"ab\r\nc");
  CVTWord word;
  IPDF_VariableText_Iterator& it = Iterator();
  it.SetAt(CVTWordPlace(1, 0, 0));
  ASSERT_EQ(it.GetWord(word), 1);
  // SetWord writes the changed properties back into the word.
  word.props.font_index = 6;
  ASSERT_EQ(it.SetWord(word), 1);
  EXPECT_EQ(vt.GetSection(1)->words.GetAt(0)->props->font_index, 6);
  // The font is asked for again, and this provider answers 0.
  vt.RefreshFontIndexes();
  EXPECT_EQ(vt.GetSection(1)->words.GetAt(0)->props->font_index, 0);

  vt.ResetSections();
  EXPECT_EQ(vt.GetSections().GetSize(), 0);
  EXPECT_EQ(vt.IsInitialized(), 0);
  EXPECT_EQ(vt.GetBeginWordPlace(), CVTWordPlace());
  // Nothing to insert into.
  const CVTWordPlace place(0, 0, -1);
  // With no sections an insert returns its place unchanged.
  EXPECT_EQ(vt.InsertWord(place, u'a', 0, nullptr), place);
  EXPECT_EQ(vt.DeleteWord(place), CVTWordPlace(0, 0, -1));
  vt.Initialize(nullptr, nullptr);
  EXPECT_EQ(vt.IsInitialized(), 1);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
