/*
 * Implements the tool option child dialogs: a base class that ties each trackbar to a range edit
 * through its Pair table, and one subclass per tool that adds pairs in its constructor and fills
 * lists and checks in OnOpen. OnInitDialog attaches a range edit to every multi-line edit,
 * translates the dialog, shows each pair's stored value and only then calls OnOpen. Trackbar moves
 * reach OnMoved through OnHScroll, and typed values reach OnEntered through OnRangeEditScrolled.
 * List and check changes reach OnChosen and OnChecked through OnCommand. Create picks the subclass
 * from the template id.
 */
#include "pagewright/image/option_dialogs.h"

#include <algorithm>

#include "pagewright/image/option_templates.h"
#include "pagewright/image/tool_options.h"

namespace pagewright {

using platform::Control;
using platform::ControlKind;

// A template id the table lacks yields an empty template rather than no dialog, so dialog_ is
// never null and dialog() and Find need no check.
ImageOptionDialog::ImageOptionDialog(uint32_t template_id, int32_t tool, const ImageDialogContext& context)
    : context_(context), tool_(tool) {
  const platform::DialogTemplate* t = ImageDialogTemplate(template_id);
  dialog_ = std::make_unique<platform::Dialog>(t != nullptr ? *t : platform::DialogTemplate{}, this);
}

ImageOptionDialog::~ImageOptionDialog() {
  // The window goes before its edits' subclasses.
  if (dialog_->is_open()) dialog_->Close();
}

// Only edits that had the multi-line style when OnInitDialog ran are in edits_, so any other id,
// or any id asked before OnInitDialog, gives null.
CKMW_virRangeEdit* ImageOptionDialog::RangeEdit(int32_t id) {
  const auto it = edits_.find(id);
  return it != edits_.end() ? &it->second : nullptr;
}

// Matches either the trackbar or the edit id and returns the first pair that does; callers that
// care which side was hit compare the id again, as OnHScroll and OnRangeEditScrolled do.
const ImageOptionDialog::Pair* ImageOptionDialog::PairOf(int32_t id) const {
  for (const Pair& pair : pairs_) {
    if (pair.track == id || pair.edit == id) return &pair;
  }
  return nullptr;
}

// The range is passed in rather than read from the pair so ShowAgain can show a different one; the
// edit gets the same limits and the shown value.
void ImageOptionDialog::ShowPair(const Pair& pair, int32_t minimum, int32_t maximum, int32_t shown) {
  if (Control* track = Find(pair.track)) {
    track->SetRange(minimum, maximum);
    track->SetPosition(shown);
  }
  if (CKMW_virRangeEdit* edit = RangeEdit(pair.edit)) edit->SetLimits(minimum, maximum, shown, 0);
}

// Looks the pair up by its trackbar id (an edit id also matches) and switches both controls
// together; an unknown id does nothing.
void ImageOptionDialog::EnablePair(int32_t track, bool enabled) {
  const Pair* pair = PairOf(track);
  if (pair == nullptr) return;
  for (int32_t id : {pair->track, pair->edit}) {
    if (Control* control = Find(id)) control->Enable(enabled);
  }
}

// Each item's data is its string id. Without a string service the list is left untouched, not even
// cleared.
void ImageOptionDialog::FillList(int32_t combo, std::initializer_list<int32_t> string_ids, int32_t selected) {
  Control* list = Find(combo);
  if (list == nullptr || strings() == nullptr) return;
  list->ClearItems();
  for (int32_t id : string_ids) list->AddItem(strings()->GetString(id), id);
  list->SetSelected(selected);
}

void ImageOptionDialog::FocusView() {
  if (context_.editor != nullptr) context_.editor->FocusView();
}

void ImageOptionDialog::OnInitDialog(platform::Dialog& dialog) {
  // The multi-line edit style is how the templates mark a range edit (kRangeEditStyle), so each
  // such edit gets a CKMW_virRangeEdit before ShowPair below looks it up through RangeEdit.
  for (const auto& control : dialog.controls()) {
    if (control->kind() == ControlKind::Edit && (control->style() & platform::kEditMultiLine) != 0) {
      edits_[control->id()].Attach(dialog, control->id(), this);
    }
  }
  if (strings() != nullptr) strings()->TranslateDialog(dialog, static_cast<int32_t>(dialog.template_id()));
  for (const Pair& pair : pairs_) {
    // A pair without a getter shows its minimum; a percent pair's stored byte is turned into a
    // percentage for display.
    const int32_t stored = pair.get ? pair.get() : pair.minimum;
    ShowPair(pair, pair.minimum, pair.maximum, pair.percent ? ByteToPercent(stored) : stored);
  }
  // Runs last, so subclasses see translated text, attached edits and shown pairs.
  OnOpen();
}

bool ImageOptionDialog::OnCommand(platform::Dialog& /*dialog*/, int32_t id, uint32_t code) {
  // A child dialog is never ended by Enter or Escape.
  if (id == platform::kIdOk || id == platform::kIdCancel) return true;
  Control* control = Find(id);
  if (control == nullptr) return false;
  // Only drop-down selection changes and check-box clicks are handled; anything else returns false
  // and leaves the focus where it is.
  if (control->kind() == ControlKind::DropDownList && code == platform::kNotifySelectionChange) {
    OnChosen(id, control->selected());
  } else if (control->kind() == ControlKind::CheckBox && code == platform::kNotifyClicked) {
    OnChecked(id, control->checked());
  } else {
    return false;
  }
  FocusView();
  return true;
}

void ImageOptionDialog::OnHScroll(platform::Dialog& /*dialog*/, Control& track, uint32_t /*code*/, int32_t position) {
  // Only a scroll of the pair's trackbar counts; a scroll reported for a pair's edit id is
  // ignored, though the focus still goes back to the view.
  if (const Pair* pair = PairOf(track.id()); pair != nullptr && pair->track == track.id()) OnMoved(*pair, position);
  FocusView();
}

void ImageOptionDialog::OnRangeEditScrolled(CKMW_virRangeEdit& edit) {
  // A value from an edit that is not registered as some pair's edit is dropped.
  if (const Pair* pair = PairOf(edit.id()); pair != nullptr && pair->edit == edit.id()) {
    OnEntered(*pair, edit.GetValue());
  }
  FocusView();
}

// A typed value moves the trackbar, is stored (turned back into a byte for percent pairs) and, for
// meter pairs, rebuilds the tool's meter; trackbar moves never rebuild it.
void ImageOptionDialog::OnEntered(const Pair& pair, int32_t value) {
  if (Control* track = Find(pair.track)) track->SetPosition(value);
  if (pair.set) pair.set(pair.percent ? PercentToByte(value) : value);
  if (pair.meter) RebuildToolMeter(options(), tool_);
}

// Mirror of OnEntered for trackbar moves: the edit is refreshed with the pair's own range and the
// new position and the value is stored, but no meter is rebuilt.
void ImageOptionDialog::OnMoved(const Pair& pair, int32_t position) {
  if (CKMW_virRangeEdit* edit = RangeEdit(pair.edit)) edit->SetLimits(pair.minimum, pair.maximum, position, 0);
  if (pair.set) pair.set(pair.percent ? PercentToByte(position) : position);
}

// ---- Brush attributes

namespace {
// The tools whose diameter and hardness the brush-attribute dialog may change.
bool HasBrushBlock(int32_t tool) {
  return tool == kToolBrush || tool == kToolEraser || tool == kToolCloneStamp || tool == kToolDodge ||
         tool == kToolBurn;
}
// Diameters of 20 or more are used as they are; smaller ones round down to a multiple of 4, so 13
// gives 12 and 3 gives 0.
int32_t SpacingOf(int32_t diameter) { return diameter >= 20 ? diameter : diameter - diameter % 4; }
}  // namespace

// Tool -1: this dialog follows options->current_tool instead of one fixed tool. Its pairs read the
// current tool's values but have no setter, because OnEntered and OnMoved below store them
// directly.
CIE_ImageDiameterHardnessDlg::CIE_ImageDiameterHardnessDlg(const ImageDialogContext& context)
    : ImageOptionDialog(kTemplateBrushAttributes, -1, context) {
  CIE_ImageToolOption* o = context.options;
  AddPair({6091, 6093, 1, 200, false, true, [o] { return o->GetDiameter(o->current_tool); }, nullptr});
  AddPair({6092, 6094, 0, 100, true, true, [o] { return o->GetHardness(o->current_tool); }, nullptr});
}

void CIE_ImageDiameterHardnessDlg::OnOpen() {}

void CIE_ImageDiameterHardnessDlg::ShowAgain() {
  const int32_t tool = options().current_tool;
  const int32_t diameter = options().GetDiameter(tool);
  if (Control* track = Find(6091)) track->SetPosition(diameter);
  // The diameter edit gets 0..200 here, while the pair's own range used at open and on moves is
  // 1..200.
  if (CKMW_virRangeEdit* edit = RangeEdit(6093)) edit->SetLimits(0, 200, diameter, 0);
  // Integer scaling of the stored byte: 128 shows 50, since 12800 / 255 = 50.2 truncates.
  const int32_t hardness = options().GetHardness(tool) * 100 / 255;
  ShowPair(pairs_[1], 0, 100, hardness);
  // The controls are updated either way; only an open dialog is made visible again.
  if (dialog().is_open()) platform::Desktop::Current().Show(dialog().window(), platform::Visibility::Shown);
}

// Hides the dialog when it loses activation; ShowAgain makes it visible again.
void CIE_ImageDiameterHardnessDlg::OnActivateLost(platform::Dialog& dialog) {
  if (dialog.is_open()) platform::Desktop::Current().Show(dialog.window(), platform::Visibility::Hidden);
}

// The trackbar moves even when the current tool has no brush block, but nothing is stored or
// rebuilt then. A new diameter also resets the spacing through SpacingOf.
void CIE_ImageDiameterHardnessDlg::OnEntered(const Pair& pair, int32_t value) {
  const int32_t tool = options().current_tool;
  if (Control* track = Find(pair.track)) track->SetPosition(value);
  if (!HasBrushBlock(tool)) return;
  if (pair.track == 6091) {
    options().SetDiameter(tool, value);
    options().SetSpacingDiameter(tool, SpacingOf(value));
  } else {
    options().SetHardness(tool, PercentToByte(value));
  }
  RebuildToolMeter(options(), tool);
}

// Unlike OnEntered this stores for any current tool and does not rebuild the meter; hardness
// scales as position * 255 / 100, so 50 stores 127.
void CIE_ImageDiameterHardnessDlg::OnMoved(const Pair& pair, int32_t position) {
  const int32_t tool = options().current_tool;
  if (CKMW_virRangeEdit* edit = RangeEdit(pair.edit)) edit->SetLimits(pair.minimum, pair.maximum, position, 0);
  if (pair.track == 6091) {
    options().SetDiameter(tool, position);
    options().SetSpacingDiameter(tool, SpacingOf(position));
  } else {
    options().SetHardness(tool, position * 255 / 100);
  }
}

// ---- Spot Healing Brush

CIE_ImageSpotHealingDlg::CIE_ImageSpotHealingDlg(const ImageDialogContext& context)
    : ImageOptionDialog(kTemplateSpotHealing, kToolSpotHealing, context) {
  // The getters show a fixed 100 at open and there are no setters: the dialog keeps width_ and
  // height_ itself and hands them to the spot-healing meter.
  AddPair({6156, 6158, 1, 200, false, false, [] { return 100; }, nullptr});
  AddPair({6157, 6159, 0, 100, false, false, [] { return 100; }, nullptr});
}

// Starts from a 100 by 100 mask, the height being 100 percent of the width.
void CIE_ImageSpotHealingDlg::OnOpen() {
  width_ = 100;
  height_ = 100 * width_ / 100;
  if (Control* check = Find(6161)) check->SetChecked(options().GetAligned(kToolSpotHealing) == 1);
  FillList(6160, {6910}, 0);
}

// The diameter plus one is the width, and the height is the roundness percentage of that width, at
// least 2. Example: diameter 49 and roundness 30 give width 50 and height 15; roundness 2 would
// give 1, raised to 2. The mask is rebuilt only here, on typed values.
void CIE_ImageSpotHealingDlg::OnEntered(const Pair& pair, int32_t value) {
  if (pair.track == 6156) {
    width_ = value + 1;
    const Control* roundness = Find(6157);
    height_ = std::max((roundness != nullptr ? roundness->position() : 100) * width_ / 100, 2);
  } else {
    height_ = std::max(value * width_ / 100, 2);
  }
  if (Control* track = Find(pair.track)) track->SetPosition(value);
  options().spot_healing_meter.BuildBrushMask(width_, height_);
}

// Trackbar moves update width_ or height_ without rebuilding the mask; a diameter move leaves
// height_ as it was instead of scaling it by the roundness.
void CIE_ImageSpotHealingDlg::OnMoved(const Pair& pair, int32_t position) {
  if (CKMW_virRangeEdit* edit = RangeEdit(pair.edit)) edit->SetLimits(pair.minimum, pair.maximum, position, 0);
  if (pair.track == 6156) {
    width_ = position + 1;
  } else {
    height_ = position * width_ / 100;
  }
  height_ = std::max(height_, 2);
}

void CIE_ImageSpotHealingDlg::OnChecked(int32_t check, bool on) {
  if (check == 6161) options().SetAligned(kToolSpotHealing, on ? 1 : 0);
}

// ---- The dialogs that need no more than their table

namespace {

// Flow and opacity percentages and a blend-mode list (Brush, Clone Stamp).
class BlendBrushDialog : public ImageOptionDialog {
 public:
  // Each pair's edit is its trackbar id plus 2, which the Brush and Clone Stamp templates follow
  // (6100/6102, 6168/6170). Both pairs show a stored byte as a percentage and rebuild the meter
  // when typed.
  BlendBrushDialog(uint32_t template_id, int32_t tool, const ImageDialogContext& context, int32_t flow_track,
                   int32_t opacity_track, int32_t combo, CIE_DIBufPaintMeter* meter)
      : ImageOptionDialog(template_id, tool, context), combo_(combo), meter_(meter) {
    CIE_ImageToolOption* o = context.options;
    AddPair({flow_track, flow_track + 2, 0, 100, true, true, [o, tool] { return o->GetFlow(tool); },
             [o, tool](int32_t v) { o->SetFlow(tool, v); }});
    AddPair({opacity_track, opacity_track + 2, 0, 100, true, true, [o, tool] { return o->GetOpacity(tool); },
             [o, tool](int32_t v) { o->SetOpacity(tool, v); }});
  }

