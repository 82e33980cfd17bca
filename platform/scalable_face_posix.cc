/*
 * Reads scalable fonts through FreeType and tells callers where standard and catalogue faces live
 * on disk. Open gives each face a FreeType library of its own and reads its metrics and charmap
 * choices once. Later lookups lock mutex_, because they switch the face's active charmap and load
 * into its single glyph slot. Outlines and name lookups are cached up to kMaxCachedGlyphs and
 * emptied when full, and the reverse Unicode map is built on first use. Standard PDF names map to
 * fixed URW file paths, while other names go through the font catalogue and, for styled faces, a
 * fontconfig listing of the family's files.
 */
#include "platform/scalable_face.h"
#include <fontconfig/fontconfig.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_BBOX_H

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/font_catalogue.h"
#include "platform/fontconfig_config.h"
#include "platform/unicode.h"

namespace platform {

// Each face keeps a FreeType library of its own, so faces share no state.
struct ScalableFace::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Releases the face before the library that owns it. A face that fails in Open is freed through
  // here.
  ~Library() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

namespace {

// Loads glyphs in font units, unhinted, and never as an embedded bitmap, so the glyph slot holds
// an outline.
constexpr FT_Int32 kUnscaled = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
// Glyphs a face keeps at most in each of its caches: far more than a page
// shows, far less than a CJK face holds.
constexpr size_t kMaxCachedGlyphs = 4096;

// A face's own encoding, in the order a PDF reader prefers them.
int FindBuiltInCharmap(FT_Face face, bool* symbol_cmap) {
  *symbol_cmap = false;
  // Walks the preference order in the outer loop, so an Adobe custom charmap wins over a standard
  // one wherever each is listed. The symbol flag is set only when the MS symbol charmap is chosen.
  for (FT_Encoding wanted : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_MS_SYMBOL}) {
    for (int i = 0; i < face->num_charmaps; ++i) {
      if (face->charmaps[i]->encoding == wanted) {
        *symbol_cmap = wanted == FT_ENCODING_MS_SYMBOL;
        return i;
      }
    }
  }
  return -1;
}

int FindUnicodeCharmap(FT_Face face) {
  // A table of the full Unicode range first: a face often lists its table of
  // the first plane before it, and that one cannot reach U+10000 and up.
  int first = -1;
  for (int i = 0; i < face->num_charmaps; ++i) {
    const FT_CharMap map = face->charmaps[i];
    if (map->encoding != FT_ENCODING_UNICODE) continue;
    // Platform 3 with encoding 10, and platform 0 with encoding 4 or 6, are the cmap subtables
    // that cover the full Unicode range. Without one, the first Unicode charmap is used, and -1
    // means none.
    if ((map->platform_id == 3 && map->encoding_id == 10) ||
        (map->platform_id == 0 && (map->encoding_id == 4 || map->encoding_id == 6))) {
      return i;
    }
    if (first < 0) first = i;
  }
  return first;
}

}  // namespace

int32_t FontUnitsToThousandths(int64_t units, int32_t units_per_em) {
  if (units_per_em <= 0) return 0;
  // Example: 1229 units at 2048 per em gives 600.098, which rounds to 600. One unit at 2000 per em
  // gives 0.5, which rounds to 1, and -1 unit gives -1.
  return static_cast<int32_t>(std::lround(static_cast<double>(units) * 1000.0 / units_per_em));
}

std::unique_ptr<ScalableFace> ScalableFace::Open(const std::string& path, int32_t index, std::string* why) {
  std::unique_ptr<ScalableFace> face(new ScalableFace());
  face->library_ = std::make_unique<Library>();
  face->path_ = path;
  Library& l = *face->library_;
  if (FT_Init_FreeType(&l.library) != 0) {
    *why = "FreeType could not start";
    return nullptr;
  }
  // A negative index is refused before FreeType sees it. On every failure the half-built face is
  // destroyed on return, and the text is written to *why.
  if (index < 0 || FT_New_Face(l.library, path.c_str(), index, &l.face) != 0) {
    *why = path + ": no font face " + std::to_string(index) + " that FreeType can read";
    return nullptr;
  }
  FT_Face f = l.face;
  // Bitmap-only faces are rejected, and so is a zero em, which every conversion to thousandths
  // divides by.
  if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) {
    *why = path + ": not a scalable font";
    return nullptr;
  }
  face->units_per_em_ = f->units_per_EM;
  face->ascender_ = f->ascender;
  // Keeps the descender negative whatever sign the face reports: a reported 200 is stored as -200.
  face->descender_ = f->descender > 0 ? -f->descender : f->descender;
  face->box_ = FaceBox{static_cast<int32_t>(f->bbox.xMin), static_cast<int32_t>(f->bbox.yMin),
                       static_cast<int32_t>(f->bbox.xMax), static_cast<int32_t>(f->bbox.yMax)};
  // A non-positive glyph count becomes 0, so every glyph index then fails the range checks.
  face->glyph_count_ = f->num_glyphs > 0 ? static_cast<uint32_t>(f->num_glyphs) : 0;
  face->builtin_charmap_ = FindBuiltInCharmap(f, &face->builtin_is_symbol_cmap_);
  face->unicode_charmap_ = FindUnicodeCharmap(f);
  return face;
}

