#include "pagewright/shell/selection_font.h"

#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/code_pages.h"
#include "pagewright/shell/document_fonts.h"
#include "pagewright/shell/font_names.h"
#include "pagewright/shell/format_controls.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/selection_change.h"
#include "platform/codepage.h"

namespace pagewright {
namespace {

// A code that a font without a character map takes for a character must lie
// below this; such fonts hold one-byte codes.
constexpr uint32_t kFirstWideCharacter = 255;
constexpr uint32_t kNoCode = 0xFFFFFFFFu;

// The charset the object's characters were written for: symbol fonts keep
// their own, a CID font says its own, else the substitute's, and the
// system's for none.
int32_t CharsetOfFont(ZPD_Font font) {
  if (HostFontIsSymbolic(font) != 0) return 1;
  int32_t charset = 0;
  if (ZPD_SubstFont subst = HostFontGetSubstFont(font)) charset = HostFontGetCharset(subst);
  if (ZPD_CIDFont cid = HostFontGetCIDFont(font)) {
    charset = HostFontEncodingGetCharset(cid);
    if (charset == 1) charset = 0;
  }
  return charset != 0 ? charset : CharsetFromCodePage(platform::AnsiCodePage());
}

// The character a code stands for: its Unicode text's first unit in a font
// that maps codes to Unicode, else the code itself.
uint32_t CharacterOf(ZPD_Font font, int32_t code) {
  if (HostFontUsesCharMap(font) == 0) return static_cast<uint32_t>(code);
  HostOwned<HostWideStringDestroy> text(HostWideStringNew());
  if (!text) return 0;
  HostFontGetCharInfo(font, static_cast<uint32_t>(code), text.get());
  return HostWideStringGetAt(text.get(), 0);
}

// The object's codes and their kernings in the new font; false, leaving the
// object alone, when some character has no code there.
bool RecodeText(ZPD_PageObject object, ZPD_Font old_font, ZPD_Font new_font, std::vector<uint32_t>* codes,
                std::vector<float>* kernings) {
  const int32_t count = HostTextObjectCountChars(object);
  const bool mapped = HostFontUsesCharMap(new_font) != 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t code = -1;
    float kerning = 0;
    HostTextObjectGetCharInfo(object, i, &code, &kerning);
    // A kerning alone belongs to the old font's widths.
    if (code == -1) continue;
    const uint32_t character = CharacterOf(old_font, code);
    uint32_t new_code = character;
    if (mapped) {
      new_code = MapFontCharCode(new_font, character);
    } else if (character >= kFirstWideCharacter) {
      return false;
    }
    if (new_code == 0 || new_code == kNoCode) return false;
    codes->push_back(new_code);
    kernings->push_back(kerning);
  }
  return true;
}

}  // namespace

std::u16string GetSelectionFontName(CPagewrightApp* app) {
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr || app->selection.empty()) return std::u16string();
  const ZPD_PdfDocument pdf = HostDocGetPdfDoc(HostPageViewGetDocument(view));
  std::u16string common;
  bool first = true;
  for (ZPD_PageObject object : app->selection) {
    ZPD_Font font = nullptr;
    const std::u16string name = GetObjectFontName(app, object, &font);
    app->SetDocumentFont(pdf, name, font);
    if (first) {
      common = name;
      first = false;
    } else if (name != common) {
      return std::u16string();
    }
  }
  return common;
}

int32_t SetSelectionFont(CPagewrightApp* app, const std::u16string& face, int32_t bold, int32_t italic,
                         int32_t refresh_panel, int32_t* nothing_needed) {
  const std::u16string full = MakeStandardFontName(face, bold, italic);
  bool ran = false;
  bool asked = false;
  const bool changed = ChangeSelectionIfChanged(app, kSetFontTitle, [&](ZPD_PageView view) {
    ran = true;
    const ZPD_PdfDocument pdf = HostDocGetPdfDoc(HostPageViewGetDocument(view));
    bool any = false;
    const std::vector<ZPD_PageObject> objects = app->selection;
    for (ZPD_PageObject object : objects) {
      if (HostPageObjectGetType(object) != kPageObjectText) continue;
      const ZPD_TextState state = HostPageObjectGetTextState(object);
      if (state == nullptr) continue;
      const ZPD_Font old_font = HostTextStateGetFont(state);
      if (old_font == nullptr) continue;
      ZPD_Font new_font = app->FindDocumentFont(pdf, full);
      if (new_font == nullptr) {
        new_font = LoadDocumentFont(pdf, full, CharsetOfFont(old_font), HostFontEncodingIsVertical(old_font));
      }
      if (new_font == old_font) continue;
      asked = true;
      if (new_font == nullptr) continue;
      std::vector<uint32_t> codes;
      std::vector<float> kernings;
      if (!RecodeText(object, old_font, new_font, &codes, &kernings)) continue;
      HostTextStateSetFont(state, new_font);
      HostTextObjectSetText(object, static_cast<int32_t>(codes.size()), codes.data(), kernings.data());
      HostTextObjectRecalcBBox(object);
      any = true;
    }
    return any;
  });
  // Refused before the walk (no "before" state to undo to) counts as needed
  // and not done, so that the caller shows the old name again.
  if (!ran && app->current_page_view != nullptr) asked = true;
  if (nothing_needed != nullptr) *nothing_needed = asked ? 0 : 1;
  if (!changed) return 0;
  if (refresh_panel != 0) RefreshPropertyPanel();
  UpdateFormatControls(app);
  return 1;
}

}  // namespace pagewright
