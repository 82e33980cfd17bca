// Place arithmetic, flat indices and the metric formulas.
#include <gtest/gtest.h>

#include <vector>

#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

using PlaceTest = EngineTest;

// Section 0 holds "ab" and section 1 holds "c", and the break between them is a place of its own,
// {1, 0, -1}; walking forward, four steps reach the end and the fifth call answers the end again.
TEST_F(PlaceTest, WalkVisitsTheSectionBreak) {
  Load(u"ab\r\nc");
  std::vector<CVTWordPlace> forward;
  CVTWordPlace place = vt.GetBeginWordPlace();
  // The result is assigned back to place, so each call continues from the place the previous one
  // returned.
  for (int i = 0; i < 5; ++i) forward.push_back(place = vt.GetNextWordPlace(place));
  const std::vector<CVTWordPlace> expected = {{0, 0, 0}, {0, 0, 1}, {1, 0, -1}, {1, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(forward, expected);

  std::vector<CVTWordPlace> backward;
  // Starts from the end place {1, 0, 0} that the forward walk left in place; four steps reach the
  // begin place {0, 0, -1} and the fifth stays there.
  for (int i = 0; i < 5; ++i) backward.push_back(place = vt.GetPrevWordPlace(place));
  const std::vector<CVTWordPlace> back = {{1, 0, -1}, {0, 0, 1}, {0, 0, 0}, {0, 0, -1}, {0, 0, -1}};
  EXPECT_EQ(backward, back);

  // Places outside the sections fall back to the ends.
  EXPECT_EQ(vt.GetNextWordPlace(CVTWordPlace(-4, 0, 0)), CVTWordPlace(0, 0, -1));
  // A two-section text has no section 9, so stepping back from it answers the end place.
  EXPECT_EQ(vt.GetPrevWordPlace(CVTWordPlace(9, 0, 0)), CVTWordPlace(1, 0, 0));
  EXPECT_EQ(vt.GetSectionEndPlace(CVTWordPlace(9, 1, 2)), CVTWordPlace(9, 1, 2));
  EXPECT_EQ(vt.GetLineEndPlace(CVTWordPlace(0, 4, 2)), CVTWordPlace(0, 4, 2));
}

TEST_F(PlaceTest, LineStartsResolveToThePreviousLineEnd) {
  SetWidth(20);  // four characters a line
  vt.auto_wrap = 1;
  Load(u"abcdefghij");
  ASSERT_EQ(LinesOf(vt, 0), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {4, 7}, {8, 9}}));
  EXPECT_EQ(vt.ResolveLineStart(CVTWordPlace(0, 2, -1), true), CVTWordPlace(0, 1, 7));
  EXPECT_EQ(vt.ResolveLineStart(CVTWordPlace(0, 2, -1), false), CVTWordPlace(0, 2, 8));
  EXPECT_EQ(vt.ResolveLineStart(CVTWordPlace(0, 0, -1), true), CVTWordPlace(0, 0, -1));
  EXPECT_EQ(vt.ResolveLineStart(CVTWordPlace(0, 2, 9), true), CVTWordPlace(0, 2, 9));

  // Walking crosses line ends through the next line's start.
  EXPECT_EQ(vt.GetNextWordPlace(CVTWordPlace(0, 0, 3)), CVTWordPlace(0, 1, -1));
  EXPECT_EQ(vt.GetNextWordPlace(CVTWordPlace(0, 1, -1)), CVTWordPlace(0, 1, 4));
  EXPECT_EQ(vt.GetPrevWordPlace(CVTWordPlace(0, 1, 4)), CVTWordPlace(0, 1, -1));
  EXPECT_EQ(vt.GetPrevWordPlace(CVTWordPlace(0, 1, -1)), CVTWordPlace(0, 0, 3));
  // A word index beyond its line is pulled back to the line.
  EXPECT_EQ(vt.GetPrevWordPlace(CVTWordPlace(0, 0, 9)), CVTWordPlace(0, 0, 3));

  // Normalising finds the line that holds the word.
  CVTWordPlace place(0, 0, 6);
  vt.NormalizePlace(place);
  EXPECT_EQ(place, CVTWordPlace(0, 1, 6));
  // A line start is normalised to the previous line's end, the same answer ResolveLineStart gives
  // with true.
  place = CVTWordPlace(0, 2, -1);
  vt.NormalizePlace(place);
  EXPECT_EQ(place, CVTWordPlace(0, 1, 7));
  // An out-of-range section clamps to the end place.
  place = CVTWordPlace(7, 0, 0);
  vt.NormalizePlace(place);
  EXPECT_EQ(place, vt.GetEndWordPlace());
  EXPECT_EQ(vt.GetLineEndPlace(CVTWordPlace(0, 1, -1)), CVTWordPlace(0, 1, 7));
  EXPECT_EQ(vt.GetLineBeginPlace(CVTWordPlace(0, 1, 5)), CVTWordPlace(0, 1, -1));
  EXPECT_EQ(vt.GetSectionBeginPlace(CVTWordPlace(0, 2, 9)), CVTWordPlace(0, 0, -1));
}