ScalableFace::~ScalableFace() = default;

std::string ScalableFace::family_name() const {
  const char* name = library_->face->family_name;
  return name != nullptr ? name : "";
}

bool ScalableFace::has_glyph_names() const { return FT_HAS_GLYPH_NAMES(library_->face); }

// Misses are cached too, as glyph 0, so a name the face lacks is not walked again until the cache
// is emptied.
uint32_t ScalableFace::GlyphOfName(const std::string& name) const {
  if (name.empty() || !has_glyph_names()) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = glyph_of_name_.find(name);
  if (found != glyph_of_name_.end()) return found->second;
  if (glyph_of_name_.size() >= kMaxCachedGlyphs) glyph_of_name_.clear();
  const uint32_t glyph = FT_Get_Name_Index(library_->face, name.c_str());
  glyph_of_name_.emplace(name, glyph);
  return glyph;
}

uint32_t ScalableFace::GlyphOfUnicode(uint32_t unicode) const {
  if (unicode_charmap_ < 0 || unicode == 0) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  FT_Face f = library_->face;
  // Sets the charmap on every call, because built-in lookups share the face's active charmap. The
  // lock keeps another thread from switching it between the set and the lookup.
  if (FT_Set_Charmap(f, f->charmaps[unicode_charmap_]) != 0) return 0;
  return FT_Get_Char_Index(f, unicode);
}

uint32_t ScalableFace::GlyphOfBuiltInCode(uint32_t code) const {
  // Built-in encodings are single-byte, so any code above 0xFF answers 0.
  if (builtin_charmap_ < 0 || code > 0xFF) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  FT_Face f = library_->face;
  if (FT_Set_Charmap(f, f->charmaps[builtin_charmap_]) != 0) return 0;
  uint32_t glyph = FT_Get_Char_Index(f, code);
  // A symbol cmap maps its codes into the private U+F000 page.
  if (glyph == 0 && builtin_is_symbol_cmap_) glyph = FT_Get_Char_Index(f, 0xF000 + code);
  return glyph;
}

uint32_t ScalableFace::UnicodeOfGlyph(uint32_t glyph) const {
  if (unicode_charmap_ < 0 || glyph == 0) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!reverse_made_) {
    // The flag is set before building, so a failed charmap switch is not retried; the map then
    // stays empty and every answer is 0.
    reverse_made_ = true;
    FT_Face f = library_->face;
    if (FT_Set_Charmap(f, f->charmaps[unicode_charmap_]) == 0) {
      FT_UInt g = 0;
      // Ascending order: the first value met for a glyph is its lowest.
      for (FT_ULong c = FT_Get_First_Char(f, &g); g != 0; c = FT_Get_Next_Char(f, c, &g)) {
        // Characters arrive in ascending order, and emplace keeps the first value stored for a
        // glyph.
        unicode_of_glyph_.emplace(g, static_cast<uint32_t>(c));
      }
    }
  }
  const auto it = unicode_of_glyph_.find(glyph);
  return it != unicode_of_glyph_.end() ? it->second : 0;
}

std::string ScalableFace::GlyphName(uint32_t glyph) const {
  // Glyph names come only from faces that carry them, and an out-of-range glyph or a FreeType
  // error gives an empty string.
  if (!has_glyph_names() || glyph >= glyph_count_) return "";
  std::lock_guard<std::mutex> lock(mutex_);
  char name[128] = {};
  if (FT_Get_Glyph_Name(library_->face, glyph, name, sizeof name) != 0) return "";
  return name;
}

int32_t ScalableFace::Advance(uint32_t glyph) const {
  if (glyph >= glyph_count_) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  FT_Fixed advance = 0;
  // With the unscaled load flags the advance comes back in font units, not in fixed point.
  if (FT_Get_Advance(library_->face, glyph, kUnscaled, &advance) != 0) return 0;
  return static_cast<int32_t>(advance);
}

