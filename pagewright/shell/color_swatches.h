// The colour swatch popup opened below a colour button (a grid of 91
// colours, an optional "no color" band on top and an "other color" band that
// opens the colour picker), and the owner-drawn colour buttons themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/color_value.h"
#include "platform/dialogs.h"

namespace pagewright {

class CPagewrightApp;

class CPA_ColorDlg : public platform::DialogHandler {
 public:
  // Item numbers: 0 the "no color" band, 1 to 91 the grid, 92 "other color".
  static constexpr int32_t kNoColorItem = 0;
  static constexpr int32_t kOtherColorItem = 92;
  static constexpr int32_t kCellSize = 18;
  static constexpr COLORREF kHoverColor = 0xF2AA9F;
  static constexpr COLORREF kSwatchFrame = 0x79ABC4;

  // `button` in screen coordinates; rgb 1 for RGB colours, 0 for CMYK.
  CPA_ColorDlg(const platform::Rect& button, ZPD_Window parent, int32_t show_none, std::u16string none_text,
               std::u16string other_text, int32_t rgb);
  // Shown modally below the button: 1 for OK (color and none then hold the
  // choice), 2 when cancelled, -1 when it cannot show.
  intptr_t DoModal();

  // The current colour, set by the opener; on OK the chosen one.
  ColorValue color{kColorModelRgb, 0, 0, 0, 0};
  // On OK: 1 when "no color" was chosen.
  int32_t none = 0;

  // Layout, in the popup's client pixels.
  int32_t band_height() const { return band_; }
  platform::Size PopupSize() const;
  platform::Rect ItemRect(int32_t item) const;
  int32_t ItemAt(platform::Point client) const;
  int32_t hovered() const { return hovered_; }
  // The colour a grid cell shows: its RGB value, in CMYK mode converted to
  // CMYK and shown as the screen shows that.
  COLORREF CellColor(int32_t item) const;

  void OnInitDialog(platform::Dialog& dialog) override;
  void OnPaint(platform::Dialog& dialog, platform::DeviceContext& dc) override;
  void OnMouseMove(platform::Dialog& dialog, platform::Point client) override;
  void OnLButtonDown(platform::Dialog& dialog, platform::Point client) override;
  void OnRButtonDown(platform::Dialog& dialog, platform::Point client) override;
  bool OnKeyDown(platform::Dialog& dialog, platform::VirtualKey key) override;

 private:
  void PaintItem(platform::DeviceContext& dc, int32_t item);
  void Swatch(platform::DeviceContext& dc, const platform::Rect& r, COLORREF color);

  platform::Rect button_;
  ZPD_Window parent_;
  int32_t show_none_;
  std::u16string none_text_;
  std::u16string other_text_;
  int32_t rgb_;
  int32_t hovered_ = -1;
  int32_t band_ = 18;
  std::unique_ptr<platform::Font> font_;
  platform::Dialog* dialog_ = nullptr;
};

// Draws an owner-drawn colour button: a push-button frame (flat when
// disabled, pushed when selected), then a 19 x 19 square of the colour, or
// the "no colour" picture when there is none, and the focus rectangle.
void DrawColorButton(CPagewrightApp* app, const platform::DrawItem& item, int32_t has_color, const ColorValue& color);

}  // namespace pagewright
