// The tool option dialogs, driven as a person drives them: typing into the
// range edits, sliding trackbars, choosing modes; every rebuilt meter is
// compared with one built directly from the stored settings.
#include <climits>
#include <memory>

#include "pagewright/image/option_dialogs.h"
#include "pagewright/image/option_templates.h"
#include "pagewright/image/tests/panel_fixture.h"
#include "pagewright/image/tool_options.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

using platform::VirtualKey;

// Counts returns of focus to the view; brush_flag keeps the last flag set, and -1 means none was.
class FakeEditor : public IImageEditorLink {
 public:
  void FocusView() override { ++focus; }
  void SetBrushAttributeFlag(int32_t flag) override { brush_flag = flag; }
  int focus = 0;
  int32_t brush_flag = -1;
};

template <typename Meter>
void ExpectSameMask(const Meter& built, const Meter& direct) {
  EXPECT_EQ(built.mask.width, direct.mask.width);
  EXPECT_EQ(built.mask.height, direct.mask.height);
  EXPECT_EQ(built.mask.flags, direct.mask.flags);
  EXPECT_EQ(built.mask.values, direct.mask.values);
}

class OptionDialogTest : public testing::PanelTest {
 protected:
  void TearDown() override {
    // The dialogs hold the raw options and editor pointers from Context(), so they are destroyed
    // before the base teardown runs.
    dialogs_.clear();
    PanelTest::TearDown();
  }
  // The pointers are borrowed, not owned; the fixture keeps the options, editor and strings alive.
  ImageDialogContext Context() { return {options_.get(), &editor_, &EnglishImageStrings()}; }
  platform::Dialog& Open(uint32_t template_id) {
    // The fixture owns each dialog through dialogs_; the returned reference stays valid until
    // TearDown.
    dialogs_.push_back(ImageOptionDialog::Create(template_id, Context()));
    EXPECT_TRUE(dialogs_.back()->dialog().CreateChild(window_, {0, 0}));
    return dialogs_.back()->dialog();
  }
  static std::u16string Shown(platform::Dialog& d, int32_t edit) {
    const std::u16string& text = d.Find(edit)->text();
    // Range edits hold two lines; only the text before the first '\r' is what the person sees.
    return text.substr(0, text.find(u'\r'));
  }

  FakeEditor editor_;
  std::vector<std::unique_ptr<ImageOptionDialog>> dialogs_;
};

TEST(OptionValuesTest, PercentAndByteConversions) {
  struct Case {
    int32_t percent, byte;
  } cases[] = {{0, 0}, {1, 2}, {50, 127}, {99, 252}, {100, 255}};
  for (const Case& c : cases) EXPECT_EQ(PercentToByte(c.percent), c.byte) << c.percent;
  EXPECT_EQ(ByteToPercent(255), 100);
  // The reverse also truncates: 127 × 100 / 255 ≈ 49.8 → 49, 128 gives ≈ 50.2 → 50.
  EXPECT_EQ(ByteToPercent(127), 49);
  EXPECT_EQ(ByteToPercent(128), 50);
  // Indexes below 0 or above the table both give 255.
  EXPECT_EQ(BlendCodeAt(-1), 255);
  EXPECT_EQ(BlendCodeAt(16), 255);
}

TEST(RangeEditTest, LeadingDigitsSaturate) {
  EXPECT_EQ(ParseLeadingInt(u""), 0);
  EXPECT_EQ(ParseLeadingInt(u"abc"), 0);
  EXPECT_EQ(ParseLeadingInt(u"42abc"), 42);
  // Digits past the int range saturate at INT_MAX or INT_MIN instead of wrapping.
  EXPECT_EQ(ParseLeadingInt(u"99999999999999999999999"), INT_MAX);
  EXPECT_EQ(ParseLeadingInt(u"-99999999999999999999999"), INT_MIN);
  EXPECT_EQ(ParseLeadingInt(u"2147483647"), INT_MAX);
}

