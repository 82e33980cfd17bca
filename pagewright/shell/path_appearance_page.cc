/*
 * Runs the Appearance property page for paths. OnInitDialog fills the cap, join and dash lists and
 * sets up the colour, opacity, width and miter controls. It then loads them through
 * RefreshFromSelection, which writes the selection's common stroke, fill, width, dash, miter, cap,
 * join and opacity into the controls while a Flag holds updating_. OnCommand turns list choices
 * and field edits into the matching Set calls under applying_. It returns early while updating_ is
 * set, so values being loaded are not written back.
 */
#include "pagewright/shell/path_appearance_page.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/color_swatches.h"
#include "pagewright/shell/field_typing.h"
#include "pagewright/shell/line_style.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/selection_properties.h"

namespace pagewright {

void CDlgPropertyPathApp::OnInitDialog(platform::Dialog& dialog) {
  HostUIInitDialog(reinterpret_cast<ZPD_Window>(dialog.window()));
  SetUpColorControls(app_, dialog, stroke_);
  SetUpColorControls(app_, dialog, fill_);
  if (platform::Control* cap = Item(kCap)) {
    cap->ClearItems();
    // Each item stores its cap value as data, so the list can show Square, Round, Flat while the
    // values run 2, 1, 0; SelectByData and OnCommand go by that data, not by position.
    cap->AddItem(Text(49016), 2);  // "Square"
    cap->AddItem(Text(49017), 1);  // "Round"
    cap->AddItem(Text(49018), 0);  // "Flat"
  }
  if (platform::Control* join = Item(kJoin)) {
    join->ClearItems();
    join->AddItem(Text(49019), 1);  // "Round"
    join->AddItem(Text(49020), 2);  // "Bevel"
    join->AddItem(Text(49021), 0);  // "Miter"
  }
  SetUpOpacity();
  SetUpField(&miter_, kMiterLimit, 1, 0);
  SetUpField(&width_, kLineWidth, 1, 0);
  CPW_LineStyleBox::Fill(Item(kDash));
  RefreshFromSelection();
}

void CDlgPropertyPathApp::SelectByData(int32_t id, int32_t value) {
  platform::Control* list = Item(id);
  if (list == nullptr) return;
  const auto& items = list->items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].data == value) {
      list->SetSelected(static_cast<int32_t>(i));
      return;
    }
  }
}

void CDlgPropertyPathApp::RefreshFromSelection() {
  if (!dialog_.is_open()) return;
  Flag updating(&updating_);
  int32_t has_color = 0;
  ColorValue color{kColorModelRgb, 0, 0, 0, 0};
  GetCommonStrokeColor(*app_, &has_color, &color);
  ShowSelectionColor(dialog_, &stroke_, has_color, color, true);
  // Reset before the fill query so the fill reading starts from the same defaults as the stroke
  // one instead of from the stroke's result.
  has_color = 0;
  color = ColorValue{kColorModelRgb, 0, 0, 0, 0};
  GetCommonFillColor(*app_, &has_color, &color);
  ShowSelectionColor(dialog_, &fill_, has_color, color, true);

  width_.SetValue(GetCommonLineWidth(*app_));
  const int32_t dash = GetCommonDashStyle(*app_);
  // A negative common dash leaves the list's selection as it was; otherwise the value is used
  // directly as the list index, matching OnCommand, which sends the index for kDash.
  if (dash >= 0) {
    if (platform::Control* list = Item(kDash)) list->SetSelected(dash);
  }
  miter_.SetValue(GetCommonMiterLimit(*app_));
  SelectByData(kCap, GetCommonLineCap(*app_));
  SelectByData(kJoin, GetCommonLineJoin(*app_));
  ShowOpacity();
}

bool CDlgPropertyPathApp::OnCommand(platform::Dialog& /*dialog*/, int32_t id, uint32_t code) {
  if (code == platform::kNotifySelectionChange) {
    if (id == kStrokeModel || id == kFillModel) {
      OnModelChange(id == kStrokeModel ? ColorTarget::Stroke : ColorTarget::Fill);
      return true;
    }
    if (id != kCap && id != kJoin && id != kDash) return false;
    // Selection changes that arrive while updating_ is set are consumed without writing anything
    // back to the selection.
    if (updating_) return true;
    platform::Control* list = Item(id);
    if (list == nullptr || list->selected() < 0) return true;
    const int32_t index = list->selected();
    // Cap and join take the item's data, dash its position: picking Flat, third in the cap list,
    // sends 0 to SetLineCap, while the third dash entry sends 2.
    const int32_t value = static_cast<int32_t>(list->items()[static_cast<size_t>(index)].data);
    Flag applying(&applying_);
    if (id == kCap) SetLineCap(app_, value, 0);
    if (id == kJoin) SetLineJoin(app_, value, 0);
    if (id == kDash) SetDashStyle(app_, index, 0);
    return true;
  }
  if (code == platform::kNotifyClicked && (id == kStrokeButton || id == kFillButton)) {
    OnColorButton(id == kStrokeButton ? ColorTarget::Stroke : ColorTarget::Fill, 1);
    return true;
  }
  // Opacity text is passed on before the updating_ check, so OnOpacityText sees edits even during
  // a refresh.
  if (code != platform::kNotifyEditChange) return false;
  if (id == kOpacity) {
    OnOpacityText();
    return true;
  }
  if (id != kLineWidth && id != kMiterLimit) return false;
  if (updating_) return true;
  Flag applying(&applying_);
  FieldTyping::Keystroke typing(app_, this, id);
  if (id == kLineWidth) SetLineWidth(app_, static_cast<float>(width_.GetValue()), 0);
  if (id == kMiterLimit) SetMiterLimit(app_, static_cast<float>(miter_.GetValue()), 0);
  return true;
}

// The dash list is drawn by CPW_LineStyleBox; every other owner-drawn item goes to the base page.
void CDlgPropertyPathApp::OnDrawItem(platform::Dialog& dialog, const platform::DrawItem& item) {
  if (item.control != nullptr && item.control->id() == kDash) {
    CPW_LineStyleBox::DrawItem(item);
    return;
  }
  CAppearancePage::OnDrawItem(dialog, item);
}

}  // namespace pagewright
