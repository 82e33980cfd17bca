/*
 * Connects the host's format bar and opacity control to the selection. The Fill functions hand the
 * host tables of callbacks. Each callback changes the selected objects through the selection
 * setters, and does nothing when there is no selection. UpdateFormatControls works the other way:
 * it enables the controls for a text or path selection and shows its common colours, sizes, widths
 * and font. A font missing from the bar's list is added to it and recorded in the app's
 * added_font_names. Ribbon panel items are selected only in ribbon mode.
 */
#include "pagewright/shell/format_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/host/host_stubs.h"
#include "pagewright/shell/color_value.h"
#include "pagewright/shell/document_fonts.h"
#include "pagewright/shell/font_names.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/ribbon_commands.h"
#include "pagewright/shell/select_tool.h"
#include "pagewright/shell/selection_arrangement.h"
#include "pagewright/shell/selection_font.h"
#include "pagewright/shell/selection_properties.h"
#include "pagewright/shell/service_object.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

constexpr uint32_t kValueRangeMessage = 49031;
constexpr float kSmallestFontSize = 0.1f;
constexpr float kLargestFontSize = 9999.0f;
constexpr float kIgnoredFontSize = 100000000.0f;
constexpr uint32_t kMessageBoxWarning = 48;

enum : int32_t { kAlignFirst = 32775, kCenterFirst = 32781, kDistributeFirst = 32784 };

CPagewrightApp* AppOf(void* owner) { return static_cast<CPagewrightApp*>(owner); }

// Every bar word that changes objects starts with this check, so a null owner or an empty
// selection does nothing.
bool HasSelection(void* owner) { return owner != nullptr && AppOf(owner)->GetSelectionCount() > 0; }

// A 0x00BBGGRR value as the shell's RGB colour.
void RgbComponents(uint32_t color, float* red, float* green, float* blue) {
  *red = static_cast<float>(color & 0xFF) / 255.0f;
  *green = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
  *blue = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
}

// Word 5 and 6: the colour is applied when `none` is 0, removed otherwise.
template <class Setter>
void ApplyBarColor(void* owner, uint32_t color, float none, Setter setter) {
  if (!HasSelection(owner)) return;
  float r = 0, g = 0, b = 0;
  // Example: 0x0000FF00 gives r 0, g 1, b 0.
  RgbComponents(color, &r, &g, &b);
  // A `none` of 0 becomes the apply flag 1; any other value passes 0.
  setter(AppOf(owner), none == 0 ? 1 : 0, kColorModelRgb, r, g, b, 0.0f, 1, 1);
}

void ApplyFontSize(CPagewrightApp* app, float size) { SetFontSize(app, size, 1); }

// A common colour as the bar shows it: the colour, or `none_color` with the
// no-common flag.
void CommonColor(int32_t found, int32_t has_color, COLORREF color, COLORREF none_color, COLORREF* shown,
                 int32_t* none) {
  // A colour shows only when the query found a common value that has a colour; otherwise
  // `none_color` shows with the no-common flag set.
  const bool common = found != 0 && has_color != 0;
  *shown = common ? color : none_color;
  *none = common ? 0 : 1;
}

void ShowColors(CPagewrightApp* app, ZPD_FormatBar bar, bool text) {
  // With no common colour, text shows black and paths show white.
  const COLORREF none_color = text ? 0 : 0xFFFFFF;
  int32_t has = 0, model = 0, none = 0;
  COLORREF color = 0, shown = 0;
  const int32_t fill_found = GetCommonFillColorRef(*app, &has, &model, &color);
  CommonColor(fill_found, has, color, none_color, &shown, &none);
  // For text, the common fill colour is also the bar's text colour.
  if (text) HostFormatBarSetTextColor(bar, shown);
  const COLORREF fill = shown;
  const int32_t fill_none = none;
  // These are reset so the stroke result never reuses the fill's values.
  has = 0;
  color = 0;
  const int32_t stroke_found = GetCommonStrokeColorRef(*app, &has, &model, &color);
  CommonColor(stroke_found, has, color, none_color, &shown, &none);
  if (text) {
    HostFormatBarSetFillColor(bar, fill, fill_none);
    HostFormatBarSetStrokeColor(bar, shown, none);
  } else {
    HostFormatBarSetStrokeColor(bar, shown, none);
    HostFormatBarSetFillColor(bar, fill, fill_none);
  }
}