 protected:
  void OnOpen() override {
    if (Control* list = Find(combo_)) FillBlendModeList(*list, strings());
  }
  // The blend code goes both into the tool options and straight into the tool's meter, without a
  // meter rebuild.
  void OnChosen(int32_t combo, int32_t position) override {
    if (combo != combo_) return;
    const int32_t code = BlendCodeAt(position);
    // Nothing chosen keeps the Clone Stamp's stored code.
    if (tool_ == kToolCloneStamp && code == 255) return;
    options().SetBlendMode(tool_, code);
    meter_->SetBlendMode(code);
  }

  int32_t combo_;
  // Points into the context's options object, at the meter the subclass names.
  CIE_DIBufPaintMeter* meter_;
};

class CIE_ImagePaintDlg final : public BlendBrushDialog {
 public:
  explicit CIE_ImagePaintDlg(const ImageDialogContext& c)
      : BlendBrushDialog(kTemplateBrush, kToolBrush, c, 6100, 6101, 6104, &c.options->brush_meter) {}
};

class CIE_ImageCloneStampDlg final : public BlendBrushDialog {
 public:
  explicit CIE_ImageCloneStampDlg(const ImageDialogContext& c)
      : BlendBrushDialog(kTemplateCloneStamp, kToolCloneStamp, c, 6168, 6169, 6172, &c.options->clone_stamp_meter) {}

