/*
 * Makes and names the fonts of PDF documents through host calls. LoadDocumentFont either adds a
 * standard font, or splits the style off the name, picks a charset the system has for the face,
 * and adds a Windows font built from the logical-font description that DescribeLogicalFont reads
 * back. CheckSystemFont takes the same route on a throwaway document and inspects the family name
 * that results. The naming functions read family names through GetFontFamilyName.
 */
#include "pagewright/shell/document_fonts.h"

#include <algorithm>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/code_pages.h"
#include "pagewright/shell/font_names.h"
#include "platform/codepage.h"
#include "platform/gdi_font.h"
#include "platform/logical_font.h"

namespace pagewright {
namespace {

// The encoding kind the host makes for a standard font's text.
constexpr int32_t kBuiltinEncoding = 1;

// Returns the charset matching the platform's ANSI code page, which serves as a fallback when a
// face lacks the requested charset.
int32_t SystemCharset() { return CharsetFromCodePage(platform::AnsiCodePage()); }

// What the host is handed: the description read back, in the LOGFONTW
// layout. Null result when the face came back empty.
bool DescribeLogicalFont(const std::u16string& face, int32_t weight, uint8_t italic, int32_t charset,
                         HostLogFont* out) {
  // The request sets only weight, italic, charset, output precision and face; the platform fills
  // in the rest. What is copied out is the description read back from the created font, not the
  // request.
  platform::LogicalFontDescription request;
  request.weight = weight;
  request.italic = italic;
  request.charset = static_cast<uint8_t>(charset);
  request.out_precision = platform::kOutDefaultPrecision;
  request.face_name = face;
  std::unique_ptr<platform::LogicalFont> font = platform::LogicalFont::Create(request);
  if (!font) return false;
  const platform::LogicalFontDescription& d = font->description();
  if (d.face_name.empty()) return false;
  *out = HostLogFont{};
  out->height = d.height;
  out->width = d.width;
  out->escapement = d.escapement;
  out->orientation = d.orientation;
  out->weight = d.weight;
  out->italic = d.italic;
  out->underline = d.underline;
  out->strike_out = d.strike_out;
  out->charset = d.charset;
  out->out_precision = d.out_precision;
  out->clip_precision = d.clip_precision;
  out->quality = d.quality;
  out->pitch_and_family = d.pitch_and_family;
  // The face name is cut to at most kLogFontFaceSize - 1 characters. Because *out was zeroed just
  // before, the character after the copy is a terminating zero.
  d.face_name.copy(out->face_name, std::min(d.face_name.size(), platform::kLogFontFaceSize - 1));
  return true;
}

bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

}  // namespace

// Copies the host's bytes into a std::string before HostOwned frees the byte string on return. A
// failed allocation, null bytes or a length of 0 or less all give an empty string.
std::string GetFontFamilyName(ZPD_Font font) {
  HostOwned<HostByteStringDestroy> name(HostByteStringNew());
  if (!name) return std::string();
  HostFontGetFamilyName(font, name.get());
  int32_t length = 0;
  const char* bytes = HostByteStringGetBytes(name.get(), &length);
  return bytes != nullptr && length > 0 ? std::string(bytes, static_cast<size_t>(length)) : std::string();
}

ZPD_Font LoadDocumentFont(ZPD_PdfDocument document, const std::u16string& name, int32_t charset, int32_t vertical) {
  if (IsStandardFontName(name)) {
    // The shell converts as the text module does (WideToAnsi), through the
    // platform's ANSI code page.
    const std::string ansi = platform::Utf16ToAnsi(name);
    // ZapfDingbats is added with a null encoding. Every other standard font gets a built-in
    // encoding of kind kBuiltinEncoding, which HostOwned releases after the add call returns.
    if (name == u"ZapfDingbats") return HostPdfDocAddStandardFont(document, ansi.c_str(), nullptr);
    HostOwned<HostEncodingRelease> encoding(HostEncodingNewBuiltin(kBuiltinEncoding));
    return HostPdfDocAddStandardFont(document, ansi.c_str(), encoding.get());
  }
  std::u16string base;
  int32_t bold = 0;
  int32_t italic = 0;
  SplitFontStyle(name, &base, &bold, &italic);
  // The charsets are tried in this order: the one requested, 0, 2, then the system's. The first
  // one the system has for the base face wins, and 1 is used when none of them match. For example,
  // a request for 128 on a face that has only 0 ends with 0.
  int32_t cs = 1;
  for (const int32_t candidate : {charset, 0, 2, SystemCharset()}) {
    if (SystemFontHasCharset(base, candidate)) {
      cs = candidate;
      break;
    }
  }
  HostLogFont description;
  // The weight follows the bold flag from SplitFontStyle, either bold or normal with nothing
  // between. A failed description returns null before the document is touched.
  if (!DescribeLogicalFont(base, bold ? platform::kFontWeightBold : platform::kFontWeightNormal,
                           static_cast<uint8_t>(italic), cs, &description)) {
    return nullptr;
  }
  return HostPdfDocAddWindowsFont(document, &description, vertical, 1);
}

// A name with the embedded prefix gives 0 at once. Otherwise the system charset is tried before 0
// and 2, a bold italic font is requested, and that font is added to a scratch document that
// HostOwned destroys on return. The case-sensitive test then looks for "Bold" and for "Italic" or
// "Oblique" in the reported family name: "Face,BoldItalic" gives 1, while "Face,Bold" gives 0.
int32_t CheckSystemFont(const std::u16string& face) {
  if (HasEmbeddedFontPrefix(face)) return 0;
  HostOwned<HostPdfDocDestroy> scratch(HostPdfDocNew());
  if (!scratch) return 0;
  int32_t cs = 1;
  for (const int32_t candidate : {SystemCharset(), 0, 2}) {
    if (SystemFontHasCharset(face, candidate)) {
      cs = candidate;
      break;
    }
  }
  HostLogFont description;
  if (!DescribeLogicalFont(face, platform::kFontWeightBold, 1, cs, &description)) return 0;
  ZPD_Font font = HostPdfDocAddWindowsFont(scratch.get(), &description, 0, 1);
  if (font == nullptr) return 0;
  const std::string family = GetFontFamilyName(font);
  const bool bold = family.find("Bold") != std::string::npos;
  const bool italic = family.find("Italic") != std::string::npos || family.find("Oblique") != std::string::npos;
  return bold && italic ? 1 : 0;
}

std::u16string GetFontDisplayName(CPagewrightApp* /*app*/, ZPD_Font font) {
  // The prefix is the plug-in's string 49007, as the application loads it.
  std::u16string name = HostFontIsEmbedded(font) != 0 ? EmbeddedFontPrefix() : std::u16string();
  // The family name is read as ANSI bytes and widened. Only the six ASCII white-space characters
  // are trimmed from its end, so "Times \t" becomes "Times", and a name made only of spaces falls
  // back to "UnknownFont".
  std::u16string family = platform::AnsiToUtf16(GetFontFamilyName(font));
  while (!family.empty() && IsWhiteSpace(family.back())) family.pop_back();
  if (family.empty()) family = u"UnknownFont";
  return name + family;
}

std::u16string GetObjectFontName(CPagewrightApp* app, ZPD_PageObject object, ZPD_Font* font) {
  ZPD_TextState state = HostPageObjectGetTextState(object);
  if (state == nullptr) return std::u16string();
  ZPD_Font found = HostTextStateGetFont(state);
  if (found == nullptr) return std::u16string();
  // Pass null for font to get only the name.
  if (font != nullptr) *font = found;
  return GetFontDisplayName(app, found);
}

}  // namespace pagewright
