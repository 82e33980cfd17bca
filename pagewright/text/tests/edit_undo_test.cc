// Editing operations with their undo records: the list's rules, each
// record's replay and the groups of Clear and property changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pagewright/text/tests/edit_fixture.h"

namespace pagewright {
namespace testing {
namespace {

// Extends the edit fixture with typing helpers. Each test drives `edit` directly and checks what
// `notify` recorded and what the paragraphs hold.
class EditUndoTest : public EditControlTest {
 protected:
  void SetUp() override {
    EditControlTest::SetUp();
    // Runs after the base setup has built `edit`, so every test starts with the same plate rect.
    edit.SetPlateRect(CVTFloatRect{0, 1000, 0, 0}, 0, 0);
  }
  // Types one character per call, so each character becomes its own undo record; "abc" takes three
  // undos in the first test. A '\n' goes through `InsertReturn`, never through `InsertWord`.
  void Type(const std::u16string& text) {
    for (char16_t c : text) {
      if (c == u'\n') {
        edit.InsertReturn(nullptr, nullptr, 1);
      } else {
        edit.InsertWord(c, 0, nullptr, 1);
      }
    }
  }
  // The index must name an existing paragraph. Several tests keep the returned reference and read
  // it again after later edits.
  const CSection& Section(int32_t index) { return *edit.GetVariableText()->GetSection(index); }
};

// Three typed characters give three records. The modified flag stays on until the last one is
// undone: after two undos the text is "a" and the flag is 1, after the third the text is empty and
// the flag is 0, and a fourth undo returns 0.
TEST_F(EditUndoTest, ModifiedFlagFollowsTheList) {
  Type(u"abc");
  EXPECT_EQ(edit.IsModified(), 1);
  EXPECT_EQ(edit.Undo(), 1);
  EXPECT_EQ(edit.Undo(), 1);
  EXPECT_EQ(edit.IsModified(), 1);
  EXPECT_EQ(edit.Undo(), 1);
  EXPECT_EQ(edit.IsModified(), 0);
  EXPECT_EQ(edit.GetText(), u"");
  EXPECT_EQ(edit.Undo(), 0);
  EXPECT_EQ(edit.Redo(), 1);
  EXPECT_EQ(edit.IsModified(), 1);
  EXPECT_EQ(edit.GetText(), u"a");
  // A new edit drops the redo tail.
  ASSERT_EQ(edit.CanRedo(), 1);
  // Typing after one redo drops the records for "b" and "c", so the text is "ax".
  Type(u"x");
  EXPECT_EQ(edit.CanRedo(), 0);
  EXPECT_EQ(edit.Redo(), 0);
  EXPECT_EQ(edit.GetText(), u"ax");
  // Disabled, the list answers nothing and replays nothing.
  edit.EnableUndo(0);
  EXPECT_EQ(edit.CanUndo(), 0);
  EXPECT_EQ(edit.IsModified(), 0);
  EXPECT_EQ(edit.Undo(), 0);
  Type(u"y");
  edit.SelectAll();
  EXPECT_EQ(edit.SetSelUnderline(1), 1);  // no group either while loading
  edit.EnableUndo(1);
  // The two records are those for "a" and "x". The "y" typed and the underline set while undo was
  // disabled added none.
  EXPECT_EQ(edit.GetUndoList().GetItemCount(), 2);
  edit.ResetUndo();
  EXPECT_EQ(edit.CanUndo(), 0);
  EXPECT_EQ(edit.IsModified(), 0);
}

// Fills the list to exactly `kUndoCapacity` records. Every twentieth step is a break, so no
// paragraph holds more than nineteen characters.
TEST_F(EditUndoTest, CapacityDropsTheOldestForGood) {
  // Short paragraphs keep each replay's layout small.
  for (int32_t i = 0; i < CTextEdit::kUndoCapacity; ++i) {
    if (i % 20 == 19) {
      edit.InsertReturn(nullptr, nullptr, 0);
    } else {
      edit.InsertWord(u'a', 0, nullptr, 0);
    }
  }
  EXPECT_EQ(edit.GetUndoList().GetItemCount(), CTextEdit::kUndoCapacity);
  // After one more edit the oldest record is dropped and the others shift down one slot, so this
  // item is expected in slot 0.
  IEditUndoItem* second = edit.GetUndoList().GetItem(1);
  edit.InsertWord(u'b', 0, nullptr, 0);  // the 10,001st
  EXPECT_EQ(edit.GetUndoList().GetItemCount(), CTextEdit::kUndoCapacity);
  EXPECT_EQ(edit.GetUndoList().GetItem(0), second);
  // Undoes everything that is left. The first 'a' stays because its record is gone, and the flag
  // stays on even after `ResetUndo`.
  while (edit.Undo()) {
  }
  EXPECT_EQ(edit.GetText(), u"a");  // the first keystroke's record is gone
  EXPECT_EQ(edit.IsModified(), 1);
  edit.ResetUndo();
  EXPECT_EQ(edit.IsModified(), 1);
}

// Places 1 to 4 hold b, the break and c. The break takes one place, while the text shows it as
// "\r\n".
TEST_F(EditUndoTest, ClearGroupRecordsFromTheEndBackward) {
  Load(u"ab\r\ncd");
  edit.SetSel(1, 4);  // b, the break, c
  // Clears the calls first, so the counts below come only from `Clear`.
  notify.calls.clear();
  ASSERT_EQ(edit.Clear(), 1);
  EXPECT_EQ(edit.GetText(), u"ad");
  ASSERT_EQ(notify.Count("AddUndo"), 1);
  auto* group = dynamic_cast<CEdit_GroupUndoItem*>(notify.Last("AddUndo")->item);
  ASSERT_NE(group, nullptr);
  // c, the break, b: three members, end first.
  ASSERT_EQ(group->GetItemCount(), 3);
  EXPECT_EQ(group->GetItem(0)->IsFirstInGroup(), 1);
  EXPECT_EQ(group->GetItem(0)->IsLastInGroup(), 0);
  EXPECT_EQ(group->GetItem(2)->IsLastInGroup(), 1);
  EXPECT_EQ(group->GetUndoTitle(), u"Edit Text 4");
  EXPECT_EQ(notify.Last("EditOperation")->kind, kEditClear);

  // One undo restores the text and the selection.
  ASSERT_EQ(edit.Undo(), 1);
  EXPECT_EQ(edit.GetText(), u"ab\r\ncd");
  int32_t s = 0, e = 0;
  edit.GetSel(&s, &e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 4);
  EXPECT_EQ(edit.GetSelText(), u"b\r\nc");
  // Redo clears the whole range once.
  ASSERT_EQ(edit.Redo(), 1);
  EXPECT_EQ(edit.GetText(), u"ad");
  EXPECT_FALSE(edit.IsSelected());
}

// Places 0 to 4 hold a, b, the break and c, so the group has one record per place: four.
TEST_F(EditUndoTest, ClearOfThreeCharactersAcrossABreakIsFourRecords) {
  Load(u"ab\r\ncd");
  edit.SetSel(0, 4);  // a, b, the break, c
  ASSERT_EQ(edit.Clear(), 1);
  auto* group = dynamic_cast<CEdit_GroupUndoItem*>(notify.Last("AddUndo")->item);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetItemCount(), 4);
  EXPECT_EQ(edit.GetText(), u"d");
  edit.Undo();
  EXPECT_EQ(edit.GetText(), u"ab\r\ncd");
  // The undo left the range selected, so `Clear` succeeds again without a new `SetSel`.
  EXPECT_EQ(edit.Clear(), 1);
  edit.SelectNone();
  EXPECT_EQ(edit.Clear(), 0);  // nothing selected
}

// With the caret at 1, `Delete` removes 'b'. The undo puts it back and leaves the caret at 2.
TEST_F(EditUndoTest, DeleteAndBackspaceReplays) {
  Load(u"abc");
  edit.SetCaret(1);
  ASSERT_EQ(edit.Delete(), 1);
  EXPECT_EQ(edit.GetText(), u"ac");
  edit.Undo();
  EXPECT_EQ(edit.GetText(), u"abc");
  EXPECT_EQ(Caret(), 2);  // after the re-inserted character
  edit.Redo();
  EXPECT_EQ(edit.GetText(), u"ac");
  // At the ends nothing happens and nothing is recorded.
  const int32_t records = edit.GetUndoList().GetItemCount();
  // Caret 0 is the start and caret 2 is the end of "ac". Both calls return 0, and the record count
  // is unchanged.
  edit.SetCaret(0);
  EXPECT_EQ(edit.Backspace(), 0);
  edit.SetCaret(2);
  EXPECT_EQ(edit.Delete(), 0);
  EXPECT_EQ(edit.GetUndoList().GetItemCount(), records);
}

// The break goes from place 2 to place 3, so caret 3 is the start of "c" and `Backspace` joins the
// paragraphs. The undo must bring back the paragraph and word properties given to `InsertReturn`.
TEST_F(EditUndoTest, BackspacedBreakKeepsTheParagraphsProperties) {
  Load(u"ab");
  edit.SetCaret(2);
  CVTSecProps sec(4, 6, kAlignRight);
  CVTWordProps defaults(2, 14);
  defaults.fill_color = 0x7F00FF00;
  edit.InsertReturn(&sec, &defaults, 1);
  edit.InsertWord(u'c', 0, nullptr, 1);
  ASSERT_EQ(edit.GetText(), u"ab\r\nc");
  edit.SetCaret(3);
  ASSERT_EQ(edit.Backspace(), 1);
  EXPECT_EQ(edit.GetText(), u"abc");
  edit.Undo();
  ASSERT_EQ(edit.GetText(), u"ab\r\nc");
  const CSection& second = Section(1);
  ASSERT_TRUE(second.info.sec_props && second.info.word_props);
  EXPECT_EQ(second.info.sec_props->line_leading, 4);
  EXPECT_EQ(second.info.sec_props->line_indent, 6);
  EXPECT_EQ(second.info.sec_props->alignment, kAlignRight);
  EXPECT_EQ(*second.info.word_props, defaults);
  EXPECT_EQ(Caret(), 3);
}

// Each "\r\n", "\n\r", lone '\r' or lone '\n' becomes one break; "\r\r" gives two. A tab becomes a
// space.
TEST_F(EditUndoTest, InsertTextBreaksAndTabs) {
  struct Case {
    std::u16string text;
    std::u16string result;
  };
  const Case cases[] = {
      {u"a\r\nb", u"a\r\nb"}, {u"a\n\rb", u"a\r\nb"}, {u"a\r\rb", u"a\r\n\r\nb"},
      {u"a\n\nb", u"a\r\n\r\nb"}, {u"a\tb", u"a b"},     {u"\r\n", u"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    Load(u"");
    ASSERT_EQ(edit.InsertText(c.text, 0, nullptr, nullptr, 1), 1);
    EXPECT_EQ(edit.GetText(), c.result);
    // The caret ends after the inserted text, at the total word count.
    EXPECT_EQ(Caret(), edit.GetTotalWords());
    edit.Undo();
    EXPECT_EQ(edit.GetText(), u"");
    edit.Redo();
    EXPECT_EQ(edit.GetText(), c.result);
  }
}

// The typing paragraph properties reach the first paragraph only because the text is empty. The
// undo removes the text but keeps those properties.
TEST_F(EditUndoTest, InsertTextIntoAnEmptyTextSetsTheFirstParagraph) {
  Load(u"");
  const CVTSecProps typing(3, 5, kAlignCenter);
  edit.InsertText(u"ab", 0, &typing, nullptr, 1);
  ASSERT_TRUE(Section(0).info.sec_props);
  EXPECT_EQ(Section(0).info.sec_props->line_leading, 3);
  EXPECT_EQ(Section(0).info.sec_props->alignment, kAlignCenter);
  edit.Undo();
  EXPECT_EQ(edit.GetText(), u"");
  EXPECT_EQ(Section(0).info.sec_props->line_leading, 3);  // kept by the undo
  // Into a text that holds something, nothing is copied.
  Load(u"x");
  edit.SetCaret(1);
  const CVTSecProps other(9, 9, kAlignRight);
  edit.InsertText(u"y", 0, &other, nullptr, 1);
  // The 3 is the value from the first insert, which is still in the first paragraph after
  // `Load(u"x")`. The 9 passed here is not copied.
  EXPECT_EQ(Section(0).info.sec_props->line_leading, 3);
}

// "abcd" fills a limit of 4. All three inserts return 0 and leave no notification and no record.
TEST_F(EditUndoTest, CharacterLimitRefusesAndRecordsNothing) {
  Load(u"abcd");
  edit.SetCharLimit(4, 0);
  EXPECT_EQ(edit.IsTextFull(), 1);
  edit.SetCaret(4);
  notify.calls.clear();
  EXPECT_EQ(edit.InsertWord(u'e', 0, nullptr, 1), 0);
  EXPECT_EQ(edit.InsertReturn(nullptr, nullptr, 1), 0);
  EXPECT_EQ(edit.InsertText(u"ef", 0, nullptr, nullptr, 1), 0);
  EXPECT_EQ(notify.Count("AddUndo"), 0);
  EXPECT_EQ(notify.Count("EditOperation"), 0);
  EXPECT_EQ(edit.GetUndoList().GetItemCount(), 0);
  // Without multi-line a break is refused too.
  edit.SetCharLimit(0, 0);
  edit.SetMultiLine(0, 0);
  EXPECT_EQ(edit.InsertReturn(nullptr, nullptr, 1), 0);
  EXPECT_EQ(edit.InsertText(u"\r\n", 0, nullptr, nullptr, 1), 0);
}

// "bc" gives a group of two members, one per character. Unlike `Clear`, no `EditOperation` is
// announced.
TEST_F(EditUndoTest, PropertyChangesAsGroups) {
  Load(u"abc\r\nde");
  edit.SetSel(1, 3);
  notify.calls.clear();
  ASSERT_EQ(edit.SetSelUnderline(1), 1);
  EXPECT_EQ(notify.Count("AddUndo"), 1);
  EXPECT_EQ(notify.Count("EditOperation"), 0);
  auto* group = dynamic_cast<CEdit_GroupUndoItem*>(notify.Last("AddUndo")->item);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetItemCount(), 2);
  // Again: nothing changes, and no step enters the list.
  notify.calls.clear();
  // Every selected character already has the underline, so the call returns 0 and the list keeps
  // its single group.
  EXPECT_EQ(edit.SetSelUnderline(1), 0);
  EXPECT_EQ(notify.Count("AddUndo"), 0);
  EXPECT_EQ(edit.GetUndoList().GetItemCount(), 1);
  const CSection& first = Section(0);
  EXPECT_EQ(first.words.GetAt(1)->props->style_flags, kWordStyleUnderline);
  // The undo both restores the flags and selects "bc" again. `first` still refers to the same
  // paragraph afterwards.
  EXPECT_EQ(edit.Undo(), 1);
  EXPECT_EQ(first.words.GetAt(1)->props->style_flags, 0);
  EXPECT_EQ(edit.GetSelText(), u"bc");  // the range is selected again
  edit.Redo();
  EXPECT_EQ(first.words.GetAt(2)->props->style_flags, kWordStyleUnderline);
  // The extra value always counts as a change.
  edit.SetSel(0, 1);
  // Unlike the underline, setting the same extra value a second time still returns 1.
  EXPECT_EQ(edit.SetSelWordExtra(7), 1);
  EXPECT_EQ(edit.SetSelWordExtra(7), 1);
}

// Places 3 to 4 hold 'c', and the right arrow collapses the selection to caret 4 in the second
// paragraph. Yet the size reaches only the first paragraph's word defaults: no word changes, and
// the second paragraph keeps 10.
TEST_F(EditUndoTest, FontSizeWithoutASelectionReachesOnlyTheFirstParagraphDefaults) {
  Load(u"ab\r\ncd");
  // A selection collapsed by a key leaves no selection places at all.
  edit.SetSel(3, 4);
  edit.OnVK_RIGHT(0, 0);
  ASSERT_EQ(edit.GetSelectWordRange().begin, CVTWordPlace());
  ASSERT_EQ(edit.SetSelFontSize(20), 1);
  EXPECT_EQ(Section(0).info.word_props->font_size, 20);
  EXPECT_EQ(Section(1).info.word_props->font_size, 10);
  for (const CSection* section : {&Section(0), &Section(1)}) {
    for (const auto& word : section->words.items()) EXPECT_EQ(word->props->font_size, 10);
  }
  edit.Undo();
  EXPECT_EQ(Section(0).info.word_props->font_size, 10);
}

// Places 2 to 3 hold 'b', the second paragraph's only character, so the indent reaches that
// paragraph alone.
TEST_F(EditUndoTest, ParagraphPropertiesOverTheSelectionOrTheWholeText) {
  Load(u"a\r\nb\r\nc");
  edit.SetSel(2, 3);  // inside the second paragraph
  ASSERT_EQ(edit.SetSelLineIndent(7), 1);
  EXPECT_EQ(Section(0).info.sec_props->line_indent, 0);
  EXPECT_EQ(Section(1).info.sec_props->line_indent, 7);
  EXPECT_EQ(Section(2).info.sec_props->line_indent, 0);
  // With its second argument 1, the alignment reaches all three paragraphs whatever is selected.
  // The two undos run in reverse order, alignment first and indent second.
  ASSERT_EQ(edit.SetSelAlignment(kAlignCenter, 1), 1);
  EXPECT_EQ(edit.GetAlignment(), kAlignCenter);
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(Section(s).info.sec_props->alignment, kAlignCenter);
  edit.Undo();
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(Section(s).info.sec_props->alignment, kAlignLeft);
  edit.Undo();
  EXPECT_EQ(Section(1).info.sec_props->line_indent, 0);
}

// Every kind of edit, whether it records one item or a group, returns 1 and announces exactly one
// `AddUndo`.
TEST_F(EditUndoTest, OneAddUndoPerRecordOrGroup) {
  Load(u"abc");
  edit.SetCaret(3);
  struct Step {
    const char* name;
    std::function<int32_t()> run;
  };
  // The steps share one text and run in order, each on what the previous left. "abcx", then a
  // break, then "yz\r\nw", then a backspace removes 'w', then `Delete` at 0 removes 'a', then
  // places 0 to 3 are cleared, then colour and leading go over everything.
  const Step steps[] = {
      {"word", [&] { return edit.InsertWord(u'x', 0, nullptr, 1); }},
      {"return", [&] { return edit.InsertReturn(nullptr, nullptr, 1); }},
      {"text", [&] { return edit.InsertText(u"yz\r\nw", 0, nullptr, nullptr, 1); }},
      {"backspace", [&] { return edit.Backspace(); }},
      {"delete", [&] {
         edit.SetCaret(0);
         return edit.Delete();
       }},
      {"clear", [&] {
         edit.SetSel(0, 3);
         return edit.Clear();
       }},
      {"fill", [&] {
         edit.SelectAll();
         return edit.SetSelFillColor(0x11223344);
       }},
      {"leading", [&] { return edit.SetSelLineLeading(2, 1); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    notify.calls.clear();
    ASSERT_EQ(step.run(), 1);
    EXPECT_EQ(notify.Count("AddUndo"), 1);
  }
  // An owner's own record joins the list and is announced whatever the switch.
  struct OwnerItem : CEdit_UndoItem {
    void Undo() override {}
    void Redo() override {}
  };
  // Even with undo disabled, `AddUndoItem` announces the item, and once undo is enabled again the
  // item is the last in the list.
  edit.EnableUndo(0);
  notify.calls.clear();
  auto* item = new OwnerItem();
  edit.AddUndoItem(item);
  EXPECT_EQ(notify.Count("AddUndo"), 1);
  edit.EnableUndo(1);
  EXPECT_EQ(edit.GetUndoList().GetItem(edit.GetUndoList().GetItemCount() - 1), item);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
