/*
 * Decides which FreeType face draws a font that a page names, and fills a substitution record that
 * tells the outline code what to imitate. FindSubstitute cleans up the name and picks out the
 * symbol fonts, the standard fonts and any style words. It then tries installed font files, then
 * the system font info, whose enumerated names are looked up through FindInstalledFace, and
 * finally the built-in faces. FaceOfFont reads a chosen system font's bytes into the repository's
 * face cache. Standard faces and the two built-in substitutes are loaded on first use into the
 * mapper's fields and freed under the font lock at destruction.
 */
#include "graphics/font_mapper.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "graphics/font_names.h"
#include "graphics/font_repository.h"
#include "graphics/installed_fonts.h"

namespace {

// Twelve is both the count of standard text faces and the symbol face's index. So it marks "no
// standard face" and is also the boundary below which SubstituteBuiltIn hands back a standard
// face.
constexpr int32_t kNotStandard = 12;
constexpr int32_t kSymbolFace = 12;
constexpr int32_t kDingbatsFace = 13;
constexpr int32_t kSerifProgram = 14;
constexpr int32_t kSansProgram = 15;
// Pitch-and-family bits built from the PDF flags. The roman bit chooses the serif substitute in
// SubstituteBuiltIn.
constexpr int32_t kFamilyRoman = 0x10;
constexpr int32_t kFamilyScript = 0x40;
constexpr int32_t kFixedPitch = 1;
// Only this many leading bytes of a collection go into its checksum, which is part of its cache
// key.
constexpr int32_t kCollectionHead = 1024;

// AddFont also registers the PostScript name of any face for which this returns true.
bool HasHighByte(CZV_String8View name) {
  for (char c : name)
    if (static_cast<uint8_t>(c) > 0x80) return true;
  return false;
}

// Only spaces are dropped, so "Foo Bar Bold" becomes "FooBarBold"; hyphens and commas stay for the
// style parsing.
CZV_String8 WithoutBlanks(CZV_String8View name) {
  CZV_String8 out;
  for (char c : name)
    if (c != ' ') out += c;
  return out;
}

// The wrapping sum of the collection's first 1024 bytes as little-endian
// words; a shorter collection is summed over what it has.
uint32_t CollectionChecksum(const uint8_t* head, uint32_t size) {
  // Zero-filled, so a short head sums as if padded: the six bytes 01 00 00 00 02 00 give 1 + 2 =
  // 3.
  uint8_t block[kCollectionHead] = {};
  for (uint32_t i = 0; i < size && i < kCollectionHead; ++i) block[i] = head[i];
  uint32_t sum = 0;
  // The sum wraps modulo 2^32 because it is a uint32_t.
  for (int32_t i = 0; i < kCollectionHead; i += 4)
    sum += uint32_t{block[i]} | uint32_t{block[i + 1]} << 8 | uint32_t{block[i + 2]} << 16 |
           uint32_t{block[i + 3]} << 24;
  return sum;
}

}  // namespace

CZV_FontMapper::CZV_FontMapper(CZV_FontRepository* repository) : repository_(repository) {}

// The FreeType faces are released under the font lock, the same lock the face code holds while
// setting outline sizes. The provider is not owned, so it is only detached.
CZV_FontMapper::~CZV_FontMapper() {
  {
    CZV_LockGuard guard(ZV_GetFontLock());
    for (FT_Face& face : standard_faces_) {
      if (face) FT_Done_Face(face);
      face = nullptr;
    }
    if (sans_substitute_) FT_Done_Face(sans_substitute_);
    if (serif_substitute_) FT_Done_Face(serif_substitute_);
    sans_substitute_ = serif_substitute_ = nullptr;
  }
  if (system_font_info_) system_font_info_->Release();
  system_font_info_ = nullptr;
  FreeInstalledFonts();
  provider_ = nullptr;
}

// A null argument leaves the current info in place; otherwise the old info is Released before the
// new one is kept.
void CZV_FontMapper::SetSystemFontInfo(IZV_SystemFontInfo* info) {
  if (!info) return;
  if (system_font_info_) system_font_info_->Release();
  system_font_info_ = info;
}

