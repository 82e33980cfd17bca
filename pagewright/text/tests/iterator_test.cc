// The engine iterator: moves, and the word, line and section records in
// edit coordinates.
#include <gtest/gtest.h>

#include <vector>

#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

class IteratorTest : public EngineTest {
 protected:
  // A failed move is recorded as (-9, -9, -9), a place no real text has, so the lists show where
  // moves stop.
  std::vector<CVTWordPlace> Moves(int32_t (IPDF_VariableText_Iterator::*move)(), int count) {
    std::vector<CVTWordPlace> places;
    for (int i = 0; i < count; ++i) {
      const int32_t moved = (Iterator().*move)();
      places.push_back(moved ? Iterator().GetAt() : CVTWordPlace(-9, -9, -9));
    }
    return places;
  }
};

TEST_F(IteratorTest, MadeOnceAndOwnedByTheEngine) {
  IPDF_VariableText_Iterator* first = vt.GetIterator();
  ASSERT_NE(first, nullptr);
  // The engine hands out the same iterator every time, starting at a default place.
  EXPECT_EQ(vt.GetIterator(), first);
  EXPECT_EQ(first->GetAt(), CVTWordPlace());
}

TEST_F(IteratorTest, Moves) {
  vt.auto_wrap = 1;
  // A width of 20 wraps the eight letters of section 0 onto two lines.
  SetWidth(20);
  Load(u"abcdefgh\r\n\r\nxy");
  const CVTWordPlace none(-9, -9, -9);
  using It = IPDF_VariableText_Iterator;

  Iterator().SetAt(CVTWordPlace(0, 0, 2));
  // NextLine goes to section 0's second line, the empty section and section 2, then fails.
  EXPECT_EQ(Moves(&It::NextLine, 4),
            (std::vector<CVTWordPlace>{{0, 1, -1}, {1, 0, -1}, {2, 0, -1}, none}));
  // A failed move leaves the iterator where it was.
  EXPECT_EQ(Iterator().GetAt(), CVTWordPlace(2, 0, -1));
  EXPECT_EQ(Moves(&It::PrevLine, 4),
            (std::vector<CVTWordPlace>{{1, 0, -1}, {0, 1, -1}, {0, 0, -1}, none}));
  Iterator().SetAt(CVTWordPlace(0, 1, 5));
  // Section moves land on each section's start, whatever line they begin on.
  EXPECT_EQ(Moves(&It::NextSection, 3), (std::vector<CVTWordPlace>{{1, 0, -1}, {2, 0, -1}, none}));
  EXPECT_EQ(Moves(&It::PrevSection, 3), (std::vector<CVTWordPlace>{{1, 0, -1}, {0, 0, -1}, none}));

  // Word moves meet each break as a place holding no word.
  Iterator().SetAt(CVTWordPlace(0, 1, 6));
  // After word 7, the next moves land on the starts of section 1 and section 2 before reaching
  // words 0 and 1.
  EXPECT_EQ(Moves(&It::NextWord, 5),
            (std::vector<CVTWordPlace>{{0, 1, 7}, {1, 0, -1}, {2, 0, -1}, {2, 0, 0}, {2, 0, 1}}));
  EXPECT_EQ(Moves(&It::NextWord, 1), (std::vector<CVTWordPlace>{none}));
  EXPECT_EQ(Iterator().GetAt(), CVTWordPlace(2, 0, 1));
  Iterator().SetAt(CVTWordPlace(0, 0, 0));
  // From the first word, one move back reaches the line's start and the next fails.
  EXPECT_EQ(Moves(&It::PrevWord, 2), (std::vector<CVTWordPlace>{{0, 0, -1}, none}));

  // From nowhere, line and section moves start at the first section.
  Iterator().SetAt(CVTWordPlace());
  EXPECT_EQ(Iterator().NextLine(), 1);
  EXPECT_EQ(Iterator().GetAt(), CVTWordPlace(0, 0, -1));

  // By flat index.
  Iterator().SetAt(10);
  // Index 0 is the begin place and 1 to 8 the letters, so 9 is section 1's start and 10 section
  // 2's.
  EXPECT_EQ(Iterator().GetAt(), CVTWordPlace(2, 0, -1));
  Iterator().SetAt(5);
  EXPECT_EQ(Iterator().GetAt(), CVTWordPlace(0, 1, 4));
}