// Callers hold mutex_. The loaded glyph sits in the face's one slot until the next load, and
// glyphs that are not outlines count as absent.
bool ScalableFace::LoadGlyph(uint32_t glyph) const {
  if (glyph >= glyph_count_) return false;
  FT_Face f = library_->face;
  return FT_Load_Glyph(f, glyph, kUnscaled) == 0 && f->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

bool ScalableFace::GlyphBox(uint32_t glyph, FaceBox* box) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!LoadGlyph(glyph)) return false;
  *box = FaceBox{};
  const FT_Outline& outline = library_->face->glyph->outline;
  if (outline.n_points == 0) return true;
  FT_BBox b;
  // The exact box includes curve extremes, not the control points. The cast is there only because
  // FreeType's signature is not const.
  FT_Outline_Get_BBox(const_cast<FT_Outline*>(&outline), &b);
  *box = FaceBox{static_cast<int32_t>(b.xMin), static_cast<int32_t>(b.yMin), static_cast<int32_t>(b.xMax),
                 static_cast<int32_t>(b.yMax)};
  return true;
}

namespace {

struct OutlineSink {
  std::vector<OutlinePoint>* points;
  // The current point, which the conic callback needs because FreeType passes it only the control
  // point and the end point.
  FT_Vector last{};
};

void Push(OutlineSink* sink, const FT_Vector* v, int32_t flag) {
  sink->points->push_back(OutlinePoint{static_cast<float>(v->x), static_cast<float>(v->y), flag});
  sink->last = *v;
}

void CloseOpenFigure(std::vector<OutlinePoint>* points) {
  // Sets bit 0 on the figure's last point unless that point is a move-to (flag 6), so an empty
  // figure is never marked closed.
  if (!points->empty() && (points->back().flag & ~1) != 6) points->back().flag |= 1;
}

}  // namespace

bool ScalableFace::Outline(uint32_t glyph, std::vector<OutlinePoint>* points) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = outlines_.find(glyph);
  // Glyphs without an outline are cached as well, with found false and no points. The caller
  // always gets a copy of the points.
  if (found == outlines_.end()) {
    if (outlines_.size() >= kMaxCachedGlyphs) outlines_.clear();
    CachedOutline outline;
    outline.found = DecomposeOutline(glyph, &outline.points);
    found = outlines_.emplace(glyph, std::move(outline)).first;
  }
  *points = found->second.points;
  return found->second.found;
}

bool ScalableFace::DecomposeOutline(uint32_t glyph, std::vector<OutlinePoint>* points) const {
  // Emptied first, so a glyph that fails to load leaves no points behind.
  points->clear();
  if (!LoadGlyph(glyph)) return false;
  OutlineSink sink{points};
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    CloseOpenFigure(s->points);
    Push(s, to, 6);
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    Push(static_cast<OutlineSink*>(user), to, 2);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
    // A quadratic segment raised to the cubic with the same curve.
    auto* s = static_cast<OutlineSink*>(user);
    const FT_Vector from = s->last;
    // Each cubic control point lies two thirds of the way from an end point to the quadratic
    // control point. Example: from (0,0), control (300,600), to (600,0) gives c1 (200,400) and c2
    // (400,400).
    const FT_Vector c1{from.x + 2 * (control->x - from.x) / 3, from.y + 2 * (control->y - from.y) / 3};
    const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3, to->y + 2 * (control->y - to->y) / 3};
    Push(s, &c1, 4);
    Push(s, &c2, 4);
    Push(s, to, 4);
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    Push(s, c1, 4);
    Push(s, c2, 4);
    Push(s, to, 4);
    return 0;
  };
  // The callbacks always return 0, so decomposition runs to the end.
  FT_Outline_Decompose(&library_->face->glyph->outline, &funcs, &sink);
  // The last figure has no following move-to, so it is closed here.
  CloseOpenFigure(points);
  return true;
}

// ---- Where the faces are

