/*
 * Tests CPW_NumberEdit as it filters keys, pastes and menu commands in the number dialog's field
 * against its decimal, negative and range settings, together with the free parse and format
 * helpers and CPW_NumberDlg. The fixture builds the dialog from its template, attaches the field
 * and drives keys through Type. Range refusals are counted through the message boxes the host
 * records.
 */
#include "pagewright/shell/number_edit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "pagewright/shell/dialog_templates.h"
#include "pagewright/shell/number_dialog.h"
#include "pagewright/shell/tests/shell_fixture.h"
#include "platform/clipboard.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

using platform::VirtualKey;

class NumberEditTest : public testing::ShellTest {
 protected:
  // The dialog has no handler here. The field is attached after the dialog exists, because it
  // wraps the dialog's own control.
  void SetUp() override {
    AddPage();
    Load();
    dialog_ = std::make_unique<platform::Dialog>(*FindDialogTemplate(kNumberDialogTemplate), nullptr);
    field_.Attach(dialog_->Find(kNumberDialogField));
  }
  // The dialog goes before the clipboard is reset, so text left by PutOnClipboard never reaches
  // the next test.
  void TearDown() override {
    dialog_.reset();
    platform::Clipboard::System().Reset();
    testing::ShellTest::TearDown();
  }
  // Keys as a person types them after what the field shows.
  void Type(const std::string& keys) {
    platform::Control* edit = field_.control();
    // The caret goes to the end, so every key appends to the shown text.
    edit->SetSelection(edit->text().size(), edit->text().size());
    for (char c : keys) {
      // These three characters go straight to OnChar instead of being pressed as keys.
      if (c == ',' || c == '.' || c == '-') {
        // Keys without a virtual-key name here reach the field as characters.
        field_.OnChar(*edit, static_cast<char16_t>(c), 0);
      } else {
        // Letters are upper-cased before the cast, so 'a' and 'A' press the same key.
        dialog_->PressKey(kNumberDialogField, static_cast<VirtualKey>(std::toupper(c)), 0);
      }
    }
  }
  std::string Text() const { return platform::Utf8FromUtf16(field_.control()->text()); }
  // Counts every box shown so far, so callers compare a count taken before with one taken after.
  size_t Messages() { return host_.message_boxes().shown().size(); }
  void PutOnClipboard(const std::u16string& text) {
    platform::Clipboard& clipboard = platform::Clipboard::System();
    ASSERT_TRUE(clipboard.Open(nullptr));
    clipboard.Empty();
    // The block holds size + 1 units, so the copied text includes its terminator.
    clipboard.SetData(platform::kClipboardUnicodeText,
                      platform::GlobalBlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t)));
    clipboard.Close();
  }

  std::unique_ptr<platform::Dialog> dialog_;
  CPW_NumberEdit field_;
};