// A flat index counts one per character plus one per section break: for "abc\r\nde" that is 3 + 1
// + 2 = 6, and a section's start follows its break, so (1, 0, -1) is 4 and the place after 'e' is
// 6.
TEST_F(PlaceTest, FlatIndicesCountEachBreakOnce) {
  Load(u"abc\r\nde");
  struct Case {
    CVTWordPlace place;
    int32_t index;
  };
  const Case cases[] = {{{0, 0, -1}, 0}, {{0, 0, 2}, 3}, {{1, 0, -1}, 4}, {{1, 0, 1}, 6}};
  for (const Case& c : cases) {
    // Each case is checked in both directions, so place and index round-trip.
    EXPECT_EQ(vt.WordPlaceToWordIndex(c.place), c.index);
    EXPECT_EQ(vt.WordIndexToWordPlace(c.index), c.place);
  }
  EXPECT_EQ(vt.GetTotalWords(), 6);
  // Indices and places outside the text clamp to the begin (0) or the end (6).
  EXPECT_EQ(vt.WordIndexToWordPlace(99), vt.GetEndWordPlace());
  EXPECT_EQ(vt.WordIndexToWordPlace(-5), CVTWordPlace(0, 0, -1));
  EXPECT_EQ(vt.WordPlaceToWordIndex(CVTWordPlace(-1, 0, 0)), 0);
  EXPECT_EQ(vt.WordPlaceToWordIndex(CVTWordPlace(9, 0, 0)), 6);
  // No overflow from a hostile word index.
  EXPECT_EQ(vt.WordPlaceToWordIndex(CVTWordPlace(1, 0, INT32_MAX)), INT32_MAX);
}

TEST_F(PlaceTest, TotalsOfEmptySections) {
  // An empty text has one empty section and a total of 0; the appended break makes a second empty
  // section and a total of 1.
  Load(u"");
  EXPECT_EQ(vt.GetTotalWords(), 0);
  AppendText(vt, u"\r\n");
  EXPECT_EQ(vt.GetTotalWords(), 1);
  vt.RearrangeAll();
  // Index 1 is the start of the second section, just after the lone break.
  EXPECT_EQ(vt.WordIndexToWordPlace(1), CVTWordPlace(1, 0, -1));
  EXPECT_EQ(vt.WordIndexToWordPlace(0), CVTWordPlace(0, 0, -1));
}

// Each case gives the expected advance, ascent, descent (negative, below the baseline) and height
// of one character under the given properties.
struct MetricCase {
  const char* name;
  CVTWordProps props;
  char16_t c;
  float width, ascent, descent, height;
};

// Font index 0 at the given size; a captureless lambda converts to the function pointer and
// adjusts fields before the props are returned.
CVTWordProps With(float size, void (*change)(CVTWordProps&) = nullptr) {
  CVTWordProps props(0, size);
  if (change) change(props);
  return props;
}

TEST_F(PlaceTest, WordMetrics) {
  // 'W' is given 700, so at size 10 it would advance 7 and at the subscript's halved size 5 it
  // advances 3.5; 'a' and the space advance 5 at size 10.
  provider.widths[u'W'] = 700;
  // Worked traces: kerning 100 at size 20 takes 100 * 20 / 1000 = 2 off the advance of 10 and adds
  // it to the height, 20 + 2 = 22; a superscript of 12 is measured at size 6, so 'a' is 3 wide
  // with ascent 4.8; in the last case the space is (5 + 1 + 1) * 2 = 14 wide and 10 - 1 = 9 high.
  const MetricCase cases[] = {
      {"plain", With(10), u'a', 5, 8, -2, 10},
      {"size 20", With(20), u'a', 10, 16, -4, 20},
      // Down a vertical line the character spacing takes back from the em,
      // as the written run advances.
      {"char space", With(10, [](CVTWordProps& p) { p.char_space = 1; }), u'a', 6, 8, -2, 9},
      {"word space on a letter", With(10, [](CVTWordProps& p) { p.word_space = 2; }), u'a', 5, 8, -2, 10},
      {"word space on a space", With(10, [](CVTWordProps& p) { p.word_space = 2; }), u' ', 7, 8, -2, 10},
      {"scale 50", With(10, [](CVTWordProps& p) { p.horz_scale = 50; }), u'a', 2.5f, 8, -2, 10},
      // Kerning narrows the advance and, at the word's size, lengthens the height.
      {"kerning", With(20, [](CVTWordProps& p) { p.kerning = 100; }), u'a', 8, 16, -4, 22},
      {"superscript of 12", With(12, [](CVTWordProps& p) { p.script = kScriptSuper; }), u'a', 3, 4.8f, -1.2f, 6},
      {"subscript", With(10, [](CVTWordProps& p) { p.script = kScriptSub; }), u'W', 3.5f, 4, -1, 5},
      {"everything", With(10, [](CVTWordProps& p) { p.char_space = 1; p.word_space = 1; p.horz_scale = 200; }),
       u' ', 14, 8, -2, 9},
  };
  for (const MetricCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Charset 0, with the props pointing into the case itself.
    const CVTWordInfo word(c.c, 0, &c.props);
    EXPECT_FLOAT_EQ(vt.GetWordWidth(word), c.width);
    EXPECT_FLOAT_EQ(vt.GetWordAscent(word), c.ascent);
    EXPECT_FLOAT_EQ(vt.GetWordDescent(word), c.descent);
    EXPECT_FLOAT_EQ(vt.GetWordHeight(word), c.height);
  }
}

