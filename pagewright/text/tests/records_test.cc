// Word places and ranges, the property records and their two copies, the
// section and word records, line reuse and the engine's defaults.
#include <gtest/gtest.h>

#include "pagewright/text/tests/vt_fixture.h"

namespace pagewright {
namespace testing {
namespace {

// Each case gives the expected WordCmp, LineCmp and SecCmp of a against b; the coarser compares
// ignore the finer fields, so (2, 3, -1) and (2, 3, 0) differ by word but are equal by line and
// section.
TEST(WordPlaceTest, ComparesBySectionLineAndWord) {
  struct Case {
    CVTWordPlace a, b;
    int32_t word, line, section;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 1, -1}, -1, -1, 0},  // a later line wins over a larger word index
      {{1, 0, -1}, {0, 5, 9}, 1, 1, 1},
      {{2, 3, 4}, {2, 3, 4}, 0, 0, 0},
      {{2, 3, -1}, {2, 3, 0}, -1, 0, 0},
      {{-1, -1, -1}, {0, 0, -1}, -1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.WordCmp(c.b), c.word);
    EXPECT_EQ(c.a.LineCmp(c.b), c.line);
    EXPECT_EQ(c.a.SecCmp(c.b), c.section);
    // Swapping the operands negates the word comparison.
    EXPECT_EQ(c.b.WordCmp(c.a), -c.word);
  }
  // A default place is (-1, -1, -1).
  EXPECT_EQ(CVTWordPlace(), CVTWordPlace(-1, -1, -1));
}

TEST(WordPlaceTest, RangeIsOrdered) {
  // Given the later place first, the range swaps the two so begin precedes end.
  const CVTWordRange range(CVTWordPlace(1, 0, 2), CVTWordPlace(0, 3, 7));
  EXPECT_EQ(range.begin, CVTWordPlace(0, 3, 7));
  EXPECT_EQ(range.end, CVTWordPlace(1, 0, 2));
}

// Sets every field away from its default, so a copy that drops any one of them is caught.
CVTWordProps Distinct() {
  CVTWordProps props;
  props.font_index = 3;
  props.font_size = 12;
  props.fill_color = 0x11223344;
  props.stroke_color = 0x55667788;
  props.script = kScriptSub;
  props.style_flags = kWordStyleUnderline | kWordStyleBit40;
  props.char_space = 1.5f;
  props.word_space = 2.5f;
  props.horz_scale = 80;
  props.kerning = 40;
  props.extra_value = 9;
  return props;
}

TEST(PropsTest, Defaults) {
  const CVTWordProps props;
  EXPECT_EQ(props.font_index, -1);
  EXPECT_EQ(props.horz_scale, 100);
  EXPECT_EQ(props.font_size, 0);
  EXPECT_EQ(props.script, 0);
  EXPECT_EQ(props.style_flags, 0);
  EXPECT_EQ(props.extra_value, 0);
  // Changing only font_index breaks equality, so the comparison takes that field into account.
  CVTWordProps zeroed = props;
  zeroed.font_index = 0;
  EXPECT_NE(zeroed, props);
}

TEST(PropsTest, CopyConstructionResetsCharacterPropertiesAssignmentKeepsThem) {
  CVTSecProps source(4, 6, kAlignRight);
  source.word_props = Distinct();

  // Copy construction keeps leading, indent and alignment but resets word_props to the default;
  // the assignment below copies them too.
  const CVTSecProps constructed(source);
  EXPECT_EQ(constructed.line_leading, 4);
  EXPECT_EQ(constructed.line_indent, 6);
  EXPECT_EQ(constructed.alignment, kAlignRight);
  EXPECT_EQ(constructed.word_props, CVTWordProps());

  CVTSecProps assigned;
  assigned = source;
  EXPECT_EQ(assigned.line_leading, 4);
  EXPECT_EQ(assigned.word_props, Distinct());
}

TEST(RecordsTest, SectionInfoCopiesIntoExistingRecordsAndMakesMissingOnes) {
  CVTSectionInfo source;
  source.rect = CVTFloatRect{1, 2, 3, 4};
  source.line_count = 7;
  source.sec_props = std::make_unique<CVTSecProps>(2, 3, kAlignCenter);
  source.sec_props->word_props = Distinct();
  source.word_props = std::make_unique<CVTWordProps>(Distinct());

  // A target without records gets a copy-constructed paragraph record.
  const CVTSectionInfo made(source);
  // The fourth value of the rectangle is its bottom.
  EXPECT_EQ(made.rect.bottom, 4);
  EXPECT_EQ(made.line_count, 7);
  // The copy builds both records: sec_props by copy construction, losing its word_props, and
  // word_props as a full copy.
  ASSERT_TRUE(made.sec_props && made.word_props);
  EXPECT_EQ(made.sec_props->alignment, kAlignCenter);
  EXPECT_EQ(made.sec_props->word_props, CVTWordProps());
  EXPECT_EQ(*made.word_props, Distinct());

  // A target with records takes the whole records.
  CVTSectionInfo existing;
  existing.sec_props = std::make_unique<CVTSecProps>();
  // An existing sec_props is assigned into, so its word_props come across.
  existing = source;
  EXPECT_EQ(existing.sec_props->word_props, Distinct());

  // A missing source record leaves the target's alone.
  CVTSectionInfo bare;
  // bare has no records, so existing keeps the source's leading of 2.
  existing = bare;
  ASSERT_TRUE(existing.sec_props);
  EXPECT_EQ(existing.sec_props->line_leading, 2);
}

TEST(RecordsTest, WordInfoCopyLeavesThePositionBehind) {
  const CVTWordProps props = Distinct();
  CVTWordInfo source(u'q', 2, &props);
  source.x = 10;
  source.y = 20;
  source.rotated = 1;
  // Character, charset and rotation copy; x and y reset to 0, and props is copied into a separate
  // object.
  const CVTWordInfo copy(source);
  EXPECT_EQ(copy.character, u'q');
  EXPECT_EQ(copy.charset, 2);
  EXPECT_EQ(copy.rotated, 1);
  EXPECT_EQ(copy.x, 0);
  EXPECT_EQ(copy.y, 0);
  ASSERT_TRUE(copy.props);
  EXPECT_NE(copy.props.get(), source.props.get());
  EXPECT_EQ(*copy.props, props);
}

// Empty keeps the line objects for reuse, so the next Add fills the same first object; Clear frees
// all but the one in use, leaving one object.
TEST(RecordsTest, LinesReuseTheirObjectsAndFreeTheSurplus) {
  CLines lines;
  CVTLineInfo info;
  for (int32_t i = 0; i < 3; ++i) {
    info.begin_word = i;
    EXPECT_EQ(lines.Add(info), i);
  }
  const CLine* first = lines.GetAt(0);
  lines.Empty();
  EXPECT_EQ(lines.GetSize(), 0);
  EXPECT_EQ(lines.GetAt(0), nullptr);
  info.begin_word = 9;
  lines.Add(info);
  EXPECT_EQ(lines.GetAt(0), first);
  EXPECT_EQ(lines.GetAt(0)->info.begin_word, 9);
  EXPECT_EQ(lines.GetObjectCount(), 3);
  lines.Clear();
  EXPECT_EQ(lines.GetObjectCount(), 1);
  EXPECT_EQ(lines.GetAt(1), nullptr);
}

TEST(RecordsTest, ArraysAnswerNullOutsideTheirBounds) {
  CVTArrayTemplate<int> array;
  EXPECT_EQ(array.GetAt(0), nullptr);
  array.Add(std::make_unique<int>(5));
  array.InsertAt(-3, std::make_unique<int>(4));  // clamped to the front
  array.InsertAt(99, std::make_unique<int>(6));  // clamped to the back
  ASSERT_EQ(array.GetSize(), 3);
  EXPECT_EQ(*array.GetAt(0), 4);
  EXPECT_EQ(*array.GetAt(2), 6);
  EXPECT_EQ(array.GetAt(-1), nullptr);
  EXPECT_EQ(array.GetAt(3), nullptr);
  EXPECT_EQ(array.GetAt(INT32_MIN), nullptr);
}

// An engine never initialised has default begin and end places and a total of -1.
TEST(EngineDefaultsTest, FieldsAndPlacesBeforeInitialisation) {
  CPDF_VariableText vt;
  EXPECT_EQ(vt.char_limit, 0);
  EXPECT_EQ(vt.multi_line, 0);
  EXPECT_EQ(vt.auto_wrap, 0);
  EXPECT_EQ(vt.vertical, 0);
  EXPECT_EQ(vt.alignment, 0);
  EXPECT_EQ(vt.line_leading, 0);
  EXPECT_EQ(vt.char_space, 0);
  EXPECT_EQ(vt.word_space, 0);
  EXPECT_EQ(vt.horz_scale, 100);
  EXPECT_EQ(vt.mask_char, 0);
  EXPECT_EQ(vt.font_size, 0);
  EXPECT_EQ(vt.IsInitialized(), 0);
  EXPECT_EQ(vt.GetProvider(), nullptr);
  EXPECT_EQ(vt.GetBeginWordPlace(), CVTWordPlace());
  EXPECT_EQ(vt.GetEndWordPlace(), CVTWordPlace());
  EXPECT_EQ(vt.GetTotalWords(), -1);
  // Not initialised: no layout, an all-zero content rectangle.
  vt.SetContentRect(CVTFloatRect{1, 2, 3, 4});
  // Before initialisation RearrangeAll does no layout and answers a zero rectangle, whatever
  // content rectangle was set.
  const CVTFloatRect rect = vt.RearrangeAll();
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(vt.GetContentRectInEngine().right, 0);
}

TEST(EngineDefaultsTest, ContentRectangleInEditCoordinates) {
  CPDF_VariableText vt;
  // Fields are left, right, top, bottom; the edit rectangle offsets x by the plate's left and
  // flips y from the plate's top: left 10 + 1 = 11, right 10 + 51 = 61, bottom 200 - 32 = 168, top
  // 200 - 2 = 198.
  vt.SetPlateRect(CVTFloatRect{10, 110, 200, 0});
  vt.SetContentRect(CVTFloatRect{1, 51, 2, 32});
  const CVTEditRect rect = vt.GetContentRect();
  EXPECT_EQ(rect.left, 11);
  EXPECT_EQ(rect.right, 61);
  EXPECT_EQ(rect.bottom, 168);
  EXPECT_EQ(rect.top, 198);
  // The container itself answers the stored rectangle slot for slot.
  const CPDF_EditContainer container;
  // A default container answers 0.
  EXPECT_EQ(container.GetContentRect().left, 0);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
