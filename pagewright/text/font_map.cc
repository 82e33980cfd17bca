#include "pagewright/text/font_map.h"

#include <algorithm>
#include <new>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/code_pages.h"
#include "pagewright/shell/document_fonts.h"
#include "pagewright/shell/font_names.h"
#include "pagewright/text/ansi_text.h"
#include "pagewright/text/edit_provider.h"
#include "platform/codepage.h"
#include "platform/font_catalogue.h"

namespace pagewright {
namespace {

// Bitmap format of one byte a pixel, as the ink test draws into it.
constexpr int32_t kInkBitmapFormat = 0x108;
// The system faces of many scripts that a charset's own face falls back on,
// in the order they are tried.
constexpr const char* kBroadSystemFaces[] = {"Arial", "Tahoma"};
// The charset the standard symbol faces are made with: they keep their own
// encodings whatever they are asked for.
constexpr int32_t kCharsetSymbolFace = 2;
// The ink test's bitmap side, in pixels: a hostile font box must not buy a
// huge device.
constexpr int32_t kMostInkSide = 1024;
// The installed faces beyond the broad ones tried for a character: each
// tried costs a font made in the document.
constexpr size_t kMostWiderFaces = 8;

// The face part of a family name, trailing blanks removed.
std::u16string FamilyBase(ZPD_Font font) {
  std::u16string base;
  int32_t bold = 0;
  int32_t italic = 0;
  SplitFontStyle(AnsiToWide(GetFontFamilyName(font)), &base, &bold, &italic);
  while (!base.empty() && base.back() == u' ') base.pop_back();
  return base;
}

// A charset the face covers that the host makes as a composite font, whose
// codes reach every glyph of the face: any but ANSI, default and symbol;
// -1 when the face covers none.
int32_t WideCharsetOfFace(const char* face) {
  int32_t wide = -1;
  platform::FontCatalogue::System().Enumerate(AnsiToWide(face), platform::kCharsetDefault,
                                              [&](const platform::EnumeratedFont& font) {
                                                if (font.charset == platform::kCharsetAnsi ||
                                                    font.charset == platform::kCharsetDefault ||
                                                    font.charset == platform::kCharsetSymbol) {
                                                  return true;
                                                }
                                                wide = font.charset;
                                                return false;
                                              });
  return wide;
}

}  // namespace

int32_t InkBitmapSide(int32_t low, int32_t high) {
  // The font's box at size 5 (5 / 1000 = 1 / 200), plus one pixel.
  const int64_t side = (static_cast<int64_t>(high) - low) / 200 + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(side, 1, kMostInkSide));
}

char16_t UnicodeFromCharCode(ZPD_Font font, uint32_t code) {
  HostOwned<HostWideStringDestroy> text(HostWideStringNew());
  if (!text) return 0;
  if (HostFontGetCharInfo(font, code, text.get()) > 0 && HostWideStringGetAt(text.get(), 0) != 0) {
    return HostWideStringGetAt(text.get(), 0);
  }
  HostOwned<HostCharMapRelease> map(HostCharMapNew(font));
  if (!map) return 0;
  if (HostCharMapToUnicode(map.get(), code, text.get()) <= 0) return 0;
  return HostWideStringGetAt(text.get(), 0);
}

char32_t CodePointFromCharCode(ZPD_Font font, uint32_t code) {
  HostOwned<HostWideStringDestroy> text(HostWideStringNew());
  if (!text) return 0;
  if (HostFontGetCharInfo(font, code, text.get()) <= 0 || HostWideStringGetAt(text.get(), 0) == 0) {
    HostOwned<HostCharMapRelease> map(HostCharMapNew(font));
    if (!map || HostCharMapToUnicode(map.get(), code, text.get()) <= 0) return 0;
  }
  const char16_t first = HostWideStringGetAt(text.get(), 0);
  if (first < 0xD800 || first > 0xDBFF || HostWideStringGetLength(text.get()) < 2) return first;
  const char16_t second = HostWideStringGetAt(text.get(), 1);
  if (second < 0xDC00 || second > 0xDFFF) return first;
  return 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (second - 0xDC00);
}

CTE_FontMap::CTE_FontMap(ZPD_PdfDocument document, ZPD_Page page, ZPD_PageObject text_object)
    : document_(document), page_(page), text_object_(text_object) {
  if (text_object_ == nullptr) return;
  ZPD_Font font = HostTextObjectGetFont(text_object_);
  if (font == nullptr) return;
  entries_.push_back(Entry{font, 1});
  object_font_index_ = 0;
  vertical_ = HostFontEncodingIsVertical(font);
}

CTE_FontMap::~CTE_FontMap() {
  for (ZPD_Font font : loaded_) HostFontRelease(font);
}

