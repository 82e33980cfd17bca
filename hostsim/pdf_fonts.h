// PDF documents as the host's font calls see them: the fonts a PDF document
// makes (standard and system fonts, kept as long as the document), the page
// dictionaries whose Resources/Font entries lead to the document's fonts, and
// the count of fonts the plug-in loaded from those dictionaries.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/fonts.h"
#include "hostsim/handles.h"
#include "hostsim/registries.h"
#include "pagewright/host/host_types.h"

namespace hostsim {

class Page;

// An object of a PDF document: a dictionary (entries in order), a reference
// to another object, a font dictionary naming a font of the document, a name
// or an array.
struct PdfObject {
  enum class Kind { Dictionary, Reference, FontDictionary, Name, Array };
  Kind kind = Kind::Dictionary;
  std::vector<std::pair<std::string, PdfObject*>> entries;  // a dictionary's
  PdfObject* target = nullptr;                              // a reference's
  std::shared_ptr<const FontTable> table;                   // a font dictionary's font:
  std::string font_name;                                    //   an entry of the table, or a bare name
  std::string name;                                         // a name's text, without the slash
  std::vector<PdfObject*> items;                            // an array's
  uintptr_t handle = 0;
};

// What a system font is made from: the face matched in the platform's font
// catalogue, a simple or composite font by charset, the styled face only when
// the family has one. False when no face of the catalogue answers the name.
bool DescribeWindowsFont(const std::u16string& face_name, int32_t weight, bool italic, int32_t charset,
                         bool vertical, FontDesc* desc);

// The font's name as HostFontGetFamilyName gives it: its base without a
// subset tag.
std::string FamilyNameOf(const FontDesc& desc);

class PdfFontStore {
 public:
  explicit PdfFontStore(HandleTable* handles) : handles_(handles) {}
  ~PdfFontStore();
  PdfFontStore(const PdfFontStore&) = delete;
  PdfFontStore& operator=(const PdfFontStore&) = delete;

  // The PDF document's font for a request key, made from the description on
  // first need; the same key answers the same handle while it lives.
  uintptr_t DocumentFont(uintptr_t pdf_document, const std::string& key, FontDesc desc);
  // Forgets a destroyed scratch document and its fonts (their handles die).
  void DropDocument(uintptr_t pdf_document);
  size_t document_font_count(uintptr_t pdf_document) const;

  // The page's dictionary, built on first need from its "fonts" list.
  PdfObject* PageDictionary(const Page& page, const std::shared_ptr<const FontTable>& table,
                            const std::vector<std::string>& font_names);

  // Loads from dictionaries, counted per font handle.
  void CountLoad(uintptr_t font);
  // False (nothing changed) when the font has no load left to give back.
  bool CountRelease(uintptr_t font);
  int32_t loads(uintptr_t font) const;
  // Every font with loads left: (handle, count).
  std::vector<std::pair<uintptr_t, int32_t>> Unreleased() const;
  void ForgetLoads() { loads_.clear(); }

  // The handle naming a font's substitute face or its CID font, the host's,
  // made once per font.
  uintptr_t SubstHandle(uintptr_t font, FontObject* object);
  uintptr_t CIDFontHandle(uintptr_t font, FontObject* object);

 private:
  PdfObject* NewObject(PdfObject::Kind kind, const std::string& label);

  HandleTable* handles_;
  std::map<uintptr_t, std::map<std::string, std::unique_ptr<FontObject>>> document_fonts_;
  std::vector<std::unique_ptr<PdfObject>> objects_;
  std::map<uintptr_t, PdfObject*> page_dictionaries_;
  std::map<uintptr_t, int32_t> loads_;
  std::map<uintptr_t, uintptr_t> subst_handles_;
  std::map<uintptr_t, uintptr_t> cid_handles_;
};

}  // namespace hostsim
