// Fonts of PDF documents as the shell and the text module make and name
// them: a document font for a font name, whether the system can style a face
// bold and italic, and the names under which fonts are shown.
#pragma once

#include <cstdint>
#include <string>

#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

// The document's font for a name: a standard font (with the built-in
// encoding, ZapfDingbats with its own), else a system face made through a
// logical font in the first charset the system has for it. Null when no font
// can be made. The font is the document's; it is never released here.
ZPD_Font LoadDocumentFont(ZPD_PdfDocument document, const std::u16string& name, int32_t charset, int32_t vertical);
// The font's family name as the host gives it (bytes in the system's ANSI
// code page); empty for none.
std::string GetFontFamilyName(ZPD_Font font);
// 1 when the system has a real bold italic face for the face name.
int32_t CheckSystemFont(const std::u16string& face);
// The embedded-font prefix for an embedded font, then its family name
// without trailing white space; "UnknownFont" for a font without one.
std::u16string GetFontDisplayName(CPagewrightApp* app, ZPD_Font font);
// The display name of the font of the object's text state; empty (and *font
// untouched) without a text state or a font.
std::u16string GetObjectFontName(CPagewrightApp* app, ZPD_PageObject object, ZPD_Font* font);

}  // namespace pagewright