// The unlocked test skips the lock in the common case. The second test under the mapper's own lock
// makes sure concurrent callers enumerate only once.
void CZV_FontMapper::EnsureEnumerated() {
  if (!system_font_info_ || enumerated_) return;
  CZV_LockGuard guard(this);
  if (enumerated_) return;
  system_font_info_->EnumerateFonts(this);
  enumerated_ = 1;
}

// The first face reported for each charset is remembered in first_faces_, which FindSubstitute
// uses as a last resort for that charset. installed_names_ and normalized_names_ always grow
// together, so one index serves both.
void CZV_FontMapper::AddFont(CZV_String8View face, int32_t charset) {
  if (!system_font_info_) return;
  if (charsets_.Find(charset) < 0) {
    charsets_.Add(charset);
    first_faces_.Add(CZV_String8(face));
  }
  // This returns after the charset bookkeeping, so a repeated face still registers a new charset.
  // Only an immediate repeat is skipped.
  if (face == last_added_face_.GetView()) return;
  if (HasHighByte(face)) {
    int32_t exact = 0;
    const CZV_String8 name(face);
    ZV_SystemFont font = system_font_info_->MapFont(0, false, ZV_CHARSET_DEFAULT, 0, name.c_str(), &exact);
    if (!font) return;
    const CZV_String8 postscript = GetPostScriptName(font);
    if (!postscript.IsEmpty()) {
      // The leading space marks an alias entry. The native name is added right after it, at index
      // + 1, and FindInstalledFace relies on that order.
      installed_names_.Add(CZV_String8(" ", postscript));
      normalized_names_.Add(ZV_NormalizeFaceName(postscript));
    }
    system_font_info_->DeleteFont(font);
  }
  installed_names_.Add(CZV_String8(face));
  normalized_names_.Add(ZV_NormalizeFaceName(face));
  last_added_face_ = face;
}

CZV_String8 CZV_FontMapper::GetPostScriptName(ZV_SystemFont font) {
  if (!system_font_info_) return CZV_String8();
  // First a size query with a null buffer, then a fill; a short read gives an empty name. The
  // allocation may fail and then returns null.
  const uint32_t size = system_font_info_->GetFontData(font, ZV_TAG_NAME, nullptr, 0);
  if (size == 0) return CZV_String8();
  uint8_t* table = static_cast<uint8_t*>(ZV_Allocate(size, 1, ZV_ALLOC_MAY_FAIL));
  if (!table) return CZV_String8();
  CZV_String8 name;
  if (system_font_info_->GetFontData(font, ZV_TAG_NAME, table, size) == size)
    name = ZV_FindNameRecord(table, size, 6);
  ZV_Release(table, 0);
  return name;
}

// The search runs from the end, so the latest reported face wins. A hit on a space-marked
// PostScript alias answers with the native name that follows it.
CZV_String8 CZV_FontMapper::FindInstalledFace(CZV_String8View normalized_name) {
  EnsureEnumerated();
  for (int32_t i = installed_names_.GetSize() - 1; i >= 0; --i) {
    if (normalized_names_[i] != normalized_name) continue;
    const CZV_String8& entry = installed_names_[i];
    if (entry.GetLength() > 0 && entry[0] == ' ')
      return i + 1 < installed_names_.GetSize() ? installed_names_[i + 1] : CZV_String8();
    return entry;
  }
  return CZV_String8();
}

// A failed load leaves the slot null, so the load is retried on the next call.
FT_Face CZV_FontMapper::StandardFace(int32_t index) {
  if (index < 0 || index >= 14) return nullptr;
  if (!standard_faces_[index] && repository_) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (repository_->GetStandardFontData(index, &data, &size))
      standard_faces_[index] = repository_->LoadFaceFromMemory(data, size, 0);
  }
  return standard_faces_[index];
}