TEST_F(IteratorTest, HorizontalWord) {
  // Edges are left 10, right 110, top 50, bottom 0, so the first line hangs from y = 50 at x = 10.
  vt.SetPlateRect(CVTFloatRect{10, 110, 50, 0});
  CVTWordProps super(0, 10);
  super.script = kScriptSuper;
  super.fill_color = 0x7F00FF00;
  vt.Initialize(nullptr, nullptr);
  AppendText(vt, u"a");
  AppendText(vt, u"b", &super);
  vt.RearrangeAll();

  CVTWord word;
  Iterator().SetAt(CVTWordPlace(0, 0, 0));
  ASSERT_EQ(Iterator().GetWord(word), 1);
  EXPECT_EQ(word.character, u'a');
  EXPECT_EQ(word.place, CVTWordPlace(0, 0, 0));
  EXPECT_FLOAT_EQ(word.point.x, 10);
  // At size 10 the baseline sits 8 below the top, and the box runs down to 40.
  EXPECT_FLOAT_EQ(word.point.y, 42);
  EXPECT_FLOAT_EQ(word.box.right, 15);
  EXPECT_FLOAT_EQ(word.box.top, 50);
  EXPECT_FLOAT_EQ(word.box.bottom, 40);

  // A superscript of 10 reports size 10 and is measured at 5.
  Iterator().SetAt(CVTWordPlace(0, 0, 1));
  ASSERT_EQ(Iterator().GetWord(word), 1);
  EXPECT_EQ(word.props.font_size, 10);
  EXPECT_EQ(word.props.script, kScriptSuper);
  EXPECT_EQ(word.props.fill_color, 0x7F00FF00);
  // The superscript starts where 'a' ends, 5 units on.
  EXPECT_FLOAT_EQ(word.point.x, 15);
  EXPECT_FLOAT_EQ(word.point.y, 46);  // raised by its ascent of 4
  EXPECT_FLOAT_EQ(word.box.right - word.box.left, 2.5f);
  EXPECT_FLOAT_EQ(word.box.top - word.box.bottom, 5);
  EXPECT_FLOAT_EQ(word.origin.x, word.point.x);

  CVTLine line;
  ASSERT_EQ(Iterator().GetLine(line), 1);
  EXPECT_EQ(line.begin, CVTWordPlace(0, 0, -1));
  EXPECT_EQ(line.end, CVTWordPlace(0, 0, 1));
  EXPECT_FLOAT_EQ(line.point.x, 10);
  EXPECT_FLOAT_EQ(line.point.y, 42);
  // The line is 'a''s 5 plus the superscript's 2.5.
  EXPECT_FLOAT_EQ(line.width, 7.5f);
  EXPECT_FLOAT_EQ(line.ascent, 8);
}

TEST_F(IteratorTest, ReadsAnswerZeroAndLeaveTheRecordWhereNothingIsAddressed) {
  Load(u"ab\r\nc");
  CVTWord word;
  word.charset = 77;
  CVTLine line;
  line.width = 77;
  CVTSection section;
  section.sec_props.line_indent = 77;
  // The places are a line start, a word past the section's end, a line past the last, a section
  // past the last and all -1s.
  const CVTWordPlace places[] = {{0, 0, -1}, {1, 0, 5}, {0, 3, 0}, {9, 0, 0}, {-1, -1, -1}};
  for (const CVTWordPlace& place : places) {
    Iterator().SetAt(place);
    EXPECT_EQ(Iterator().GetWord(word), 0);
    EXPECT_EQ(Iterator().SetWord(word), 0);
  }
  // The 77 set before shows the failing calls wrote nothing into the records.
  EXPECT_EQ(word.charset, 77);
  Iterator().SetAt(CVTWordPlace(0, 3, 0));
  EXPECT_EQ(Iterator().GetLine(line), 0);
  Iterator().SetAt(CVTWordPlace(4, 0, 0));
  EXPECT_EQ(Iterator().GetLine(line), 0);
  EXPECT_EQ(Iterator().GetSection(section), 0);
  EXPECT_EQ(Iterator().SetSection(section), 0);
  EXPECT_EQ(line.width, 77);
  EXPECT_EQ(section.sec_props.line_indent, 77);
}