 protected:
  void OnOpen() override {
    BlendBrushDialog::OnOpen();
    // Checked only when the stored aligned flag is exactly 1.
    if (Control* check = Find(6174)) check->SetChecked(options().GetAligned(kToolCloneStamp) == 1);
  }
  void OnChecked(int32_t check, bool on) override {
    if (check == 6174) options().SetAligned(kToolCloneStamp, on ? 1 : 0);
  }
};

class CIE_ImageEraserDlg final : public ImageOptionDialog {
 public:
  explicit CIE_ImageEraserDlg(const ImageDialogContext& c) : ImageOptionDialog(kTemplateEraser, kToolEraser, c) {
    CIE_ImageToolOption* o = c.options;
    AddPair({6124, 6126, 0, 100, true, true, [o] { return o->GetFlow(kToolEraser); },
             [o](int32_t v) { o->SetFlow(kToolEraser, v); }});
    AddPair({6125, 6127, 0, 100, true, true, [o] { return o->GetOpacity(kToolEraser); },
             [o](int32_t v) { o->SetOpacity(kToolEraser, v); }});
  }

 protected:
  // Opens at position 0 (Block) with flow and opacity disabled, the same state OnChosen sets for
  // mode 0.
  void OnOpen() override {
    FillList(6128, {20118, 6908, 6920}, 0);
    if (Control* check = Find(6130)) check->SetChecked(options().erase_history != 0);
    EnablePair(6124, false);
    EnablePair(6125, false);
  }
  void OnChosen(int32_t combo, int32_t position) override {
    // Block (mode 0), Brush (2), Pencil (1); the Pencil has no flow.
    static constexpr int32_t kModes[] = {0, 2, 1};
    // Positions outside 0..2, such as -1 for no selection, are ignored.
    if (combo != 6128 || position < 0 || position > 2) return;
    const int32_t mode = kModes[position];
    // Position 1 (mode 2) enables both pairs, position 2 (mode 1) only opacity, and position 0
    // disables both and sets the editor's brush attribute flag to 0.
    EnablePair(6124, mode == 2);
    EnablePair(6125, mode != 0);
    if (context_.editor != nullptr) context_.editor->SetBrushAttributeFlag(mode == 0 ? 0 : 1);
    options().SetEraserMode(kToolEraser, mode);
    RebuildToolMeter(options(), kToolEraser);
  }
  void OnChecked(int32_t check, bool on) override {
    if (check == 6130) options().erase_history = on ? 1 : 0;
  }
};

class CIE_ImageBucketDlg final : public ImageOptionDialog {
 public:
  explicit CIE_ImageBucketDlg(const ImageDialogContext& c)
      : ImageOptionDialog(kTemplateBucket, kToolPaintBucket, c) {
    CIE_ImageToolOption* o = c.options;
    // Tolerance is the raw 0..255 value and opacity a percentage of the stored byte; neither pair
    // rebuilds a meter.
    AddPair({6110, 6112, 0, 255, false, false, [o] { return o->GetTolerance(kToolPaintBucket); },
             [o](int32_t v) { o->SetTolerance(kToolPaintBucket, v); }});
    AddPair({6111, 6113, 0, 100, true, false, [o] { return o->GetOpacity(kToolPaintBucket); },
             [o](int32_t v) { o->SetOpacity(kToolPaintBucket, v); }});
  }