TEST_F(NumberEditTest, TypingFollowsTheFilterAndTheRange) {
  struct Case {
    const char* name;
    int32_t decimal, negatives;
    double minimum, maximum;  // no range when minimum > maximum
    const char* start;
    const char* keys;
    const char* shown;
    size_t messages;
  };
  // Worked cases: "10" then 5 makes 105, above 100, so the field shows 100 and one message
  // appears. "-" then 9, 0 reaches -90, below -89, and becomes -89. "1.256" keeps "1.25", because
  // the 6 is refused, not rounded.
  const Case kCases[] = {
      {"past the maximum puts it in", 0, 0, 0, 100, "10", "5", "100", 1},
      {"and again", 0, 0, 0, 100, "100", "0", "100", 1},
      {"within range", 0, 0, 0, 100, "1", "0", "10", 0},
      {"minus refused without negatives", 0, 0, 1, 0, "", "-5", "5", 0},
      {"minus only first", 0, 1, 1, 0, "", "5-", "5", 0},
      {"minus first", 0, 1, 1, 0, "", "-5", "-5", 0},
      {"leading zeros drop", 0, 0, 1, 0, "", "007", "7", 0},
      {"letters refused", 0, 0, 1, 0, "12", "ab", "12", 0},
      {"below the minimum", 0, 1, -89, 89, "-", "90", "-89", 1},
      {"decimals kept to two", 1, 0, 0, 1000, "", "1.256", "1.25", 0},
      {"one separator", 1, 0, 1, 0, "", "1.2.3", "1.23", 0},
      {"decimal past the maximum", 1, 0, 0, 10, "", "12", "10.00", 1},
      {"whole mode has no separator", 0, 0, 1, 0, "", "1.5", "15", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    field_.SetDecimal(c.decimal);
    field_.SetAllowNegative(c.negatives);
    field_.SetMinimum(c.minimum);
    field_.SetMaximum(c.maximum);
    // The start text is set directly, so each case begins from its own text and not from the one
    // before.
    field_.control()->SetText(platform::Utf16FromUtf8(c.start));
    const size_t before = Messages();
    Type(c.keys);
    EXPECT_EQ(Text(), c.shown);
    EXPECT_EQ(Messages() - before, c.messages);
  }
  // The first box recorded comes from the first case, whose range is 0 to 100.
  EXPECT_EQ(host_.message_boxes().shown()[0].text, u"Sorry, values must be between 0 and 100.");
  EXPECT_EQ(host_.message_boxes().shown()[0].type, 48u);
}

TEST_F(NumberEditTest, CommaLanguagesReadAndWriteTheirOwnSeparator) {
  // Under language setting 49014 the comma is the separator. A typed '.' is dropped, so "1.5"
  // shows "15", and SetValue writes two decimals, "1,50".
  host_.dialog_log().settings().ui_language = 49014;
  field_.SetDecimal(1);
  Type("1,5");
  EXPECT_EQ(Text(), "1,5");
  EXPECT_DOUBLE_EQ(field_.GetValue(), 1.5);  // not cut at the comma
  field_.control()->SetText(u"");
  Type("1.5");
  EXPECT_EQ(Text(), "15");
  field_.SetValue(1.5);
  EXPECT_EQ(Text(), "1,50");
  Type("");  // the next key is not refused because of the value set
  // The caret after "1,50" plus a backspace leaves "1,5", so the typed 7 gives "1,57".
  field_.control()->SetSelection(4, 4);
  field_.control()->DefaultChar(u'\b');
  Type("7");
  EXPECT_EQ(Text(), "1,57");
  host_.dialog_log().settings().ui_language = 49016;
  EXPECT_EQ(CPW_NumberEdit::Separator(), u',');
  host_.dialog_log().settings().ui_language = 1033;
  EXPECT_EQ(CPW_NumberEdit::Separator(), u'.');
}

// ParseWholeNumber stops at the first non-digit, accepts leading blanks and '+', and clamps to the
// int32 range. FormatWholeNumber truncates 12.7 to 12 and clamps too.
TEST_F(NumberEditTest, ValuesAndTextsConvertWideAndSaturate) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    const char* text;
    int32_t value;
  } kWhole[] = {{"12ab", 12}, {"  -7", -7}, {"99999999999999999999", kMax}, {"-99999999999", kMin}, {"", 0},
                {"-", 0},     {"+3", 3}};
  for (const auto& c : kWhole) EXPECT_EQ(ParseWholeNumber(platform::Utf16FromUtf8(c.text)), c.value) << c.text;
  EXPECT_EQ(FormatWholeNumber(1e12), u"2147483647");
  EXPECT_EQ(FormatWholeNumber(-1e12), u"-2147483648");
  EXPECT_EQ(FormatWholeNumber(12.7), u"12");
  // Rounding -0.001 to two places shows no minus sign.
  EXPECT_EQ(FormatDecimalNumber(-0.001, 2, u'.'), u"0.00");
  EXPECT_EQ(FormatDecimalNumber(-1.5, 2, u','), u"-1,50");
  EXPECT_DOUBLE_EQ(ParseDecimalNumber(u"2.5x", u'.'), 2.5);
  EXPECT_EQ(ParseDecimalNumber(std::u16string(400, u'9'), u'.'), std::numeric_limits<double>::max());
  EXPECT_EQ(ParseDecimalNumber(u"-" + std::u16string(400, u'9'), u'.'), -std::numeric_limits<double>::max());
  // Many digits typed into a ranged field are above its maximum, not wrapped.
  field_.SetMinimum(0);
  field_.SetMaximum(100);
  // 4294967296 is 2^32, which would wrap to 0 in 32 bits. The field shows its maximum, 100,
  // instead.
  Type("4294967296");
  EXPECT_EQ(Text(), "100");
  // Without negatives a value is shown without its sign.
  field_.SetValue(-42);
  EXPECT_EQ(Text(), "42");
}

// Counter counts only edit-change notices. SetValue adds none, while typing adds one per change.
TEST_F(NumberEditTest, ValuesSetByCodeRaiseNoChangeNotice) {
  struct Counter : platform::DialogHandler {
    int changes = 0;
    bool OnCommand(platform::Dialog&, int32_t, uint32_t code) override {
      changes += code == platform::kNotifyEditChange;
      return true;
    }
  } counter;
  platform::Dialog dialog(*FindDialogTemplate(kNumberDialogTemplate), &counter);
  CPW_NumberEdit field;
  field.Attach(dialog.Find(kNumberDialogField));
  field.SetValue(5);
  EXPECT_EQ(counter.changes, 0);
  dialog.TypeText(kNumberDialogField, u"7");
  EXPECT_EQ(counter.changes, 1);
  // The bound the field puts in for a typed key is the person's change.
  field.SetMinimum(0);
  field.SetMaximum(10);
  dialog.TypeText(kNumberDialogField, u"99");
  EXPECT_EQ(field.control()->text(), u"10");
  // Typing "99" raises the count from 1 to 3, so replacing the text with the bound 10 is reported
  // as a change.
  EXPECT_EQ(counter.changes, 3);
}