void SetItemStates(CPagewrightApp* app, ZPD_FormatBar bar, int32_t type) {
  const bool text = type == kPageObjectText;
  const bool path = type == kPageObjectPath;
  const int32_t mode = GetCommonTextRenderMode(*app);
  auto set = [&](int32_t item, bool enabled) { HostFormatBarSetItemState(bar, item, enabled ? 1 : 0); };
  set(1, text && (mode == 0 || mode == 2));
  for (int32_t item : {2, 3, 6, 7, 11, 12, 20}) set(item, text);
  set(22, true);
  for (int32_t item : {14, 15}) set(item, false);
  set(4, path || (text && (mode == 1 || mode == 2)));
  set(5, path && GetCommonClosedPath(*app) != 0);
  for (int32_t item : {8, 9, 10, 13, 16, 17, 18, 19, 21}) set(item, false);
}

void ShowTextValues(CPagewrightApp* app, ZPD_FormatBar bar) {
  ShowColors(app, bar, true);
  HostFormatBarSetCharSpace(bar, GetCommonCharSpace(*app));
  HostFormatBarSetHorzScale(bar, GetCommonHorzScale(*app));
  HostFormatBarSetFontSize(bar, GetCommonFontHeight(*app));
  SelectFormatBarFont(app, GetSelectionFontName(app));
}

void ShowPathValues(CPagewrightApp* app, ZPD_FormatBar bar) {
  const float width = GetCommonLineWidth(*app);
  int32_t item = 0;  // "Mixed"
  for (int32_t i = 0; i < kLineWidthCount; ++i) {
    // The widths are compared exactly. Item stays 0 when no preset matches. Example: a width equal
    // to kLineWidths[2] selects item 3.
    if (width == kLineWidths[i]) item = i + 1;
  }
  SelectLineWidthItem(item);
  // The gallery lists the dashed presets only: preset p is item p - 1, and
  // the solid line selects none.
  const int32_t style = GetCommonDashStyle(*app) - 1;
  // A style of 0 or less makes no call here.
  if (style >= 0) SelectLineStyleItem(style);
  ShowColors(app, bar, false);
}

// The list's or gallery's item of the shape panel's element.
void SelectShapePanelItem(const char* element_name, const char* group, int32_t index, bool list) {
  if (HostAppIsRibbonMode() != 1) return;
  const ZPD_RibbonElement element = FindShapePanelElement(element_name);
  // Resolve is called only when the element was found; if either step yields null, nothing is
  // selected.
  const ZPD_RibbonElement control = element != nullptr ? HostRibbonElementResolve(element) : nullptr;
  if (control == nullptr) return;
  if (list) {
    HostRibbonListSelectItem(control, group, index);
  } else {
    HostRibbonGallerySelectItem(control, group, index);
  }
}

// Bold or italic from the bar (-1: the bar's own state): the font the bar
// shows is applied with the styles, then the bar shows what the selection has.
void ApplyBarFontStyle(void* owner, int32_t bold, int32_t italic) {
  const ZPD_FormatBar bar = HostFormatBarGet();
  if (!HasSelection(owner) || bar == nullptr) return;
  CPagewrightApp* app = AppOf(owner);
  std::u16string name;
  {
    HostOwned<HostWideStringDestroy> text(HostWideStringNew());
    if (!text) return;
    HostFormatBarGetCurrentFontName(bar, text.get());
    // A null text leaves `name` empty; the copy keeps the text after the block ends.
    if (const char16_t* chars = HostWideStringGetText(text.get())) name = chars;
  }
  int32_t nothing_needed = 0;
  // A style of -1 takes the bar's current state instead.
  SetSelectionFont(app, name, bold >= 0 ? bold : HostFormatBarGetBold(bar),
                   italic >= 0 ? italic : HostFormatBarGetItalic(bar), 1, &nothing_needed);
  SelectFormatBarFont(app, GetSelectionFontName(app));
}

// Words the select tool's client leaves doing nothing (text alignment, line
// spacing and the text styles).
void IgnoreInt(void*, int32_t) {}
void IgnoreFloat(void*, float) {}

}  // namespace

