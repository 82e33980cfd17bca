/*
 * Builds font descriptions from the platform's system font catalogue and keeps the host's PDF-side
 * font state, with every object registered in a shared HandleTable. DocumentFont makes one
 * FontObject per document and key. DropDocument destroys those handles together with the
 * substitute and CID handles keyed by them. PageDictionary builds once per page a chain Resources
 * → Font → reference → font dictionary. CountLoad and CountRelease keep per-handle load counts,
 * and an entry is removed when its count reaches zero.
 */
#include "hostsim/pdf_fonts.h"

#include "hostsim/document.h"
#include "platform/font_catalogue.h"
#include "platform/scalable_face.h"
#include "platform/unicode.h"

namespace hostsim {

bool DescribeWindowsFont(const std::u16string& face_name, int32_t weight, bool italic, int32_t charset,
                         bool vertical, FontDesc* desc) {
  const platform::FontFace* face = platform::FontCatalogue::System().FindFace(face_name);
  // No face, or a face with no file, answers false and leaves *desc untouched.
  if (face == nullptr || face->file.empty()) return false;
  FontDesc made;
  made.charset = charset;
  made.file = face->file;
  made.index = face->index;
  // The face's own name: an "@" request names the same face.
  std::u16string name = face->name;
  if (!name.empty() && name[0] == u'@') name.erase(0, 1);
  // Weights above 550 are bold: 600 is, 400 is not.
  const bool bold = weight > 550;
  std::string styled_file;
  int32_t styled_index = 0;
  // A styled face is searched only for bold or italic requests. When none is found, the base is
  // the plain name and the catalogue face's file and index stay.
  const bool styled = (bold || italic) && platform::FindStyledFaceFile(name, bold, italic, &styled_file, &styled_index);
  made.base = platform::Utf8FromUtf16(name) + (styled ? StyleSuffix(bold, italic) : "");
  if (styled) {
    made.file = styled_file;
    made.index = styled_index;
  }
  // ANSI and default charsets give simple WinAnsi fonts, and the symbol charset gives a simple
  // built-in symbolic one.
  if (charset == platform::kCharsetAnsi || charset == platform::kCharsetDefault) {
    made.kind = FontKind::Simple;
    made.encoding = FontEncoding::WinAnsi;
  } else if (charset == platform::kCharsetSymbol) {
    made.kind = FontKind::Simple;
    made.encoding = FontEncoding::BuiltIn;
    made.symbolic = true;
  } else {
    // Codes are glyph indices and the face's cmap is the ToUnicode map, so
    // any character of the face can be shown and read back.
    made.kind = FontKind::Composite;
    made.encoding = vertical ? FontEncoding::IdentityV : FontEncoding::IdentityH;
  }
  *desc = std::move(made);
  return true;
}

std::string FamilyNameOf(const FontDesc& desc) {
  const std::string& base = desc.base;
  // A subset tag is six capitals and a plus.
  if (base.size() > 7 && base[6] == '+') {
    bool tag = true;
    for (size_t i = 0; i < 6; ++i) tag = tag && base[i] >= 'A' && base[i] <= 'Z';
    if (tag) return base.substr(7);
  }
  return base;
}

PdfFontStore::~PdfFontStore() = default;

uintptr_t PdfFontStore::DocumentFont(uintptr_t pdf_document, const std::string& key, FontDesc desc) {
  // operator[] inserts the inner map and an empty slot on first use, so the font is built only
  // once per key.
  std::unique_ptr<FontObject>& slot = document_fonts_[pdf_document][key];
  if (!slot) {
    slot = std::make_unique<FontObject>();
    slot->name = desc.base;
    slot->font = std::make_unique<HostFont>(std::move(desc));
    slot->handle = handles_->Add(HandleKind::Font, slot.get(), HandleOwner::Host, "font " + key);
  }
  return slot->handle;
}

void PdfFontStore::DropDocument(uintptr_t pdf_document) {
  auto it = document_fonts_.find(pdf_document);
  if (it == document_fonts_.end()) return;
  for (auto& [key, font] : it->second) {
    // A font's substitute and CID handles are destroyed with it and removed from their maps.
    for (auto* handles : {&subst_handles_, &cid_handles_}) {
      auto found = handles->find(font->handle);
      if (found != handles->end()) {
        handles_->Destroy(found->second);
        handles->erase(found);
      }
    }
    handles_->Destroy(font->handle);
  }
  // Erasing the map frees the FontObjects, after their handles are destroyed.
  document_fonts_.erase(it);
}

size_t PdfFontStore::document_font_count(uintptr_t pdf_document) const {
  auto it = document_fonts_.find(pdf_document);
  return it == document_fonts_.end() ? 0 : it->second.size();
}

PdfObject* PdfFontStore::NewObject(PdfObject::Kind kind, const std::string& label) {
  // objects_ owns every PdfObject for the store's life, so the raw pointers handed out stay valid.
  objects_.push_back(std::make_unique<PdfObject>());
  PdfObject* object = objects_.back().get();
  object->kind = kind;
  object->handle = handles_->Add(HandleKind::PdfObject, object, HandleOwner::Host, label);
  return object;
}

PdfObject* PdfFontStore::PageDictionary(const Page& page, const std::shared_ptr<const FontTable>& table,
                                        const std::vector<std::string>& font_names) {
  auto it = page_dictionaries_.find(page.handle());
  // A page's first dictionary is returned on every later call, whatever table or font_names those
  // calls pass.
  if (it != page_dictionaries_.end()) return it->second;
  PdfObject* dictionary = NewObject(PdfObject::Kind::Dictionary, "page dictionary");
  // With no font names the dictionary has no Resources entry.
  if (!font_names.empty()) {
    PdfObject* resources = NewObject(PdfObject::Kind::Dictionary, "Resources dictionary");
    PdfObject* fonts = NewObject(PdfObject::Kind::Dictionary, "Font dictionary");
    for (const std::string& name : font_names) {
      PdfObject* font = NewObject(PdfObject::Kind::FontDictionary, "font dictionary " + name);
      font->table = table;
      font->font_name = name;
      PdfObject* reference = NewObject(PdfObject::Kind::Reference, "reference to font " + name);
      reference->target = font;
      fonts->entries.emplace_back(name, reference);
    }
    resources->entries.emplace_back("Font", fonts);
    dictionary->entries.emplace_back("Resources", resources);
  }
  page_dictionaries_[page.handle()] = dictionary;
  return dictionary;
}

void PdfFontStore::CountLoad(uintptr_t font) { ++loads_[font]; }

bool PdfFontStore::CountRelease(uintptr_t font) {
  auto it = loads_.find(font);
  if (it == loads_.end()) return false;
  // At zero the entry is erased, so loads() answers 0 and Unreleased leaves the font out.
  if (--it->second == 0) loads_.erase(it);
  return true;
}

int32_t PdfFontStore::loads(uintptr_t font) const {
  auto it = loads_.find(font);
  return it == loads_.end() ? 0 : it->second;
}

std::vector<std::pair<uintptr_t, int32_t>> PdfFontStore::Unreleased() const {
  // Pairs come in ascending handle order, as std::map keeps them.
  return {loads_.begin(), loads_.end()};
}

uintptr_t PdfFontStore::SubstHandle(uintptr_t font, FontObject* object) {
  uintptr_t& handle = subst_handles_[font];
  // operator[] inserts 0 for a new font, and 0 marks a handle not made yet.
  if (handle == 0) handle = handles_->Add(HandleKind::SubstFont, object, HandleOwner::Host, "substitute font");
  return handle;
}

uintptr_t PdfFontStore::CIDFontHandle(uintptr_t font, FontObject* object) {
  uintptr_t& handle = cid_handles_[font];
  if (handle == 0) handle = handles_->Add(HandleKind::CIDFont, object, HandleOwner::Host, "CID font");
  return handle;
}

}  // namespace hostsim
