/*
 * Fills the process's font catalogue from fontconfig and answers queries on it.
 * ReadFontconfigFamilies walks every listed file and merges its English family names, ignoring
 * ASCII case, into Family records; FaceOf turns each record into a FontFace with its charsets,
 * type and most regular file. LoadSystemFaces adds those faces, then a copy of a Debian face under
 * each Windows name, then the fallbacks. Enumerate, FindFace and FallbackFace read the stored
 * faces; FacesShowing asks fontconfig once per character and caches the answer in showing_, which
 * every change to faces_ empties. Memory faces live in their own map and only FindFace sees them.
 */
#include "platform/font_catalogue.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/fontconfig_config.h"
#include "platform/unicode.h"

namespace platform {

// One language a charset's script needs; a face covers the charset when
// fontconfig finds the language among those of any file of the face.
const CharsetLanguage kCharsetLanguages[14] = {
    {kCharsetAnsi, "de"},       {kCharsetEastEurope, "cs"}, {kCharsetRussian, "ru"},
    {kCharsetGreek, "el"},      {kCharsetTurkish, "tr"},    {kCharsetHebrew, "he"},
    {kCharsetArabic, "ar"},     {kCharsetBaltic, "lt"},     {kCharsetVietnamese, "vi"},
    {kCharsetThai, "th"},       {kCharsetShiftJis, "ja"},   {kCharsetHangul, "ko"},
    {kCharsetGb2312, "zh-cn"},  {kCharsetChineseBig5, "zh-tw"},
};

// Each entry copies the whole face named in its second column under the Windows name, and
// LoadSystemFaces skips an entry whose face is absent. A non-zero charset replaces the copy's
// charsets with that charset and ANSI.
const WindowsFontName kWindowsFontNames[16] = {
    {u"Arial", u"Liberation Sans", 0},
    {u"Times New Roman", u"Liberation Serif", 0},
    {u"Courier New", u"Liberation Mono", 0},
    {u"Verdana", u"DejaVu Sans", 0},
    {u"Tahoma", u"DejaVu Sans", 0},
    {u"MS Mincho", u"WenQuanYi Micro Hei Mono", kCharsetShiftJis},
    {u"MS PMincho", u"WenQuanYi Micro Hei", kCharsetShiftJis},
    {u"MS Gothic", u"WenQuanYi Micro Hei Mono", kCharsetShiftJis},
    {u"MS PGothic", u"WenQuanYi Micro Hei", kCharsetShiftJis},
    {u"MS UI Gothic", u"WenQuanYi Micro Hei", kCharsetShiftJis},
    {u"SimSun", u"WenQuanYi Micro Hei Mono", kCharsetGb2312},
    {u"SimHei", u"WenQuanYi Micro Hei", kCharsetGb2312},
    {u"MingLiU", u"WenQuanYi Micro Hei Mono", kCharsetChineseBig5},
    {u"PMingLiU", u"WenQuanYi Micro Hei", kCharsetChineseBig5},
    {u"Gulim", u"WenQuanYi Micro Hei", kCharsetHangul},
    {u"Batang", u"WenQuanYi Micro Hei Mono", kCharsetHangul},
};

namespace {

// The system's default faces of each script.
const std::pair<uint8_t, const char16_t*> kDefaultFallbacks[] = {
    {kCharsetShiftJis, u"MS Gothic"}, {kCharsetHangul, u"Gulim"},      {kCharsetGb2312, u"SimSun"},
    {kCharsetChineseBig5, u"MingLiU"}, {kCharsetSymbol, u"Standard Symbols PS"},
};

bool IsCjkCharset(uint8_t charset) {
  return charset == kCharsetShiftJis || charset == kCharsetHangul || charset == kCharsetGb2312 ||
         charset == kCharsetChineseBig5;
}

// Only ASCII letters are folded, so "arial" finds "Arial", both when families are merged and in
// every lookup.
bool SameName(const std::u16string& a, const std::u16string& b) { return EqualsIgnoreAsciiCase(a, b); }

// A family as the files fontconfig lists give it.
struct Family {
  std::u16string name;
  bool covers[std::size(kCharsetLanguages)] = {};
  bool type1 = false;
  bool outline = false;
  std::string file;
  int32_t index = 0;
  // Starts at INT32_MAX for a new family, so the family's first file with a path is always taken.
  // A later file replaces it only when strictly nearer.
  int file_style = 0;  // how far the file lies from the regular upright style
};

// The regular upright file stands for its family (a face name opens the
// regular style), whatever order fontconfig lists the files in.
int StyleDistance(FcPattern* font) {
  // Missing properties count as regular. Slant weighs ten times as much as weight or width. With
  // fontconfig's values (regular 80, bold 200, roman 0, italic 100), a bold upright file scores
  // 120 and a regular italic one 1000, so the bold file is preferred.
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  int width = FC_WIDTH_NORMAL;
  FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &slant);
  FcPatternGetInteger(font, FC_WIDTH, 0, &width);
  return std::abs(weight - FC_WEIGHT_REGULAR) + std::abs(slant - FC_SLANT_ROMAN) * 10 +
         std::abs(width - FC_WIDTH_NORMAL);
}

// Charsets follow kCharsetLanguages order, and a family covering none becomes a symbol face. Any
// Type 1 file makes the face a device font; otherwise any outline file makes it TrueType, and
// failing that it is raster.
FontFace FaceOf(const Family& family) {
  FontFace face;
  face.name = family.name;
  for (size_t i = 0; i < std::size(kCharsetLanguages); ++i) {
    if (family.covers[i]) face.charsets.push_back(kCharsetLanguages[i].charset);
  }
  if (face.charsets.empty()) face.charsets.push_back(kCharsetSymbol);
  face.type = family.type1 ? FontType::Device : family.outline ? FontType::TrueType : FontType::Raster;
  face.file = family.file;
  face.index = family.index;
  return face;
}

// Returns an empty list when there is no configuration or a fontconfig object cannot be made.
std::vector<Family> ReadFontconfigFamilies() {
  std::vector<Family> families;
  // The process's configuration: loading a second one reads every cache again.
  FcConfig* config = ProcessFontConfiguration();
  if (config == nullptr) return families;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FONTFORMAT, FC_LANG, FC_FILE, FC_INDEX, FC_OUTLINE, FC_WEIGHT,
                       FC_SLANT, FC_WIDTH, nullptr);
  FcFontSet* set = pattern != nullptr && objects != nullptr ? FcFontList(config, pattern, objects) : nullptr;
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    FcBool outline = FcTrue;
    int index = 0;
    FcPatternGetString(font, FC_FONTFORMAT, 0, &format);
    FcPatternGetString(font, FC_FILE, 0, &file);
    FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcLangSet* languages = nullptr;
    FcPatternGetLangSet(font, FC_LANG, 0, &languages);
    const bool type1 = format != nullptr && std::strcmp(reinterpret_cast<const char*>(format), "Type 1") == 0;
    // Every English (or untagged) family name of the file names the face.
    for (int n = 0;; ++n) {
      FcChar8* name = nullptr;
      if (FcPatternGetString(font, FC_FAMILY, n, &name) != FcResultMatch) break;
      FcChar8* language = nullptr;
      // A name tagged with another language is skipped; a name with no language tag is kept.
      if (FcPatternGetString(font, FC_FAMILYLANG, n, &language) == FcResultMatch &&
          std::strcmp(reinterpret_cast<const char*>(language), "en") != 0) {
        continue;
      }
      const std::u16string family_name = Utf16FromUtf8(reinterpret_cast<const char*>(name));
      // The search is linear and uses SameName, so files of one family listed apart, or names
      // differing only in ASCII case, merge into one record.
      auto it = std::find_if(families.begin(), families.end(),
                             [&](const Family& f) { return SameName(f.name, family_name); });
      const int style = StyleDistance(font);
      if (it == families.end()) {
        families.emplace_back();
        families.back().name = family_name;
        it = families.end() - 1;
        it->file_style = INT32_MAX;
      }
      if (file != nullptr && style < it->file_style) {
        it->file = reinterpret_cast<const char*>(file);
        it->index = index;
        it->file_style = style;
      }
      for (size_t l = 0; l < std::size(kCharsetLanguages) && languages != nullptr; ++l) {
        const auto* tag = reinterpret_cast<const FcChar8*>(kCharsetLanguages[l].language);
        // Only an exact FcLangEqual match counts, so a file that has "zh-tw" does not cover the
        // "zh-cn" charset.
        if (FcLangSetHasLang(languages, tag) == FcLangEqual) it->covers[l] = true;
      }
      // A family with Type 1 files is the printer's (device) font.
      it->type1 = it->type1 || type1;
      it->outline = it->outline || outline == FcTrue;
    }
  }
  if (set != nullptr) FcFontSetDestroy(set);
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  return families;
}

}  // namespace

