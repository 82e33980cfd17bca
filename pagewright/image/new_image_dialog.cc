/*
 * Lays out the "Add New Image" dialog, plus a child template holding a single checkbox, and
 * handles the dialog through CIE_AddNewImageDlg. Width and height are stored in inches and shown
 * in each edit's chosen unit by ConvertUnits. Pixels use resolution, in pixels per inch, and every
 * side is held between 1 and kMaxNewImageSide pixels. OnInitDialog sets 96 pixels per inch and a
 * 300 x 300 pixel image. OnCommand follows the edits, lists and buttons, OnOk clamps the values
 * and sets accepted, and GetPixelWidth/GetPixelHeight give the final size. writing_ is raised
 * around the dialog's own writes so that OnCommand ignores the notifications they cause.
 */
#include "pagewright/image/new_image_dialog.h"

#include <algorithm>
#include <cmath>

#include "pagewright/host/host_calls.h"
#include "pagewright/image/image_exchange.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/option_values.h"
#include "platform/common_dialogs.h"

namespace pagewright {
namespace {

using platform::ControlKind;

// The message box style passed in OnCommand and the answer compared against, for the compress
// warning's OK/Cancel choice.
constexpr uint32_t kBoxOkCancel = 1;
constexpr int32_t kAnswerCancel = 2;

// The languages whose field reads pixels per centimetre.
bool ReadsPerCentimetre(int32_t language) {
  // For these UI languages OnInitDialog switches the resolution field to pixels per centimetre,
  // with a maximum of 394 and a starting value of 38.
  return language == 49007 || language == 49014 || language == 49016 || language == 49019 || language == 49033;
}

// Gives how many inches one unit spans, e.g. 1/96 for a pixel at 96 pixels per inch and about
// 0.3937 for a centimetre; inches and any unknown code give 1.
double InchesPer(int32_t unit, double resolution) {
  switch (unit) {
    case kUnitPixels: return 1.0 / resolution;
    case kUnitCentimetres: return 1.0 / 2.54;
    case kUnitMillimetres: return 1.0 / 25.4;
    case kUnitPoints: return 1.0 / 72;
    default: return 1.0;
  }
}

// The units in the lists' order, with their texts.
struct UnitName {
  // text is an id for ImageModuleText; code is the unit, stored as the list item's data and read
  // back in OnCommand.
  int32_t text;
  int32_t code;
};
// The lists show units in this order; OnInitDialog selects pixels, the fourth entry, in both
// lists.
constexpr UnitName kUnits[] = {{20167, kUnitCentimetres},
                               {20166, kUnitInches},
                               {20168, kUnitMillimetres},
                               {20165, kUnitPixels},
                               {20169, kUnitPoints}};
constexpr int32_t kTextRgbColour = 20216;
// The host's texts the resolution label takes.
constexpr int32_t kHostTextPerCentimetre = 49006;
constexpr int32_t kHostTextPerInch = 49005;

// The ids given here are the ones OnCommand and OnDrawItem switch on; labels with id -1 are never
// looked up.
platform::DialogTemplate MakeNewImageTemplate() {
  platform::DialogTemplate t;
  t.id = kNewImageTemplate;
  t.caption = u"Add New Image";
  t.width = 220;
  t.height = 150;
  t.controls = {
      {-1, ControlKind::Label, u"&Width:", 10, 12, 50, 8, platform::kLabelRight},
      {kNewImageWidth, ControlKind::Edit, u"", 64, 10, 70, 12, 0},
      {kNewImageWidthUnit, ControlKind::DropDownList, u"", 140, 10, 70, 60, 0},
      {-1, ControlKind::Label, u"&Height:", 10, 30, 50, 8, platform::kLabelRight},
      {kNewImageHeight, ControlKind::Edit, u"", 64, 28, 70, 12, 0},
      {kNewImageHeightUnit, ControlKind::DropDownList, u"", 140, 28, 70, 60, 0},
      {-1, ControlKind::Label, u"&Resolution:", 10, 48, 50, 8, platform::kLabelRight},
      {kNewImageResolution, ControlKind::Edit, u"", 64, 46, 70, 12, platform::kEditMultiLine | platform::kEditNumber},
      {kNewImageResolutionLabel, ControlKind::Label, u"pixels / inch", 140, 48, 70, 8, 0},
      {-1, ControlKind::Label, u"&Color Mode:", 10, 66, 50, 8, platform::kLabelRight},
      {kNewImageColourMode, ControlKind::DropDownList, u"", 64, 64, 70, 40, 0},
      {-1, ControlKind::Label, u"FillColor:", 10, 84, 50, 8, platform::kLabelRight},
      {kNewImageFillColour, ControlKind::OwnerDrawButton, u"", 64, 81, 30, 14, 0},
      {kNewImageCompress, ControlKind::CheckBox, u"&Compress image", 64, 102, 100, 10, 0},
      {platform::kIdOk, ControlKind::DefaultButton, u"&OK", 50, 126, 50, 14, 0},
      {platform::kIdCancel, ControlKind::PushButton, u"&Cancel", 120, 126, 50, 14, 0},
  };
  return t;
}

platform::DialogTemplate MakeOpenImageChildTemplate() {
  platform::DialogTemplate t;
  t.id = kTemplateOpenImageChild;
  t.width = 200;
  t.height = 20;
  t.controls = {{kControlCompressImage, ControlKind::CheckBox, u"Compress image", 6, 4, 120, 10, 0}};
  return t;
}

}  // namespace

const platform::DialogTemplate& NewImageDialogTemplate() {
  // Built once on the first call; the static outlives every caller, so the returned reference
  // stays valid.
  static const platform::DialogTemplate t = MakeNewImageTemplate();
  return t;
}

const platform::DialogTemplate& OpenImageChildTemplate() {
  static const platform::DialogTemplate t = MakeOpenImageChildTemplate();
  return t;
}

// Any result other than OK clears accepted, including the window being closed without the Cancel
// button.
intptr_t CIE_AddNewImageDlg::DoModal() {
  platform::Dialog dialog(NewImageDialogTemplate(), this);
  const intptr_t result = dialog.RunModal(nullptr);
  if (result != platform::kIdOk) accepted = 0;
  return result;
}

// Goes through inches: 300 pixels at 96 pixels per inch is 3.125 inches, and 3.125 / (1 / 2.54)
// gives 7.9375 centimetres.
double CIE_AddNewImageDlg::ConvertUnits(double value, int32_t from, int32_t to) const {
  if (from == to) return value;
  const double inches = value * InchesPer(from, resolution);
  return inches / InchesPer(to, resolution);
}

// Non-finite sizes count as 1 pixel. When the clamped size is within 1e-6 of the original, the
// value is left alone and false is returned; otherwise the clamped size is written back in the
// caller's unit and true is returned. At 96 pixels per inch, 0.001 inch is 0.096 pixels, becomes 1
// pixel and is written back as 1/96 inch.
bool CIE_AddNewImageDlg::ClampSize(double* value, int32_t unit) const {
  const double pixels = ConvertUnits(*value, unit, kUnitPixels);
  const double held = std::clamp(std::isfinite(pixels) ? pixels : 1.0, 1.0, double{kMaxNewImageSide});
  if (std::fabs(held - pixels) <= 0.000001) return false;
  *value = ConvertUnits(held, kUnitPixels, unit);
  return true;
}

// Rounds half up to whole pixels, then clamps: 3.125 inches at 96 gives floor(300.5) = 300.
int32_t CIE_AddNewImageDlg::GetPixelWidth() const {
  const double pixels = std::floor(width * resolution + 0.5);
  return static_cast<int32_t>(std::clamp(std::isfinite(pixels) ? pixels : 1.0, 1.0, double{kMaxNewImageSide}));
}

int32_t CIE_AddNewImageDlg::GetPixelHeight() const {
  const double pixels = std::floor(height * resolution + 0.5);
  return static_cast<int32_t>(std::clamp(std::isfinite(pixels) ? pixels : 1.0, 1.0, double{kMaxNewImageSide}));
}

// Sets resolution before any size is converted, because ConvertUnits uses it. The maximum of 394
// per centimetre corresponds to about 1000 per inch, and the starting value of 38 per centimetre,
// at 38 x 2.54 = 96.52, to about 96 per inch.
void CIE_AddNewImageDlg::OnInitDialog(platform::Dialog& dialog) {
  resolution = 96;
  const int32_t language = HostLanguageGetUILanguage();
  per_centimetre_ = ReadsPerCentimetre(language);
  resolution_max_ = per_centimetre_ ? 394 : 1000;
  CIEModuleLanguage* language_service = GetImageModuleLanguage();
  if (language_service != nullptr) language_service->TranslateDialog(dialog.window(), kNewImageTemplate);
  // The label says what the field reads when the host has a text for it.
  const int32_t label_text = per_centimetre_ ? kHostTextPerCentimetre : language == 49037 ? kHostTextPerInch : 0;
  platform::Control* label = dialog.Find(kNewImageResolutionLabel);
  if (label != nullptr && label_text != 0 && language_service != nullptr) {
    const std::u16string text = language_service->GetString(label_text);
    if (!text.empty()) label->SetText(text);
  }
  // The writes below each raise change notifications, which OnCommand drops while this flag is
  // set.
  writing_ = true;
  if (resolution_edit_.Attach(dialog, kNewImageResolution, this)) {
    resolution_edit_.SetLimits(1, resolution_max_, per_centimetre_ ? 38 : 96, 0);
  }
  // 300 pixels at 96 pixels per inch is 3.125 inches for both sides, and the edits show "300"
  // because pixels is the unit selected below.
  width = height = ConvertUnits(300, kUnitPixels, kUnitInches);
  for (int32_t edit : {kNewImageWidth, kNewImageHeight}) {
    if (platform::Control* control = dialog.Find(edit)) control->SetText(u"300");
  }
  for (int32_t list : {kNewImageWidthUnit, kNewImageHeightUnit}) {
    platform::Control* control = dialog.Find(list);
    if (control == nullptr) continue;
    control->ClearItems();
    for (const UnitName& unit : kUnits) {
      const int32_t index = control->AddItem(ImageModuleText(unit.text), unit.code);
      if (unit.code == kUnitPixels) control->SetSelected(index);
    }
  }
  if (platform::Control* mode = dialog.Find(kNewImageColourMode)) {
    mode->ClearItems();
    mode->SetSelected(mode->AddItem(ImageModuleText(kTextRgbColour), 0));
  }
  // The unit fields are set after the lists, to match the pixels entry selected in both.
  writing_ = false;
  width_unit = height_unit = kUnitPixels;
  // colour_mode changes to 1 only when the RGB entry is picked in OnCommand.
  compress = colour_mode = 0;
}

// Only the displayed value is clamped; the stored inches passed in are left unchanged.
void CIE_AddNewImageDlg::ShowSize(platform::Dialog& dialog, int32_t edit, double inches, int32_t unit) {
  double value = ConvertUnits(inches, kUnitInches, unit);
  ClampSize(&value, unit);
  if (platform::Control* control = dialog.Find(edit)) {
    writing_ = true;
    control->SetText(NumberToText(value, 6));
    writing_ = false;
  }
}

void CIE_AddNewImageDlg::SizeTyped(platform::Dialog& dialog, int32_t edit, double* inches, int32_t unit) {
  platform::Control* control = dialog.Find(edit);
  if (control == nullptr) return;
  // Held to the range only when the value is taken: text written back while
  // the person types would land in front of the digits still to come.
  *inches = ConvertUnits(TextToNumber(control->text()), unit, kUnitInches);
}

// Changes the stored inches and rewrites the edit only when ClampSize actually moved the value.
void CIE_AddNewImageDlg::HoldSize(platform::Dialog& dialog, int32_t edit, double* inches, int32_t unit) {
  double value = ConvertUnits(*inches, kUnitInches, unit);
  if (!ClampSize(&value, unit)) return;
  *inches = ConvertUnits(value, unit, kUnitInches);
  ShowSize(dialog, edit, *inches, unit);
}

// Clamps to 0..resolution_max_, then turns centimetres into inches with rounding: 38 becomes 97
// and 394 becomes 1001. A result of 0 becomes 1, so the divisions in ConvertUnits never see zero.
void CIE_AddNewImageDlg::OnResolutionValue(int32_t value) {
  value = std::clamp(value, 0, resolution_max_);
  resolution = per_centimetre_ ? static_cast<int32_t>(value * 2.53999 + 0.5) : value;
  if (resolution <= 0) resolution = 1;
}

void CIE_AddNewImageDlg::OnRangeEditScrolled(CKMW_virRangeEdit& edit) { OnResolutionValue(edit.GetValue()); }

// Returns true for every id handled here and false for any other id.
bool CIE_AddNewImageDlg::OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) {
  if (writing_) return true;
  switch (id) {
    case kNewImageWidth:
    case kNewImageHeight:
      if (code == platform::kNotifyEditChange) {
        SizeTyped(dialog, id, id == kNewImageWidth ? &width : &height, id == kNewImageWidth ? width_unit : height_unit);
      }
      return true;
    case kNewImageWidthUnit:
    case kNewImageHeightUnit: {
      platform::Control* list = dialog.Find(id);
      if (code != platform::kNotifySelectionChange || list == nullptr || list->selected() < 0) return true;
      // The unit comes from the selected item's data, so the list's display order can differ from
      // the codes.
      const auto unit = static_cast<int32_t>(list->items()[static_cast<size_t>(list->selected())].data);
      const bool is_width = id == kNewImageWidthUnit;
      (is_width ? width_unit : height_unit) = unit;
      // Changing the unit keeps the stored inches and only rewrites the edit: 300 pixels at 96
      // shown in centimetres reads 7.9375.
      ShowSize(dialog, is_width ? kNewImageWidth : kNewImageHeight, is_width ? width : height, unit);
      return true;
    }
    case kNewImageColourMode:
      if (code == platform::kNotifySelectionChange) {
        const platform::Control* mode = dialog.Find(id);
        // "RGB Color" is the list's one entry.
        if (mode->selected() == 0) colour_mode = 1;
      }
      return true;
    case kNewImageFillColour:
      if (code == platform::kNotifyClicked) {
        // A local copy, so a cancelled colour dialog leaves fill_colour unchanged; on success the
        // button is redrawn through OnDrawItem.
        uint32_t colour = fill_colour;
        if (platform::CommonDialogs::System().RunColourDialog(dialog.window(), &colour)) {
          fill_colour = colour;
          if (platform::Control* button = dialog.Find(id)) button->Invalidate();
        }
      }
      return true;
    case kNewImageCompress: {
      platform::Control* box = dialog.Find(id);
      if (code != platform::kNotifyClicked || box == nullptr) return true;
      // Only ticking the box asks for confirmation; on Cancel the box is put back to match
      // compress, and unticking is taken without asking.
      if (box->checked() &&
          platform::ShowMessageBox(dialog.window(), ExchangeText(kTextCompressWarning), ExchangeText(kTextWarning),
                                   kBoxOkCancel) == kAnswerCancel) {
        box->SetChecked(compress != 0);
        return true;
      }
      compress = box->checked() ? 1 : 0;
      return true;
    }
    case platform::kIdOk:
      OnOk(dialog);
      return true;
    case platform::kIdCancel:
      accepted = 0;
      dialog.EndDialog(platform::kIdCancel);
      return true;
    default: return false;
  }
}