void FillFormatBarCallbacks(CPagewrightApp* app, FormatBarCallbacks* t) {
  *t = FormatBarCallbacks{};
  t->size = sizeof *t;
  t->owner = app;
  t->OnFontName = &FormatBarClient_OnFontName;
  t->OnFontSize = &FormatBarClient_OnFontSize;
  t->OnTextColor = &FormatBarClient_OnTextColor;
  t->OnStrokeColor = &FormatBarClient_OnStrokeColor;
  t->OnFillColor = &FormatBarClient_OnFillColor;
  t->OnBold = &FormatBarClient_OnBold;
  t->OnItalic = &FormatBarClient_OnItalic;
  t->OnTextAlign = &IgnoreInt;
  t->OnCharSpace = &FormatBarClient_OnCharSpace;
  t->OnHorzScale = &FormatBarClient_OnHorzScale;
  t->OnLineSpacing = &IgnoreFloat;
  t->OnUnderline = &IgnoreFloat;
  t->OnStrikeOut = &IgnoreFloat;
  t->OnSuperscript = &IgnoreFloat;
  t->OnSubscript = &IgnoreFloat;
  for (auto& word : t->Reserved17_18) word = kStubDoesNothing;
  t->OnWordSpace = &FormatBarClient_OnWordSpace;
  t->OnAlign = &FormatBarClient_OnAlign;
  t->OnCenter = &FormatBarClient_OnCenter;
  t->OnDistribute = &FormatBarClient_OnDistribute;
  t->IsArrangeEnabled = &FormatBarClient_IsArrangeEnabled;
  t->IsEnabled24 = &FormatBarClient_IsEnabled;
  t->IsEnabled25 = &FormatBarClient_IsEnabled;
}

void FillOpacityControlCallbacks(CPagewrightApp* app, OpacityControlCallbacks* t) {
  *t = OpacityControlCallbacks{};
  t->size = sizeof *t;
  t->owner = app;
  t->Reserved2 = kStubDoesNothing;
  t->OnOpacity = &OpacityClient_OnOpacity;
  t->Reserved4 = kStubDoesNothing;
  t->Reserved5 = kStubDoesNothing;
}

void UpdateFormatControls(CPagewrightApp* app) {
  const ZPD_FormatBar bar = HostFormatBarGet();
  const ZPD_OpacityControl control = HostOpacityControlGet();
  const int32_t type = app->GetSelectionType();
  // Both controls are disabled for an empty selection or one whose type is neither text nor path.
  if (app->GetSelectionCount() == 0 || (type != kPageObjectText && type != kPageObjectPath)) {
    if (bar != nullptr) HostFormatBarEnable(bar, 0);
    if (control != nullptr) HostOpacityControlEnable(control, 0);
    return;
  }
  if (bar != nullptr) {
    // Outside ribbon mode, the bar is shown before it is enabled.
    if (HostAppIsRibbonMode() != 1) HostFormatBarShow(bar, 1, 0);
    HostFormatBarEnable(bar, 1);
    SetItemStates(app, bar, type);
    if (type == kPageObjectText) {
      ShowTextValues(app, bar);
    } else {
      ShowPathValues(app, bar);
    }
  }
  if (control != nullptr) {
    const int32_t alpha = GetCommonOpacity(*app);
    // The control was disabled for a selection it cannot serve; it serves
    // this one.
    HostOpacityControlEnable(control, 1);
    // The host's 0 to 255 alpha shown as a rounded percent: 128 gives 50.196 plus 0.5, which is
    // 50; 255 gives 100.
    HostOpacityControlSetValue(control, static_cast<int32_t>(alpha * 100 / 255.0 + 0.5));
  }
}

int32_t SelectFormatBarFont(CPagewrightApp* app, const std::u16string& name) {
  const ZPD_FormatBar bar = HostFormatBarGet();
  // Without a bar, this answers 0.
  return bar != nullptr ? ShowFontInBar(bar, name, &app->added_font_names) : 0;
}

