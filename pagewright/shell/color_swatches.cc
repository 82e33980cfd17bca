/*
 * Lays out, paints and runs the colour swatch popup, and draws the owner-drawn colour buttons.
 * ItemRect is the only source of layout: ItemAt, PaintItem, the hover tracking and the click
 * handlers all go through it, so changing the grid geometry there moves painting and hit-testing
 * together. DoModal shows the popup at the button's lower-left corner. OnInitDialog marks the
 * swatch that matches the current colour and captures the mouse, which is how clicks outside the
 * popup reach the handlers that cancel it. A left click on a grid cell or on "no color" ends with
 * OK at once, while "other color" runs the picker nested and ends with that picker's result.
 */
#include "pagewright/shell/color_swatches.h"

#include <algorithm>

#include "pagewright/shell/color_picker.h"
#include "pagewright/shell/color_picker_math.h"
#include "pagewright/shell/dialog_templates.h"
#include "pagewright/shell/pagewright_app.h"

namespace pagewright {
namespace {

// The swatch inside each 18-pixel cell is 12 pixels square, which leaves a (18 - 12) / 2 = 3 pixel
// inset.
constexpr int32_t kSwatchSize = 12;
constexpr int32_t kRowsPerColumn = 7;
// In the 0x00BBGGRR layout this is pure red.
constexpr COLORREF kCrossColor = 0x0000FF;

platform::Rect Deflate(const platform::Rect& r, int32_t by) {
  return platform::Rect{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

}  // namespace

// ---- The swatch popup

CPA_ColorDlg::CPA_ColorDlg(const platform::Rect& button, ZPD_Window parent, int32_t show_none,
                           std::u16string none_text, std::u16string other_text, int32_t rgb)
    : button_(button),
      parent_(parent),
      show_none_(show_none),
      none_text_(std::move(none_text)),
      other_text_(std::move(other_text)),
      rgb_(rgb) {
  platform::FontRequest request;
  request.face_name = "Tahoma";
  // Adding 36, half of 72, rounds 960 / 72 = 13.3 to 13 before the sign is applied.
  request.height = -(10 * 96 + 36) / 72;  // 10 points on a 96-dpi screen
  font_ = platform::Font::Create(request);
  // The bands are as high as the font's cell, at least 18 pixels.
  band_ = std::max(font_ != nullptr ? font_->height() : 0, 18);
}

platform::Size CPA_ColorDlg::PopupSize() const {
  const int32_t cx = platform::GetSystemMetric(platform::SystemMetric::CxEdge);
  const int32_t cy = platform::GetSystemMetric(platform::SystemMetric::CyEdge);
  // 91 swatches in columns of 7 make 13 columns: 2 + 13 * 18 + 2 = 238 wide. The grid is 7 * 18 =
  // 126 high, plus the "other" band, 2 + 2 margin and the optional "none" band. With band 18 and
  // show_none set, that gives 166 + 3 * CyEdge.
  return platform::Size{238 + 3 * cx, 126 + band_ + 4 + 3 * cy + (show_none_ != 0 ? band_ : 0)};
}

// Grid items run column by column. Item 9 is column 1, row 1, so x = 20 and y = top + 18. Any
// number outside 0 to 92, such as -1 for "nothing hovered", gives an empty rectangle.
platform::Rect CPA_ColorDlg::ItemRect(int32_t item) const {
  const platform::Size size = PopupSize();
  if (item == kNoColorItem) {
    if (show_none_ == 0) return platform::Rect{};
    return platform::Rect{2, 2, size.width - 2, band_ + 2};
  }
  // The "other color" band always sits on the bottom edge, inside a 2-pixel margin.
  if (item == kOtherColorItem) return platform::Rect{2, size.height - 2 - band_, size.width - 2, size.height - 2};
  if (item < 1 || item > kSwatchGridCount) return platform::Rect{};
  const int32_t column = (item - 1) / kRowsPerColumn;
  const int32_t row = (item - 1) % kRowsPerColumn;
  const int32_t x = 2 + kCellSize * column;
  const int32_t y = (show_none_ != 0 ? band_ + 2 : 2) + kCellSize * row;
  return platform::Rect{x, y, x + kCellSize, y + kCellSize};
}

int32_t CPA_ColorDlg::ItemAt(platform::Point client) const {
  // The earliest item containing the point wins; points on the margins give -1.
  for (int32_t item = kNoColorItem; item <= kOtherColorItem; ++item) {
    if (ItemRect(item).Contains(client)) return item;
  }
  return -1;
}

COLORREF CPA_ColorDlg::CellColor(int32_t item) const {
  const COLORREF rgb = SwatchColor(item, 0);
  // In CMYK mode the RGB swatch goes to CMYK (black as the smallest ink) and then through the
  // press grid, so the cell shows the press rendering.
  if (rgb_ != 0) return rgb;
  ColorValue value = ColorValueFromRGB(rgb);
  ConvertColorValue(value, kColorModelCmyk);
  return ColorValueToCOLORREF(value);
}

intptr_t CPA_ColorDlg::DoModal() {
  const platform::DialogTemplate* t = FindDialogTemplate(kColorSwatchTemplate);
  if (t == nullptr) return -1;
  platform::Dialog dialog(*t, this);
  dialog.Resize(PopupSize());
  const platform::Point at{button_.left, button_.bottom};
  // dialog_ points at the stack dialog only while RunModal runs.
  dialog_ = &dialog;
  const intptr_t result = dialog.RunModal(reinterpret_cast<platform::WindowHandle>(parent_), platform::DialogKind::Popup, &at);
  dialog_ = nullptr;
  return result;
}

void CPA_ColorDlg::OnInitDialog(platform::Dialog& dialog) {
  // The plain form ignores black, so a CMYK colour made from a swatch by ConvertColorValue rounds
  // back to that swatch's exact RGB bytes. The first equal swatch is marked.
  const COLORREF current = ColorValueToCOLORREFPlain(color);
  hovered_ = -1;
  for (int32_t item = 1; item <= kSwatchGridCount; ++item) {
    if (SwatchColor(item, 0) == current) {
      hovered_ = item;
      break;
    }
  }
  // With the capture held, presses outside the popup still arrive here, and the bounds checks
  // below treat them as cancel.
  dialog.CaptureMouse(nullptr);
}

void CPA_ColorDlg::Swatch(platform::DeviceContext& dc, const platform::Rect& r, COLORREF c) {
  dc.FillSolidRect(r, c);
  dc.FrameRect(r, kSwatchFrame);
}

void CPA_ColorDlg::PaintItem(platform::DeviceContext& dc, int32_t item) {
  const platform::Rect r = ItemRect(item);
  if (r.IsEmpty()) return;
  if (item == hovered_) dc.FillSolidRect(r, kHoverColor);
  // In an 18-pixel cell the inset is 3. In a band it is (min(band, 18) - 12) / 2 = 3 from the left
  // edge, and the swatch is centred vertically in the band's height.
  const int32_t inset = (std::min(r.Height(), kCellSize) - kSwatchSize) / 2;
  const platform::Rect swatch{r.left + inset, r.top + (r.Height() - kSwatchSize) / 2, r.left + inset + kSwatchSize,
                              r.top + (r.Height() - kSwatchSize) / 2 + kSwatchSize};
  if (item >= 1 && item <= kSwatchGridCount) {
    Swatch(dc, swatch, CellColor(item));
    return;
  }
  const std::u16string& text = item == kNoColorItem ? none_text_ : other_text_;
  const platform::Size size = dc.MeasureText(text);
  dc.DrawTextAt(platform::Point{r.left + (r.Width() - size.width) / 2, r.top + (r.Height() - size.height) / 2}, text);
  if (item == kNoColorItem) {
    Swatch(dc, swatch, 0xFFFFFF);
    // A 3-wide red diagonal from the bottom-left to the top-right crosses out the white swatch.
    dc.SelectPen(platform::PenStyle::Solid, 3, kCrossColor);
    dc.MoveTo(platform::Point{swatch.left + 1, swatch.bottom - 2});
    dc.LineTo(platform::Point{swatch.right - 1, swatch.top});
  } else {
    // The "other" band previews the current colour.
    Swatch(dc, swatch, ColorValueToCOLORREF(color));
  }
}

void CPA_ColorDlg::OnPaint(platform::Dialog& /*dialog*/, platform::DeviceContext& dc) {
  dc.SelectFont(font_.get());
  dc.SetTextColor(0);
  dc.SetBackgroundMode(platform::BackgroundMode::Transparent);
  // Every item is repainted; the invalidated rectangles limit what actually changes.
  for (int32_t item = kNoColorItem; item <= kOtherColorItem; ++item) PaintItem(dc, item);
}

void CPA_ColorDlg::OnMouseMove(platform::Dialog& dialog, platform::Point client) {
  const int32_t item = ItemAt(client);
  // Only the previous and new items are invalidated. ItemRect(-1) is empty, so the first hover
  // repaints a single item.
  if (item == hovered_) return;
  const platform::Rect old = ItemRect(hovered_);
  hovered_ = item;
  const platform::Rect now = ItemRect(item);
  if (!old.IsEmpty()) dialog.Invalidate(&old);
  if (!now.IsEmpty()) dialog.Invalidate(&now);
}

void CPA_ColorDlg::OnLButtonDown(platform::Dialog& dialog, platform::Point client) {
  const platform::Size size = PopupSize();
  // A press outside the client area, seen through the capture, cancels the popup.
  if (client.x < 0 || client.y < 0 || client.x >= size.width || client.y >= size.height) {
    dialog.EndDialog(platform::kIdCancel);
    return;
  }
  // Hover is updated first, so a click with no prior move still picks the item under it.
  OnMouseMove(dialog, client);
  if (hovered_ >= 1 && hovered_ <= kSwatchGridCount) {
    color = ColorValueFromRGB(SwatchColor(hovered_, 0));
    // In CMYK mode the chosen colour is converted so it keeps the opener's model.
    if (rgb_ == 0) ConvertColorValue(color, kColorModelCmyk);
    none = 0;
    dialog.EndDialog(platform::kIdOk);
  } else if (hovered_ == kNoColorItem) {
    none = 1;
    dialog.EndDialog(platform::kIdOk);
  } else if (hovered_ == kOtherColorItem) {
    CPWColorPickerDlg picker(reinterpret_cast<ZPD_Window>(dialog.window()), rgb_);
    picker.color = color;
    // The picker starts from the current colour; cancelling it cancels the popup as well.
    if (picker.DoModal() == platform::kIdOk) {
      color = picker.color;
      none = 0;
      dialog.EndDialog(platform::kIdOk);
    } else {
      dialog.EndDialog(platform::kIdCancel);
    }
  }
}

void CPA_ColorDlg::OnRButtonDown(platform::Dialog& dialog, platform::Point client) {
  const platform::Size size = PopupSize();
  // A right click inside the popup is ignored.
  if (client.x < 0 || client.y < 0 || client.x >= size.width || client.y >= size.height) {
    dialog.EndDialog(platform::kIdCancel);
  }
}

bool CPA_ColorDlg::OnKeyDown(platform::Dialog& dialog, platform::VirtualKey key) {
  // Any key other than Escape is left unhandled.
  if (key != platform::VirtualKey::Escape) return false;
  dialog.EndDialog(platform::kIdCancel);
  return true;
}

// ---- Colour buttons

void DrawColorButton(CPagewrightApp* app, const platform::DrawItem& item, int32_t has_color, const ColorValue& color) {
  if (item.dc == nullptr) return;
  platform::DeviceContext& dc = *item.dc;
  const bool flat = (item.state & platform::kDrawDisabled) != 0;
  const bool pushed = (item.state & platform::kDrawSelected) != 0;
  uint32_t frame = 0;
  if (flat) frame |= platform::kFrameFlat;
  if (pushed) frame |= platform::kFramePushed;
  platform::DrawPushButtonFrame(dc, item.rect, frame);
  // A flat or pushed button shifts its content one pixel down and right.
  const int32_t shift = flat || pushed ? 1 : 0;
  const int32_t x = item.rect.left + platform::GetSystemMetric(platform::SystemMetric::CxEdge) + shift;
  const int32_t y = item.rect.top + platform::GetSystemMetric(platform::SystemMetric::CyEdge) + shift;
  if (has_color != 0) {
    dc.FillSolidRect(platform::Rect{x, y, x + 19, y + 19}, ColorValueToCOLORREF(color));
  } else if (app != nullptr) {
    const platform::BitmapHandle picture = app->GetPropertyBitmap(
        flat ? CPagewrightApp::PropertyBitmap::Disabled : CPagewrightApp::PropertyBitmap::Normal);
    if (picture != nullptr) {
      // The clip shrinks by one pixel to match that shift.
      const int32_t side = flat || pushed ? 18 : 19;
      dc.SaveState();
      dc.IntersectClip(platform::Rect{x, y, x + side, y + side});
      dc.DrawBitmap(platform::Point{x, y}, *picture);
      dc.RestoreState();
    }
  }
  if ((item.state & platform::kDrawFocus) != 0) {
    dc.SelectPen(platform::PenStyle::Dot, 1, 0);
    dc.SelectNullBrush();
    // The dotted focus rectangle sits 3 pixels inside the button.
    dc.DrawRectangle(Deflate(item.rect, 3));
  }
}

}  // namespace pagewright