 protected:
  void OnOpen() override {
    if (Control* list = Find(6114)) FillBlendModeList(*list, strings());
    if (Control* check = Find(6115)) check->SetChecked(options().GetContinuous(kToolPaintBucket) == 1);
  }
  void OnChosen(int32_t combo, int32_t position) override {
    // Whatever code BlendCodeAt gives is stored, with no check for 255 as the Clone Stamp dialog
    // makes.
    if (combo == 6114) options().SetBlendMode(kToolPaintBucket, BlendCodeAt(position));
  }
  void OnChecked(int32_t check, bool on) override {
    if (check == 6115) options().SetContinuous(kToolPaintBucket, on ? 1 : 0);
  }
};

class CIE_ImagePencilDlg final : public ImageOptionDialog {
 public:
  explicit CIE_ImagePencilDlg(const ImageDialogContext& c) : ImageOptionDialog(kTemplatePencil, kToolPencil, c) {
    CIE_ImageToolOption* o = c.options;
    // The Pencil's opacity is the byte itself, not a percentage.
    AddPair({6177, 6178, 0, 255, false, false, [o] { return o->GetOpacity(kToolPencil); },
             [o](int32_t v) { o->SetOpacity(kToolPencil, v); }});
  }

 protected:
  void OnOpen() override {
    // The Auto Erase check is hidden at open.
    if (Control* check = Find(6183)) check->Show(false);
    if (Control* list = Find(6180)) FillBlendModeList(*list, strings());
  }
  void OnChosen(int32_t combo, int32_t position) override {
    if (combo == 6180) options().SetBlendMode(kToolPencil, BlendCodeAt(position));
  }
  void OnChecked(int32_t check, bool on) override {
    if (check == 6183) options().SetAutoErase(kToolPencil, on ? 1 : 0);
  }
};

class CIE_ImageMagicStickDlg final : public ImageOptionDialog {
 public:
  explicit CIE_ImageMagicStickDlg(const ImageDialogContext& c)
      : ImageOptionDialog(kTemplateMagicWand, kToolMagicWand, c) {
    CIE_ImageToolOption* o = c.options;
    // Edit 6149 and trackbar 6150 do not follow the plus-2 pattern; they must match the Magic Wand
    // template.
    AddPair({6150, 6149, 0, 255, false, false, [o] { return o->GetTolerance(kToolMagicWand); },
             [o](int32_t v) { o->SetTolerance(kToolMagicWand, v); }});
  }