int32_t ShowFontInBar(ZPD_FormatBar bar, const std::u16string& name, std::vector<std::u16string>* added) {
  std::u16string family;
  int32_t bold = 0, italic = 0;
  // The bar is searched by family, not by full name: "Arial-BoldOblique" looks up "Arial", with
  // bold and italic set.
  SplitFontStyle(name, &family, &bold, &italic);
  if (HostFormatBarFindFont(bar, family.c_str()) < 0) {
    HostOwned<HostWideStringArrayDestroy> list(HostWideStringArrayNew());
    if (list) {
      HostWideStringArrayAdd(list.get(), family.c_str());
      HostFormatBarAddFonts(bar, list.get());
    }
    // The family is recorded even when the host list could not be made.
    added->push_back(family);
  }
  HostFormatBarSelectFont(bar, family.c_str());
  const int32_t found = CheckSystemFont(family);
  // When CheckSystemFont answers 0, bold and italic show off and items 6 and 7 are disabled. Its
  // value is also the function's result.
  HostFormatBarSetBold(bar, found != 0 ? bold : 0, found);
  HostFormatBarSetItalic(bar, found != 0 ? italic : 0, found);
  HostFormatBarSetItemState(bar, 6, found);
  HostFormatBarSetItemState(bar, 7, found);
  return found;
}

// Appends without checking for duplicates.
void RememberFormatBarFont(CPagewrightApp* app, const std::u16string& name) { app->added_font_names.push_back(name); }

void ShowValueRangeMessage(CPagewrightApp* app, double low, double high) {
  // The message needs the current page view's window, so without a view nothing shows.
  if (app->current_page_view == nullptr) return;
  ShowValueRangeMessage(app->GetServiceObject(), HostPageViewGetWindow(app->current_page_view), low, high);
}

void ShowValueRangeMessage(IApp* service, ZPD_Window window, double low, double high) {
  if (service == nullptr) return;
  std::u16string format;
  service->LoadString(&format, kValueRangeMessage);
  // The resource's two %.2f are the only conversions it holds.
  const std::string pattern = platform::Utf8FromUtf16(format);
  // The resource's text must hold exactly two '%' characters; any other count shows no message.
  if (std::count(pattern.begin(), pattern.end(), '%') != 2) return;
  char text[512];
  // The text is cut to fit 511 characters and its terminator.
  std::snprintf(text, sizeof text, pattern.c_str(), low, high);
  HostUIMessageBox(platform::Utf16FromUtf8(text).c_str(), kMessageBoxWarning, nullptr, 0, window);
}

void SelectLineWidthItem(int32_t index) {
  SelectShapePanelItem("Edit_Panel_LineWidth", "Edit_PanelGroup_LineWidth", index, true);
}

void SelectLineStyleItem(int32_t index) {
  SelectShapePanelItem("Edit_Panel_LineStyle", "Edit_PanelGroup_LineStyle", index, false);
}

// ---- The bar's words

void FormatBarClient_OnFontName(void* owner, const char16_t* name) {
  const ZPD_FormatBar bar = HostFormatBarGet();
  if (!HasSelection(owner) || bar == nullptr || name == nullptr) return;
  CPagewrightApp* app = AppOf(owner);
  int32_t nothing_needed = 0;
  const int32_t changed =
      SetSelectionFont(app, name, HostFormatBarGetBold(bar), HostFormatBarGetItalic(bar), 1, &nothing_needed);
  // Nothing changed although nothing stood in the way: the bar shows the
  // selection's font again.
  if (changed == 0 && nothing_needed != 0) SelectFormatBarFont(app, GetSelectionFontName(app));
}

void FormatBarClient_OnFontSize(void* owner, float size) {
  // A NaN size would fail every comparison below and reach ApplyFontSize, so it is dropped here.
  if (!HasSelection(owner) || std::isnan(size)) return;
  CPagewrightApp* app = AppOf(owner);
  const ZPD_FormatBar bar = HostFormatBarGet();
  // Example: 0.05 shows the range message, sets the bar to 0.1 and applies 0.1.
  if (size < kSmallestFontSize) {
    ShowValueRangeMessage(app, kSmallestFontSize, kLargestFontSize);
    if (bar != nullptr) HostFormatBarSetFontSize(bar, kSmallestFontSize);
    return ApplyFontSize(app, kSmallestFontSize);
  }
  // Sizes above 100000000 are dropped without a message. Between 9999 and that bound they are
  // clamped: 12000 shows the message and applies 9999.
  if (size > kIgnoredFontSize) return;
  if (size > kLargestFontSize) {
    ShowValueRangeMessage(app, kSmallestFontSize, kLargestFontSize);
    if (bar != nullptr) HostFormatBarSetFontSize(bar, kLargestFontSize);
    return ApplyFontSize(app, kLargestFontSize);
  }
  ApplyFontSize(app, size);
}

