// The colour picker dialog: a saturation-value square, a hue bar, a box
// showing the colour, and the colour's components in fields (red, green and
// blue 0 to 255 in RGB mode; cyan, magenta, yellow and black in whole
// percents in CMYK mode).
#pragma once

#include <cstdint>
#include <memory>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/color_spectrum.h"
#include "pagewright/shell/color_value.h"
#include "pagewright/shell/number_edit.h"
#include "platform/dialogs.h"

namespace pagewright {

class CPWColorPickerDlg;

// The square's box (control 800): owns the square, tracks the mouse.
class CPW_ColorSpectrumBox : public platform::ControlHandler {
 public:
  void Attach(platform::Control* control, CPWColorPickerDlg* owner, int32_t mode);
  void SetHue(float hue);
  COLORREF GetColor();
  void FindColor(COLORREF color);
  CPW_ColorSpectrum* spectrum() const { return spectrum_.get(); }

  bool OnLButtonDown(platform::Control& control, platform::Point client) override;
  bool OnMouseMove(platform::Control& control, platform::Point client) override;
  bool OnLButtonUp(platform::Control& control, platform::Point client) override;
  bool OnPaint(platform::Control& control, platform::DeviceContext& dc) override;

 private:
  platform::Control* control_ = nullptr;
  std::unique_ptr<CPW_ColorSpectrum> spectrum_;
  bool tracking_ = false;
  CPWColorPickerDlg* owner_ = nullptr;
  int32_t mode_ = 1;
};

// The hue box (control 801): owns the bar.
class CPW_ColorSpectrumVBox : public platform::ControlHandler {
 public:
  void Attach(platform::Control* control, CPWColorPickerDlg* owner, int32_t mode);
  void SetHue(float degrees);
  float GetHue();
  CPW_ColorSpectrum_V* bar() const { return bar_.get(); }

  bool OnLButtonDown(platform::Control& control, platform::Point client) override;
  bool OnMouseMove(platform::Control& control, platform::Point client) override;
  bool OnLButtonUp(platform::Control& control, platform::Point client) override;
  bool OnPaint(platform::Control& control, platform::DeviceContext& dc) override;

 private:
  // Repaints the bar's hit rectangle grown by 10, in the dialog's client area.
  void RepaintArea();

  platform::Control* control_ = nullptr;
  std::unique_ptr<CPW_ColorSpectrum_V> bar_;
  bool tracking_ = false;
  CPWColorPickerDlg* owner_ = nullptr;
  int32_t mode_ = 1;
};

// The box showing the chosen colour (control 456).
class CPW_ColorShowBox : public platform::ControlHandler {
 public:
  void Attach(platform::Control* control) { control_ = control, control->SetHandler(this); }
  void SetColor(COLORREF color);
  COLORREF color() const { return color_; }
  bool OnPaint(platform::Control& control, platform::DeviceContext& dc) override;

 private:
  platform::Control* control_ = nullptr;
  COLORREF color_ = 0;
};

class CPWColorPickerDlg : public platform::DialogHandler {
 public:
  // Mode nonzero for RGB, 0 for CMYK.
  CPWColorPickerDlg(ZPD_Window parent, int32_t mode) : parent_(parent), mode_(mode) {}
  // Shown modally: 1 for OK (the colour then holds the choice), 2 for
  // Cancel, -1 when it cannot show.
  intptr_t DoModal();

  // Written by the opener in the dialog's model, read after OK.
  ColorValue color{kColorModelRgb, 0, 0, 0, 0};

  void OnSpectrumChanged();
  void OnHueChanged();

  void OnInitDialog(platform::Dialog& dialog) override;
  bool OnCommand(platform::Dialog& dialog, int32_t id, uint32_t code) override;

  CPW_ColorSpectrumBox& square_box() { return square_box_; }
  CPW_ColorSpectrumVBox& hue_box() { return hue_box_; }
  CPW_ColorShowBox& show_box() { return show_box_; }

 private:
  void OnRgbFieldChange();
  void OnCmykFieldChange();
  // The boxes follow the colour: show box, hue, square and marker.
  void FollowColor();

  ZPD_Window parent_;
  int32_t mode_;
  CPW_NumberEdit red_, green_, blue_, cyan_, magenta_, yellow_, black_;
  CPW_ColorSpectrumBox square_box_;
  CPW_ColorSpectrumVBox hue_box_;
  CPW_ColorShowBox show_box_;
};

}  // namespace pagewright