 protected:
  void OnOpen() override {
    if (Control* check = Find(6151)) check->SetChecked(options().GetContinuous(kToolMagicWand) == 1);
  }
  void OnChecked(int32_t check, bool on) override {
    if (check == 6151) options().SetContinuous(kToolMagicWand, on ? 1 : 0);
  }
};

// Dodge and Burn: a range list and a hidden exposure pair.
class ToningDialog : public ImageOptionDialog {
 public:
  ToningDialog(uint32_t template_id, int32_t tool, const ImageDialogContext& c, int32_t combo,
               CIE_DIBufDodgeMeter* meter)
      : ImageOptionDialog(template_id, tool, c), combo_(combo), meter_(meter) {
    CIE_ImageToolOption* o = c.options;
    // Trackbar at combo + 2 and edit at combo + 1, as the Dodge and Burn templates lay them out;
    // exposure is a raw 0..255 value that rebuilds the meter when typed.
    AddPair({combo + 2, combo + 1, 0, 255, false, true, [o, tool] { return o->GetExposure(tool); },
             [o, tool](int32_t v) { o->SetExposure(tool, v); }});
  }

 protected:
  void OnOpen() override {
    // Both exposure controls are hidden, so the exposure cannot be changed from this dialog's
    // visible controls.
    for (int32_t id : {combo_ + 1, combo_ + 2}) {
      if (Control* control = Find(id)) control->Show(false);
    }
    FillList(combo_, {20122, 20121}, 0);
  }
  void OnChosen(int32_t combo, int32_t position) override {
    // Only the two list positions count; -1 and anything past 1 are ignored.
    if (combo != combo_ || position < 0 || position > 1) return;
    // Highlights: strength 17, range 2; Shadows: strength 51, range 0.
    meter_->strength = position == 0 ? 17 : 51;
    options().SetRange(tool_, position == 0 ? 2 : 0);
    RebuildToolMeter(options(), tool_);
  }