// Indices 12 and above, including kNotStandard, get a substitute marked multiple master so the
// outlines can imitate weight and width. The serif substitute scales the weight by 4/5, so 700
// becomes 560. A weight of 0 keeps the record's weight.
FT_Face CZV_FontMapper::SubstituteBuiltIn(ZV_SubstRecord* record, int32_t index, int32_t italic_angle,
                                          int32_t weight, int32_t pitch_family) {
  if (index < kNotStandard) return StandardFace(index);
  record->flags |= ZV_SUBST_MULTIPLE_MASTER;
  record->italic_angle = italic_angle;
  if (weight != 0) record->weight = weight;
  FT_Face* slot = &sans_substitute_;
  int32_t program = kSansProgram;
  if (pitch_family & kFamilyRoman) {
    record->weight = record->weight * 4 / 5;
    record->family = "Zelvo Serif";
    slot = &serif_substitute_;
    program = kSerifProgram;
  } else {
    record->family = "Zelvo Sans";
  }
  if (!*slot && repository_) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (repository_->GetStandardFontData(program, &data, &size))
      *slot = repository_->LoadFaceFromMemory(data, size, 0);
  }
  return *slot;
}

FT_Face CZV_FontMapper::FindSubstitute(CZV_String8View name, bool vertical, uint32_t pdf_flags, int32_t weight,
                                       int32_t italic_angle, int32_t code_page, ZV_SubstRecord* record) {
  if (!record) return nullptr;
  // 1-3: the working name.
  if (!(pdf_flags & ZV_PDFFONT_WEIGHT_VALID)) {
    weight = 400;
    italic_angle = 0;
  }
  CZV_String8 working = WithoutBlanks(name);
  // A vertical name starting with '@' loses only the '@'. The rest keeps its spaces because it is
  // taken from the original name.
  if (vertical && name.GetLength() > 0 && name[0] == '@')
    working = CZV_String8(CZV_String8View(name.GetPtr() + 1, name.GetLength() - 1));
  ZV_AliasToStandardName(working);
  // 4: the symbol fonts.
  if (working == CZV_String8View("Symbol") && !vertical) {
    record->family = "Zelvo Symbol";
    record->flags |= ZV_SUBST_NOT_HONOURED;
    record->charset = ZV_CHARSET_SYMBOL;
    return StandardFace(kSymbolFace);
  }
  if (working == CZV_String8View("ZapfDingbats")) {
    record->family = "Zelvo Dingbats";
    record->flags |= ZV_SUBST_NOT_HONOURED;
    record->charset = ZV_CHARSET_SYMBOL;
    return StandardFace(kDingbatsFace);
  }
  // 5-6: family and style text.
  CZV_String8 family, style;
  bool has_style = false;
  // A comma splits the family from the style text, and the family part goes through the alias
  // table again.
  const int32_t comma = working.Find(',');
  if (comma >= 0) {
    family = working.Left(comma);
    ZV_AliasToStandardName(family);
    style = working.Mid(comma + 1);
    has_style = true;
  } else {
    family = working;
  }
  // The standard index comes from an exact, case-sensitive match against the first twelve names
  // only.
  int32_t standard = kNotStandard;
  for (int32_t i = 0; i < kNotStandard; ++i) {
    if (family == CZV_String8View(kZV_StandardFontNames[i])) {
      standard = i;
      break;
    }
  }
  int32_t pitch_family = 0;
  bool italic = false;
  uint32_t style_bits = 0;
  bool hyphen_split = false;
  // 7: style from the name.
  if (standard == kNotStandard) {
    // A hyphen splits off the style only when there was no comma. Otherwise a trailing style word
    // is cut, so "FooBold" becomes "Foo" with the bold bit and "FooRegular" becomes "Foo" with no
    // bits.
    const int32_t hyphen = family.ReverseFind('-');
    if (comma < 0 && hyphen >= 0) {
      style = family.Mid(hyphen + 1);
      family = family.Left(hyphen);
      has_style = true;
      hyphen_split = true;
    } else {
      const int32_t word = ZV_MatchStyleSuffix(family, ZV_StyleMatch::Suffix);
      static const int32_t kWordLength[5] = {4, 6, 10, 3, 7};
      static const uint32_t kWordBits[5] = {ZV_STYLE_BOLD, ZV_STYLE_ITALIC, ZV_STYLE_BOLD | ZV_STYLE_ITALIC, 0, 0};
      if (word >= 0) {
        family = family.Left(family.GetLength() - kWordLength[word]);
        style_bits |= kWordBits[word];
      }
    }
    if (pdf_flags & ZV_PDFFONT_SERIF) pitch_family |= kFamilyRoman;
    if (pdf_flags & ZV_PDFFONT_SCRIPT) pitch_family |= kFamilyScript;
    if (pdf_flags & ZV_PDFFONT_FIXED_PITCH) pitch_family |= kFixedPitch;
    style_bits |= ZV_ArialBlackStyle(family);
  } else {
    // Each group of four standard names runs regular, bold, bold-italic, italic, hence index % 4.
    // Indices 0-3 are fixed pitch, 8-11 roman, 4-7 neither.
    static const uint32_t kIndexBits[4] = {0, ZV_STYLE_BOLD, ZV_STYLE_BOLD | ZV_STYLE_ITALIC, ZV_STYLE_ITALIC};
    style_bits = kIndexBits[standard % 4];
    if (standard < 4) pitch_family = kFixedPitch;
    else if (standard >= 8) pitch_family = kFamilyRoman;
  }
  // 8: the style text, piece by piece.
  bool accepted = true;
  // Style text is read piece by piece between commas. The first piece must begin with a style
  // word, so "Foo-" with its empty style is rejected. A second bold gives black. An italic piece
  // ends the scan and is rejected after a bold, so "Bold,Italic" reverts to the working name.
  if (has_style) {
    bool bold_before = false;
    int32_t start = 0;
    for (int32_t piece = 0; start <= style.GetLength(); ++piece) {
      int32_t end = style.Find(',', start);
      if (end < 0) end = style.GetLength();
      const CZV_String8View text(style.c_str() + start, end - start);
      const int32_t word = ZV_MatchStyleSuffix(text, ZV_StyleMatch::Prefix);
      if (piece == 0 && word < 0) {
        accepted = false;
        break;
      }
      if (word == 0) {
        style_bits |= (style_bits & ZV_STYLE_BOLD) ? ZV_STYLE_BLACK : ZV_STYLE_BOLD;
        bold_before = true;
      } else if (word == 2) {
        style_bits |= (style_bits & ZV_STYLE_BOLD) ? (ZV_STYLE_BLACK | ZV_STYLE_ITALIC)
                                                   : (ZV_STYLE_BOLD | ZV_STYLE_ITALIC);
        bold_before = true;
      } else if (word == 1) {
        if (bold_before) accepted = false;
        else style_bits |= ZV_STYLE_ITALIC;
        break;
      }
      start = end + 1;
    }
    if (!accepted) {
      family = working;
      standard = kNotStandard;
    }
  }
  // 9: weight and italic.
  const int32_t requested_weight = weight ? weight : 400;
  if (style_bits) {
    weight = ZV_StyleWeight(style_bits);
    if (style_bits & ZV_STYLE_ITALIC) italic = true;
  }
  // 10: charset.
  int32_t charset = ZV_CHARSET_ANSI;
  bool cjk = false;
  // A code page decides the charset. Otherwise only a non-standard font flagged symbolic gets the
  // symbol charset, and everything else is ANSI.
  if (code_page) {
    charset = ZV_CodePageToCharset(code_page);
    cjk = ZV_IsCjkCharset(charset);
  } else if (standard == kNotStandard && (pdf_flags & ZV_PDFFONT_SYMBOLIC)) {
    charset = ZV_CHARSET_SYMBOL;
  }
  // 11: installed font files.
  if (ZV_InstalledFont* installed = FindBestInstalledFont(weight, italic, charset, pitch_family, family)) {
    if (installed->face) {
      record->family = installed->family;
      record->charset = charset;
      if (charset != ZV_CHARSET_SYMBOL) record->flags |= ZV_SUBST_CHARSET_CHOICE;
      record->italic_angle = italic_angle;
      if (weight != 0) record->weight = weight;
      return installed->face;
    }
  }
  // 12: no system fonts.
  if (!system_font_info_) {
    record->flags |= ZV_SUBST_NOT_HONOURED;
    return SubstituteBuiltIn(record, standard, italic_angle, requested_weight, pitch_family);
  }
  // 13: the system's fonts.
  family = ZV_ScriptFontName(family, style_bits);
  CZV_String8 found = FindInstalledFace(ZV_NormalizeFaceName(family));
  // The working name is retried only when the family was shortened by a cut style word or a
  // rejected style, never after a comma or an accepted hyphen split.
  if (found.IsEmpty() && family != working.GetView() && comma < 0 && !(hyphen_split && accepted))
    found = FindInstalledFace(ZV_NormalizeFaceName(working));
  // A known face or standard font drops the caller's angle and takes its weight from the style
  // words alone.
  if (!found.IsEmpty() || standard < kNotStandard) {
    italic_angle = 0;
    weight = ZV_StyleWeight(style_bits);
    record->flags |= ZV_SUBST_KNOWN_FACE;
    if (!found.IsEmpty()) family = found;
    if (standard < kNotStandard) {
      // Only a regular standard index moves to its styled variant: index 4 with bold and italic
      // becomes 6.
      if (style_bits && standard % 4 == 0) {
        const bool bold = style_bits & ZV_STYLE_BOLD, slanted = style_bits & ZV_STYLE_ITALIC;
        standard += bold && slanted ? 2 : bold ? 1 : slanted ? 3 : 0;
      }
      bool served = false;
      // A repository override serves the standard face directly. If that face fails to load, the
      // found name is kept and the record is flagged. Without an override, the standard name
      // itself is sent to MapFont.
      if (repository_ && repository_->HasStandardFontOverride(standard)) {
        if (FT_Face face = StandardFace(standard)) return face;
        record->flags |= ZV_SUBST_NOT_HONOURED;
        served = true;
      }
      if (!served) {
        family = kZV_StandardFontNames[standard];
        record->flags |= ZV_SUBST_NOT_HONOURED;
      }
    }
  } else if (cjk) {
    record->cjk_substitute = 1;
    record->cjk_weight = style_bits ? weight : 400;
    record->cjk_italic = (style_bits & ZV_STYLE_ITALIC) ? 1 : 0;
    if (pdf_flags & ZV_PDFFONT_ITALIC) italic = true;
  } else {
    // Unless ZV_IsMyriadPro matches (and clears the roman bit), the weight goes back to the
    // requested one and italic follows a nonzero angle.
    if (!ZV_IsMyriadPro(family, &pitch_family)) {
      weight = requested_weight;
      italic = italic_angle != 0;
    }
    if (pdf_flags & ZV_PDFFONT_ITALIC) italic = true;
  }
  // The exact flag starts at 1 when an installed face was found; MapFont can change it.
  int32_t exact = found.IsEmpty() ? 0 : 1;
  ZV_SystemFont font =
      system_font_info_->MapFont(weight, italic, charset, pitch_family, family.c_str(), &exact);
  if (exact) record->flags |= ZV_SUBST_KNOWN_FACE;
  if (!font) {
    if (cjk) {
      weight = requested_weight;
      italic = italic_angle != 0;
    }
    if (!found.IsEmpty()) {
      font = system_font_info_->GetFontByFace(found.c_str());
    } else if (charset == ZV_CHARSET_SYMBOL) {
      record->flags |= ZV_SUBST_CHARSET_CHOICE;
      // The retry drops the symbolic flag and the code page, so its charset is ANSI and it cannot
      // recurse again.
      return FindSubstitute(family, vertical, pdf_flags & ~ZV_PDFFONT_SYMBOLIC, weight, italic_angle, 0, record);
    } else if (charset == ZV_CHARSET_ANSI) {
      record->flags |= ZV_SUBST_NOT_HONOURED;
    } else {
      // The first enumerated face of that charset is tried. If it cannot be fetched, null is
      // returned without trying the built-in faces; if the charset was never enumerated, the
      // built-in faces are used.
      const int32_t at = charsets_.Find(charset);
      if (at >= 0) {
        font = system_font_info_->GetFontByFace(first_faces_[at].c_str());
        if (!font) return nullptr;
      }
    }
  }
  if (font) return FaceOfFont(font, working, charset, weight, italic, italic_angle, record);
  return SubstituteBuiltIn(record, standard, italic_angle, requested_weight, pitch_family);
}