TEST_F(PlaceTest, MetricsWithoutPropertiesTakeTheEngineDefaults) {
  vt.char_space = 1;
  vt.word_space = 3;
  vt.horz_scale = 50;
  const CVTWordInfo letter(u'a', 0, nullptr);
  const CVTWordInfo space(u' ', 0, nullptr);
  EXPECT_FLOAT_EQ(vt.GetWordWidth(letter), 3);  // (5 + 1) * 0.5
  // The space also takes the word spacing: (5 + 1 + 3) * 0.5 = 4.5.
  EXPECT_FLOAT_EQ(vt.GetWordWidth(space), 4.5f);
  EXPECT_EQ(provider.last_width_font, -1);
  EXPECT_FLOAT_EQ(vt.GetWordAscent(letter), 8);
}

// Every character, the space included, is measured as the mask '*', 900 giving 9 at size 10, yet
// the space still adds its word spacing of 2, giving 11.
TEST_F(PlaceTest, MaskCharacterMeasuresEveryWordButSpacesKeepWordSpacing) {
  provider.widths[u'*'] = 900;
  vt.mask_char = u'*';
  CVTWordProps props(0, 10);
  props.word_space = 2;
  // Cleared so that only the two measurements below are recorded.
  provider.measured.clear();
  EXPECT_FLOAT_EQ(vt.GetWordWidth(CVTWordInfo(u'a', 0, &props)), 9);
  EXPECT_FLOAT_EQ(vt.GetWordWidth(CVTWordInfo(u' ', 0, &props)), 11);
  EXPECT_EQ(provider.measured, std::set<char32_t>{u'*'});
}

TEST_F(PlaceTest, WithoutProviderEveryMetricIsZero) {
  // This engine never gets a provider; the nonzero size, spacing and kerning show that without one
  // every metric is 0 and every font query answers -1.
  CPDF_VariableText bare;
  bare.font_size = 10;
  bare.char_space = 4;
  CVTWordProps props(2, 10);
  props.kerning = 50;
  const CVTWordInfo word(u'a', 0, &props);
  EXPECT_EQ(bare.GetWordWidth(word), 0);
  EXPECT_EQ(bare.GetWordAscent(word), 0);
  EXPECT_EQ(bare.GetWordHeight(word), 0);
  EXPECT_EQ(bare.GetFontDescent(2, 10), 0);
  EXPECT_EQ(bare.GetSectionHeight(CVTSectionInfo()), 0);
  EXPECT_EQ(bare.GetDefaultFontIndex(), -1);
  EXPECT_EQ(bare.GetWordFontIndex(u'a', 0, 3), -1);
  EXPECT_EQ(bare.IsVerticalFont(0), 0);
}

TEST_F(PlaceTest, SectionDefaults) {
  CVTSectionInfo info;
  // With no section records the defaults come from the engine: ascent 8 and height 10, as for a
  // plain size-10 word.
  EXPECT_FLOAT_EQ(vt.GetSectionAscent(info), 8);
  EXPECT_FLOAT_EQ(vt.GetSectionHeight(info), 10);
  // A superscript section default is not halved.
  info.word_props = std::make_unique<CVTWordProps>(0, 20);
  info.word_props->script = kScriptSuper;
  // 16 and -4 are the full size-20 ratios, where a word with the same superscript props would be
  // measured at half size.
  EXPECT_FLOAT_EQ(vt.GetSectionAscent(info), 16);
  EXPECT_FLOAT_EQ(vt.GetSectionDescent(info), -4);
  // Leading, indent and alignment fall back to the engine (indent to 0).
  vt.line_leading = 3;
  vt.alignment = kAlignRight;
  EXPECT_EQ(vt.GetLineLeading(info), 3);
  // Indent has no engine fallback and reads 0.
  EXPECT_EQ(vt.GetLineIndent(info), 0);
  EXPECT_EQ(vt.GetAlignment(info), kAlignRight);
  // A section record with leading 1, indent 2 and centring overrides each of the three.
  info.sec_props = std::make_unique<CVTSecProps>(1, 2, kAlignCenter);
  EXPECT_EQ(vt.GetLineLeading(info), 1);
  EXPECT_EQ(vt.GetLineIndent(info), 2);
  EXPECT_EQ(vt.GetAlignment(info), kAlignCenter);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