bool HasVerticalForms(const FontFace& face) {
  return std::any_of(face.charsets.begin(), face.charsets.end(), IsCjkCharset);
}

FontCatalogue& FontCatalogue::System() {
  // Built once on the first call, as a function-local static that is initialised once even across
  // threads, and never deleted.
  static FontCatalogue* catalogue = [] {
    auto* made = new FontCatalogue();
    made->LoadSystemFaces();
    return made;
  }();
  return *catalogue;
}

// Walks faces in catalogue order. Each face gives its plain name and then, if it is CJK, its "@"
// name, and each name is reported once per covered charset. For MS Gothic with charsets {128, 0},
// an empty name and kCharsetDefault give MS Gothic/128, MS Gothic/0, @MS Gothic/128 and @MS
// Gothic/0.
int32_t FontCatalogue::Enumerate(const std::u16string& face, uint8_t charset,
                                 const std::function<bool(const EnumeratedFont&)>& callback) const {
  int32_t answer = 1;
  for (const FontFace& known : faces_) {
    for (const bool vertical : {false, true}) {
      if (vertical && !HasVerticalForms(known)) continue;
      const std::u16string name = vertical ? u"@" + known.name : known.name;
      if (!face.empty() && !SameName(face, name)) continue;
      for (uint8_t covered : known.charsets) {
        if (charset != kCharsetDefault && charset != covered) continue;
        answer = callback(EnumeratedFont{name, covered, known.type}) ? 1 : 0;
        if (answer == 0) return 0;
      }
    }
  }
  return answer;
}