void FormatBarClient_OnTextColor(void* owner, uint32_t color) {
  if (!HasSelection(owner)) return;
  float r = 0, g = 0, b = 0;
  RgbComponents(color, &r, &g, &b);
  // The text colour is set through SetFillColor, always applied rather than removed.
  SetFillColor(AppOf(owner), 1, kColorModelRgb, r, g, b, 0.0f, 1, 1);
}

void FormatBarClient_OnStrokeColor(void* owner, uint32_t color, float none) {
  ApplyBarColor(owner, color, none, &SetStrokeColor);
}

void FormatBarClient_OnFillColor(void* owner, uint32_t color, float none) {
  ApplyBarColor(owner, color, none, &SetFillColor);
}

void FormatBarClient_OnBold(void* owner, float bold) {
  // The float is truncated to an int, and -1 keeps the bar's italic state.
  ApplyBarFontStyle(owner, static_cast<int32_t>(bold), -1);
}

void FormatBarClient_OnItalic(void* owner, float italic) {
  ApplyBarFontStyle(owner, -1, static_cast<int32_t>(italic));
}

// A value the bar could not read as a number reaches the host as nothing.
void FormatBarClient_OnCharSpace(void* owner, float space) {
  if (HasSelection(owner) && std::isfinite(space)) SetCharSpace(AppOf(owner), space, 1);
}

void FormatBarClient_OnHorzScale(void* owner, int32_t percent) {
  // The percent is passed on as given.
  if (HasSelection(owner)) SetHorzScale(AppOf(owner), percent, 1);
}

void FormatBarClient_OnWordSpace(void* owner, float space) {
  if (HasSelection(owner) && std::isfinite(space)) SetWordSpace(AppOf(owner), space, 1);
}

void FormatBarClient_OnAlign(void* owner, int32_t how) {
  // The bar's choice offsets the command id: 2 gives 32777. A value outside 0 to 5 passes 0.
  if (HasSelection(owner)) AlignSelection(AppOf(owner), how >= 0 && how <= 5 ? kAlignFirst + how : 0);
}

void FormatBarClient_OnCenter(void* owner, int32_t how) {
  // A choice of 0 to 2 gives 32781 to 32783; anything else passes 0.
  if (HasSelection(owner)) CenterSelectionOnPage(AppOf(owner), how >= 0 && how <= 2 ? kCenterFirst + how : 0);
}

void FormatBarClient_OnDistribute(void* owner, int32_t how) {
  if (HasSelection(owner)) {
    // Only choices 0 and 1 map, to 32784 and 32785; anything else passes 0.
    DistributeSelection(AppOf(owner), how == 0 || how == 1 ? kDistributeFirst + how : 0);
  }
}

int FormatBarClient_IsArrangeEnabled(void* owner, int32_t kind, int32_t* enabled) {
  // With no selection or a null out pointer, this answers 0 and leaves `*enabled` untouched.
  if (!HasSelection(owner) || enabled == nullptr) return 0;
  CPagewrightApp* app = AppOf(owner);
  *enabled = 0;
  // When the select tool is not active, it answers 1 with the item disabled.
  if (!IsSelectToolActive(*app)) return 1;
  const int32_t count = app->GetSelectionCount();
  // Kind 0 needs two objects, kind 1 one and kind 2 three; any other kind stays disabled.
  switch (kind) {
    case 0: *enabled = count >= 2 ? 1 : 0; break;
    case 1: *enabled = count >= 1 ? 1 : 0; break;
    case 2: *enabled = count >= 3 ? 1 : 0; break;
    default: break;
  }
  return 1;
}

int FormatBarClient_IsEnabled(void* /*owner*/, int32_t* enabled) {
  // This always answers 1, and reports enabled whenever it is given a pointer.
  if (enabled != nullptr) *enabled = 1;
  return 1;
}

void OpacityClient_OnOpacity(void* owner, int32_t percent) {
  if (!HasSelection(owner)) return;
  // The percent is clamped to 0 to 100 and then scaled to 0 to 255 with integer division: 50 gives
  // 12750 / 100, which is 127.
  SetOpacity(AppOf(owner), std::clamp(percent, 0, 100) * 255 / 100, 1, 1);
}

}  // namespace pagewright