TEST_F(OptionDialogTest, TypedValuesAreClampedAndEnteredAsBytes) {
  platform::Dialog& d = Open(kTemplateBrush);
  // The edit holds its value twice, showing the first line.
  EXPECT_EQ(d.Find(6102)->text(), u"100\r\n100");
  // 250 percent is held to 100, shown as 100 and stored as the byte 255.
  Enter(d, 6102, u"250");
  EXPECT_EQ(Shown(d, 6102), u"100");
  EXPECT_EQ(options_->brush_flow, 255);
  Enter(d, 6102, u"50");
  EXPECT_EQ(options_->brush_flow, 127);
  // Entering the edit also moves its paired trackbar to the percent.
  EXPECT_EQ(d.Find(6100)->position(), 50);
  // A digit string past the int's range shows the maximum.
  Enter(d, 6103, u"99999999999999999999");
  EXPECT_EQ(Shown(d, 6103), u"100");
  EXPECT_EQ(options_->brush_opacity, 255);
  // Entering a value hands focus back to the editor's view.
  EXPECT_GT(editor_.focus, 0);

  CIE_DIBufPaintMeter direct;
  direct.BuildBrushMask(127, 255, 1, 1, 0, 255, 0.25);
  // The meter rebuilt by the dialog must equal one built directly with the flow byte 127.
  ExpectSameMask(options_->brush_meter, direct);
  EXPECT_EQ(options_->brush_meter.flow, direct.flow);
}

TEST_F(OptionDialogTest, RangeEditKeysAndScrollSteps) {
  platform::Dialog& d = Open(kTemplatePencil);
  CKMW_virRangeEdit* edit = dialogs_.back()->RangeEdit(6178);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetValue(), 255);
  // Scrolling up at the maximum of 255 leaves the value where it is.
  edit->OnVScroll(kScrollLineUp);  // at the maximum: stays
  EXPECT_EQ(edit->GetValue(), 255);
  edit->OnVScroll(kScrollLineDown);
  EXPECT_EQ(edit->GetValue(), 254);
  // A scroll step enters the value at once; no Return is needed.
  EXPECT_EQ(options_->pencil_opacity, 254);  // the scroll enters the value
  // Up and Down would scroll to the second copy: swallowed.
  const std::u16string before = d.Find(6178)->text();
  for (VirtualKey key : {VirtualKey::Up, VirtualKey::Down, VirtualKey::PageDown, VirtualKey::End}) {
    d.PressKey(6178, key, 0);
  }
  EXPECT_EQ(d.Find(6178)->text(), before);
  // Right at the end of the first line stays there.
  d.Find(6178)->SetSelection(3, 3);
  d.PressKey(6178, VirtualKey::Right, 0);
  EXPECT_EQ(d.Find(6178)->selection_end(), 3u);
  // The Pencil's opacity is the byte itself.
  Enter(d, 6178, u"200");
  EXPECT_EQ(options_->pencil_opacity, 200);
  EXPECT_FALSE(d.Find(6183)->visible());
}

TEST_F(OptionDialogTest, BrushAttributesStoreSpacingAndRebuildTheCurrentTool) {
  // The diameter and hardness dialog writes to whichever tool is current.
  options_->current_tool = kToolCloneStamp;
  dialogs_.push_back(std::make_unique<CIE_ImageDiameterHardnessDlg>(Context()));
  auto* attributes = static_cast<CIE_ImageDiameterHardnessDlg*>(dialogs_.back().get());
  platform::Dialog& d = attributes->dialog();
  ASSERT_TRUE(d.CreateChild(window_, {0, 0}));
  Enter(d, 6093, u"19");
  EXPECT_EQ(options_->GetDiameter(kToolCloneStamp), 19);
  EXPECT_EQ(options_->GetSpacingDiameter(kToolCloneStamp), 16.0);
  Enter(d, 6093, u"20");
  EXPECT_EQ(options_->GetSpacingDiameter(kToolCloneStamp), 20.0);
  Enter(d, 6094, u"50");
  // 50 percent hardness is stored as the byte 127.
  EXPECT_EQ(options_->GetHardness(kToolCloneStamp), 127);
  CIE_DIBufCloneStampMeter direct;
  direct.BuildBrushMask(255, 255, 20, 20, 0, 127, 5.0);
  ExpectSameMask(options_->clone_stamp_meter, direct);

  // The first opening's diameter edit starts at 1; shown again it takes 0.
  Enter(d, 6093, u"0");
  EXPECT_EQ(options_->GetDiameter(kToolCloneStamp), 1);
  attributes->ShowAgain();
  Enter(d, 6093, u"0");
  EXPECT_EQ(options_->GetDiameter(kToolCloneStamp), 0);
  EXPECT_EQ(Shown(d, 6093), u"0");

  // Trackbars store without a rebuild; the hardness by position x 255 / 100.
  d.Slide(6092, 33);
  // Trackbar 33 × 255 / 100 = 84.15, stored as 84; the edit shows the percent 33.
  EXPECT_EQ(options_->GetHardness(kToolCloneStamp), 84);
  EXPECT_EQ(Shown(d, 6094), u"33");

  // A tool without a brush stores nothing.
  options_->current_tool = kToolPencil;
  Enter(d, 6093, u"30");
  // With the Pencil current, the clone stamp's diameter keeps the 0 stored above.
  EXPECT_EQ(options_->GetDiameter(kToolCloneStamp), 0);

  d.LoseActivation();
  // Losing activation hides the dialog.
  EXPECT_FALSE(desktop_.IsShown(d.window()));
}

