/*
 * Drives dialogs built from a DialogTemplate with no person present: ScriptedHost, installed as
 * the dialog host for each fixture test, answers every modal feed with the next scripted gesture,
 * and Recorder logs the command and scroll messages a dialog passes to its handler. SampleTemplate
 * is the shared layout, which some tests extend. Gestures such as TypeText, Slide and PressKey go
 * through the dialog, so tests check both the resulting control state and the order of the notices
 * the handler heard.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Plays the person from a list of gestures; records what closed.
class ScriptedHost : public DialogHost {
 public:
  // Run in order, one per FeedModal call.
  std::vector<std::function<void(Dialog&)>> gestures;
  std::vector<intptr_t> closed;
  bool FeedModal(Dialog& dialog) override {
    // An empty or spent script returns false, which ends the modal loop: RunModal then returns
    // kIdCancel, as AScriptThatRunsOutCancelsAndEscapeCancels shows.
    if (next_ >= gestures.size()) return false;
    gestures[next_++](dialog);
    return true;
  }
  // Records result() as the dialog closes, so a test can check the code it ended with.
  void OnDialogClosing(const Dialog& dialog) override { closed.push_back(dialog.result()); }

 private:
  size_t next_ = 0;
};

// Records the messages a dialog receives.
class Recorder : public DialogHandler {
 public:
  std::vector<std::string> log;
  bool OnCommand(Dialog&, int32_t id, uint32_t code) override {
    log.push_back("command " + std::to_string(id) + " " + std::to_string(code));
    return false;
  }
  void OnHScroll(Dialog&, Control&, uint32_t code, int32_t position) override {
    log.push_back("scroll " + std::to_string(code) + " " + std::to_string(position));
  }
};

// Positions are in dialog units: x, y, width, height, then flags; 14 is hidden and 11 takes digits
// only.
DialogTemplate SampleTemplate() {
  DialogTemplate t;
  t.id = 500;
  t.caption = u"Sample";
  t.width = 160;
  t.height = 90;
  t.controls = {
      {10, ControlKind::Edit, u"", 10, 10, 60, 12, 0},
      {11, ControlKind::Edit, u"", 10, 26, 60, 12, kEditNumber},
      {12, ControlKind::CheckBox, u"&Check", 10, 42, 60, 10, 0},
      {13, ControlKind::TrackBar, u"", 80, 10, 70, 15, 0},
      {14, ControlKind::Label, u"hidden", 80, 30, 40, 8, kControlHidden},
      {kIdOk, ControlKind::DefaultButton, u"&OK", 40, 70, 50, 14, 0},
      {kIdCancel, ControlKind::PushButton, u"&Cancel", 100, 70, 50, 14, 0},
  };
  return t;
}

class DialogsTest : public ::testing::Test {
 protected:
  // Installed before each test so RunModal feeds through host_, and cleared afterwards so no later
  // test reaches this fixture's destroyed host.
  void SetUp() override { SetDialogHost(&host_); }
  void TearDown() override { SetDialogHost(nullptr); }
  Desktop desktop_;
  ScriptedHost host_;
  Recorder recorder_;
};

TEST(DialogUnitsTest, ConvertWithMulDivRounding) {
  const DialogBaseUnits base{6, 13};
  const struct {
    int32_t units, x, y;
  } kCases[] = {{0, 0, 0}, {4, 6, 7}, {175, 263, 284}, {217, 326, 353}, {1, 2, 2}, {-3, -5, -5}};
  for (const auto& c : kCases) {
    EXPECT_EQ(DluToPixelsX(c.units, base), c.x) << c.units;
    EXPECT_EQ(DluToPixelsY(c.units, base), c.y) << c.units;
  }
}

TEST_F(DialogsTest, TemplatePlacesControlsInPixelsOfTheFontsBaseUnits) {
  Dialog dialog(SampleTemplate(), &recorder_);
  const DialogBaseUnits base = dialog.base_units();
  ASSERT_GT(base.x, 0);
  EXPECT_EQ(dialog.client_size(), (Size{DluToPixelsX(160, base), DluToPixelsY(90, base)}));
  // Control 13 spans x 80 to 80 + 70 = 150 and y 10 to 10 + 15 = 25 in dialog units; each edge is
  // converted, not the width and height.
  EXPECT_EQ(dialog.Find(13)->rect(),
            (Rect{DluToPixelsX(80, base), DluToPixelsY(10, base), DluToPixelsX(150, base), DluToPixelsY(25, base)}));
  EXPECT_FALSE(dialog.Find(14)->visible());
  // A trackbar made from the template has a range maximum of 100.
  EXPECT_EQ(dialog.Find(13)->range_max(), 100);
}

TEST_F(DialogsTest, TypingSelectsAllThenTypesKeyByKeyWithChangeNotices) {
  Dialog dialog(SampleTemplate(), &recorder_);
  host_.gestures = {[](Dialog& d) {
                      d.Find(10)->SetText(u"old");
                      // TypeText selects all first, so "old" is replaced, not appended to.
                      EXPECT_TRUE(d.TypeText(10, u"ab"));
                      EXPECT_TRUE(d.TypeText(11, u"1x2"));  // digits only
                    },
                    [](Dialog& d) { d.PressOk(); }};
  EXPECT_EQ(dialog.RunModal(nullptr), kIdOk);
  EXPECT_EQ(dialog.Find(10)->text(), u"ab");
  EXPECT_EQ(dialog.Find(11)->text(), u"12");
  // SetText notifies too; "1x2" changes the field twice.
  const std::vector<std::string> expected = {"command 10 768", "command 10 768", "command 10 768",
                                             "command 11 768", "command 11 768", "command 1 0"};
  // Field 10 gets three notices: SetText, then 'a' and 'b'; field 11 gets two because 'x' is
  // refused without a change; the last entry is PressOk's command for id 1.
  EXPECT_EQ(recorder_.log, expected);
  EXPECT_EQ(host_.closed, std::vector<intptr_t>{kIdOk});
}

TEST_F(DialogsTest, EditUndoAndKeys) {
  Dialog dialog(SampleTemplate(), nullptr);
  Control* edit = dialog.Find(10);
  edit->SetText(u"abc");
  edit->SetSelection(3, 3);
  // With the caret at the end, backspace removes the character before it, 'c'.
  edit->DefaultChar(u'\b');
  EXPECT_EQ(edit->text(), u"ab");
  edit->Undo();
  EXPECT_EQ(edit->text(), u"abc");
  edit->SetSelection(0, 0);
  // With the caret at 0, Delete removes the character after it, 'a'.
  edit->DefaultKeyDown(VirtualKey::Delete);
  EXPECT_EQ(edit->text(), u"bc");
  edit->SetReadOnly(true);
  // A read-only edit ignores typed characters.
  edit->DefaultChar(u'z');
  EXPECT_EQ(edit->text(), u"bc");
  // Ctrl+letter reaches a subclass as its control code.
  struct Keys : ControlHandler {
    std::vector<char16_t> seen;
    bool OnChar(Control&, char16_t c, uint32_t) override {
      seen.push_back(c);
      return true;
    }
  } keys;
  dialog.Find(11)->SetHandler(&keys);
  // Control plus a letter arrives as the letter's place in the alphabet: 'A' as 1, 'V' as 22;
  // without Control, '7' arrives unchanged.
  dialog.PressKey(11, static_cast<VirtualKey>('A'), kHeldControl);
  dialog.PressKey(11, static_cast<VirtualKey>('V'), kHeldControl);
  dialog.PressKey(11, static_cast<VirtualKey>('7'), 0);
  EXPECT_EQ(keys.seen, (std::vector<char16_t>{1, 22, u'7'}));
}

// Tab walks the controls that take the focus (not the hidden label), in
// template order and round; each move tells the dialog which control lost it.
TEST_F(DialogsTest, TabMovesTheFocusAndTheDialogHearsWhichControlLostIt) {
  struct Focus : DialogHandler {
    std::vector<int32_t> lost;
    void OnFocusLost(Dialog&, Control& control) override { lost.push_back(control.id()); }
  } focus;
  Dialog dialog(SampleTemplate(), &focus);
  ASSERT_TRUE(dialog.PressKey(10, VirtualKey::Tab, 0));
  EXPECT_EQ(dialog.focus(), dialog.Find(11));
  // PressKey on a control without the focus first gives it the focus, so this Tab starts from 13,
  // not from 11, skipping the checkbox.
  dialog.PressKey(13, VirtualKey::Tab, 0);
  EXPECT_EQ(dialog.focus(), dialog.Find(kIdOk));
  dialog.PressKey(kIdCancel, VirtualKey::Tab, 0);
  EXPECT_EQ(dialog.focus(), dialog.Find(10));
  dialog.PressKey(10, VirtualKey::Tab, kHeldShift);
  EXPECT_EQ(dialog.focus(), dialog.Find(kIdCancel));
  // Typing in another field moves the focus too; the text is not touched by Tab.
  dialog.TypeText(11, u"5");
  EXPECT_EQ(dialog.Find(10)->text(), u"");
  // Trace: Tab from 10 loses 10; the press on 13 loses 11, then Tab skips hidden 14 and loses 13;
  // the press on Cancel loses OK, then Tab wraps to 10, losing Cancel; Shift+Tab from 10 loses 10;
  // typing in 11 loses Cancel.
  EXPECT_EQ(focus.lost, (std::vector<int32_t>{10, 11, 13, kIdOk, kIdCancel, 10, kIdCancel}));
}

TEST_F(DialogsTest, SlideAndKeysSendTrackCodesInTheSystemsOrder) {
  Dialog dialog(SampleTemplate(), &recorder_);
  ASSERT_TRUE(dialog.Slide(13, 40));
  // Sliding from 0 to 40 sends code 5 at 10, 20, 30 and 40, then codes 4 and 8 at the end
  // position.
  EXPECT_EQ(recorder_.log, (std::vector<std::string>{"scroll 5 10", "scroll 5 20", "scroll 5 30", "scroll 5 40",
                                                     "scroll 4 40", "scroll 8 40"}));
  recorder_.log.clear();
  dialog.PressKey(13, VirtualKey::Right, 0);
  dialog.PressKey(13, VirtualKey::PageUp, 0);
  // Right moves one step, 40 to 41, and PageUp twenty back, 41 to 21; each key is followed by code
  // 8 at the new position.
  EXPECT_EQ(recorder_.log,
            (std::vector<std::string>{"scroll 1 41", "scroll 8 41", "scroll 2 21", "scroll 8 21"}));
  // A target past the range still succeeds but stops at the maximum of 100.
  EXPECT_TRUE(dialog.Slide(13, 500));
  EXPECT_EQ(dialog.Find(13)->position(), 100);
}

TEST_F(DialogsTest, GesturesRefuseHiddenDisabledOrWrongControls) {
  Dialog dialog(SampleTemplate(), &recorder_);
  // 14 is hidden, 99 names no control, and 10 is an edit, not a trackbar, so all three refuse.
  EXPECT_FALSE(dialog.TypeText(14, u"x"));
  EXPECT_FALSE(dialog.TypeText(99, u"x"));
  EXPECT_FALSE(dialog.Slide(10, 3));
  dialog.Find(12)->Enable(false);
  // A disabled checkbox refuses and sends no command; the log below holds only the later click.
  EXPECT_FALSE(dialog.SetCheck(12, true));
  dialog.Find(12)->Enable(true);
  EXPECT_TRUE(dialog.SetCheck(12, true));
  EXPECT_TRUE(dialog.Find(12)->checked());
  EXPECT_EQ(recorder_.log, std::vector<std::string>{"command 12 0"});
  // Asking for the state it already has returns true without a click, so the log keeps one entry.
  EXPECT_TRUE(dialog.SetCheck(12, true));  // already on: no click
  EXPECT_EQ(recorder_.log.size(), 1u);
}

TEST_F(DialogsTest, AScriptThatRunsOutCancelsAndEscapeCancels) {
  Dialog first(SampleTemplate(), &recorder_);
  // No gestures: the first feed returns false, so the dialog ends with kIdCancel.
  EXPECT_EQ(first.RunModal(nullptr), kIdCancel);
  Dialog second(SampleTemplate(), &recorder_);
  host_.gestures = {[](Dialog& d) { d.PressEscape(); }};
  EXPECT_EQ(second.RunModal(nullptr), kIdCancel);
  // Both modal dialogs have left the list of open dialogs once RunModal returned.
  EXPECT_TRUE(Dialog::OpenDialogs().empty());
}

TEST_F(DialogsTest, ADialogIsPaintedOverItsOwnersPicture) {
  WindowCreateParams params;
  params.class_name = desktop_.RegisterWindowClass(WindowClass{});
  params.visibility = Visibility::Shown;
  params.rect = Rect{0, 0, 600, 500};
  WindowHandle owner = desktop_.Create(params, nullptr);
  Dialog dialog(SampleTemplate(), &recorder_);
  bool checked = false;
  // The checks run while the dialog is modal, so the owner is repainted and captured with the
  // dialog drawn over it.
  host_.gestures = {[&](Dialog& d) {
    d.TypeText(10, u"hello");
    desktop_.PaintPending();
    desktop_.Invalidate(owner, nullptr, EraseMode::Erase);
    desktop_.Update(owner);
    std::unique_ptr<Surface> picture = desktop_.Snapshot(owner);
    // An assertion inside the lambda returns only from the lambda; checked shows that the checks
    // reached the end.
    ASSERT_NE(picture, nullptr);
    const Point origin = desktop_.ClientToScreen(d.window(), Point{0, 0});
    const Rect edit = d.Find(10)->rect();
    // Client area starts below the caption bar and a one-pixel frame; the
    // edit's inside is white, the dialog's face the system's button face.
    const int32_t top = origin.y + 23;
    // Two pixels in from the edit's bottom-right corner, past the dialog's frame, lies the edit's
    // inside.
    EXPECT_EQ(picture->ColorAt(origin.x + 1 + edit.right - 2, top + edit.bottom - 2), 0xFFFFFFu);
    // Two pixels up and left of the edit lies the dialog's face.
    EXPECT_EQ(picture->ColorAt(origin.x + 1 + edit.left - 2, top + edit.top - 2), 0xF0F0F0u);
    checked = true;
    // Cancel ends RunModal here; otherwise the next feed would find the script spent and cancel
    // anyway.
    d.PressCancel();
  }};
  dialog.RunModal(owner);
  EXPECT_TRUE(checked);
}

TEST_F(DialogsTest, ChildDialogsScrollWithinTheirRange) {
  WindowCreateParams params;
  params.class_name = desktop_.RegisterWindowClass(WindowClass{});
  params.visibility = Visibility::Shown;
  params.rect = Rect{0, 0, 300, 100};
  WindowHandle parent = desktop_.Create(params, nullptr);
  Dialog child(SampleTemplate(), &recorder_);
  ASSERT_TRUE(child.CreateChild(parent, Point{0, 0}));
  child.Resize(Size{child.client_size().width, 60});
  // The offset is clamped between 0 and the range minus the client height: 200 - 60 = 140.
  child.SetScrollRange(200);
  child.ScrollTo(1000);
  EXPECT_EQ(child.scroll_offset(), 140);
  child.ScrollTo(-5);
  EXPECT_EQ(child.scroll_offset(), 0);
  // A child dialog counts as open until Close, with no RunModal involved.
  ASSERT_EQ(Dialog::OpenDialogs().size(), 1u);
  child.Close();
  EXPECT_TRUE(Dialog::OpenDialogs().empty());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST_F(DialogsTest, ADropDownListIsOneLineHighAndAMultiLineEditShowsWholeLinesOnly) {
  DialogTemplate t = SampleTemplate();
  // Control 20's 60 units are the open list's height; its closed box comes out one text line plus
  // 8 pixels high.
  t.controls.push_back({20, ControlKind::DropDownList, u"", 10, 54, 60, 60, 0});  // the open list's height
  t.controls.push_back({21, ControlKind::DropDownList, u"", 80, 54, 60, 10, 0});
  t.controls.push_back({22, ControlKind::Edit, u"", 80, 40, 30, 12, kEditMultiLine});
  Dialog dialog(t, &recorder_);
  // The line height is the dialog font's height, or 13 without a font.
  const int32_t line = dialog.font() != nullptr ? dialog.font()->height() : 13;
  EXPECT_EQ(dialog.Find(20)->rect().Height(), line + 8);
  // Control 21's height is its template rows 54 to 64, converted edge by edge.
  EXPECT_EQ(dialog.Find(21)->rect().Height(), DluToPixelsY(64, dialog.base_units()) - DluToPixelsY(54, dialog.base_units()));

  // "1\r\n1": only the first line fits the edit, so nothing is drawn below it.
  Control* edit = dialog.Find(22);
  edit->SetText(u"1\r\n1");
  const Rect r = edit->rect();
  // These two asserts put the edit's height between one and two lines past the 2-pixel top inset:
  // the first line fits whole, the second only partly.
  ASSERT_LT(2 + 2 * line, r.Height() + line);
  ASSERT_GT(2 + 2 * line, r.Height());
  std::unique_ptr<Surface> surface = Surface::Create(r.Width(), r.Height());
  ASSERT_NE(surface, nullptr);
  DeviceContext dc(surface.get());
  edit->DefaultPaint(dc, false);
  // From the end of the first line to the bottom border, inside the 1-pixel side borders, every
  // pixel must stay white: a partly fitting line is not drawn.
  for (int32_t y = 2 + line; y < r.Height() - 1; ++y) {
    for (int32_t x = 1; x < r.Width() - 1; ++x) ASSERT_EQ(surface->ColorAt(x, y), 0xFFFFFFu) << x << "," << y;
  }
}

}  // namespace
}  // namespace platform
