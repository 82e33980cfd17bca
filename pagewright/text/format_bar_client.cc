/*
 * Connects the text module to the host's format bar. A table of callbacks, each given the module
 * as owner, turns a bar change into changes of the edit's selection and of the typing format, and
 * ShowTypingFormatInFormatBar shows the typing format back on the bar. The callbacks that act
 * first check that the module is editing, keep the value within what a text holds, and return
 * early when neither the typing format nor any selected word would change. The bar shows sizes and
 * horizontal scales after multiplying by ratios of the edited text state; the callbacks divide
 * those ratios back out before a value reaches the edit. Font, bold and italic changes go through
 * ApplyFontToEdit, which finds or makes a document font and adds it to the module's font map.
 */
#include "pagewright/text/format_bar_client.h"

#include <cmath>
#include <limits>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/code_pages.h"
#include "pagewright/shell/document_fonts.h"
#include "pagewright/shell/font_names.h"
#include "pagewright/shell/format_controls.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/text/text_module.h"
#include "platform/codepage.h"
#include "platform/desktop.h"

namespace pagewright {
namespace {

// Item numbers of the host's bar that the text client enables and disables
// when it registers; 20 and 22 keep their state.
constexpr int32_t kEnabledItems[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr int32_t kDisabledItems[] = {4, 5, 18, 19, 21};

// The module while it edits; null otherwise (or once released).
CTEModule* Editing(void* owner) {
  // Live may give null for an owner that is not live; a module that is not editing, or has no
  // edit, also counts as absent, so every callback that starts here returns without effect.
  CTEModule* module = CTEModule::Live(owner);
  return module != nullptr && module->editing() != 0 && module->edit() != nullptr ? module : nullptr;
}

// Null without an edited object; callers then use a factor of 1, so bar values and text values are
// the same.
ZPD_TextState EditedTextState(const CTEModule& module) {
  const ZPD_PageObject object = module.edited_object();
  return object != nullptr ? HostPageObjectGetTextState(object) : nullptr;
}

uint32_t ColorRefFromArgb(int32_t argb) {
  // Swaps the red and blue bytes and drops alpha: ARGB 0xFF112233 gives 0x332211.
  const uint32_t c = static_cast<uint32_t>(argb);
  return (c >> 16 & 0xFF) | (c >> 8 & 0xFF) << 8 | (c & 0xFF) << 16;
}

// Names compare without blanks, commas and hyphens: "Times New Roman" is
// "TimesNewRoman" either way.
std::u16string Squeezed(const std::u16string& name) {
  std::u16string out;
  for (char16_t c : name) {
    if (c != u' ' && c != u',' && c != u'-') out.push_back(c);
  }
  return out;
}

// The charset to make a new font in, from the object's own font.
int32_t CharsetForNewFont(ZPD_Font font) {
  // Without a font the system's ANSI charset is used; a symbolic font gives 1. A CID font's
  // encoding charset overrides the substitute's, and a result of 0 falls back to the ANSI charset.
  if (font == nullptr) return CharsetFromCodePage(platform::AnsiCodePage());
  if (HostFontIsSymbolic(font) != 0) return 1;
  const ZPD_SubstFont subst = HostFontGetSubstFont(font);
  int32_t charset = subst != nullptr ? HostFontGetCharset(subst) : 1;
  if (const ZPD_CIDFont cid = HostFontGetCIDFont(font)) charset = HostFontEncodingGetCharset(cid);
  return charset != 0 ? charset : CharsetFromCodePage(platform::AnsiCodePage());
}

// A change of the bar reaches the selection; with nothing selected, only
// what is typed next (the edit would otherwise change the first paragraph's
// defaults alone: a step that changes nothing the person sees).
template <class Change>
void ToSelection(CTEModule* module, Change change) {
  // Callers set the typing format after this whether or not anything was selected, so text typed
  // next still takes the change.
  if (module->edit()->IsSelected() != 0) change(module->edit());
}

// Whether every selected character's format passes: the bar shows the
// format at the caret, and over a selection whose characters differ a value
// it shows still applies to the rest.
template <class Holds>
bool WholeSelection(CTEModule* module, Holds holds) {
  IEdit* edit = module->edit();
  // With nothing selected, or no iterator, the whole selection trivially passes.
  IEditIterator* it = edit->IsSelected() != 0 ? edit->GetIterator() : nullptr;
  if (it == nullptr) return true;
  const CVTWordPlace kept = it->GetAt();
  const CVTWordRange range = edit->GetSelectWordRange();
  bool all = true;
  it->SetAt(range.begin);
  // Each step moves with NextWord before reading, and the walk ends at the first failing word or
  // once the place passes range.end.
  while (all && it->NextWord() != 0 && it->GetAt().WordCmp(range.end) <= 0) {
    CVTWord word;
    if (it->GetWord(word) != 0) all = holds(word.props);
  }
  // The iterator is put back where it was, so the check leaves no trace on it.
  it->SetAt(kept);
  return all;
}

// ---- The words of the table
//
// A value that is not finite (the bar passes what it was given) changes
// nothing: the edit's layout cannot place it.

// What a text can hold, as the select tool's client keeps to it: sizes from
// 0.1 to 9999 (a value beyond 1e8 is a slip and changes nothing), spacings
// a text state holds, line spacings within the largest size. A value out of
// range is told and kept to its limit, which the bar then shows.
constexpr float kSmallestFontSize = 0.1f;
constexpr float kLargestFontSize = 9999.0f;
// A size above this returns before any message; a size between 9999 and this is kept to 9999 with
// a message.
constexpr float kIgnoredFontSize = 1e8f;
constexpr float kMostSpacing = 1000.0f;
constexpr float kMostLineSpacing = kLargestFontSize;

template <class Show>
float KeptInRange(const CTEModule& module, float value, float low, float high, Show show) {
  // Example: 12000 against 0.1..9999 shows the range message, returns 9999 and sets the bar to
  // 9999 through show; 5 passes unchanged with no message.
  if (value >= low && value <= high) return value;
  ShowValueRangeMessage(module.app(), module.page_view() != nullptr ? HostPageViewGetWindow(module.page_view()) : nullptr,
                        low, high);
  const float kept = value < low ? low : high;
  if (const ZPD_FormatBar bar = HostFormatBarGet()) show(bar, kept);
  return kept;
}

// What the bar shows for the typing format, in the text's own axes.
float ShownFontSize(const CTEModule& module) {
  double factor = 1;
  if (const ZPD_TextState state = EditedTextState(module)) {
    // Example: a state of font size 10 and font height 12 gives a factor of 1.2, so a typing size
    // of 10 shows as 12.
    factor = SafeFactor(HostTextStateGetFontHeight(state), std::fabs(HostTextStateGetFontSize(state)));
  }
  return static_cast<float>(module.typing_word_props().font_size * factor);
}
int32_t ShownHorzScale(const CTEModule& module) {
  double factor = 1;
  if (const ZPD_TextState state = EditedTextState(module)) {
    // Example: font width 8 and height 10 give 0.8, so a typing scale of 100 shows as 80;
    // SaturatingInt truncates the product.
    factor = SafeFactor(HostTextStateGetFontWidth(state), HostTextStateGetFontHeight(state));
  }
  return SaturatingInt(module.typing_word_props().horz_scale * factor);
}

void OnFontSize(void* owner, float given) {
  CTEModule* module = Editing(owner);
  // NaN fails the greater-than test, so NaN, zero and negative sizes stop here silently.
  if (module == nullptr || !(given > 0) || given > kIgnoredFontSize) return;
  const float shown = KeptInRange(*module, given, kSmallestFontSize, kLargestFontSize, HostFormatBarSetFontSize);
  // The value the bar shows already changes nothing, however the text's
  // own axes round it.
  const float typed = module->typing_word_props().font_size;
  // First no-change test, in the bar's units: the kept value equals what the bar would show and
  // every selected word has the typing size.
  if (shown == ShownFontSize(*module) &&
      WholeSelection(module, [&](const CVTWordProps& p) { return p.font_size == typed; })) {
    return;
  }
  float size = shown;
  if (const ZPD_TextState state = EditedTextState(*module)) {
    // Divides the bar's factor back out: shown 12 with a font size of 10 and a height of 12 gives
    // 10.
    size = static_cast<float>(shown * SafeFactor(std::fabs(HostTextStateGetFontSize(state)),
                                                 HostTextStateGetFontHeight(state)));
  }
  CVTWordProps* typing = module->mutable_typing_word_props();
  // A size of zero or less draws no text (the host refuses it at write-back).
  if (!std::isfinite(size) || !(size > 0)) return;
  // Second no-change test, in the text's own units, since rounding of the factor can make the bar
  // values differ while the size does not.
  if (size == typing->font_size && WholeSelection(module, [&](const CVTWordProps& p) { return p.font_size == size; })) {
    return;
  }
  ToSelection(module, [&](IEdit* edit) { edit->SetSelFontSize(size); });
  module->mutable_typing_word_props()->font_size = size;
}

void OnTextColor(void* owner, uint32_t color) {
  CTEModule* module = Editing(owner);
  if (module == nullptr) return;
  const int32_t argb = ArgbFromColorRef(color);
  // A no-change color returns before the selection is walked again.
  if (argb == module->typing_word_props().fill_color &&
      WholeSelection(module, [&](const CVTWordProps& p) { return p.fill_color == argb; })) {
    return;
  }
  ToSelection(module, [&](IEdit* edit) { edit->SetSelFillColor(argb); });
  module->mutable_typing_word_props()->fill_color = argb;
}

void OnTextAlign(void* owner, int32_t alignment) {
  CTEModule* module = Editing(owner);
  // Alignment is a section format: only the typing value is compared, and the edit is told even
  // with nothing selected.
  if (module == nullptr || alignment == module->typing_sec_props().alignment) return;
  module->edit()->SetSelAlignment(alignment, 1);
  module->mutable_typing_sec_props()->alignment = alignment;
}

void OnCharSpace(void* owner, float given) {
  CTEModule* module = Editing(owner);
  if (module == nullptr || !std::isfinite(given)) return;
  // Character spacing is kept to plus or minus 1000, with the range message and the bar reset when
  // outside.
  const float space = KeptInRange(*module, given, -kMostSpacing, kMostSpacing, HostFormatBarSetCharSpace);
  if (space == module->typing_word_props().char_space &&
      WholeSelection(module, [&](const CVTWordProps& p) { return p.char_space == space; })) {
    return;
  }
  ToSelection(module, [&](IEdit* edit) { edit->SetSelCharSpace(space); });
  module->mutable_typing_word_props()->char_space = space;
}

void OnWordSpace(void* owner, float given) {
  CTEModule* module = Editing(owner);
  if (module == nullptr || !std::isfinite(given)) return;
  const float space = KeptInRange(*module, given, -kMostSpacing, kMostSpacing, HostFormatBarSetWordSpace);
  if (space == module->typing_word_props().word_space &&
      WholeSelection(module, [&](const CVTWordProps& p) { return p.word_space == space; })) {
    return;
  }
  ToSelection(module, [&](IEdit* edit) { edit->SetSelWordSpace(space); });
  module->mutable_typing_word_props()->word_space = space;
}

void OnHorzScale(void* owner, int32_t shown) {
  CTEModule* module = Editing(owner);
  if (module == nullptr) return;
  const int32_t typed = module->typing_word_props().horz_scale;
  // Compares in bar units, like the font size: a typing scale of 100 shown as 80 makes a bar value
  // of 80 a no-change.
  if (shown == ShownHorzScale(*module) &&
      WholeSelection(module, [&](const CVTWordProps& p) { return p.horz_scale == typed; })) {
    return;
  }
  int32_t scale = 100;
  if (const ZPD_TextState state = EditedTextState(*module)) {
    // Bar value times height over width: shown 60 with width 8 and height 10 gives 75. Without a
    // text state the scale stays 100.
    scale = SaturatingInt(shown * SafeFactor(HostTextStateGetFontHeight(state), HostTextStateGetFontWidth(state)));
  }
  // As the select tool's client: a scale below 1% draws nothing.
  if (scale < 1 ||
      (scale == typed && WholeSelection(module, [&](const CVTWordProps& p) { return p.horz_scale == scale; }))) {
    return;
  }
  ToSelection(module, [&](IEdit* edit) { edit->SetSelHorzScale(scale); });
  module->mutable_typing_word_props()->horz_scale = scale;
}

void OnLineSpacing(void* owner, float given) {
  CTEModule* module = Editing(owner);
  if (module == nullptr || !std::isfinite(given)) return;
  const float leading = KeptInRange(*module, given, -kMostLineSpacing, kMostLineSpacing, HostFormatBarSetLineSpacing);
  // As with alignment, only the typing value is compared and the edit is told directly.
  if (leading == module->typing_sec_props().line_leading) return;
  module->edit()->SetSelLineLeading(leading, 1);
  module->mutable_typing_sec_props()->line_leading = leading;
}

template <int32_t kBit, int32_t (IEdit::*kSetter)(int32_t)>
void OnStyle(void* owner, float value) {
  CTEModule* module = Editing(owner);
  if (module == nullptr) return;
  const bool on = value != 0;
  // The bit is tested on the typing format, so a selection of mixed styles changes only when the
  // typing format differs.
  int32_t* style = &module->mutable_typing_word_props()->style_flags;
  if (on == ((*style & kBit) != 0)) return;
  ToSelection(module, [&](IEdit* edit) { (edit->*kSetter)(on ? 1 : 0); });
  *style = on ? (*style | kBit) : (*style & ~kBit);
}

template <int32_t kScript>
void OnScript(void* owner, float value) {
  CTEModule* module = Editing(owner);
  if (module == nullptr) return;
  const bool on = value != 0;
  // Turning off applies only when the typing script is this one: a superscript-off while the
  // script is subscript changes nothing.
  if (on == (module->typing_word_props().script == kScript)) return;
  const int32_t script = on ? kScript : kScriptNormal;
  ToSelection(module, [&](IEdit* edit) { edit->SetSelScript(script); });
  module->mutable_typing_word_props()->script = script;
}

// Callbacks the text client takes no action on, so that their slots are not left empty.
void Ignore(void*) {}
void IgnoreColor(void*, uint32_t, float) {}

}  // namespace

double SafeFactor(double a, double b) {
  if (b == 0) return 1;
  const double q = a / b;
  return std::isfinite(q) ? q : 1;
}

int32_t SaturatingInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

void FillTextFormatBarCallbacks(CTEModule* module, FormatBarCallbacks* t) {
  *t = FormatBarCallbacks{};
  // The host reads the table's size from this field.
  t->size = sizeof *t;
  t->owner = module;
  t->OnFontName = FormatBar_OnFontName;
  t->OnFontSize = OnFontSize;
  t->OnTextColor = OnTextColor;
  t->OnStrokeColor = IgnoreColor;
  t->OnFillColor = IgnoreColor;
  t->OnBold = FormatBar_OnBold;
  t->OnItalic = FormatBar_OnItalic;
  t->OnTextAlign = OnTextAlign;
  t->OnCharSpace = OnCharSpace;
  t->OnHorzScale = OnHorzScale;
  t->OnLineSpacing = OnLineSpacing;
  t->OnUnderline = OnStyle<kWordStyleUnderline, &IEdit::SetSelUnderline>;
  t->OnStrikeOut = OnStyle<kWordStyleStrikeOut, &IEdit::SetSelStrikeOut>;
  t->OnSuperscript = OnScript<kScriptSuper>;
  t->OnSubscript = OnScript<kScriptSub>;
  // The reserved slots still get a function.
  t->Reserved17_18[0] = Ignore;
  t->Reserved17_18[1] = Ignore;
  t->OnWordSpace = OnWordSpace;
  // These lambdas capture nothing, so they convert to plain function pointers; IsArrangeEnabled
  // always reports 0.
  t->OnAlign = [](void*, int32_t) {};
  t->OnCenter = [](void*, int32_t) {};
  t->OnDistribute = [](void*, int32_t) {};
  t->IsArrangeEnabled = [](void*, int32_t, int32_t*) { return 0; };
}

void RegisterFormatBarClient(CTEModule* module) {
  const ZPD_FormatBar bar = HostFormatBarGet();
  if (bar == nullptr || module == nullptr) return;
  FormatBarCallbacks table;
  FillTextFormatBarCallbacks(module, &table);
  // The table is registered before the bar is enabled and its items set, so the bar's later calls
  // reach these callbacks.
  HostFormatBarRegisterClient(bar, &table);
  HostFormatBarEnable(bar, 1);
  for (int32_t item : kEnabledItems) HostFormatBarSetItemState(bar, item, 1);
  for (int32_t item : kDisabledItems) HostFormatBarSetItemState(bar, item, 0);

  const ZPD_PageObject object = module->edited_object();
  HostFormatBarSetTextColor(bar, object != nullptr ? GetObjectFillRGB(object) : 0);
  const ZPD_TextState state = object != nullptr ? HostPageObjectGetTextState(object) : nullptr;
  HostFormatBarSetCharSpace(bar, state != nullptr ? HostTextStateGetCharSpace(state) : 0);
  int32_t scale = 100;
  if (state != nullptr && HostTextStateGetFontHeight(state) != 0) {
    // The seed scale is width over height as a percentage: width 12 and height 10 give 120; a zero
    // height keeps 100.
    scale = SaturatingInt(100.0 * SafeFactor(HostTextStateGetFontWidth(state), HostTextStateGetFontHeight(state)));
  }
  HostFormatBarSetHorzScale(bar, scale);
  if (object != nullptr) {
    // Size and name come from the application's view of the object, not from its text state.
    HostFormatBarSetFontSize(bar, module->app()->GetObjectFontHeight(object));
    std::u16string name;
    ShowFontInFormatBar(module, module->app()->GetObjectFontName(&name, object));
  }
  // The bar is shown unless the host reports ribbon mode.
  if (HostAppIsRibbonMode() != 1) HostFormatBarShow(bar, 1, 0);
}

void ShowTypingFormatInFormatBar(CTEModule* module) {
  const ZPD_FormatBar bar = HostFormatBarGet();
  if (bar == nullptr || module == nullptr) return;
  const CVTWordProps& word = module->typing_word_props();
  const CVTSecProps& section = module->typing_sec_props();
  const uint32_t fill = static_cast<uint32_t>(word.fill_color);
  // A fill whose alpha byte is 0 shows as 0xFFFFFF rather than its own color.
  HostFormatBarSetTextColor(bar, (fill >> 24) != 0 ? ColorRefFromArgb(word.fill_color) : 0xFFFFFFu);
  HostFormatBarSetFontSize(bar, ShownFontSize(*module));
  HostFormatBarSetAlignment(bar, section.alignment);
  HostFormatBarSetLineSpacing(bar, section.line_leading);
  HostFormatBarSetCharSpace(bar, word.char_space);
  HostFormatBarSetWordSpace(bar, word.word_space);
  HostFormatBarSetHorzScale(bar, ShownHorzScale(*module));
  ShowFontInFormatBar(module, GetTypingFontName(module));
  HostFormatBarSetUnderline(bar, (word.style_flags & kWordStyleUnderline) != 0 ? 1 : 0);
  HostFormatBarSetStrikeout(bar, (word.style_flags & kWordStyleStrikeOut) != 0 ? 1 : 0);
  HostFormatBarSetSuperscript(bar, word.script == kScriptSuper ? 1 : 0);
  HostFormatBarSetSubscript(bar, word.script == kScriptSub ? 1 : 0);
}

int32_t ShowFontInFormatBar(CTEModule* module, const std::u16string& name) {
  const ZPD_FormatBar bar = HostFormatBarGet();
  if (bar == nullptr || module == nullptr) return 0;
  // Names added through AddFormatBarFontName go with the name, so the bar can hold faces outside
  // its own list.
  return ShowFontInBar(bar, name, module->added_font_names());
}

void AddFormatBarFontName(CTEModule* module, const std::u16string& name) {
  // Appended without a duplicate check.
  if (module != nullptr) module->added_font_names()->push_back(name);
}

std::u16string GetTypingFontName(CTEModule* module) {
  CTE_FontMap* map = module != nullptr ? module->font_map() : nullptr;
  const ZPD_Font font = map != nullptr ? map->GetFont(module->typing_word_props().font_index) : nullptr;
  std::u16string name;
  // Empty when there is no font map or the typing font index has no font.
  if (font != nullptr) module->app()->GetFontDisplayName(&name, font);
  return name;
}

void ApplyFontToEdit(CTEModule* module, const std::u16string& face, int32_t bold, int32_t italic) {
  if (module == nullptr || module->edit() == nullptr || module->font_map() == nullptr) return;
  CTE_FontMap* map = module->font_map();
  const std::u16string name = MakeStandardFontName(face, bold, italic);
  const ZPD_PdfDocument pdf = HostDocGetPdfDoc(HostPageViewGetDocument(module->page_view()));
  // A font already in the document under the standard name is reused, and is entered with charset
  // 1.
  ZPD_Font font = module->app()->FindDocumentFont(pdf, name);
  int32_t charset = 1;
  if (font == nullptr) {
    // Otherwise a font is made in the charset derived from the object's own font and in the map's
    // writing direction.
    charset = CharsetForNewFont(map->GetFont(map->object_font_index()));
    font = LoadDocumentFont(pdf, name, charset, map->vertical());
  }
  // An entry without a font would drop every character set to it when the
  // edit is written back.
  if (font == nullptr) return;
  // AddFont returns the existing entry for the same font and charset, so repeated choices do not
  // grow the map.
  const int32_t index = map->AddFont(font, charset);
  IEdit* edit = module->edit();
  CVTWordProps* typing = module->mutable_typing_word_props();
  if (edit->IsSelected() != 0) {
    edit->SetSelFontIndex(index);
    // The typing index follows the value read back from the selection, and only when that value is
    // 0 or more.
    if (const int32_t now = edit->GetSelFontIndex(); now >= 0) typing->font_index = now;
  } else {
    typing->font_index = index;
  }
}

void FormatBar_OnFontName(void* owner, const char16_t* chosen) {
  CTEModule* module = Editing(owner);
  if (module == nullptr || chosen == nullptr) return;
  // The person picked from the bar's list, which took the keys: typing goes
  // on in the page.
  if (module->page_view() != nullptr) {
    // The page's window takes the focus back before any early return below.
    platform::Desktop::Current().SetFocus(
        reinterpret_cast<platform::WindowHandle>(HostPageViewGetWindow(module->page_view())));
  }
  const std::u16string current = GetTypingFontName(module);
  // Names are compared squeezed: "Times New Roman" and "TimesNewRoman" count as the same, and
  // nothing changes.
  if (Squeezed(chosen) == Squeezed(current)) return;
  const ZPD_FormatBar bar = HostFormatBarGet();
  if (bar == nullptr) return;
  ApplyFontToEdit(module, chosen, HostFormatBarGetBold(bar), HostFormatBarGetItalic(bar));
  // When a selection did not take the chosen font, the bar goes back to the current typing font
  // name.
  if (GetTypingFontName(module) == current && module->edit()->IsSelected() != 0) {
    ShowFontInFormatBar(module, current);
  }
}

namespace {

enum class Style { Bold, Italic };

void ApplyStyle(void* owner, float value, Style style) {
  CTEModule* module = Editing(owner);
  const ZPD_FormatBar bar = HostFormatBarGet();
  if (module == nullptr || bar == nullptr) return;
  HostOwned<HostWideStringDestroy> shown(HostWideStringNew());
  if (!shown) return;
  // The style applies to the face the bar currently shows, not to the typing font's name.
  HostFormatBarGetCurrentFontName(bar, shown.get());
  const char16_t* text = HostWideStringGetText(shown.get());
  const std::u16string name = text != nullptr ? text : u"";
  // Truncation toward zero: 0.5 turns the style off, and 1 or more turns it on.
  const int32_t on = SaturatingInt(value);
  if (style == Style::Bold) {
    ApplyFontToEdit(module, name, on, HostFormatBarGetItalic(bar));
  } else {
    ApplyFontToEdit(module, name, HostFormatBarGetBold(bar), on);
  }
  // Shows the resulting typing font, so a style the document could not make does not stay shown.
  ShowFontInFormatBar(module, GetTypingFontName(module));
}

}  // namespace

void FormatBar_OnBold(void* owner, float bold) { ApplyStyle(owner, bold, Style::Bold); }
void FormatBar_OnItalic(void* owner, float italic) { ApplyStyle(owner, italic, Style::Italic); }

}  // namespace pagewright