const FontFace* FontCatalogue::FindFace(const std::u16string& name) const {
  const std::u16string plain = !name.empty() && name[0] == u'@' ? name.substr(1) : name;
  for (const FontFace& face : faces_) {
    // An "@" name matches only a face with vertical forms. "@Arial" strips to "Arial", the lengths
    // differ and Arial has no CJK charset, so it is skipped. Catalogue faces are searched before
    // memory faces and so win on a shared name.
    if (SameName(face.name, plain) && (plain.size() == name.size() || HasVerticalForms(face))) return &face;
  }
  for (const auto& [handle, face] : memory_faces_) {
    if (SameName(face.name, plain)) return &face;
  }
  return nullptr;
}

// Gives the charset's own fallback, else the ANSI one, else empty. After LoadSystemFaces, Greek
// has no entry of its own and gets Arial.
std::u16string FontCatalogue::FallbackFace(uint8_t charset) const {
  const auto it = fallbacks_.find(charset);
  if (it != fallbacks_.end()) return it->second;
  const auto latin = fallbacks_.find(kCharsetAnsi);
  return latin != fallbacks_.end() ? latin->second : std::u16string();
}

// On the first call for a character, fontconfig lists every file whose charset holds it, and
// files[i] and styles[i] always describe the same file. If a fontconfig object cannot be made, the
// answer is empty and is cached as well.
std::vector<std::u16string> FontCatalogue::FacesShowing(char32_t character, size_t most) const {
  auto known = showing_.find(character);
  if (known == showing_.end()) {
    // Files, not families: the catalogue's faces may stand on any of them.
    std::vector<std::pair<std::string, int32_t>> files;
    // A styled file's family and style, for a file no face stands on.
    struct StyledFile {
      std::vector<std::u16string> families;
      bool bold = false, italic = false;
    };
    std::vector<StyledFile> styles;
    FcConfig* config = ProcessFontConfiguration();
    FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
    FcCharSet* wanted = pattern != nullptr ? FcCharSetCreate() : nullptr;
    FcObjectSet* objects =
        wanted != nullptr ? FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FAMILYLANG, FC_WEIGHT, FC_SLANT, nullptr)
                          : nullptr;
    FcFontSet* set = nullptr;
    if (objects != nullptr && FcCharSetAddChar(wanted, character) && FcPatternAddCharSet(pattern, FC_CHARSET, wanted)) {
      set = FcFontList(config, pattern, objects);
    }
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      files.emplace_back(reinterpret_cast<const char*>(file), index);
      StyledFile style;
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
      // Demibold or heavier counts as bold. Any slant other than roman, oblique included, counts
      // as italic.
      style.bold = weight >= FC_WEIGHT_DEMIBOLD;
      style.italic = slant != FC_SLANT_ROMAN;
      for (int n = 0;; ++n) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) != FcResultMatch) break;
        FcChar8* language = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILYLANG, n, &language) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(language), "en") != 0) {
          continue;
        }
        style.families.push_back(Utf16FromUtf8(reinterpret_cast<const char*>(name)));
      }
      styles.push_back(std::move(style));
    }
    if (set != nullptr) FcFontSetDestroy(set);
    if (objects != nullptr) FcObjectSetDestroy(objects);
    if (wanted != nullptr) FcCharSetDestroy(wanted);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    std::vector<std::u16string> faces;
    std::vector<std::pair<std::string, int32_t>> named;
    // Catalogue faces come first, one per file and index. Arial and Liberation Sans share a file,
    // and families are added before Windows names, so only Liberation Sans is listed.
    for (const FontFace& face : faces_) {
      const std::pair<std::string, int32_t> file(face.file, face.index);
      if (face.file.empty() || std::find(files.begin(), files.end(), file) == files.end() ||
          std::find(named.begin(), named.end(), file) != named.end()) {
        continue;
      }
      named.push_back(file);
      faces.push_back(face.name);
    }
    // A glyph only a bold or italic file of a family has: the family's face
    // with that style, as a styled system font is named ("Name,Bold"), so
    // that the styled file is the one opened.
    for (size_t i = 0; i < files.size(); ++i) {
      const StyledFile& style = styles[i];
      if (!style.bold && !style.italic) continue;
      if (std::find(named.begin(), named.end(), files[i]) != named.end()) continue;
      for (const std::u16string& family : style.families) {
        const FontFace* face = FindFace(family);
        if (face == nullptr || face->file.empty()) continue;
        std::u16string name = face->name + (style.bold && style.italic ? u",BoldItalic"
                                            : style.bold                ? u",Bold"
                                                                        : u",Italic");
        if (std::find(faces.begin(), faces.end(), name) == faces.end()) faces.push_back(std::move(name));
        named.push_back(files[i]);
        break;
      }
    }
    // Bounded: a text asks about few characters, a hostile one about many.
    if (showing_.size() >= 4096) showing_.clear();
    known = showing_.emplace(character, std::move(faces)).first;
  }
  const std::vector<std::u16string>& faces = known->second;
  // Copies at most `most` names from the cached list; a `most` of 0 gives an empty list.
  return std::vector<std::u16string>(faces.begin(), faces.begin() + static_cast<ptrdiff_t>(std::min(most, faces.size())));
}