  int32_t combo_;
  CIE_DIBufDodgeMeter* meter_;
};

class CIE_ImageDodgeDlg final : public ToningDialog {
 public:
  explicit CIE_ImageDodgeDlg(const ImageDialogContext& c)
      : ToningDialog(kTemplateDodge, kToolDodge, c, 6135, &c.options->dodge_meter) {}
};

class CIE_ImageBurnDlg final : public ToningDialog {
 public:
  explicit CIE_ImageBurnDlg(const ImageDialogContext& c)
      : ToningDialog(kTemplateBurn, kToolBurn, c, 6143, &c.options->burn_meter) {}
};

class CIE_ImageEyeDroperDlg final : public ImageOptionDialog {
 public:
  explicit CIE_ImageEyeDroperDlg(const ImageDialogContext& c)
      : ImageOptionDialog(kTemplateEyedropper, kToolEyedropper, c) {}

 protected:
  void OnOpen() override { FillList(6118, {20098, 20099, 20100}, 2); }
  void OnChosen(int32_t combo, int32_t position) override {
    // 3 x 3, 5 x 5, one pixel.
    static constexpr uint8_t kSizes[] = {1, 2, 0};
    // The default selection, position 2, stores 0.
    if (combo == 6118 && position >= 0 && position <= 2) options().eyedropper_sample_size = kSizes[position];
  }
};

}  // namespace

CIE_ImageLayerDlg::CIE_ImageLayerDlg(const ImageDialogContext& c) : ImageOptionDialog(kTemplateLayer, -1, c) {
  CIE_ImageToolOption* o = c.options;
  // Both pairs show 100 at open and are not flagged percent, so the base OnEntered hands the typed
  // percentage to the setter, which converts it to a byte itself.
  AddPair({6196, 6197, 0, 100, false, false, [] { return 100; }, [o](int32_t v) { o->layer_fill = PercentToByte(v); }});
  AddPair({6194, 6198, 0, 100, false, false, [] { return 100; },
           [o](int32_t v) { o->layer_opacity = PercentToByte(v); }});
}

void CIE_ImageLayerDlg::OnOpen() {
  if (Control* list = Find(6192)) FillBlendModeList(*list, strings());
}

// Passes the stored byte opacity, byte fill and blend code; without an editor nothing is composed
// again.
void CIE_ImageLayerDlg::Recompose() {
  if (context_.editor != nullptr) {
    context_.editor->RecompositeFloating(options().layer_opacity, options().layer_fill, options().layer_blend_code);
  }
}

// Only typed values compose again; trackbar moves go through the base OnMoved, which stores the
// value without composing.
void CIE_ImageLayerDlg::OnEntered(const Pair& pair, int32_t value) {
  ImageOptionDialog::OnEntered(pair, value);
  Recompose();
}

void CIE_ImageLayerDlg::OnChosen(int32_t combo, int32_t position) {
  if (combo != 6192) return;
  options().layer_blend_code = BlendCodeAt(position);
  Recompose();
}

// Null options give no dialog, since options() dereferences them unchecked. The Levels and
// side-panel templates, like any other unlisted id, also give null.
std::unique_ptr<ImageOptionDialog> ImageOptionDialog::Create(uint32_t template_id, const ImageDialogContext& c) {
  if (c.options == nullptr) return nullptr;
  switch (template_id) {
    case kTemplateBrushAttributes: return std::make_unique<CIE_ImageDiameterHardnessDlg>(c);
    case kTemplateBrush: return std::make_unique<CIE_ImagePaintDlg>(c);
    case kTemplateBucket: return std::make_unique<CIE_ImageBucketDlg>(c);
    case kTemplateEyedropper: return std::make_unique<CIE_ImageEyeDroperDlg>(c);
    case kTemplateEraser: return std::make_unique<CIE_ImageEraserDlg>(c);
    case kTemplateDodge: return std::make_unique<CIE_ImageDodgeDlg>(c);
    case kTemplateBurn: return std::make_unique<CIE_ImageBurnDlg>(c);
    case kTemplateMagicWand: return std::make_unique<CIE_ImageMagicStickDlg>(c);
    case kTemplateSpotHealing: return std::make_unique<CIE_ImageSpotHealingDlg>(c);
    case kTemplateCloneStamp: return std::make_unique<CIE_ImageCloneStampDlg>(c);
    case kTemplatePencil: return std::make_unique<CIE_ImagePencilDlg>(c);
    case kTemplateLayer: return std::make_unique<CIE_ImageLayerDlg>(c);
    default: return nullptr;
  }
}

}  // namespace pagewright