// The pasted "12ab" keeps "12", Ctrl+A then Ctrl+X empties the field, and Ctrl+Z brings "12" back.
TEST_F(NumberEditTest, ClipboardKeysPasteThroughTheFilter) {
  PutOnClipboard(u"12ab");
  dialog_->PressKey(kNumberDialogField, static_cast<VirtualKey>('V'), platform::kHeldControl);
  EXPECT_EQ(Text(), "12");
  dialog_->PressKey(kNumberDialogField, static_cast<VirtualKey>('A'), platform::kHeldControl);
  dialog_->PressKey(kNumberDialogField, static_cast<VirtualKey>('X'), platform::kHeldControl);
  EXPECT_EQ(Text(), "");
  dialog_->PressKey(kNumberDialogField, static_cast<VirtualKey>('Z'), platform::kHeldControl);
  EXPECT_EQ(Text(), "12");
  // Pasting past the maximum shows the message once, for the last character.
  field_.SetMinimum(0);
  field_.SetMaximum(5);
  field_.control()->SetText(u"");
  PutOnClipboard(u"789");
  const size_t before = Messages();
  dialog_->PressKey(kNumberDialogField, static_cast<VirtualKey>('V'), platform::kHeldControl);
  // With a maximum of 5, pasting "789" ends at "5" with a single message.
  EXPECT_EQ(Text(), "5");
  EXPECT_EQ(Messages() - before, 1u);
}

// GreyedCommands sets each flag true when that command is greyed. With no selection and an empty
// clipboard all four are greyed. Selecting "12" with text on the clipboard greys none. Read-only
// keeps only Copy available.
TEST_F(NumberEditTest, TheContextMenuGreysByTheSelectionReadOnlyAndClipboard) {
  platform::Clipboard::System().Reset();
  bool copy, cut, clear, paste;
  field_.control()->SetText(u"123");
  field_.GreyedCommands(&copy, &cut, &clear, &paste);
  EXPECT_TRUE(copy && cut && clear && paste);
  field_.control()->SetSelection(0, 2);
  PutOnClipboard(u"4");
  field_.GreyedCommands(&copy, &cut, &clear, &paste);
  EXPECT_FALSE(copy || cut || clear || paste);
  field_.control()->SetReadOnly(true);
  field_.GreyedCommands(&copy, &cut, &clear, &paste);
  EXPECT_FALSE(copy);
  EXPECT_TRUE(cut && clear && paste);
  // The menu as shown, and its Delete run.
  field_.control()->SetReadOnly(false);
  hostsim::PopupChoice choice;
  choice.command = kEditClear;
  // The queued choice runs Clear on the selection "12" left from above, leaving "3".
  host_.popup_menus().QueueChoice(choice);
  dialog_->RightClick(kNumberDialogField);
  ASSERT_EQ(host_.popup_menus().shown().size(), 1u);
  const auto& items = host_.popup_menus().shown()[0].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, u"Copy");
  EXPECT_EQ(items[3].text, u"Paste");
  EXPECT_EQ(Text(), "3");
}

// CPW_NumberDlg rounds its start value for display: 12.7 shows "13" and -3.2 shows "-3". OK writes
// the shown whole number back into value, and DoModal returns 1.
TEST_F(NumberEditTest, TheNumberDialogShowsAndReturnsWholeNumbers) {
  struct Case {
    double start;
    const char16_t* unit;
    const char16_t* shown;
    const char16_t* unit_shown;
    double result;
  };
  const Case kCases[] = {{12.7, u"degrees", u"13", u"degrees", 13}, {-3.2, u"", u"-3", u"", -3}};
  for (const Case& c : kCases) {
    CPW_NumberDlg dialog(nullptr, u"Miter", c.unit);
    dialog.SetAllowNegative(1);
    dialog.value = c.start;
    // The feeder captures c by reference and runs while the dialog is shown, checking its caption,
    // field and unit before pressing OK.
    host_.dialog_log().SetFeeder([&](platform::Dialog& d) {
      EXPECT_EQ(d.caption(), u"Miter");
      EXPECT_EQ(d.Find(kNumberDialogField)->text(), c.shown);
      EXPECT_EQ(d.Find(kNumberDialogUnit)->text(), c.unit_shown);
      d.PressOk();
      return true;
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.value, c.result);
  }
  host_.dialog_log().SetFeeder(nullptr);
  CPW_NumberDlg cancelled(nullptr, u"Miter", u"");
  cancelled.value = 4.5;
  // With the feeder cleared nothing presses OK, so DoModal returns 2 and value keeps 4.5.
  EXPECT_EQ(cancelled.DoModal(), 2);  // no one answers: cancelled
  EXPECT_EQ(cancelled.value, 4.5);
}

}  // namespace
}  // namespace pagewright
