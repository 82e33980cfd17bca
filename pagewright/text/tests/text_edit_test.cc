// The edit control: caret moves, selection, text queries, coordinates and
// notifications.
#include <gtest/gtest.h>

#include <string>

#include "pagewright/text/tests/edit_fixture.h"

namespace pagewright {
namespace testing {
namespace {

using EditKeysTest = EditControlTest;

TEST_F(EditKeysTest, HorizontalMovesAtLineEnds) {
  Load(u"abcdefgh");  // lines abcd | efgh
  ASSERT_EQ(LinesOf(*edit.GetVariableText(), 0), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {4, 7}}));
  // Left at the start of the second line: between the last two characters of the first.
  edit.SetCaret(5);
  edit.OnVK_HOME(0, 0);
  EXPECT_EQ(edit.GetCaretWordPlace(), CVTWordPlace(0, 1, -1));
  edit.OnVK_LEFT(0, 0);
  EXPECT_EQ(Caret(), 3);
  // Right before the last character of a line: the start of the next line.
  edit.SetCaret(3);
  edit.OnVK_RIGHT(0, 0);
  EXPECT_EQ(edit.GetCaretWordPlace(), CVTWordPlace(0, 1, -1));
  EXPECT_EQ(Caret(), 4);
  // End and Home of a line; Ctrl for the whole text.
  edit.SetCaret(5);
  edit.OnVK_END(0, 0);
  EXPECT_EQ(Caret(), 8);
  edit.OnVK_HOME(0, 1);
  EXPECT_EQ(Caret(), 0);
  edit.OnVK_END(0, 1);
  EXPECT_EQ(Caret(), 8);
  // At the ends a move stays.
  edit.OnVK_RIGHT(0, 0);
  EXPECT_EQ(Caret(), 8);
  edit.SetCaret(0);
  edit.OnVK_LEFT(0, 0);
  EXPECT_EQ(Caret(), 0);
}

TEST_F(EditKeysTest, UpUpDownKeepsTheColumn) {
  Load(u"abcdefghijkl");  // three lines of four
  edit.SetCaret(10);      // after j, column 2 of the third line
  const CVTPoint start = [&] {
    CVTPoint head, foot;
    edit.GetCaretPoints(&head, &foot);
    return head;
  }();
  edit.OnVK_UP(0, 0);
  EXPECT_EQ(Caret(), 6);
  edit.OnVK_UP(0, 0);
  EXPECT_EQ(Caret(), 2);
  edit.OnVK_UP(0, 0);  // no line above: stays
  EXPECT_EQ(Caret(), 2);
  edit.OnVK_DOWN(0, 0);
  edit.OnVK_DOWN(0, 0);
  EXPECT_EQ(Caret(), 10);
  CVTPoint head, foot;
  edit.GetCaretPoints(&head, &foot);
  EXPECT_FLOAT_EQ(head.x, start.x);
}

TEST_F(EditKeysTest, ShiftExtendsFromTheAnchor) {
  Load(u"abcdef");
  edit.SetCaret(4);
  edit.OnVK_LEFT(1, 0);
  edit.OnVK_LEFT(1, 0);
  int32_t start = 0, end = 0;
  edit.GetSel(&start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 4);
  EXPECT_EQ(edit.GetSelText(), u"cd");
  EXPECT_EQ(Caret(), 2);
  // Ctrl with shift acts as shift; a shifted move that goes nowhere reports nothing.
  edit.OnVK_RIGHT(1, 1);
  edit.GetSel(&start, &end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 4);
  edit.SetCaret(0);
  notify.calls.clear();
  edit.OnVK_LEFT(1, 0);
  EXPECT_TRUE(notify.calls.empty());
  EXPECT_FALSE(edit.IsSelected());
  // Shift+Home reports the content change even without a move.
  edit.OnVK_HOME(1, 0);
  EXPECT_EQ(notify.Count("ContentChange"), 1);
  // Left with a selection collapses to its smaller end, right to its larger.
  edit.SetSel(1, 3);
  edit.OnVK_LEFT(0, 0);
  EXPECT_EQ(Caret(), 1);
  EXPECT_FALSE(edit.IsSelected());
  edit.SetSel(1, 3);
  edit.OnVK_RIGHT(0, 0);
  EXPECT_EQ(Caret(), 3);
}

TEST_F(EditKeysTest, WordMoves) {
  edit.SetPlateRect(CVTFloatRect{0, 1000, 0, 0}, 0, 0);
  struct Case {
    int32_t from;
    bool right;
    int32_t to;
  };
  //              0123456789012345678
  Load(u"it's a  test, 42\u4E00\u4E01x");
  const Case cases[] = {
      {0, true, 5},     // over the word with its apostrophe, then the space
      {5, true, 8},     // a, then the two spaces
      {8, true, 14},    // test, then comma and space
      {14, true, 15},   // a digit is one character of the other class
      {16, true, 17},   // so is a CJK character
      {17, true, 18},
      {18, true, 19},   // the last word: the text's end
      {19, false, 18},  // x
      {18, false, 17},  // one CJK character
      {14, false, 8},   // back over ", " then "test"
      {8, false, 5},    // spaces skipped, then "a"
      {5, false, 0},    // the run "it's" holds the apostrophe
      {0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    edit.SetCaret(c.from);
    if (c.right) {
      edit.OnVK_RIGHT(0, 1);
    } else {
      edit.OnVK_LEFT(0, 1);
    }
    EXPECT_EQ(Caret(), c.to);
  }
}

TEST_F(EditKeysTest, WordMovesCrossParagraphsOneBreakAtATime) {
  edit.SetPlateRect(CVTFloatRect{0, 1000, 0, 0}, 0, 0);
  Load(u"ab\r\ncd");
  edit.SetCaret(3);  // start of "cd"
  edit.OnVK_LEFT(0, 1);
  EXPECT_EQ(Caret(), 2);
  edit.OnVK_RIGHT(0, 1);
  EXPECT_EQ(Caret(), 3);
}

using EditSelectionTest = EditControlTest;

TEST_F(EditSelectionTest, SetSelVariants) {
  Load(u"abcdefg");
  struct Case {
    int32_t start, end;
    int32_t sel_start, sel_end, caret;
    bool selected;
  };
  const Case cases[] = {
      {0, -1, 0, 7, 7, true},  // everything
      {2, 5, 2, 5, 5, true},
      {5, 2, 2, 5, 5, true},   // ordered, caret at the larger end
      {3, 3, 3, 3, 3, false},
      {-1, 4, 3, 3, 3, false},  // clears; the caret stays where it was
  };
  edit.SetCaret(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start * 100 + c.end);
    edit.SetSel(c.start, c.end);
    int32_t s = 0, e = 0;
    edit.GetSel(&s, &e);
    EXPECT_EQ(s, c.sel_start);
    EXPECT_EQ(e, c.sel_end);
    EXPECT_EQ(Caret(), c.caret);
    EXPECT_EQ(edit.IsSelected() != 0, c.selected);
  }
}

TEST_F(EditSelectionTest, HiddenCaretWithASelection) {
  Load(u"abc");
  edit.SetSel(0, 2);
  ASSERT_NE(notify.Last("SetCaret"), nullptr);
  EXPECT_EQ(notify.Last("SetCaret")->visible, 0);
  edit.SetCaret(1);
  EXPECT_EQ(notify.Last("SetCaret")->visible, 1);
}

TEST_F(EditSelectionTest, MousePressWithShiftDoesNotExtendADragDoes) {
  edit.SetPlateRect(CVTFloatRect{0, 1000, 0, 0}, 0, 0);
  Load(u"abcdef");
  edit.SetCaret(1);
  edit.OnMouseDown(CVTPoint{20, -5}, 1, 0);  // after d
  EXPECT_FALSE(edit.IsSelected());
  EXPECT_EQ(Caret(), 4);
  edit.OnMouseMove(CVTPoint{6, -5}, 0, 0);
  int32_t s = 0, e = 0;
  edit.GetSel(&s, &e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 4);
  EXPECT_EQ(edit.GetSelText(), u"bcd");
}

TEST_F(EditSelectionTest, TextOfRangesAndParagraphs) {
  Load(u"ab\r\nc");
  EXPECT_EQ(edit.GetText(), u"ab\r\nc");
  edit.SetSel(1, 4);
  EXPECT_EQ(edit.GetSelText(), u"b\r\nc");
  Load(u"a\nb\rc\r\n\r\nd");
  EXPECT_EQ(edit.GetText(), u"a\r\nb\r\nc\r\n\r\nd");
}

TEST_F(EditSelectionTest, WordRangeAtPoint) {
  edit.SetPlateRect(CVTFloatRect{0, 1000, 0, 0}, 0, 0);
  Load(u"ab cde, f");
  const CVTWordRange range = edit.GetWordRangeAtPoint(CVTPoint{22, -5});  // inside "cde"
  EXPECT_EQ(edit.WordPlaceToWordIndex(range.begin), 3);
  EXPECT_EQ(edit.WordPlaceToWordIndex(range.end), 6);
  EXPECT_EQ(edit.GetRangeText(range), u"cde");
  const CVTWordRange first = edit.GetWordRangeAtPoint(CVTPoint{1, -5});
  EXPECT_EQ(edit.GetRangeText(first), u"ab");
}

TEST_F(EditSelectionTest, CommonFontValuesOfTheSelection) {
  edit.SetPlateRect(CVTFloatRect{0, 1000, 0, 0}, 0, 0);
  Load(u"abcd");
  edit.SetSel(0, 2);
  edit.SetSelFontIndex(3);
  edit.SetSel(0, 4);
  EXPECT_EQ(edit.GetSelFontIndex(), -1);
  edit.SetSel(0, 2);
  EXPECT_EQ(edit.GetSelFontIndex(), 3);
  EXPECT_EQ(notify.Last("CaretProps")->word_props.font_index, 3);
  edit.SetSel(2, 4);
  edit.SetSelFontSize(12);
  edit.SetSel(0, 4);
  // Sizes differ: the caret properties carry the first size and no font.
  EXPECT_EQ(notify.Last("CaretProps")->word_props.font_size, 10);
  EXPECT_EQ(notify.Last("CaretProps")->word_props.font_index, -1);
}

using EditCoordinatesTest = EditControlTest;

TEST_F(EditCoordinatesTest, CaretPointsAtWordsAndLineStarts) {
  Load(u"abcdef");
  edit.SetCaret(2);
  CVTPoint head, foot;
  edit.GetCaretPoints(&head, &foot);
  EXPECT_FLOAT_EQ(head.x, 10);
  EXPECT_FLOAT_EQ(head.y, 0);  // baseline -8, ascent 8
  EXPECT_FLOAT_EQ(foot.y, -10);
  edit.SetCaret(0);
  edit.GetCaretPoints(&head, &foot);
  EXPECT_FLOAT_EQ(head.x, 0);
  EXPECT_FLOAT_EQ(head.y, 0);
  EXPECT_FLOAT_EQ(foot.y, -10);
}

TEST_F(EditCoordinatesTest, VerticalAlignmentShiftsEveryReport) {
  edit.SetPlateRect(CVTFloatRect{0, 20, 0, -100}, 0, 0);
  Load(u"abcdef");  // two lines: content 20 high in a plate 100 high
  struct Case {
    int32_t alignment;
    float offset;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 40}, Case{2, 80}}) {
    SCOPED_TRACE(c.alignment);
    edit.SetVerticalAlignment(c.alignment, 1);
    edit.SetCaret(0);
    CVTPoint head, foot;
    edit.GetCaretPoints(&head, &foot);
    EXPECT_FLOAT_EQ(head.y, -c.offset);
    const CVTEditRect content = edit.GetContentRect();
    EXPECT_FLOAT_EQ(content.top, -c.offset);
    EXPECT_FLOAT_EQ(content.bottom, -20 - c.offset);
    // Points come back through the same shift.
    EXPECT_EQ(edit.WordPlaceToWordIndex(edit.SearchWordPlace(CVTPoint{11, -15 - c.offset})), 6);
    IEditIterator* it = edit.GetIterator();
    it->SetAt(1);
    CVTWord word;
    ASSERT_TRUE(it->GetWord(word));
    EXPECT_FLOAT_EQ(word.point.y, -8 - c.offset);
    EXPECT_FLOAT_EQ(word.box.top, -c.offset);
    EXPECT_FLOAT_EQ(word.origin.y, -8);  // the glyph origin is left as the engine gave it
    CVTLine line;
    ASSERT_TRUE(it->GetLine(line));
    EXPECT_FLOAT_EQ(line.point.y, -8 - c.offset);
  }
}