// Removing first keeps names unique under SameName. The new face goes to the end, so a replaced
// face moves to the end of enumeration order.
void FontCatalogue::AddFace(FontFace face) {
  RemoveFace(face.name);
  showing_.clear();
  faces_.push_back(std::move(face));
}

bool FontCatalogue::RemoveFace(const std::u16string& name) {
  const auto it =
      std::find_if(faces_.begin(), faces_.end(), [&](const FontFace& face) { return SameName(face.name, name); });
  if (it == faces_.end()) return false;
  faces_.erase(it);
  showing_.clear();
  return true;
}

void FontCatalogue::SetFallbackFace(uint8_t charset, std::u16string face) { fallbacks_[charset] = std::move(face); }

// Handles count up from 1 and are never reused, even after Clear, so 0 is never returned. showing_
// is kept because FacesShowing does not ask about memory faces.
uintptr_t FontCatalogue::AddMemoryFace(FontFace face) {
  const uintptr_t handle = next_memory_handle_++;
  memory_faces_.emplace(handle, std::move(face));
  return handle;
}

bool FontCatalogue::RemoveMemoryFace(uintptr_t handle) { return memory_faces_.erase(handle) != 0; }

void FontCatalogue::Clear() {
  faces_.clear();
  showing_.clear();
  fallbacks_.clear();
  memory_faces_.clear();
}

// Families must be added before the Windows names, so FindFace can reach their Debian faces. An
// installed family that already bears a Windows name is replaced by the copy through AddFace.
void FontCatalogue::LoadSystemFaces() {
  Clear();
  for (const Family& family : ReadFontconfigFamilies()) AddFace(FaceOf(family));
  for (const WindowsFontName& entry : kWindowsFontNames) {
    const FontFace* face = FindFace(entry.face);
    if (face == nullptr) continue;
    FontFace named = *face;
    named.name = entry.name;
    if (entry.charset != 0) named.charsets = {entry.charset, kCharsetAnsi};
    AddFace(std::move(named));
  }
  // Set here because kDefaultFallbacks has no ANSI entry. Charsets without an entry of their own
  // fall back to this one.
  SetFallbackFace(kCharsetAnsi, u"Arial");
  for (const auto& [charset, name] : kDefaultFallbacks) SetFallbackFace(charset, name);
}

}  // namespace platform