void CIE_AddNewImageDlg::OnOk(platform::Dialog& dialog) {
  // The resolution is settled first because HoldSize and the pixel clamps below depend on it.
  resolution = std::clamp(resolution, 1, 2400);
  // A size typed outside the range is shown corrected as it is taken.
  HoldSize(dialog, kNewImageWidth, &width, width_unit);
  HoldSize(dialog, kNewImageHeight, &height, height_unit);
  // The sizes live in inches: a resolution raised after they were typed
  // would make a side past 480000 pixels, and the bitmap's bytes past int.
  double pixels = std::clamp(width * resolution, 1.0, double{kMaxNewImageSide});
  // Recomputed from the clamped pixel count, so width times resolution stays between 1 and
  // kMaxNewImageSide.
  width = pixels / resolution;
  pixels = std::clamp(height * resolution, 1.0, double{kMaxNewImageSide});
  height = pixels / resolution;
  accepted = 1;
  dialog.EndDialog(platform::kIdOk);
}

void CIE_AddNewImageDlg::OnDrawItem(platform::Dialog& /*dialog*/, const platform::DrawItem& item) {
  if (item.control == nullptr || item.dc == nullptr || item.control->id() != kNewImageFillColour) return;
  platform::DeviceContext& dc = *item.dc;
  const platform::Rect& r = item.rect;
  // The button counts as greyed when the draw state says so or when the control itself is
  // disabled.
  const bool greyed = (item.state & platform::kDrawDisabled) != 0 || !item.control->enabled();
  const bool pushed = (item.state & platform::kDrawSelected) != 0;
  dc.FillSolidRect(r, platform::MakeColorRef(0xF0, 0xF0, 0xF0));
  if (greyed) {
    dc.FrameRect(r, platform::MakeColorRef(0xA0, 0xA0, 0xA0));
  } else {
    // A raised edge, sunken while held.
    const platform::ColorRef light = platform::MakeColorRef(0xFF, 0xFF, 0xFF);
    const platform::ColorRef dark = platform::MakeColorRef(0x69, 0x69, 0x69);
    dc.FrameRect(r, pushed ? dark : light);
    dc.FrameRect(platform::Rect{r.left + 1, r.top + 1, r.right, r.bottom}, pushed ? light : dark);
    dc.FrameRect(platform::Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                 platform::MakeColorRef(0xF0, 0xF0, 0xF0));
  }
  // The 19 x 19 square of the fill colour, in the middle.
  const int32_t offset = pushed && !greyed ? 1 : 0;
  const int32_t left = r.left + (r.Width() - 19) / 2 + offset, top = r.top + (r.Height() - 19) / 2 + offset;
  // Only the low 24 bits of fill_colour are used; any high byte is dropped before painting.
  dc.FillSolidRect(platform::Rect{left, top, left + 19, top + 19}, fill_colour & 0xFFFFFF);
}

}  // namespace pagewright