TEST_F(IteratorTest, VerticalWordBoxes) {
  // Font 1 is vertical, so the ideograph stands upright while 'a' in font 0 turns on its side.
  provider.vertical_fonts.insert(1);
  vt.vertical = 1;
  SetHeight(100);
  const CVTWordProps upright(1, 10);
  vt.Initialize(nullptr, nullptr);
  AppendText(vt, u"a");
  AppendText(vt, u"\u4E00", &upright);
  vt.RearrangeAll();
  // One column: ascent 8, descent -5, baseline at x = -8.
  CVTWord word;
  Iterator().SetAt(CVTWordPlace(0, 0, 0));
  ASSERT_EQ(Iterator().GetWord(word), 1);
  EXPECT_EQ(word.rotated, 1);
  EXPECT_FLOAT_EQ(word.point.x, -8);
  EXPECT_FLOAT_EQ(word.point.y, 0);
  EXPECT_FLOAT_EQ(word.box.left, -10);   // x + descent
  EXPECT_FLOAT_EQ(word.box.right, 0);    // x + ascent
  EXPECT_FLOAT_EQ(word.box.bottom, -5);  // y - width

  Iterator().SetAt(CVTWordPlace(0, 0, 1));
  ASSERT_EQ(Iterator().GetWord(word), 1);
  EXPECT_EQ(word.rotated, 0);
  // The ideograph starts below 'a''s width of 5.
  EXPECT_FLOAT_EQ(word.point.y, -5);
  EXPECT_FLOAT_EQ(word.box.left, -10.5f);  // half the width either side
  EXPECT_FLOAT_EQ(word.box.right, -5.5f);
  EXPECT_FLOAT_EQ(word.box.bottom, -15);  // y - height
  EXPECT_FLOAT_EQ(word.origin.x, -10.5f);
  EXPECT_FLOAT_EQ(word.origin.y, -13);  // bottom - descent
}

TEST_F(IteratorTest, SectionsAndWritingRecords) {
  vt.SetPlateRect(CVTFloatRect{10, 110, 50, 0});
  Load(u"ab\r\nc");
  CVTSection section;
  Iterator().SetAt(CVTWordPlace(1, 0, 0));
  ASSERT_EQ(Iterator().GetSection(section), 1);
  EXPECT_EQ(section.place, CVTWordPlace(1, 0, -1));
  // Section 0's one line covers 50 to 40, so section 1 starts at 40, and 'c', 5 wide, ends it at x
  // = 15.
  EXPECT_FLOAT_EQ(section.rect.left, 10);
  EXPECT_FLOAT_EQ(section.rect.right, 15);
  EXPECT_FLOAT_EQ(section.rect.top, 40);
  EXPECT_FLOAT_EQ(section.rect.bottom, 30);
  // The section's character properties are the default font 0 at size 10.
  EXPECT_EQ(section.word_props, CVTWordProps(0, 10));

  // Written whole, the embedded character properties included.
  section.sec_props = CVTSecProps(2, 3, kAlignCenter);
  section.sec_props.word_props.kerning = 9;
  section.word_props.extra_value = 4;
  // SetSection stores both property sets, and the read-back shows the embedded ones were kept.
  ASSERT_EQ(Iterator().SetSection(section), 1);
  const CVTSectionInfo& info = vt.GetSection(1)->info;
  EXPECT_EQ(info.sec_props->alignment, kAlignCenter);
  EXPECT_EQ(info.sec_props->word_props.kerning, 9);
  EXPECT_EQ(info.word_props->extra_value, 4);
  CVTSection again;
  Iterator().GetSection(again);
  EXPECT_EQ(again.sec_props.word_props.kerning, 9);

  // A word takes all eleven fields.
  CVTWord word;
  Iterator().SetAt(CVTWordPlace(0, 0, 1));
  ASSERT_EQ(Iterator().GetWord(word), 1);
  CVTWordProps props;
  props.font_index = 2;
  props.font_size = 11;
  props.fill_color = 1;
  props.stroke_color = 2;
  props.script = kScriptSub;
  props.style_flags = kWordStyleBit20;
  props.char_space = 0.5f;
  props.word_space = 0.25f;
  props.horz_scale = 90;
  props.kerning = 3;
  props.extra_value = 8;
  word.props = props;
  ASSERT_EQ(Iterator().SetWord(word), 1);
  // The stored record must equal the written one field for field.
  EXPECT_EQ(*vt.GetSection(0)->words.GetAt(1)->props, props);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