TEST_F(OptionDialogTest, EraserModesEnableTheirPairs) {
  platform::Dialog& d = Open(kTemplateEraser);
  const auto enabled = [&d](int32_t id) { return d.Find(id)->enabled(); };
  // In Block mode all four flow and opacity controls are disabled.
  EXPECT_FALSE(enabled(6124) || enabled(6125) || enabled(6126) || enabled(6127));
  EXPECT_EQ(d.Find(6128)->items()[d.Find(6128)->selected()].text, u"Block");
  struct Case {
    int32_t position;
    bool flow, opacity;
    int32_t mode, flag;
  } cases[] = {{2, false, true, 1, 1}, {1, true, true, 2, 1}, {0, false, false, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(d.SelectItem(6128, c.position));
    EXPECT_EQ(enabled(6124), c.flow) << c.position;
    EXPECT_EQ(enabled(6126), c.flow) << c.position;
    EXPECT_EQ(enabled(6125), c.opacity) << c.position;
    EXPECT_EQ(enabled(6127), c.opacity) << c.position;
    EXPECT_EQ(options_->eraser_mode, c.mode);
    EXPECT_EQ(editor_.brush_flag, c.flag);
  }
  d.SelectItem(6128, 1);
  Enter(d, 6126, u"40");
  // 40 percent is stored as 40 × 255 / 100 = 102.
  EXPECT_EQ(options_->eraser_flow, 102);
  CIE_DIBufEraserMeter direct;
  direct.BuildBrushMask(102, 255, 1, 1, 2, 255, 0.25);
  ExpectSameMask(options_->eraser_meter, direct);
  d.SetCheck(6130, true);
  EXPECT_EQ(options_->erase_history, 1);
}

TEST_F(OptionDialogTest, CloneStampModeSurvivesAFlowChange) {
  platform::Dialog& d = Open(kTemplateCloneStamp);
  // Sixteen blend modes; index 10 is Multiply, and 11 is chosen on opening.
  ASSERT_EQ(d.Find(6172)->items().size(), 16u);
  EXPECT_EQ(d.Find(6172)->items()[10].text, u"Multiply");
  EXPECT_EQ(d.Find(6172)->selected(), 11);
  d.SelectItem(6172, 10);
  EXPECT_EQ(options_->clone_stamp_blend_code, 1);
  EXPECT_EQ(options_->clone_stamp_meter.mode(), 1);
  Enter(d, 6170, u"60");
  EXPECT_EQ(options_->clone_stamp_flow, 153);
  // Rebuilding the meter for the new flow of 153 (60 percent) keeps the blend mode 1 chosen
  // before.
  EXPECT_EQ(options_->clone_stamp_meter.mode(), 1);
  CIE_DIBufCloneStampMeter direct;
  direct.BuildBrushMask(153, 255, 1, 1, 1, 255, 0.25);
  ExpectSameMask(options_->clone_stamp_meter, direct);
  d.SetCheck(6174, true);
  EXPECT_EQ(options_->GetAligned(kToolCloneStamp), 1);
}

TEST_F(OptionDialogTest, SpotHealingRoundnessIsRaisedToTwo) {
  platform::Dialog& d = Open(kTemplateSpotHealing);
  auto* spot = static_cast<CIE_ImageSpotHealingDlg*>(dialogs_.back().get());
  EXPECT_EQ(spot->mask_width(), 100);
  Enter(d, 6158, u"10");
  // Entering 10 gives an 11 by 11 mask; a height of 1 is raised to 2.
  EXPECT_EQ(spot->mask_width(), 11);
  EXPECT_EQ(spot->mask_height(), 11);
  Enter(d, 6159, u"1");
  EXPECT_EQ(spot->mask_height(), 2);
  CIE_DIBufSpothealingMeter direct;
  direct.BuildBrushMask(11, 2);
  ExpectSameMask(options_->spot_healing_meter, direct);
  EXPECT_EQ(d.Find(6160)->items().at(0).text, u"Replace");
}

TEST_F(OptionDialogTest, DodgeAndBurnRangesSetStrengthAndRange) {
  // Dodge and Burn share one meter type; only the combo id, tool and meter differ.
  for (uint32_t t : {kTemplateDodge, kTemplateBurn}) {
    platform::Dialog& d = Open(t);
    const int32_t combo = t == kTemplateDodge ? 6135 : 6143;
    const int32_t tool = t == kTemplateDodge ? kToolDodge : kToolBurn;
    CIE_DIBufDodgeMeter& meter = t == kTemplateDodge ? options_->dodge_meter : options_->burn_meter;
    EXPECT_FALSE(d.Find(combo + 1)->visible());
    EXPECT_FALSE(d.Find(combo + 2)->visible());
    ASSERT_TRUE(d.SelectItem(combo, 1));
    // Item 1 sets strength 51 and range 0; item 0 sets strength 17 and range 2.
    EXPECT_EQ(meter.strength, 51);
    EXPECT_EQ(options_->GetRange(tool), 0);
    CIE_DIBufDodgeMeter direct;
    direct.strength = 51;
    direct.BuildBrushMask(1, 1, 128, 0, 255, 0.25);
    EXPECT_EQ(meter.mask().values, direct.mask().values);
    ASSERT_TRUE(d.SelectItem(combo, 0));
    EXPECT_EQ(meter.strength, 17);
    EXPECT_EQ(options_->GetRange(tool), 2);
  }
}

TEST_F(OptionDialogTest, ListsOfBucketWandAndEyedropper) {
  platform::Dialog& bucket = Open(kTemplateBucket);
  // Tolerance is held to the byte maximum 255.
  Enter(bucket, 6112, u"300");
  EXPECT_EQ(options_->GetTolerance(kToolPaintBucket), 255);
  bucket.Slide(6111, 50);
  // The opacity slider stores 50 × 255 / 100 = 127 and shows 50 in its edit.
  EXPECT_EQ(options_->GetOpacity(kToolPaintBucket), 127);
  EXPECT_EQ(Shown(bucket, 6113), u"50");
  bucket.SelectItem(6114, 14);
  EXPECT_EQ(options_->GetBlendMode(kToolPaintBucket), 2);
  bucket.SetCheck(6115, false);
  EXPECT_EQ(options_->GetContinuous(kToolPaintBucket), 0);

  platform::Dialog& wand = Open(kTemplateMagicWand);
  wand.Slide(6150, 77);
  // The wand stores the slider position as its tolerance with no conversion.
  EXPECT_EQ(options_->GetTolerance(kToolMagicWand), 77);

  platform::Dialog& dropper = Open(kTemplateEyedropper);
  // The sample list opens on item 2; items 1 and 0 store sizes 2 and 1.
  EXPECT_EQ(dropper.Find(6118)->selected(), 2);
  EXPECT_EQ(dropper.Find(6118)->items()[0].text, u"      3  By  3 (average)");
  dropper.SelectItem(6118, 1);
  EXPECT_EQ(options_->eyedropper_sample_size, 2);
  dropper.SelectItem(6118, 0);
  EXPECT_EQ(options_->eyedropper_sample_size, 1);
}

TEST_F(OptionDialogTest, WithoutStringsTheListsStayEmpty) {
  dialogs_.push_back(ImageOptionDialog::Create(kTemplateBrush, {options_.get(), &editor_, nullptr}));
  platform::Dialog& d = dialogs_.back()->dialog();
  ASSERT_TRUE(d.CreateChild(window_, {0, 0}));
  // With no strings the combo has no items, and the dialog still opens.
  EXPECT_TRUE(d.Find(6104)->items().empty());
  // A template id the factory does not know yields null.
  EXPECT_EQ(ImageOptionDialog::Create(6000, Context()), nullptr);
}

}  // namespace
}  // namespace pagewright