namespace {

constexpr const char* kUrwOpenTypeDir = "/usr/share/fonts/opentype/urw-base35/";
constexpr const char* kUrwType1Dir = "/usr/share/fonts/X11/Type1/";

struct StandardFont {
  const char* name;
  const char* file;
  bool symbol;
};

// The two symbol faces come as Type 1 programs, whose built-in encodings
// FreeType offers (their OpenType forms carry none).
const StandardFont kStandardFonts[] = {
    {"Times-Roman", "NimbusRoman-Regular.otf", false},
    {"Times-Bold", "NimbusRoman-Bold.otf", false},
    {"Times-Italic", "NimbusRoman-Italic.otf", false},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic.otf", false},
    {"Helvetica", "NimbusSans-Regular.otf", false},
    {"Helvetica-Bold", "NimbusSans-Bold.otf", false},
    {"Helvetica-Oblique", "NimbusSans-Italic.otf", false},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic.otf", false},
    {"Courier", "NimbusMonoPS-Regular.otf", false},
    {"Courier-Bold", "NimbusMonoPS-Bold.otf", false},
    {"Courier-Oblique", "NimbusMonoPS-Italic.otf", false},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic.otf", false},
    {"Symbol", "StandardSymbolsPS.pfb", true},
    {"ZapfDingbats", "D050000L.pfb", true},
};

// An exact, case-sensitive match on the standard name.
const StandardFont* FindStandard(const std::string& name) {
  for (const StandardFont& font : kStandardFonts) {
    if (name == font.name) return &font;
  }
  return nullptr;
}

}  // namespace

std::string StandardFontFile(const std::string& name) {
  const StandardFont* font = FindStandard(name);
  if (font == nullptr) return "";
  // Example: "Helvetica" gives /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf, and
  // "Symbol" gives a path in the Type1 directory. The file's presence is not checked.
  return std::string(font->symbol ? kUrwType1Dir : kUrwOpenTypeDir) + font->file;
}

bool IsStandardSymbolFont(const std::string& name) {
  const StandardFont* font = FindStandard(name);
  return font != nullptr && font->symbol;
}

bool FindCatalogueFaceFile(const std::u16string& name, std::string* file, int32_t* index) {
  const FontFace* face = FontCatalogue::System().FindFace(name);
  // A catalogue face without a file counts as not found, and *file and *index are left untouched.
  if (face == nullptr || face->file.empty()) return false;
  *file = face->file;
  *index = face->index;
  return true;
}

bool FindStyledFaceFile(const std::u16string& name, bool bold, bool italic, std::string* file, int32_t* index) {
  const FontFace* face = FontCatalogue::System().FindFace(name);
  if (face == nullptr || face->file.empty()) return false;
  // A Windows name stands on a Debian family; its styles are that family's.
  std::u16string family = face->name;
  for (const WindowsFontName& entry : kWindowsFontNames) {
    // Every entry is checked, so the last entry whose name matches sets the family.
    if (EqualsIgnoreAsciiCase(family, entry.name)) family = entry.face;
  }
  FcConfig* config = ProcessFontConfiguration();
  if (config == nullptr) return false;
  // The family's own files as listed: a match would carry the styles that
  // fontconfig fakes (embolden, a slanting matrix) for a family without them.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
  FcFontSet* set = nullptr;
  if (pattern != nullptr && objects != nullptr) {
    const std::string utf8 = Utf8FromUtf16(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    set = FcFontList(config, pattern, objects);
  }
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  // If the pattern or the object set could not be made, the set stays null and the answer is
  // false.
  if (set == nullptr) return false;
  // The styled file nearest to plain bold and italic at normal width.
  int best_score = -1;
  for (int i = 0; i < set->nfont; ++i) {
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
    FcChar8* path = nullptr;
    int found_index = 0;
    FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
    FcPatternGetInteger(set->fonts[i], FC_WIDTH, 0, &width);
    // Keeps only faces whose boldness and slant match what was asked, with oblique counting as
    // italic, so a plain face never stands in for a styled one.
    if ((weight >= FC_WEIGHT_SEMIBOLD) != bold || (slant != FC_SLANT_ROMAN) != italic) continue;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &found_index);
    // Weight distance counts 4 and width distance 8 per unit. Asking for bold: a Bold (200)
    // normal-width face scores 0, SemiBold (180) scores 80, and Bold Condensed (width 75) scores
    // 200.
    const int score = std::abs(weight - (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR)) * 4 +
                      std::abs(slant - (italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN)) + std::abs(width - FC_WIDTH_NORMAL) * 8;
    // On a tie the face listed first is kept. The path is copied into *file before the set is
    // destroyed.
    if (best_score < 0 || score < best_score) {
      best_score = score;
      *file = reinterpret_cast<const char*>(path);
      *index = found_index;
    }
  }
  FcFontSetDestroy(set);
  // False when no listed face had the style, leaving *file and *index untouched.
  return best_score >= 0;
}

}  // namespace platform
