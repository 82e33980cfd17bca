// A scalable font face read with FreeType: the font program behind a PDF text
// font as the host sees it. Everything is in font units (units_per_em to the
// em), y up, and unhinted. Glyphs are found by code through the face's
// charmaps (Unicode, or its own built-in encoding) or by glyph name.
//
// The fourteen standard PDF font names stand on the metric-compatible faces
// of fonts-urw-base35 (StandardFontFile); every other name goes through the
// platform's font catalogue (font_catalogue.h) and its table of Windows names.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// A box in font units, y up.
struct FaceBox {
  int32_t left = 0, bottom = 0, right = 0, top = 0;
};

// One point of a glyph outline, flags as the host's path points: 6 move-to,
// 2 line-to, 4 a point of a cubic Bezier curve (control, control, end); bit 0
// set on the point that closes its figure.
struct OutlinePoint {
  float x, y;
  int32_t flag;
};

class ScalableFace {
 public:
  // Null, with *why, for a file FreeType cannot read as a scalable face.
  static std::unique_ptr<ScalableFace> Open(const std::string& path, int32_t index, std::string* why);
  ~ScalableFace();
  ScalableFace(const ScalableFace&) = delete;
  ScalableFace& operator=(const ScalableFace&) = delete;

  const std::string& path() const { return path_; }
  int32_t units_per_em() const { return units_per_em_; }
  // Above the baseline; below it, negative.
  int32_t ascender() const { return ascender_; }
  int32_t descender() const { return descender_; }
  // The box around every glyph, as the face declares it.
  FaceBox box() const { return box_; }
  uint32_t glyph_count() const { return glyph_count_; }
  std::string family_name() const;
  bool has_glyph_names() const;

  // Glyph lookups; 0 (.notdef) for none.
  uint32_t GlyphOfName(const std::string& name) const;
  uint32_t GlyphOfUnicode(uint32_t unicode) const;
  // Through the face's own encoding: a Type 1 or CFF font's built-in
  // encoding, or the symbol cmap of a TrueType symbol font (its codes taken
  // as they are or in the U+F000 page).
  uint32_t GlyphOfBuiltInCode(uint32_t code) const;
  // The lowest Unicode value the face's Unicode charmap maps to the glyph,
  // BMP first; 0 for none.
  uint32_t UnicodeOfGlyph(uint32_t glyph) const;
  std::string GlyphName(uint32_t glyph) const;
  // Coverage: whether the face has a glyph for the Unicode value.
  bool Covers(uint32_t unicode) const { return GlyphOfUnicode(unicode) != 0; }

  // The horizontal advance; 0 for a glyph the face does not have.
  int32_t Advance(uint32_t glyph) const;
  // The exact box of the glyph's outline (all 0 for a glyph without ink);
  // false for a glyph the face does not have.
  bool GlyphBox(uint32_t glyph, FaceBox* box) const;
  // The glyph's outline (empty for a glyph without ink); false for a glyph
  // the face does not have.
  bool Outline(uint32_t glyph, std::vector<OutlinePoint>* points) const;

 private:
  ScalableFace() = default;
  bool LoadGlyph(uint32_t glyph) const;  // under mutex_
  bool DecomposeOutline(uint32_t glyph, std::vector<OutlinePoint>* points) const;  // under mutex_

  struct Library;
  std::unique_ptr<Library> library_;
  std::string path_;
  int32_t units_per_em_ = 1000;
  int32_t ascender_ = 0;
  int32_t descender_ = 0;
  FaceBox box_;
  uint32_t glyph_count_ = 0;
  int builtin_charmap_ = -1;  // index of the face's own charmap, -1: none
  bool builtin_is_symbol_cmap_ = false;
  int unicode_charmap_ = -1;
  mutable std::mutex mutex_;  // FreeType's glyph slot and charmap choice are shared state
  mutable bool reverse_made_ = false;
  mutable std::unordered_map<uint32_t, uint32_t> unicode_of_glyph_;
  // Every paint asks again for the same few glyphs: their outlines (absent
  // for a glyph the face lacks) and the glyphs of names, which FreeType
  // finds by a walk of the face's names. Bounded: emptied when full.
  struct CachedOutline {
    bool found = false;
    std::vector<OutlinePoint> points;
  };
  mutable std::unordered_map<uint32_t, CachedOutline> outlines_;
  mutable std::unordered_map<std::string, uint32_t> glyph_of_name_;
};

// Thousandths of the em of a length in font units, rounded half away from 0.
int32_t FontUnitsToThousandths(int64_t units, int32_t units_per_em);

// The face file of one of the fourteen standard PDF font names ("Helvetica",
// "Times-BoldItalic", "Symbol"...); empty for any other name.
std::string StandardFontFile(const std::string& name);
// Whether the standard name is one of the two symbol fonts, whose codes go
// through their built-in encoding.
bool IsStandardSymbolFont(const std::string& name);

// The face file and index the font catalogue has for a face name (a Windows
// name too); false when it has none with a file.
bool FindCatalogueFaceFile(const std::u16string& name, std::string* file, int32_t* index);

// The file of a styled face (bold: weight semibold or more; italic: italic
// or oblique) of the catalogue face's family; false when the family has no
// such face, so a style is never claimed for a face that only fakes it.
bool FindStyledFaceFile(const std::u16string& name, bool bold, bool italic, std::string* file, int32_t* index);

}  // namespace platform