ZPD_Font CTE_FontMap::GetFont(int32_t font_index) {
  if (font_index < 0 || font_index >= CountFonts()) return nullptr;
  return entries_[static_cast<size_t>(font_index)].font;
}

int32_t CTE_FontMap::EntryCharset(int32_t font_index) const {
  if (font_index < 0 || font_index >= CountFonts()) return -1;
  return entries_[static_cast<size_t>(font_index)].charset;
}

int32_t SimpleFontCode(ZPD_Font font, char32_t word) {
  if (word == 0) return -1;
  const uint32_t code = HostFontMapCharCode(font, word);
  return code != 0 && code <= 0xFF ? static_cast<int32_t>(code) : -1;
}

int32_t FontCharCodeFromUnicode(ZPD_Font font, char32_t word) {
  if (font == nullptr) return -1;
  int32_t code = -1;
  if (HostFontUsesCharMap(font) == 0) {
    // A one-byte code comes from the font's encoding as the page uses it.
    code = SimpleFontCode(font, word);
    if (code < 0) return -1;
  } else {
    code = LookUpFontCharCode(font, word);
    if (code == 0) code = static_cast<int32_t>(word);
  }
  return HostFontGetGlyph(font, static_cast<uint32_t>(code)) == -1 ? -1 : code;
}

int32_t CTE_FontMap::CharCodeFromUnicode(int32_t font_index, char32_t word) {
  return FontCharCodeFromUnicode(GetFont(font_index), word);
}

int32_t LoadedCodeToExtra(int32_t code, int32_t run) {
  constexpr int32_t kMostCode = (1 << 17) - 2;
  const int32_t run_bits = run > 0 && run < kMostLineRuns ? run << 17 : 0;
  return run_bits | (code >= 0 && code <= kMostCode ? code + 1 : 0);
}
int32_t LoadedCodeFromExtra(int32_t extra) { return extra > 0 ? (extra & 0x1FFFF) - 1 : -1; }
int32_t LineRunFromExtra(int32_t extra) { return extra > 0 ? extra >> 17 : 0; }
int32_t WithoutLoadedCode(int32_t extra) { return extra > 0 ? extra & ~0x1FFFF : 0; }

int32_t CTE_FontMap::GetLoadedCode(const CVTWordProps& props) {
  const int32_t code = LoadedCodeFromExtra(props.extra_value);
  const size_t run = static_cast<size_t>(LineRunFromExtra(props.extra_value));
  ZPD_Font font = GetFont(props.font_index);
  return code >= 0 && font != nullptr && run < run_fonts_.size() && run_fonts_[run] == font ? code : -1;
}

int32_t CharCodeForRun(ZPD_Font font, char32_t character) {
  if (font == nullptr) return -1;
  if (HostFontUsesCharMap(font) == 0) return SimpleFontCode(font, character);
  const int32_t code = character != 0 ? LookUpFontCharCode(font, character) : 0;
  return code > 0 ? code : -1;
}

int32_t CodeAdvanceWidth(ZPD_Font font, uint32_t code) {
  const int32_t width = HostFontGetCharWidth(font, code);
  if (width != 0) return width;
  char bytes[kEncodeBufferSize] = {};
  const int32_t count = HostFontEncodeCharCode(font, bytes, code);
  return count > 0 && count <= kEncodeBufferSize ? HostFontMeasureText(font, bytes, count) : 0;
}

int32_t WrittenCode(IEditFontMap* font_map, const CVTWordProps& props, char32_t character) {
  ZPD_Font font = font_map != nullptr ? font_map->GetFont(props.font_index) : nullptr;
  if (font == nullptr) return -1;
  const int32_t loaded = font_map->GetLoadedCode(props);
  if (loaded >= 0) return loaded;
  // Half a pair alone is no character.
  if (character >= 0xD800 && character <= 0xDFFF) return -1;
  return CharCodeForRun(font, character);
}

int32_t CTE_FontMap::IsSameFamily(int32_t font_index1, int32_t font_index2) {
  if (font_index1 == font_index2) return 1;
  ZPD_Font a = GetFont(font_index1);
  ZPD_Font b = GetFont(font_index2);
  if (a == nullptr || b == nullptr) return 0;
  return FamilyBase(a) == FamilyBase(b) ? 1 : 0;
}

int32_t CTE_FontMap::AddFont(ZPD_Font font, int32_t charset) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].font == font && entries_[i].charset == charset) return static_cast<int32_t>(i);
  }
  entries_.push_back(Entry{font, charset});
  return CountFonts() - 1;
}