// The caller's name is overwritten with the system face name. A default charset is replaced by the
// font's own. The handle is deleted on every exit.
FT_Face CZV_FontMapper::FaceOfFont(ZV_SystemFont font, CZV_String8& name, int32_t charset, int32_t weight,
                                   bool italic, int32_t italic_angle, ZV_SubstRecord* record) {
  IZV_SystemFontInfo* info = system_font_info_;
  record->system_font_value = info->GetSubstRecordValue(font);
  info->GetFaceName(font, name);
  if (charset == ZV_CHARSET_DEFAULT) info->GetFontCharset(font, charset);
  // Two size queries with null buffers: the collection under the collection tag, and the single
  // font under tag 0. If both are zero, there is nothing to load.
  const uint32_t collection_size = info->GetFontData(font, ZV_TAG_TTCF, nullptr, 0);
  const uint32_t font_size = info->GetFontData(font, 0, nullptr, 0);
  if (collection_size == 0 && font_size == 0) {
    info->DeleteFont(font);
    return nullptr;
  }
  FT_Face face = nullptr;
  if (collection_size == 0) {
    // Single fonts are cached by name, weight and italic. A newly read block goes to the cache on
    // success and is released here only on failure.
    face = repository_->FindCachedFace(name, weight, italic, nullptr);
    if (!face) {
      uint8_t* data = static_cast<uint8_t*>(ZV_Allocate(font_size, 1, ZV_ALLOC_MAY_FAIL));
      if (data && info->GetFontData(font, 0, data, font_size) == font_size) {
        face = repository_->AddCachedFace(name, weight, italic, data, font_size, info->GetFaceIndex(font));
      } else {
        ZV_Release(data, 0);
      }
    }
  } else {
    uint8_t head[kCollectionHead];
    const uint32_t head_size = info->GetFontData(font, ZV_TAG_TTCF, head, kCollectionHead);
    const uint32_t checksum = CollectionChecksum(head, head_size);
    // The key offset is the collection size minus the font size: 100000 and 30000 give 70000. A
    // new copy is read only when the font is no larger than the collection.
    const uint32_t face_offset = collection_size - font_size;
    face = repository_->FindCachedCollectionFace(collection_size, checksum, face_offset, nullptr);
    if (!face && font_size <= collection_size) {
      uint8_t* data = static_cast<uint8_t*>(ZV_Allocate(collection_size, 1, ZV_ALLOC_MAY_FAIL));
      if (data && info->GetFontData(font, ZV_TAG_TTCF, data, collection_size) == collection_size) {
        face = repository_->AddCachedCollection(collection_size, checksum, data, face_offset);
      } else {
        ZV_Release(data, 0);
      }
    }
  }
  if (!face) {
    info->DeleteFont(font);
    return nullptr;
  }
  record->family = name;
  record->charset = charset;
  // The record's weight is set only when it differs from the face's own bold state, which counts
  // as 700 or 400.
  const int32_t face_weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  if (weight != face_weight) record->weight = weight;
  if (italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
    // A synthetic slant defaults to -12 when no angle was given. Angles strictly between -5 and 5
    // become 0, so 3 gives no slant while -12 stays.
    int32_t angle = italic_angle == 0 ? -12 : italic_angle;
    if (angle > -5 && angle < 5) angle = 0;
    record->italic_angle = angle;
  }
  info->DeleteFont(font);
  return face;
}
