// Host operations on the format bar's controls and the opacity control: what
// a client shows in them, and the font list.
#include <algorithm>

#include "hostsim/ops.h"
#include "hostsim/ops_ui.h"

namespace hostsim::ops {
namespace {

// Each operation resolves its bar through this helper and does nothing more when it returns null.
FormatBar* ResolveBar(ZPD_FormatBar bar, const char* op) {
  return CurrentHost().Resolve<FormatBar>(bar, HandleKind::FormatBar, op);
}

OpacityControl* ResolveControl(ZPD_OpacityControl control, const char* op) {
  return CurrentHost().Resolve<OpacityControl>(control, HandleKind::OpacityControl, op);
}

// The index of the name in the bar's font list, -1 when absent.
int32_t FontIndex(const FormatBar& bar, const std::u16string& name) {
  // Uses a linear search with exact comparison of the UTF-16 names, so case or spacing differences
  // count as different fonts.
  const auto it = std::find(bar.font_list.begin(), bar.font_list.end(), name);
  return it == bar.font_list.end() ? -1 : static_cast<int32_t>(it - bar.font_list.begin());
}

}  // namespace

void HostFormatBarSetItemState(ZPD_FormatBar bar_handle, int32_t item, int32_t enabled) {
  FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetItemState");
  if (bar == nullptr) return;
  // Valid items run from 1 through kItems inclusive. item_enabled is indexed directly by item, so
  // index 0 is never written here and item kItems writes index kItems.
  if (item < 1 || item > FormatBar::kItems) {
    CurrentHost().Error("HostFormatBarSetItemState: no item " + std::to_string(item));
    return;
  }
  bar->item_enabled[static_cast<size_t>(item)] = enabled != 0;
}

void HostFormatBarSetTextColor(ZPD_FormatBar bar_handle, uint32_t color) {
  // Keeps only the low 24 bits; for example, 0xFF123456 is stored as 0x123456.
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetTextColor")) bar->text_color = color & 0xFFFFFF;
}

void HostFormatBarSetFillColor(ZPD_FormatBar bar_handle, uint32_t color, int32_t none) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetFillColor")) {
    bar->fill_color = color & 0xFFFFFF;
    // The color is stored even when none is set, so turning none off later brings back the last
    // color.
    bar->fill_none = none != 0;
  }
}

void HostFormatBarSetStrokeColor(ZPD_FormatBar bar_handle, uint32_t color, int32_t none) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetStrokeColor")) {
    bar->stroke_color = color & 0xFFFFFF;
    bar->stroke_none = none != 0;
  }
}

void HostFormatBarSetCharSpace(ZPD_FormatBar bar_handle, float space) {
  // This setter and the four after it store the value exactly as given, with no range check.
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetCharSpace")) bar->char_space = space;
}

void HostFormatBarSetHorzScale(ZPD_FormatBar bar_handle, int32_t percent) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetHorzScale")) bar->horz_scale = percent;
}

void HostFormatBarSetAlignment(ZPD_FormatBar bar_handle, int32_t alignment) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetAlignment")) bar->alignment = alignment;
}

void HostFormatBarSetLineSpacing(ZPD_FormatBar bar_handle, float spacing) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetLineSpacing")) bar->line_spacing = spacing;
}

void HostFormatBarSetWordSpace(ZPD_FormatBar bar_handle, float space) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetWordSpace")) bar->word_space = space;
}

void HostFormatBarSetUnderline(ZPD_FormatBar bar_handle, int32_t on) {
  // Any nonzero value turns the flag on, here and in the next three setters.
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetUnderline")) bar->underline = on != 0;
}

void HostFormatBarSetStrikeout(ZPD_FormatBar bar_handle, int32_t on) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetStrikeout")) bar->strike_out = on != 0;
}

void HostFormatBarSetSuperscript(ZPD_FormatBar bar_handle, int32_t on) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetSuperscript")) bar->superscript = on != 0;
}

void HostFormatBarSetSubscript(ZPD_FormatBar bar_handle, int32_t on) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetSubscript")) bar->subscript = on != 0;
}

int32_t HostFormatBarFindFont(ZPD_FormatBar bar_handle, const char16_t* name) {
  FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarFindFont");
  // An unresolved bar gives -1, the same result as a name that is not in the list.
  return bar != nullptr ? FontIndex(*bar, TextOf(name)) : -1;
}