int32_t CTE_FontMap::CanShowChar(ZPD_Font font, char32_t word) {
  if (font == nullptr) return 0;
  int32_t code = -1;
  if (HostFontUsesCharMap(font) == 0) {
    // Only what the encoding holds can be written with a one-byte code.
    code = SimpleFontCode(font, word);
    if (code < 0) return 0;
  } else {
    code = LookUpFontCharCode(font, word);
    if (code == -1) return 0;
    if (CodePointFromCharCode(font, static_cast<uint32_t>(code)) != word) return 0;
  }
  const uint32_t unsigned_code = static_cast<uint32_t>(code);
  if (HostFontIsEmbedded(font) == 0) return HostFontGetGlyph(font, unsigned_code) != -1 ? 1 : 0;
  if (HostFontHasGlyph(font, unsigned_code) == 0 || HostFontGetGlyph(font, unsigned_code) <= 0) return 0;
  if (word == 0x0020 || word == 0x3000) return 1;
  return GlyphHasInk(font, unsigned_code);
}

int32_t CTE_FontMap::CanShow(ZPD_Font font, char32_t word) {
  const std::pair<ZPD_Font, char32_t> key(font, word);
  const auto known = shown_.find(key);
  if (known != shown_.end()) return known->second;
  const int32_t answer = CanShowChar(font, word);
  try {
    shown_.emplace(key, answer);
  } catch (const std::bad_alloc&) {
  }
  return answer;
}

int32_t CTE_FontMap::FindFontForChar(char32_t word, int32_t /*charset*/, int32_t font_index) {
  if (ZPD_Font font = GetFont(font_index); font != nullptr && CanShow(font, word)) return font_index;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (CanShow(entries_[i].font, word)) return static_cast<int32_t>(i);
  }
  return -1;
}

ZPD_Font CTE_FontMap::FindPageFont(char32_t word, int32_t /*charset*/, int32_t vertical) {
  if (page_ == nullptr) return nullptr;
  ZPD_PdfObject page_dict = HostPageGetDictionary(page_);
  if (page_dict == nullptr) return nullptr;
  ZPD_PdfObject resources = HostPdfDictGetDict(page_dict, "Resources");
  if (resources == nullptr) return nullptr;
  ZPD_PdfObject fonts = HostPdfDictGetDict(resources, "Font");
  if (fonts == nullptr) return nullptr;
  ZPD_DictPosition position = HostPdfDictGetStartPosition(fonts);
  while (position != nullptr) {
    ZPD_PdfObject element = HostPdfDictGetNextElement(fonts, &position, nullptr);
    if (element == nullptr) continue;
    ZPD_Font font = HostFontLoadFromDict(document_, HostPdfObjectGetDirect(element));
    if (font == nullptr) continue;
    if (HostFontIsEmbedded(font) == 0 && CanShowChar(font, word) && HostFontEncodingIsVertical(font) == vertical) {
      loaded_.push_back(font);
      return font;
    }
    HostFontRelease(font);
  }
  return nullptr;
}

ZPD_Font CTE_FontMap::FindFontByFamily(const std::string& face, int32_t charset) {
  for (const Entry& entry : entries_) {
    if (entry.charset == charset && GetFontFamilyName(entry.font) == face) return entry.font;
  }
  return nullptr;
}

ZPD_Font CTE_FontMap::AddFontForCharset(char32_t word, int32_t charset, int32_t vertical) {
  const int32_t cs = CharsetForChar(word, charset);
  // A face is taken only when it can show the character. The charset's own
  // face comes first; a standard face of one-byte codes shows little beyond
  // Latin, so the broad system faces made for the charset come next.
  std::vector<std::string> faces{DefaultFaceForCharset(cs)};
  for (const char* system : kBroadSystemFaces) {
    if (std::find(faces.begin(), faces.end(), system) == faces.end()) faces.emplace_back(system);
  }
  for (const std::string& face : faces) {
    ZPD_Font font = FindFontByFamily(face, cs);
    if (font == nullptr) font = MadeFont(face, cs, vertical);
    if (font != nullptr && CanShow(font, word)) return font;
  }
  // Signs of no script: the standard symbol faces where their own
  // encodings hold the character, else a system face made with codes that
  // reach its every glyph.
  for (const char* standard : {"Symbol", "ZapfDingbats"}) {
    ZPD_Font font = MadeFont(standard, kCharsetSymbolFace, vertical);
    if (font != nullptr && CanShow(font, word)) return font;
  }
  const auto composite_showing = [&](const std::string& face) -> ZPD_Font {
    // A styled face ("Name,Bold") covers what its family covers.
    std::u16string family;
    int32_t bold = 0, italic = 0;
    SplitFontStyle(AnsiToWide(face), &family, &bold, &italic);
    const int32_t wide = WideCharsetOfFace(WideToAnsi(family).c_str());
    if (wide < 0) return nullptr;
    ZPD_Font font = FindFontByFamily(face, wide);
    if (font == nullptr) font = MadeFont(face, wide, vertical);
    return font != nullptr && CanShow(font, word) ? font : nullptr;
  };
  for (const char* system : kBroadSystemFaces) {
    if (ZPD_Font font = composite_showing(system)) return font;
  }
  // Last, any installed face the system knows to show it (a mathematical
  // letter, a rare sign).
  for (const std::u16string& face : platform::FontCatalogue::System().FacesShowing(word, kMostWiderFaces)) {
    if (ZPD_Font font = composite_showing(WideToAnsi(face))) return font;
  }
  return nullptr;
}