TEST_F(EditCoordinatesTest, VerticalWritingShiftsAlongX) {
  edit.SetPlateRect(CVTFloatRect{0, 100, 0, -20}, 1, 0);
  Load(u"ab");
  const float content_width = edit.GetContentRect().right - edit.GetContentRect().left;
  edit.SetVerticalAlignment(2, 1);
  const CVTEditRect shifted = edit.GetContentRect();
  EXPECT_FLOAT_EQ(shifted.right - shifted.left, content_width);
  EXPECT_FLOAT_EQ(shifted.left, edit.GetVariableText()->GetContentRect().left + (100 - content_width));
}

using EditNotifyTest = EditControlTest;

TEST_F(EditNotifyTest, KeystrokeReports) {
  Load(u"ab");
  edit.SetCaret(2);
  notify.calls.clear();
  ASSERT_EQ(edit.InsertWord(u'c', 0, nullptr, 1), 1);
  // The content grew wider: its rectangle is reported first.
  EXPECT_EQ(notify.Names(), (std::vector<std::string>{"ContentRect", "ContentChange", "SetCaret", "CaretProps", "UndoTitle",
                                                      "AddUndo", "EditOperation"}));
  const NotifyCall& op = *notify.Last("EditOperation");
  EXPECT_EQ(op.kind, kEditInsertWord);
  EXPECT_EQ(edit.WordPlaceToWordIndex(op.place), 3);
  EXPECT_EQ(edit.WordPlaceToWordIndex(op.old_place), 2);
  EXPECT_EQ(notify.Last("SetCaret")->visible, 1);
  EXPECT_EQ(notify.Last("AddUndo")->item->GetUndoTitle(), u"Edit Text 0");
}

