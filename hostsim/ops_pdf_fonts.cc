// Host operations of PDF documents, their fonts, encodings and dictionaries.
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "platform/scalable_face.h"
#include "platform/unicode.h"

namespace hostsim::ops {
namespace {

// A PDF document the plug-in made; its fonts live in the host's font store.
struct ScratchPdfDocument : PlugInObject {};

// Gives the plug-in scratch PDF documents, fonts added to them, built-in encodings, and read
// access to PDF dictionaries and to what a font reports about itself. Documents and encodings the
// plug-in makes are PlugInObjects registered with the host, and destroying them checks their own
// kind. Fonts are requested from the host's font store under a document and a key string built
// from the request. Dictionary walks carry one-based positions in handle values, references are
// followed at most one hop, and every load from a font dictionary is counted so that
// HostFontRelease can give one back.
struct EncodingObject : PlugInObject {
  FontEncoding encoding = FontEncoding::WinAnsi;
};

FontObject* ResolveFontObject(ZPD_Font handle, const char* op) {
  return CurrentHost().Resolve<FontObject>(handle, HandleKind::Font, op);
}

const FontDesc* ResolveDesc(ZPD_Font handle, const char* op) {
  FontObject* font = ResolveFontObject(handle, op);
  // Null when the font handle fails to resolve; otherwise the description of the font the object
  // holds.
  return font != nullptr ? &font->font->desc() : nullptr;
}

PdfObject* ResolvePdfObject(ZPD_PdfObject handle, const char* op) {
  return CurrentHost().Resolve<PdfObject>(handle, HandleKind::PdfObject, op);
}

PdfObject* Direct(PdfObject* object) {
  // One hop only: a reference to a reference comes back as the inner reference.
  return object != nullptr && object->kind == PdfObject::Kind::Reference ? object->target : object;
}

bool ResolvePdfDocument(ZPD_PdfDocument handle, const char* op) {
  // Resolved as void only to check that the handle is a live PdfDocument; the object itself is not
  // needed.
  return CurrentHost().Resolve<void>(handle, HandleKind::PdfDocument, op) != nullptr;
}

}  // namespace

// ---- PDF documents

ZPD_PdfDocument HostPdfDocNew() {
  auto document = std::make_unique<ScratchPdfDocument>();
  // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
  void* target = document.get();
  return ToHandle<ZPD_PdfDocument>(
      CurrentHost().AddPlugInObject(HandleKind::PdfDocument, std::move(document), target, "scratch PDF document"));
}

void HostPdfDocDestroy(ZPD_PdfDocument document) {
  Host& host = CurrentHost();
  if (!ResolvePdfDocument(document, "HostPdfDocDestroy")) return;
  // A host-made document also resolves as a PdfDocument but is not a ScratchPdfDocument, so it is
  // refused here.
  if (host.FindPlugInObjectAs<ScratchPdfDocument>(FromHandle(document)) == nullptr) {
    host.Error("HostPdfDocDestroy: the PDF document is the host's, not one the plug-in made");
    return;
  }
  // The document's fonts are dropped from the font store before the document object itself is
  // destroyed.
  host.pdf_fonts().DropDocument(FromHandle(document));
  host.DestroyPlugInObject(FromHandle(document));
}

ZPD_Font HostPdfDocAddStandardFont(ZPD_PdfDocument document, const char* name, ZPD_Encoding encoding) {
  Host& host = CurrentHost();
  if (!ResolvePdfDocument(document, "HostPdfDocAddStandardFont") || !CheckName(name, "HostPdfDocAddStandardFont")) {
    return nullptr;
  }
  // An unknown standard name, or a host run without standard fonts, gives null with no error.
  if (platform::StandardFontFile(name).empty() || host.options().standard_fonts == StandardFontPresence::Absent) {
    return nullptr;
  }
  FontDesc desc = DefaultFontDesc(name);
  // The key separates requests: for a name N with an encoding handle it becomes "standard N
  // encoding " plus the enum's integer, while without a handle, or for a symbol face, it stays
  // "standard N".
  std::string key = std::string("standard ") + name;
  if (encoding != nullptr) {
    auto* made = host.Resolve<EncodingObject>(encoding, HandleKind::Encoding, "HostPdfDocAddStandardFont");
    // A non-null encoding handle that fails to resolve refuses the whole font.
    if (made == nullptr) return nullptr;
    // A symbol face has no glyphs of a text encoding: it keeps its own.
    if (!platform::IsStandardSymbolFont(name)) {
      desc.encoding = made->encoding;
      key += " encoding " + std::to_string(static_cast<int>(made->encoding));
    }
  }
  return ToHandle<ZPD_Font>(host.pdf_fonts().DocumentFont(FromHandle(document), key, std::move(desc)));
}

ZPD_Font HostPdfDocAddWindowsFont(ZPD_PdfDocument document, const HostLogFont* description, int vertical,
                                  int flags) {
  Host& host = CurrentHost();
  if (!ResolvePdfDocument(document, "HostPdfDocAddWindowsFont")) return nullptr;
  if (description == nullptr) {
    host.Error("HostPdfDocAddWindowsFont: no description");
    return nullptr;
  }
  (void)flags;  // always 1; it changes nothing here
  std::u16string face;
  // The face name is read up to its first zero character; an empty name gives null.
  for (char16_t c : description->face_name) {
    if (c == 0) break;
    face.push_back(c);
  }
  if (face.empty()) return nullptr;
  const bool italic = description->italic != 0;
  const int32_t charset = description->charset;
  FontDesc desc;
  // A face the platform cannot describe is recorded as an event, not an error, and gives null.
  if (!DescribeWindowsFont(face, description->weight, italic, charset, vertical != 0, &desc)) {
    host.Event("HostPdfDocAddWindowsFont: no face answers \"" + platform::Utf8FromUtf16(face) + "\"");
    return nullptr;
  }
  // The request as the font answers it: the same face, style and charset
  // give the same font.
  const std::string key = "windows " + desc.base + " charset " + std::to_string(charset) +
                          (vertical != 0 ? " vertical" : "");
  return ToHandle<ZPD_Font>(host.pdf_fonts().DocumentFont(FromHandle(document), key, std::move(desc)));
}

// ---- Encodings

ZPD_Encoding HostEncodingNewBuiltin(int32_t kind) {
  static constexpr FontEncoding kKinds[] = {FontEncoding::Standard, FontEncoding::WinAnsi, FontEncoding::MacRoman};
  // Kinds 0, 1 and 2 index kKinds; anything else gives null without an error.
  if (kind < 0 || kind > 2) return nullptr;
  auto encoding = std::make_unique<EncodingObject>();
  encoding->encoding = kKinds[kind];
  EncodingObject* target = encoding.get();
  return ToHandle<ZPD_Encoding>(
      CurrentHost().AddPlugInObject(HandleKind::Encoding, std::move(encoding), target, "encoding"));
}

void HostEncodingRelease(ZPD_Encoding encoding) {
  DestroyMade<EncodingObject>(encoding, HandleKind::Encoding, "HostEncodingRelease");
}

// ---- PDF dictionaries and objects

ZPD_PdfObject HostPageGetDictionary(ZPD_Page page_handle) {
  Host& host = CurrentHost();
  Page* page = host.Resolve<Page>(page_handle, HandleKind::Page, "HostPageGetDictionary");
  if (page == nullptr) return nullptr;
  // The font store builds the page's dictionary from the fonts of the page's document and the
  // page's font names.
  PdfObject* dictionary = host.pdf_fonts().PageDictionary(*page, page->document()->fonts, page->font_names);
  return ToHandle<ZPD_PdfObject>(dictionary->handle);
}

ZPD_PdfObject HostPdfDictGetDict(ZPD_PdfObject dict, const char* key) {
  PdfObject* object = Direct(ResolvePdfObject(dict, "HostPdfDictGetDict"));
  if (object == nullptr || !CheckName(key, "HostPdfDictGetDict")) return nullptr;
  // Only a dictionary is searched, and the first entry with the key is taken.
  if (object->kind != PdfObject::Kind::Dictionary) return nullptr;
  for (const auto& [name, value] : object->entries) {
    if (name != key) continue;
    PdfObject* found = Direct(value);
    // The entry's direct object is returned whatever its kind, unless one hop still leaves a
    // reference, which gives null.
    return found != nullptr && found->kind != PdfObject::Kind::Reference ? ToHandle<ZPD_PdfObject>(found->handle)
                                                                          : nullptr;
  }
  return nullptr;
}

ZPD_DictPosition HostPdfDictGetStartPosition(ZPD_PdfObject dict) {
  PdfObject* object = Direct(ResolvePdfObject(dict, "HostPdfDictGetStartPosition"));
  // An object with no entries has no start position.
  if (object == nullptr || object->entries.empty()) return nullptr;
  // A position is the entry's index plus one, so 0 stays "none".
  return ToHandle<ZPD_DictPosition>(1);
}

ZPD_PdfObject HostPdfDictGetNextElement(ZPD_PdfObject dict, ZPD_DictPosition* position, ZPD_ByteString key) {
  Host& host = CurrentHost();
  PdfObject* object = Direct(ResolvePdfObject(dict, "HostPdfDictGetNextElement"));
  if (object == nullptr || !CheckOut(position, "HostPdfDictGetNextElement")) return nullptr;
  std::string* key_text = nullptr;
  if (key != nullptr) {
    key_text = host.Resolve<std::string>(key, HandleKind::ByteString, "HostPdfDictGetNextElement");
    if (key_text == nullptr) return nullptr;
  }
  // Positions are one-based: entry i lives at position i + 1.
  const uintptr_t at = FromHandle(*position);
  // Position 0, or one past the count, is reported and the caller's position cleared so a walking
  // loop ends.
  if (at == 0 || at > object->entries.size()) {
    host.Error("HostPdfDictGetNextElement: a position that is not one of the dictionary's");
    *position = nullptr;
    return nullptr;
  }
  // Example: with three entries, position 1 returns entries[0] and moves to 2, while position 3
  // returns entries[2] and sets the position to null, ending the walk.
  const auto& [name, value] = object->entries[at - 1];
  // The key handle is optional; when given, it receives the entry's name.
  if (key_text != nullptr) *key_text = name;
  *position = at < object->entries.size() ? ToHandle<ZPD_DictPosition>(at + 1) : nullptr;
  // The value's handle is returned without following a reference.
  return ToHandle<ZPD_PdfObject>(value->handle);
}

ZPD_PdfObject HostPdfObjectGetDirect(ZPD_PdfObject object_handle) {
  PdfObject* object = Direct(ResolvePdfObject(object_handle, "HostPdfObjectGetDirect"));
  return object != nullptr ? ToHandle<ZPD_PdfObject>(object->handle) : nullptr;
}

// ---- Fonts of dictionaries, and what a font tells of itself

ZPD_Font HostFontLoadFromDict(ZPD_PdfDocument document, ZPD_PdfObject dict) {
  Host& host = CurrentHost();
  if (!ResolvePdfDocument(document, "HostFontLoadFromDict")) return nullptr;
  PdfObject* object = Direct(ResolvePdfObject(dict, "HostFontLoadFromDict"));
  // Only a font dictionary yields a font; each successful call counts one load against the font's
  // handle.
  if (object == nullptr || object->kind != PdfObject::Kind::FontDictionary) return nullptr;
  const uintptr_t font = host.FontHandle(object->table, object->font_name);
  host.pdf_fonts().CountLoad(font);
  return ToHandle<ZPD_Font>(font);
}

void HostFontRelease(ZPD_Font font) {
  Host& host = CurrentHost();
  if (ResolveFontObject(font, "HostFontRelease") == nullptr) return;
  // A release with no counted load left is reported as an error.
  if (!host.pdf_fonts().CountRelease(FromHandle(font))) {
    const HandleTable::Entry* entry = host.handles().Lookup(FromHandle(font));
    host.Error("HostFontRelease: a font with no load to give back (" + entry->Label() + ")");
  }
}

int HostFontIsEmbedded(ZPD_Font font) {
  const FontDesc* desc = ResolveDesc(font, "HostFontIsEmbedded");
  return desc != nullptr && desc->embedded ? 1 : 0;
}

int HostFontIsSymbolic(ZPD_Font font) {
  const FontDesc* desc = ResolveDesc(font, "HostFontIsSymbolic");
  return desc != nullptr && desc->symbolic ? 1 : 0;
}

int32_t HostFontGetFamilyName(ZPD_Font font, ZPD_ByteString name) {
  Host& host = CurrentHost();
  const FontDesc* desc = ResolveDesc(font, "HostFontGetFamilyName");
  auto* text = host.Resolve<std::string>(name, HandleKind::ByteString, "HostFontGetFamilyName");
  if (desc == nullptr || text == nullptr) return 0;
  *text = FamilyNameOf(*desc);
  // Returns the number of bytes written, so an empty family name gives 0, as bad handles do.
  return static_cast<int32_t>(text->size());
}

ZPD_SubstFont HostFontGetSubstFont(ZPD_Font font) {
  FontObject* object = ResolveFontObject(font, "HostFontGetSubstFont");
  // Only a font without embedded data gets a SubstFont handle.
  if (object == nullptr || object->font->desc().embedded) return nullptr;
  return ToHandle<ZPD_SubstFont>(CurrentHost().pdf_fonts().SubstHandle(FromHandle(font), object));
}

int32_t HostFontGetCharset(ZPD_SubstFont subst) {
  auto* object = CurrentHost().Resolve<FontObject>(subst, HandleKind::SubstFont, "HostFontGetCharset");
  // The substitute handle resolves to a FontObject, and the charset is read from that object's
  // font description.
  return object != nullptr ? object->font->desc().charset : 0;
}

ZPD_CIDFont HostFontGetCIDFont(ZPD_Font font) {
  FontObject* object = ResolveFontObject(font, "HostFontGetCIDFont");
  // Only composite fonts get a CIDFont handle.
  if (object == nullptr || object->font->desc().kind != FontKind::Composite) return nullptr;
  return ToHandle<ZPD_CIDFont>(CurrentHost().pdf_fonts().CIDFontHandle(FromHandle(font), object));
}

int32_t HostFontEncodingGetCharset(ZPD_CIDFont cid_font) {
  auto* object = CurrentHost().Resolve<FontObject>(cid_font, HandleKind::CIDFont, "HostFontEncodingGetCharset");
  // 0 when the handle fails to resolve.
  return object != nullptr ? object->font->desc().charset : 0;
}

}  // namespace hostsim::ops
