/*
 * Connects the colour picker dialog's square, hue bar, show box and seven number fields to the
 * public ColorValue `color`. A drag in the square or the bar goes through a box handler into its
 * spectrum object, then back to the dialog through OnSpectrumChanged or OnHueChanged, which
 * rebuild `color` from the square and rewrite the fields. Typing in a field reaches OnCommand,
 * which rebuilds `color` from the fields and calls FollowColor to move the boxes to match.
 * OnInitDialog must run first because it attaches the boxes and fields that the other handlers
 * use.
 */
#include "pagewright/shell/color_picker.h"

#include <algorithm>

#include "pagewright/shell/color_picker_math.h"
#include "pagewright/shell/dialog_templates.h"

namespace pagewright {
namespace {

// Controls shown only in RGB mode; OnInitDialog hides them in CMYK mode, and hides the next list
// in RGB mode.
constexpr int32_t kRgbShown[] = {1047, 1049, 1051, kPickerRed, kPickerGreen, kPickerBlue};
constexpr int32_t kCmykShown[] = {1053, 1055, 1056, 1057, kPickerCyan, kPickerMagenta, kPickerYellow,
                                  kPickerBlack, 1061, 1062, 1063, 1064};
// Passed to the bar's SetOrigin, so the bar's HitRect, which starts 11 pixels left of the origin,
// begins at -3 in the box's coordinates.
constexpr int32_t kHueOffset = 8;  // the bar's left edge in its box

}  // namespace

// ---- The square's box

void CPW_ColorSpectrumBox::Attach(platform::Control* control, CPWColorPickerDlg* owner, int32_t mode) {
  // A null control leaves spectrum_ null, and the null checks below then turn every call into a
  // no-op; the move and button-up handlers need no check because only OnLButtonDown sets
  // tracking_, and it does so after its own check.
  if (control == nullptr) return;
  control_ = control;
  owner_ = owner;
  mode_ = mode;
  control->SetHandler(this);
  spectrum_ = std::make_unique<CPW_ColorSpectrum>(mode);
  spectrum_->SetOrigin(0, 0);
  // Horizontal values run 0 to 100 from left to right, and vertical values run 100 at the top to 0
  // at the bottom.
  spectrum_->SetRanges(0, 100, 100, 0);
  spectrum_->SetHue(1);
  // Gives fx_ = (100 - 0) / 100 = 1 and fy_ = (100 - 100) / (100 - 0) = 0, so the marker starts in
  // the top right corner.
  spectrum_->SetValues(100, 100);
}

// Takes a hue from 0 to 1, not degrees. The call rebuilds both of the square's bitmaps, and the
// invalidate makes OnPaint draw them.
void CPW_ColorSpectrumBox::SetHue(float hue) {
  if (spectrum_ == nullptr) return;
  spectrum_->SetHue(hue);
  control_->Invalidate();
}

COLORREF CPW_ColorSpectrumBox::GetColor() { return spectrum_ != nullptr ? spectrum_->GetColor() : 0; }

// The marker moves only when the square's colour bitmap holds this exact colour; otherwise it
// stays where it was.
void CPW_ColorSpectrumBox::FindColor(COLORREF color) {
  if (spectrum_ == nullptr) return;
  spectrum_->FindColor(color);
  control_->Invalidate();
}

bool CPW_ColorSpectrumBox::OnLButtonDown(platform::Control& control, platform::Point client) {
  if (spectrum_ == nullptr) return true;
  spectrum_->ButtonDown(client);
  control.Invalidate();
  tracking_ = true;
  // The capture sends moves and the release to this control even outside it, so the drag can
  // finish; tracking_ marks that the drag began here.
  control.dialog().CaptureMouse(&control);
  return true;
}

bool CPW_ColorSpectrumBox::OnMouseMove(platform::Control& control, platform::Point client) {
  if (!tracking_) return true;
  spectrum_->Move(client);
  control.Invalidate();
  // The owner is told on every move so that the fields and the show box follow the drag as it
  // happens.
  owner_->OnSpectrumChanged();
  return true;
}

bool CPW_ColorSpectrumBox::OnLButtonUp(platform::Control& control, platform::Point client) {
  if (!tracking_) return true;
  // The square places the marker before the owner reads its colour, and the capture is released
  // last.
  spectrum_->ButtonUp(client);
  control.Invalidate();
  owner_->OnSpectrumChanged();
  tracking_ = false;
  control.dialog().ReleaseMouse();
  return true;
}

bool CPW_ColorSpectrumBox::OnPaint(platform::Control& /*control*/, platform::DeviceContext& dc) {
  if (spectrum_ != nullptr) spectrum_->Draw(dc);
  return true;
}

// ---- The hue box

void CPW_ColorSpectrumVBox::Attach(platform::Control* control, CPWColorPickerDlg* owner, int32_t mode) {
  if (control == nullptr) return;
  control_ = control;
  owner_ = owner;
  mode_ = mode;
  control->SetHandler(this);
  bar_ = std::make_unique<CPW_ColorSpectrum_V>(mode);
  bar_->SetOrigin(kHueOffset, 0);
  bar_->SetRange(0, 360);
  bar_->SetHue(0);
  bar_->Fill();
}

// Moves the bar's hit rectangle from the control's coordinates to the dialog's by adding the
// control's top left corner. For example, with the bar at origin (8, 0) in a control at (300, 20),
// HitRect is {-3, -3, 39, 205}, which gives the area {287, 7, 349, 235}.
void CPW_ColorSpectrumVBox::RepaintArea() {
  const platform::Rect hit = bar_->HitRect();
  const platform::Rect& at = control_->rect();
  const platform::Rect area{at.left + hit.left - 10, at.top + hit.top - 10, at.left + hit.right + 10,
                            at.top + hit.bottom + 10};
  control_->dialog().Invalidate(&area);
}

// Takes degrees; the bar's range set in Attach is 0 to 360.
void CPW_ColorSpectrumVBox::SetHue(float degrees) {
  if (bar_ == nullptr) return;
  bar_->SetHue(degrees);
  RepaintArea();
}

float CPW_ColorSpectrumVBox::GetHue() { return bar_ != nullptr ? bar_->GetHue() : 0; }

bool CPW_ColorSpectrumVBox::OnLButtonDown(platform::Control& control, platform::Point client) {
  if (bar_ == nullptr) return true;
  bar_->ButtonDown(client);
  RepaintArea();
  tracking_ = true;
  control.dialog().CaptureMouse(&control);
  return true;
}

bool CPW_ColorSpectrumVBox::OnMouseMove(platform::Control& /*control*/, platform::Point client) {
  if (!tracking_) return true;
  bar_->Move(client);
  RepaintArea();
  // The owner converts the bar's degrees into the square's hue and then recomputes the colour.
  owner_->OnHueChanged();
  return true;
}

bool CPW_ColorSpectrumVBox::OnLButtonUp(platform::Control& control, platform::Point client) {
  if (!tracking_) return true;
  bar_->ButtonUp(client);
  RepaintArea();
  owner_->OnHueChanged();
  tracking_ = false;
  control.dialog().ReleaseMouse();
  return true;
}

bool CPW_ColorSpectrumVBox::OnPaint(platform::Control& /*control*/, platform::DeviceContext& dc) {
  if (bar_ != nullptr) bar_->Draw(dc);
  return true;
}

// ---- The show box

void CPW_ColorShowBox::SetColor(COLORREF color) {
  // Before Attach this only stores the colour.
  color_ = color;
  if (control_ != nullptr) control_->Invalidate();
}

bool CPW_ColorShowBox::OnPaint(platform::Control& control, platform::DeviceContext& dc) {
  // Paints in the control's own coordinates, from (0, 0) to its size.
  const platform::Rect r{0, 0, control.rect().Width(), control.rect().Height()};
  dc.FillSolidRect(r, color_);
  dc.FrameRect(r, platform::GetSystemColor(platform::SystemColor::ButtonShadow));
  return true;
}

// ---- The dialog

intptr_t CPWColorPickerDlg::DoModal() {
  const platform::DialogTemplate* t = FindDialogTemplate(kColorPickerTemplate);
  // A missing template returns -1; otherwise the result is whatever RunModal returns.
  if (t == nullptr) return -1;
  platform::Dialog dialog(*t, this);
  return dialog.RunModal(reinterpret_cast<platform::WindowHandle>(parent_));
}

void CPWColorPickerDlg::OnInitDialog(platform::Dialog& dialog) {
  // The mode goes to both boxes so that their display bitmaps render in CMYK when mode_ is 0.
  square_box_.Attach(dialog.Find(kPickerSquare), this, mode_);
  hue_box_.Attach(dialog.Find(kPickerHue), this, mode_);
  if (platform::Control* show = dialog.Find(kPickerShow)) show_box_.Attach(show);

  struct Field {
    CPW_NumberEdit* edit;
    int32_t id;
    int32_t maximum;
  };
  // Each field is limited to whole numbers from 0 up to its maximum: 255 for the RGB bytes and 100
  // for the CMYK percents.
  const Field fields[] = {{&red_, kPickerRed, 255},       {&green_, kPickerGreen, 255},
                          {&blue_, kPickerBlue, 255},     {&cyan_, kPickerCyan, 100},
                          {&magenta_, kPickerMagenta, 100}, {&yellow_, kPickerYellow, 100},
                          {&black_, kPickerBlack, 100}};
  for (const Field& f : fields) {
    f.edit->Attach(dialog.Find(f.id));
    f.edit->SetDecimal(0);
    f.edit->SetAllowNegative(0);
    f.edit->SetMinimum(0);
    f.edit->SetMaximum(f.maximum);
  }

  // Fields of the other mode stay attached but hidden, and they get no values below.
  const bool rgb = mode_ != 0;
  for (int32_t id : kRgbShown) {
    if (platform::Control* c = dialog.Find(id)) c->Show(rgb);
  }
  for (int32_t id : kCmykShown) {
    if (platform::Control* c = dialog.Find(id)) c->Show(!rgb);
  }
  if (rgb) {
    red_.SetValue(ColorComponentByte(color, 0));
    green_.SetValue(ColorComponentByte(color, 1));
    blue_.SetValue(ColorComponentByte(color, 2));
  } else {
    cyan_.SetValue(ColorComponentPercent(color, 0));
    magenta_.SetValue(ColorComponentPercent(color, 1));
    yellow_.SetValue(ColorComponentPercent(color, 2));
    black_.SetValue(ColorComponentPercent(color, 3));
  }
  // Moves the boxes to the colour the opener wrote before showing the dialog.
  FollowColor();
}

void CPWColorPickerDlg::FollowColor() {
  // The show box gets ColorValueToCOLORREF, while the hue and the marker come from the Plain
  // conversion.
  show_box_.SetColor(ColorValueToCOLORREF(color));
  const COLORREF plain = ColorValueToCOLORREFPlain(color);
  double h = 0, s = 0, v = 0;
  RgbToHsv(plain, &h, &s, &v);
  // The bar takes degrees and the square takes 0 to 1. The square's SetHue rebuilds its colour
  // bitmap, and it must run before FindColor, which searches that bitmap.
  hue_box_.SetHue(static_cast<float>(h * 360));
  square_box_.SetHue(static_cast<float>(h));
  square_box_.FindColor(plain);
}

void CPWColorPickerDlg::OnSpectrumChanged() {
  const COLORREF c = square_box_.GetColor();
  if (mode_ != 0) {
    color = ColorValueFromRGB(c);
    show_box_.SetColor(c);
    red_.SetValue(ColorComponentByte(color, 0));
    green_.SetValue(ColorComponentByte(color, 1));
    blue_.SetValue(ColorComponentByte(color, 2));
    return;
  }
  // Each ink is 255 minus the matching channel, and black is their least. For example, red 51,
  // green 102 and blue 204 give cyan 204, magenta 153, yellow 51 and black 51, which become 0.8,
  // 0.6, 0.2 and 0.2 before rounding to whole percents.
  const int32_t cyan = 255 - static_cast<int32_t>(c & 0xFF);
  const int32_t magenta = 255 - static_cast<int32_t>((c >> 8) & 0xFF);
  const int32_t yellow = 255 - static_cast<int32_t>((c >> 16) & 0xFF);
  const int32_t black = std::min({cyan, magenta, yellow});
  SetColorValue(color, kColorModelCmyk, cyan / 255.0f, magenta / 255.0f, yellow / 255.0f, black / 255.0f);
  RoundColorValuePercent(color);
  show_box_.SetColor(ColorValueToCOLORREF(color));
  cyan_.SetValue(ColorComponentPercent(color, 0));
  magenta_.SetValue(ColorComponentPercent(color, 1));
  yellow_.SetValue(ColorComponentPercent(color, 2));
  black_.SetValue(ColorComponentPercent(color, 3));
}

// The bar reports degrees and the square wants 0 to 1. This path does not call FollowColor, so the
// marker is not searched for again.
void CPWColorPickerDlg::OnHueChanged() {
  square_box_.SetHue(hue_box_.GetHue() / 360);
  OnSpectrumChanged();
}

void CPWColorPickerDlg::OnRgbFieldChange() {
  // Each field is masked to one byte and packed with red in the low byte; for example 255, 128 and
  // 0 give 0x0080FF.
  const uint32_t red = static_cast<uint32_t>(red_.GetIntValue()) & 0xFF;
  const uint32_t green = static_cast<uint32_t>(green_.GetIntValue()) & 0xFF;
  const uint32_t blue = static_cast<uint32_t>(blue_.GetIntValue()) & 0xFF;
  color = ColorValueFromRGB(red | green << 8 | blue << 16);
  FollowColor();
}

void CPWColorPickerDlg::OnCmykFieldChange() {
  // Whole percents become fractions, so 50 becomes 0.5.
  SetColorValue(color, kColorModelCmyk, cyan_.GetIntValue() / 100.0f, magenta_.GetIntValue() / 100.0f,
                yellow_.GetIntValue() / 100.0f, black_.GetIntValue() / 100.0f);
  RoundColorValuePercent(color);
  FollowColor();
}

bool CPWColorPickerDlg::OnCommand(platform::Dialog& /*dialog*/, int32_t id, uint32_t code) {
  // Only edit-change notices are handled; every other command returns false.
  if (code != platform::kNotifyEditChange) return false;
  switch (id) {
    case kPickerRed:
    case kPickerGreen:
    case kPickerBlue: OnRgbFieldChange(); return true;
    case kPickerCyan:
    case kPickerMagenta:
    case kPickerYellow:
    case kPickerBlack: OnCmykFieldChange(); return true;
    default: return false;
  }
}

}  // namespace pagewright
