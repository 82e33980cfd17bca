// The host's fonts: a PDF text font as the host keeps it (simple or
// composite, its encoding and the document's switches) over a scalable face
// of the platform layer, answering the host's font operations in whole
// thousandths of the em.
//
// Simple fonts have one-byte codes through StandardEncoding, WinAnsiEncoding,
// MacRomanEncoding or the face's built-in encoding (the symbol faces), and
// their Unicode text comes from the glyph name. Composite fonts have two-byte
// codes that are glyph indices (Identity-H, Identity-V), and the face's
// Unicode cmap serves as their ToUnicode map and their character map.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "pagewright/host/host_types.h"
#include "platform/scalable_face.h"

namespace hostsim {

enum class FontKind { Simple, Composite };
enum class FontEncoding { Standard, WinAnsi, MacRoman, BuiltIn, IdentityH, IdentityV };

// One entry of a document's "fonts" table (hostsim/README.md).
struct FontDesc {
  std::string base = "Helvetica";
  FontKind kind = FontKind::Simple;
  FontEncoding encoding = FontEncoding::WinAnsi;
  bool embedded = false;
  bool symbolic = false;
  int32_t charset = 0;
  std::set<uint32_t> missing;  // codes whose glyph the font lacks
  std::set<uint32_t> inkless;  // codes whose glyph draws nothing
  bool no_widths = false;      // no width table: widths come from measuring
  bool no_to_unicode = false;  // no ToUnicode map: Unicode comes from the character map
  // The face file the host chose for the font (a styled face of a system
  // font); empty: found by the base name.
  std::string file;
  int32_t index = 0;
};

// What a font name means where no table holds it: a simple font of that base,
// WinAnsi (the symbol faces: their built-in encoding).
FontDesc DefaultFontDesc(const std::string& name);

// The suffix the family name of a system font made bold, italic or both
// carries when a real styled face serves it (",Bold", ",Italic",
// ",BoldItalic"); a base name with one is drawn with that face again.
std::string StyleSuffix(bool bold, bool italic);

// A document's "fonts" table, in the file's order; each entry keeps the JSON
// it was read from, which the result writes back.
struct FontTable {
  struct Entry {
    std::string name;
    FontDesc desc;
    nlohmann::ordered_json source;
  };
  std::vector<Entry> entries;
  const FontDesc* Find(const std::string& name) const;
};

// Reads a "fonts" table; false, with *error naming the field ("fonts.F1.type:
// ..."), when it is malformed.
bool ReadFontTable(const nlohmann::ordered_json& value, FontTable* table, std::string* error);
nlohmann::ordered_json FontTableToJson(const FontTable& table);
// One font described as a table entry is (`path` names it in errors), and
// every field of a description written out, so it reads back the same.
bool ReadFontDesc(const nlohmann::ordered_json& value, const std::string& path, FontDesc* desc, std::string* error);
nlohmann::ordered_json FontDescToJson(const FontDesc& desc);
bool SameFontDesc(const FontDesc& a, const FontDesc& b);

class HostFont {
 public:
  explicit HostFont(FontDesc desc);

  const FontDesc& desc() const { return desc_; }
  // The face the font is drawn with; null when not even a substitute could
  // be read (every metric is then 0 and every glyph missing).
  const platform::ScalableFace* face() const { return face_.get(); }
  // How the face was found: the file, or why a substitute stands in.
  const std::string& face_note() const { return face_note_; }

  int32_t Ascent() const;
  int32_t Descent() const;
  HostFontBox BBox() const;
  bool UsesCharMap() const { return desc_.kind == FontKind::Composite; }
  bool IsVertical() const { return desc_.encoding == FontEncoding::IdentityV; }

  // The code's bytes (1, or 2 big-endian); 0 for a code the font cannot hold.
  int32_t Encode(uint32_t code, char out[2]) const;
  // -1 when the font has no glyph for the code.
  int32_t Glyph(uint32_t code) const;
  int32_t CharWidth(uint32_t code) const;
  int32_t MeasureText(const char* bytes, int32_t length) const;
  HostFontBox CharBBox(uint32_t code) const;
  // The code of a Unicode value; 0 for none.
  uint32_t MapCharCode(uint32_t unicode) const;
  // The code's Unicode text as its ToUnicode map gives it; empty for none.
  std::u16string CharText(uint32_t code) const;

  // The character map (composite fonts): Unicode to code and back.
  uint32_t CharMapToGlyph(uint32_t unicode) const;
  std::u16string CharMapToUnicode(uint32_t code) const;

 private:
  int32_t Thousandths(int64_t units) const;
  uint32_t SimpleGlyph(uint32_t code) const;  // 0 for none
  uint32_t SimpleUnicode(uint32_t code) const;

  FontDesc desc_;
  std::shared_ptr<const platform::ScalableFace> face_;
  std::string face_note_;
  // A simple font's codes by Unicode value, the lowest code for each, made
  // on first need.
  mutable std::once_flag codes_made_;
  mutable std::unordered_map<uint32_t, uint32_t> codes_;
};

}  // namespace hostsim