namespace pagewright {
namespace {

// Records every entered value and every notification the edit sends, in order.
class RecordingOwner : public IRangeEditOwner {
 public:
  void OnRangeEditScrolled(CKMW_virRangeEdit& edit) override { entered.push_back(edit.GetValue()); }
  void OnRangeEditMessage(CKMW_virRangeEdit& /*edit*/, int32_t message, uint32_t wparam) override {
    messages.emplace_back(message, wparam);
  }
  std::vector<int32_t> entered;
  std::vector<std::pair<int32_t, uint32_t>> messages;
};

TEST(RangeEditTest, ChangesSendTheNotificationMessageAndEnterOnEnter) {
  platform::Desktop desktop;
  platform::DialogTemplate t;
  t.width = 100;
  t.height = 30;
  // A lone multiline number edit with id 40, the control the range edit attaches to.
  t.controls.push_back({40, platform::ControlKind::Edit, u"", 4, 4, 40, 12,
                        platform::kEditMultiLine | platform::kEditNumber});
  platform::Dialog dialog(t, nullptr);
  RecordingOwner owner;
  CKMW_virRangeEdit edit;
  ASSERT_TRUE(edit.Attach(dialog, 40, &owner));
  // Attaching to id 41 fails, since the template has no such control.
  EXPECT_FALSE(CKMW_virRangeEdit().Attach(dialog, 41, &owner));
  // 99 lies outside 5..10, so the value starts at the minimum 5; 777 becomes the message sent on
  // each change.
  edit.SetLimits(5, 10, 99, 777);  // outside the range: the minimum
  EXPECT_EQ(edit.GetValue(), 5);
  EXPECT_EQ(edit.FirstLine(), u"5");
  owner.messages.clear();
  dialog.TypeText(40, u"7");
  EXPECT_EQ(edit.GetValue(), 7);
  ASSERT_FALSE(owner.messages.empty());
  // The high word is 0x0300 and the low word is the control id 40.
  EXPECT_EQ(owner.messages.front(), (std::pair<int32_t, uint32_t>{777, (0x0300u << 16) | 40u}));
  // Typing sends a notification but enters nothing; only Return or a scroll enters.
  EXPECT_TRUE(owner.entered.empty());
  dialog.TypeText(40, u"3");
  EXPECT_EQ(edit.FirstLine(), u"5");
  dialog.PressKey(40, platform::VirtualKey::Return, 0);
  // After "3" is typed the first line still shows 5, and Return enters 5, once.
  EXPECT_EQ(owner.entered, std::vector<int32_t>{5});
  // Selecting with the mouse stays on the shown line.
  edit.SetValue(12);
  dialog.Find(40)->SetSelection(1, 6);
  dialog.CaptureMouse(dialog.Find(40));
  dialog.Hover({10, 10});
  EXPECT_EQ(dialog.Find(40)->selection_start(), 1u);
  // A mouse drag is held within the shown line: the end 6 is cut to 2, the length of "12".
  EXPECT_EQ(dialog.Find(40)->selection_end(), 2u);
  dialog.ReleaseMouse();
  // An emptied line changes nothing.
  dialog.Find(40)->SetSelection(0, 2);
  dialog.Find(40)->ReplaceSelection(u"");
  // Clearing the line leaves the value at 12.
  EXPECT_EQ(edit.GetValue(), 12);
}

}  // namespace
}  // namespace pagewright