ZPD_Font CTE_FontMap::MadeFont(const std::string& face, int32_t charset, int32_t vertical) {
  for (const Made& made : made_) {
    if (made.face == face && made.charset == charset) return made.font;
  }
  ZPD_Font font = LoadDocumentFont(document_, AnsiToWide(face), charset, vertical);
  try {
    made_.push_back(Made{face, charset, font});
  } catch (const std::bad_alloc&) {
  }
  return font;
}

int32_t CTE_FontMap::GetWordFontIndex(char32_t word, int32_t charset, int32_t font_index) {
  // A glyph without a Unicode value has nothing to fall back for: it keeps
  // its font, and with it the code it came with.
  // Half a surrogate pair shows nothing alone: the text asks again for the
  // whole character once both halves are in.
  if (word >= 0xD800 && word <= 0xDFFF) return GetFont(font_index) != nullptr ? font_index : -1;
  if (word == 0 || keep_given_) {
    if (GetFont(font_index) != nullptr) return font_index;
    if (word == 0) return -1;
  }
  const int32_t found = FindFontForChar(word, charset, font_index);
  if (found >= 0) return found;
  ZPD_Font font = FindPageFont(word, charset, vertical_);
  if (font == nullptr) font = AddFontForCharset(word, charset, vertical_);
  if (font == nullptr) return -1;
  const int32_t index = AddFont(font, charset);
  return index;
}

int32_t CharsetForChar(char32_t word, int32_t charset) {
  if (charset != 1) return charset;
  const uint32_t code_page = CodePageFromUnicode(word);
  if (code_page != kNoCodePage && CharsetFromCodePage(code_page) != 1) return CharsetFromCodePage(code_page);
  switch (word) {
    case 0x011E: case 0x011F: case 0x0130: case 0x0131: case 0x015E: case 0x015F: return 162;
    default: break;
  }
  return CharsetFromCodePage(platform::AnsiCodePage());
}

const char* DefaultFaceForCharset(int32_t charset) {
  switch (charset) {
    case 128: return "MS Gothic";
    case 129: return "Batang";
    case 134: return "SimSun";
    case 136: return "MingLiU";
    case 163: return "Verdana";
    case 178: case 204: return "Arial";
    case 238: return "Tahoma";
    default: return "Helvetica";
  }
}

int32_t GlyphHasInk(ZPD_Font font, uint32_t code) {
  char bytes[254];
  const int32_t count = HostFontEncodeCharCode(font, bytes, code);
  if (count <= 0) return 0;
  HostFontBox box{};
  HostFontGetBBox(font, &box);
  const int32_t width = InkBitmapSide(box.left, box.right);
  const int32_t height = InkBitmapSide(box.bottom, box.top);
  HostOwned<HostBitmapDeviceDestroy> device(HostBitmapDeviceNew());
  if (!device || HostBitmapDeviceCreate(device.get(), width, height, kInkBitmapFormat, 0) == 0) return 0;
  ZPD_Bitmap bitmap = HostRenderGetDeviceBitmap(device.get());
  if (bitmap == nullptr) return 0;
  HostBitmapClear(bitmap, 0);
  HostOwned<HostRenderOptionsRelease> options(HostRenderOptionsNew());
  if (options) {
    HostRenderOptionsSetFlag(options.get(), 1);
    HostRenderOptionsSetMode(options.get(), 0);
  }
  HostOwned<HostGraphStateDestroy> state(HostGraphStateNew());
  HostOwned<HostByteStringDestroy> text(HostByteStringFromWide(bytes, count));
  float x = 0;
  float y = 0;
  if (HostFontEncodingIsVertical(font) != 0) {
    x = static_cast<float>(width / 2);
    y = static_cast<float>(height);
  } else {
    y = static_cast<float>(-HostFontGetDescent(font) / 200);
  }
  HostRenderDrawText(device.get(), x, y, font, 5.0f, HostMatrixRecord{1, 0, 0, 1, 0, 0}, text.get(), 0xFFFF0000u, 0,
                     state.get(), options.get());
  const int32_t pitch = HostBitmapGetPitch(bitmap);
  const uint8_t* pixels = HostBitmapGetBuffer(bitmap);
  if (pixels == nullptr || pitch <= 0) return 0;
  const size_t size = static_cast<size_t>(pitch) * static_cast<size_t>(height);
  for (size_t i = 0; i < size; ++i) {
    if (pixels[i] != 0) return 1;
  }
  return 0;
}

}  // namespace pagewright