void HostFormatBarAddFonts(ZPD_FormatBar bar_handle, ZPD_WideStringArray names) {
  Host& host = CurrentHost();
  FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarAddFonts");
  auto* array = host.Resolve<WideStringArray>(names, HandleKind::WideStringArray, "HostFormatBarAddFonts");
  if (bar == nullptr || array == nullptr) return;
  // Skips names already in the list, including repeats within the same array, so the list keeps
  // first-seen order without duplicates. For example, list [A] plus array [B, A, B] gives [A, B].
  for (const std::u16string& name : array->items) {
    if (FontIndex(*bar, name) < 0) bar->font_list.push_back(name);
  }
}

int HostFormatBarSelectFont(ZPD_FormatBar bar_handle, const char16_t* name) {
  FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSelectFont");
  // Only a name already added through HostFormatBarAddFonts can be selected. On failure font_name
  // is left unchanged and 0 is returned.
  if (bar == nullptr || FontIndex(*bar, TextOf(name)) < 0) return 0;
  bar->font_name = TextOf(name);
  return 1;
}

void HostFormatBarSetBold(ZPD_FormatBar bar_handle, int32_t state, int32_t enabled) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetBold")) {
    // The checked state and whether the control is enabled are stored separately, so a disabled
    // control still keeps its state.
    bar->bold = state != 0;
    bar->bold_enabled = enabled != 0;
  }
}

void HostFormatBarSetItalic(ZPD_FormatBar bar_handle, int32_t state, int32_t enabled) {
  if (FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarSetItalic")) {
    bar->italic = state != 0;
    bar->italic_enabled = enabled != 0;
  }
}

int HostFormatBarGetCurrentFontName(ZPD_FormatBar bar_handle, ZPD_WideString name) {
  Host& host = CurrentHost();
  FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarGetCurrentFontName");
  auto* string = host.Resolve<WideStringObject>(name, HandleKind::WideString, "HostFormatBarGetCurrentFontName");
  if (bar == nullptr || string == nullptr) return 0;
  // Replaces the string's text with the selected name. The call returns 1 even when that name is
  // empty.
  string->text = bar->font_name;
  return 1;
}

int32_t HostFormatBarGetBold(ZPD_FormatBar bar_handle) {
  FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarGetBold");
  // An unresolved bar reads as not bold.
  return bar != nullptr && bar->bold ? 1 : 0;
}

int32_t HostFormatBarGetItalic(ZPD_FormatBar bar_handle) {
  FormatBar* bar = ResolveBar(bar_handle, "HostFormatBarGetItalic");
  return bar != nullptr && bar->italic ? 1 : 0;
}

void HostOpacityControlSetValue(ZPD_OpacityControl control_handle, int32_t percent) {
  if (OpacityControl* control = ResolveControl(control_handle, "HostOpacityControlSetValue")) {
    // Clamps the value into 0 through 100; for example, -5 becomes 0 and 150 becomes 100.
    control->percent = std::clamp(percent, 0, 100);
  }
}

void HostOpacityControlEnable(ZPD_OpacityControl control_handle, int32_t enabled) {
  if (OpacityControl* control = ResolveControl(control_handle, "HostOpacityControlEnable")) {
    control->enabled = enabled != 0;
  }
}

}  // namespace hostsim::ops

namespace hostsim::ops {

int32_t HostFormatBarGetFontCount(ZPD_FormatBar bar_handle) {
  // Gives the number of distinct names added so far, or 0 for an unresolved bar.
  FormatBar* bar = CurrentHost().Resolve<FormatBar>(bar_handle, HandleKind::FormatBar, "HostFormatBarGetFontCount");
  return bar != nullptr ? static_cast<int32_t>(bar->font_list.size()) : 0;
}

int HostFormatBarGetFontName(ZPD_FormatBar bar_handle, int32_t index, ZPD_WideString out) {
  Host& host = CurrentHost();
  FormatBar* bar = host.Resolve<FormatBar>(bar_handle, HandleKind::FormatBar, "HostFormatBarGetFontName");
  auto* text = host.Resolve<WideStringObject>(out, HandleKind::WideString, "HostFormatBarGetFontName");
  // The index must run from 0 to count minus 1; otherwise the out string is left unchanged and 0
  // is returned. Used with HostFormatBarGetFontCount, this lets a client list the fonts in the
  // order they were added.
  if (bar == nullptr || text == nullptr || index < 0 || static_cast<size_t>(index) >= bar->font_list.size()) return 0;
  text->text = bar->font_list[static_cast<size_t>(index)];
  return 1;
}

}  // namespace hostsim::ops
