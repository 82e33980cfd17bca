// Places, sizes and metrics no caller should send: the engine answers
// without faulting, and what it holds stays a consistent text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

// The integer ends serve as place coordinates, flat indices, limits and metrics; the float NaN and
// infinity serve as sizes, plate edges and search points.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Lines partition each section's words and the flat indices run through.
void ExpectConsistent(CPDF_VariableText& vt) {
  // Laying everything out first makes the line records match the words as they stand after
  // whatever edits came before.
  vt.RearrangeAll();
  for (int32_t s = 0; s < vt.GetSections().GetSize(); ++s) {
    const CSection& section = *vt.GetSection(s);
    // An empty section's one line must span word -1 to -1, so next goes from -1 to 0; three words
    // wrapped as 0..1 and 2..2 end with next at 3, the word count.
    int32_t next = section.GetWordCount() == 0 ? -1 : 0;
    for (int32_t l = 0; l < section.lines.GetSize(); ++l) {
      EXPECT_EQ(section.lines.GetAt(l)->info.begin_word, next);
      next = section.lines.GetAt(l)->info.end_word + 1;
    }
    EXPECT_EQ(next, section.GetWordCount() == 0 ? 0 : section.GetWordCount());
  }
  const int32_t total = vt.GetTotalWords();
  // Index total is the end place, so the loop includes it; every index must survive the trip to a
  // place and back.
  for (int32_t i = 0; i <= total; ++i) ASSERT_EQ(vt.WordPlaceToWordIndex(vt.WordIndexToWordPlace(i)), i);
}

using HostileTest = EngineTest;

TEST_F(HostileTest, ExtremePlacesEverywhere) {
  // All 100 ordered pairs of these places are tried, each against a freshly loaded three-section
  // text whose middle section is empty.
  const std::vector<CVTWordPlace> places = {
      {kMin, kMin, kMin}, {kMax, kMax, kMax}, {0, kMax, kMin}, {0, -5, kMax}, {-1, 0, 0},
      {1, 0, kMax},       {1, kMin, 0},       {0, 1, -7},      {2, 0, -1},    {0, 0, 0},
  };
  vt.auto_wrap = 1;
  SetWidth(12);
  for (const CVTWordPlace& a : places) {
    for (const CVTWordPlace& b : places) {
      vt.ResetSections();
      Load(u"abcde\r\n\r\nfgh");
      // NormalizePlace works on a copy so that a reaches every later call unchanged.
      CVTWordPlace p = a;
      vt.NormalizePlace(p);
      vt.GetPrevWordPlace(a);
      vt.GetNextWordPlace(a);
      vt.ResolveLineStart(a, false);
      vt.GetLineEndPlace(a);
      vt.GetSectionEndPlace(a);
      vt.WordPlaceToWordIndex(a);
      vt.GetPlaceAbove(a, CVTPoint{kNaN, kInf});
      vt.GetPlaceBelow(a, CVTPoint{-kInf, 3});
      IPDF_VariableText_Iterator& it = Iterator();
      it.SetAt(a);
      CVTWord word;
      CVTLine line;
      CVTSection section;
      it.GetWord(word);
      it.GetLine(line);
      it.GetSection(section);
      // Writing back the records just read also exercises the writes at places where the reads
      // found nothing.
      it.SetWord(word);
      it.SetSection(section);
      for (auto move : {&IPDF_VariableText_Iterator::NextWord, &IPDF_VariableText_Iterator::PrevWord,
                        &IPDF_VariableText_Iterator::NextLine, &IPDF_VariableText_Iterator::PrevLine,
                        &IPDF_VariableText_Iterator::NextSection, &IPDF_VariableText_Iterator::PrevSection}) {
        // Each move starts again from a, so every move is tried from the extreme place rather than
        // from where the last one stopped.
        it.SetAt(a);
        (it.*move)();
      }
      vt.RearrangePart(CVTWordRange(a, b));
      vt.InsertWord(a, u'x', 0, nullptr);
      vt.InsertSection(b, nullptr, nullptr);
      vt.RearrangePart(CVTWordRange(a, b));
      vt.BackspaceWord(a);
      vt.DeleteWord(b);
      vt.DeleteWords(CVTWordRange(a, b));
      ExpectConsistent(vt);
      // The first failing pair ends the test, keeping one bad case from reporting a hundred times.
      if (HasFailure()) return;
    }
  }
}

TEST_F(HostileTest, ExtremeIndices) {
  Load(u"ab\r\ncd");
  for (int32_t index : {kMin, kMin + 1, -2, kMax, kMax - 1}) {
    const CVTWordPlace place = vt.WordIndexToWordPlace(index);
    // Every negative index maps to the begin place (0, 0, -1) and every index past the total to
    // the end place.
    EXPECT_EQ(place, index < 0 ? CVTWordPlace(0, 0, -1) : vt.GetEndWordPlace());
    Iterator().SetAt(index);
  }
}

