/*
 * Runs the text appearance page of the properties dialog: it fills the font list, size, scale,
 * spacing, render mode, colour and opacity controls from the current selection and applies each
 * user change back to the selection. RefreshFromSelection sets the controls while holding the
 * updating_ flag, and every handler returns without applying while that flag is set, so filling
 * the controls never writes back. Changes are applied while holding applying_. OnInitDialog sets
 * up the fields and the mode list, then does the first refresh.
 */
#include "pagewright/shell/text_appearance_page.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/color_swatches.h"
#include "pagewright/shell/field_typing.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/selection_font.h"
#include "pagewright/shell/selection_properties.h"

namespace pagewright {
namespace {

// "Bold" or "Italic" after the name's first character.
int32_t HasStyleWord(const std::u16string& name, const char16_t* word) {
  // A match at position 0 does not count: "Arial Bold" gives 1, while a name starting with "Bold"
  // gives 0.
  const size_t at = name.find(word);
  return at != std::u16string::npos && at > 0 ? 1 : 0;
}

}  // namespace

void CDlgPropertyTextApp::OnInitDialog(platform::Dialog& dialog) {
  HostUIInitDialog(reinterpret_cast<ZPD_Window>(dialog.window()));
  SetUpColorControls(app_, dialog, stroke_);
  SetUpColorControls(app_, dialog, fill_);
  SetUpField(&size_, kFontSize, 1, 0);
  // The size range is set once here; the scale and spacing ranges are set again on every refresh.
  size_.SetMinimum(0.0001);
  size_.SetMaximum(9999);
  SetUpField(&scale_, kHorzScale, 0, 0);
  SetUpField(&char_space_, kCharSpace, 1, 0);
  SetUpField(&word_space_, kWordSpace, 1, 0);
  SetUpOpacity();
  if (platform::Control* mode = Item(kMode)) {
    mode->ClearItems();
    // Four render modes whose item data, 0 to 3, are the values later passed to SetTextRenderMode;
    // the labels are consecutive resource strings.
    for (int32_t value = 0; value < 4; ++value) mode->AddItem(Text(49025 + static_cast<uint32_t>(value)), value);
  }
  RefreshFromSelection();
}

void CDlgPropertyTextApp::FillFontList() {
  platform::Control* list = Item(kFont);
  if (list == nullptr) return;
  list->ClearItems();
  ZPD_FormatBar bar = HostFormatBarGet();
  if (bar == nullptr) return;
  const int32_t count = HostFormatBarGetFontCount(bar);
  for (int32_t i = 0; i < count; ++i) {
    // Each name gets its own host string, released by HostOwned at the end of the iteration; a
    // failed allocation ends the list early, keeping the fonts already added.
    HostOwned<HostWideStringDestroy> name(HostWideStringNew());
    if (name == nullptr) return;
    if (HostFormatBarGetFontName(bar, i, name.get()) == 0) continue;
    const char16_t* text = HostWideStringGetText(name.get());
    if (text != nullptr && text[0] != 0) list->AddItem(text, 0);
  }
}

void CDlgPropertyTextApp::SelectFontName(const std::u16string& name, bool add_when_missing) {
  platform::Control* list = Item(kFont);
  if (list == nullptr) return;
  const auto& items = list->items();
  for (size_t i = 0; i < items.size(); ++i) {
    // The first exact match wins, with no case folding.
    if (items[i].text == name) {
      list->SetSelected(static_cast<int32_t>(i));
      return;
    }
  }
  // A selection font the format bar does not list is still added and shown during a refresh.
  if (add_when_missing) list->SetSelected(list->AddItem(name, 0));
}

void CDlgPropertyTextApp::UpdateTextModeControls() {
  platform::Control* mode = Item(kMode);
  // With no mode selected, the enable states stay as they were.
  if (mode == nullptr || mode->selected() < 0) return;
  const intptr_t value = mode->items()[static_cast<size_t>(mode->selected())].data;
  // Mode 0 enables the fill controls, 1 the stroke controls, 2 both and 3 neither.
  const bool fill = value == 0 || value == 2;
  const bool stroke = value == 1 || value == 2;
  for (int32_t id : {kFillModel, kFillButton, kFillSlider}) {
    if (platform::Control* c = Item(id)) c->Enable(fill);
  }
  for (int32_t id : {kStrokeModel, kStrokeButton, kStrokeSlider}) {
    if (platform::Control* c = Item(id)) c->Enable(stroke);
  }
}

void CDlgPropertyTextApp::RefreshFromSelection() {
  if (!dialog_.is_open()) return;
  // While updating_ is held, the notifications raised by the control updates below return without
  // applying anything.
  Flag updating(&updating_);
  FillFontList();
  const std::u16string name = GetSelectionFontName(app_);
  // bold_ and italic_ keep the current font's style, so a later font choice passes it on.
  bold_ = HasStyleWord(name, u"Bold");
  italic_ = HasStyleWord(name, u"Italic");
  SelectFontName(name, true);

  size_.SetValue(GetCommonFontHeight(*app_));
  scale_.SetValue(GetCommonHorzScale(*app_));
  char_space_.SetValue(GetCommonCharSpace(*app_));
  word_space_.SetValue(GetCommonWordSpace(*app_));
  char_space_.SetMinimum(0);
  char_space_.SetMaximum(32);
  word_space_.SetMinimum(0);
  word_space_.SetMaximum(32);
  scale_.SetMinimum(1);
  scale_.SetMaximum(1000);

  if (platform::Control* mode = Item(kMode)) {
    const int32_t index = GetCommonTextRenderMode(*app_);
    // A mode outside the list, such as a negative result, clears the selection, and the enables
    // are then left unchanged.
    mode->SetSelected(index >= 0 && index < static_cast<int32_t>(mode->items().size()) ? index : -1);
  }
  UpdateTextModeControls();

  int32_t has_color = 0;
  ColorValue color{kColorModelRgb, 0, 0, 0, 0};
  GetCommonStrokeColor(*app_, &has_color, &color);
  ShowSelectionColor(dialog_, &stroke_, has_color, color, false);
  // Both values are reset so the fill query does not start from the stroke result.
  has_color = 0;
  color = ColorValue{kColorModelRgb, 0, 0, 0, 0};
  GetCommonFillColor(*app_, &has_color, &color);
  ShowSelectionColor(dialog_, &fill_, has_color, color, false);

  ShowOpacity();
}

void CDlgPropertyTextApp::OnFontChoice() {
  platform::Control* list = Item(kFont);
  if (updating_ || list == nullptr || list->selected() < 0) return;
  const std::u16string face = list->items()[static_cast<size_t>(list->selected())].text;
  bool reselect = false;
  {
    Flag applying(&applying_);
    int32_t nothing_needed = 0;
    const int32_t changed = SetSelectionFont(app_, face, bold_, italic_, 0, &nothing_needed);
    // Some object needed the font and none could take it: show theirs again.
    reselect = changed == 0 && nothing_needed == 0;
  }
  // The reselection holds updating_ and never adds a missing name, so it cannot re-enter
  // OnFontChoice's apply path.
  if (reselect) {
    Flag updating(&updating_);
    SelectFontName(GetSelectionFontName(app_), false);
  }
}

bool CDlgPropertyTextApp::OnCommand(platform::Dialog& /*dialog*/, int32_t id, uint32_t code) {
  if (code == platform::kNotifySelectionChange) {
    switch (id) {
      case kFont: OnFontChoice(); return true;
      case kStrokeModel: OnModelChange(ColorTarget::Stroke); return true;
      case kFillModel: OnModelChange(ColorTarget::Fill); return true;
      case kMode: {
        // The enables follow every mode change, including a refresh's; only the apply step is
        // skipped while updating.
        UpdateTextModeControls();
        platform::Control* mode = Item(kMode);
        if (updating_ || mode == nullptr || mode->selected() < 0) return true;
        Flag applying(&applying_);
        SetTextRenderMode(app_, static_cast<int32_t>(mode->items()[static_cast<size_t>(mode->selected())].data), 0);
        return true;
      }
      default: return false;
    }
  }
  if (code == platform::kNotifyClicked && (id == kStrokeButton || id == kFillButton)) {
    // This page's popup has no "no color" band.
    OnColorButton(id == kStrokeButton ? ColorTarget::Stroke : ColorTarget::Fill, 0);
    return true;
  }
  if (code != platform::kNotifyEditChange) return false;
  if (id == kOpacity) {
    OnOpacityText();
    return true;
  }
  if (id != kFontSize && id != kHorzScale && id != kCharSpace && id != kWordSpace) return false;
  // The edit is still reported as handled, so a refresh's own field changes are consumed without
  // applying.
  if (updating_) return true;
  Flag applying(&applying_);
  FieldTyping::Keystroke typing(app_, this, id);
  switch (id) {
    case kFontSize: SetFontSize(app_, static_cast<float>(size_.GetValue()), 0); break;
    // Horizontal scale is applied as an integer, the other three values as floats.
    case kHorzScale: SetHorzScale(app_, scale_.GetIntValue(), 0); break;
    case kCharSpace: SetCharSpace(app_, static_cast<float>(char_space_.GetValue()), 0); break;
    default: SetWordSpace(app_, static_cast<float>(word_space_.GetValue()), 0); break;
  }
  return true;
}

}  // namespace pagewright