TEST_F(EditNotifyTest, GuardSkipsNestedReports) {
  Load(u"abcdefgh");
  int nested = 0;
  notify.reenter = [&] {
    // A notification that moves the caret again reaches no guarded slot.
    const size_t before = notify.calls.size();
    notify.reenter = nullptr;
    edit.SetCaret(1);
    nested += static_cast<int>(notify.calls.size() - before);
  };
  edit.SetCaret(5);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(Caret(), 1);
}

TEST_F(EditNotifyTest, ContentRectOnlyWhenItsSizeChanges) {
  Load(u"ab");
  edit.SetCaret(2);
  edit.InsertWord(u'c', 0, nullptr, 1);  // same height and a new width
  EXPECT_EQ(notify.Count("ContentRect"), 1);
  notify.calls.clear();
  edit.Paint();
  EXPECT_EQ(notify.Count("ContentRect"), 0);
}

TEST_F(EditNotifyTest, NotInitialisedAnswersNothing) {
  CTextEdit fresh;
  fresh.SetNotify(&notify);
  EXPECT_EQ(fresh.GetCaret(), -1);
  EXPECT_EQ(fresh.InsertWord(u'a', 0, nullptr, 1), 0);
  EXPECT_EQ(fresh.Backspace(), 0);
  EXPECT_EQ(fresh.SetSelFontSize(3), 0);
  EXPECT_EQ(fresh.SearchWordPlace(CVTPoint{1, 1}), CVTWordPlace());
  EXPECT_EQ(fresh.WordIndexToWordPlace(0), CVTWordPlace());
  EXPECT_EQ(fresh.GetWholeWordRange().begin, CVTWordPlace());
  int32_t s = 0, e = 0;
  fresh.GetSel(&s, &e);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(e, -1);
  fresh.OnVK_LEFT(0, 0);
  fresh.OnMouseDown(CVTPoint{}, 0, 0);
  EXPECT_TRUE(notify.calls.empty());
}

TEST(EditLifetimeTest, CreateAndDestroy) {
  IEdit* edit = CreateEdit();
  ASSERT_NE(edit, nullptr);
  IEditIterator* it = edit->GetIterator();
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->GetEdit(), edit);
  EXPECT_EQ(edit->GetIterator(), it);
  EXPECT_EQ(edit->GetFontMap(), nullptr);
  DestroyEdit(edit);
  DestroyEdit(nullptr);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