// Sizes and metrics that are not numbers, zero, infinite or at the ends of
// the integers: layout, search and reads still answer.
TEST_F(HostileTest, SizesAndMetrics) {
  struct Case {
    const char* name;
    float font_size;
    // Edges go left, right, top, bottom: the horizontal cases get a plate 30 wide and zero tall,
    // the vertical ones 30 tall and zero wide.
    CVTFloatRect plate;
    int32_t width, ascent, descent;
    bool vertical;
  };
  const Case cases[] = {
      {"NaN size", kNaN, {0, 30, 0, 0}, 500, 800, -200, false},
      {"zero size", 0, {0, 30, 0, 0}, 500, 800, -200, false},
      {"infinite size", kInf, {0, 30, 0, 0}, 500, 800, -200, false},
      {"NaN plate", 10, {kNaN, kNaN, kNaN, kNaN}, 500, 800, -200, false},
      {"infinite plate", 10, {-kInf, kInf, kInf, -kInf}, 500, 800, -200, false},
      {"huge metrics", 1e30f, {0, 30, 0, 0}, kMax, kMax, kMin, false},
      {"negative metrics", 10, {0, 30, 0, 0}, kMin, kMin, kMax, false},
      {"vertical NaN", kNaN, {0, 0, 0, -30}, 500, 800, -200, true},
      {"vertical huge", 1e30f, {0, 0, 0, -30}, kMax, kMax, kMin, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt.ResetSections();
    vt.font_size = c.font_size;
    vt.auto_wrap = 1;
    vt.vertical = c.vertical ? 1 : 0;
    provider.widths.clear();
    // Only 'a' is given the case's width; the other characters keep whatever the fixture's
    // provider answers for them.
    provider.widths[u'a'] = c.width;
    provider.ascent = c.ascent;
    provider.descent = c.descent;
    vt.SetPlateRect(c.plate);
    for (int32_t align : {kAlignLeft, kAlignCenter, kAlignRight}) {
      vt.alignment = align;
      vt.ResetSections();
      const CVTSecProps sec(c.font_size, c.font_size, align);
      vt.Initialize(&sec, nullptr);
      // Spaces, parentheses, an empty middle section and a run of a's put wrapping, breaks and
      // empty lines under the bad metrics.
      AppendText(vt, u"ab a (a)\r\n\r\naaaa b");
      ExpectConsistent(vt);
      // Searches run from the origin, a NaN point, an infinite one and an ordinary point, and each
      // found place feeds the up and down moves.
      for (const CVTPoint point : {CVTPoint{0, 0}, CVTPoint{kNaN, kNaN}, CVTPoint{kInf, -kInf}, CVTPoint{5, -12}}) {
        const CVTWordPlace place = vt.SearchWordPlace(point);
        vt.GetPlaceBelow(place, point);
        vt.GetPlaceAbove(place, point);
      }
      CVTWord word;
      for (Iterator().SetAt(0); Iterator().NextWord();) Iterator().GetWord(word);
    }
  }
}

TEST_F(HostileTest, LargeTextAndManyEmptySections) {
  vt.auto_wrap = 1;
  SetWidth(300);
  std::u16string text;
  // 20000 copies of "word " give 100000 characters in section 0, and the 2000 breaks after them
  // add 2000 empty sections.
  for (int i = 0; i < 20000; ++i) text += u"word ";
  for (int i = 0; i < 2000; ++i) text += u"\r\n";
  Load(text);
  EXPECT_EQ(vt.GetSections().GetSize(), 2001);
  // The flat count is the 100000 characters plus one for each of the 2000 breaks.
  EXPECT_EQ(vt.GetTotalWords(), 102000);
  // 20000 words at 12 a line fill 1666 lines and leave 8 words for a 1667th.
  EXPECT_EQ(LinesOf(vt, 0).size(), 1667u);  // 12 words of 25 a line
  // A point a billion units below the text falls past every line and lands on the end place.
  EXPECT_EQ(vt.SearchWordPlace(CVTPoint{1, -1e9f}), vt.GetEndWordPlace());
  vt.DeleteWords(CVTWordRange(vt.GetBeginWordPlace(), vt.GetEndWordPlace()));
  ExpectConsistent(vt);
  EXPECT_EQ(TextOf(vt), u"");
}

TEST_F(HostileTest, LimitsAtAndBelowZeroMeanNone) {
  for (int32_t limit : {0, -1, kMin}) {
    vt.ResetSections();
    vt.char_limit = limit;
    Load(u"abc");
    // With no limit the fourth character goes in after 'c', word 2, and the returned place is the
    // new word's, word 3.
    EXPECT_EQ(vt.InsertWord(CVTWordPlace(0, 0, 2), u'd', 0, nullptr), CVTWordPlace(0, 0, 3));
  }
  vt.char_limit = 1;
  vt.ResetSections();
  Load(u"abc");  // loading itself stops at the limit
  EXPECT_EQ(TextOf(vt), u"a");
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
