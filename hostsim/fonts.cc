/*
 * Reads a document's "fonts" table into FontDesc values, writes it back, and builds the HostFont
 * objects that answer the host's font questions over a platform face. ReadFontTable checks each
 * entry with ReadEntry, which refuses unknown fields and fills defaults, and keeps each entry's
 * JSON so that writing back repeats the file. A HostFont picks its face once, in its constructor:
 * the description's own file, then a face found by name, then the system's face for the charset,
 * then the standard Helvetica file. Faces are opened through one shared, locked cache, and simple
 * and composite fonts map codes to glyphs and Unicode by different paths.
 */
#include "hostsim/fonts.h"

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <utility>

#include "platform/font_catalogue.h"
#include "platform/font_encodings.h"
#include "platform/scalable_face.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// PDF names are at most 127 bytes; a longer base names no font.
constexpr size_t kMostNameBytes = 127;
// A list of codes holds each two-byte code at most once or so.
constexpr size_t kMostListedCodes = 65536;

// Faces are read once per file and shared by every font over them.
std::shared_ptr<const platform::ScalableFace> OpenFace(const std::string& file, int32_t index, std::string* why) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, int32_t>, std::shared_ptr<const platform::ScalableFace>> faces;
  std::lock_guard<std::mutex> lock(mutex);
  // The lookup inserts an empty slot on first use. A failed Open leaves the slot empty, so the
  // next call for that file and index tries again, while a face that opened is returned to every
  // later caller.
  auto& face = faces[{file, index}];
  if (!face) face = platform::ScalableFace::Open(file, index, why);
  return face;
}

// "ABCDEF+Name" is a subset of the font "Name".
std::string WithoutSubsetTag(const std::string& name) {
  // Only a tag of six capitals and a plus sign counts: "ABCDEF+Arial" gives "Arial", while
  // "abcdef+Arial", "ABC+Arial" and a bare "ABCDEF+" come back whole.
  if (name.size() > 7 && name[6] == '+') {
    bool tag = true;
    for (size_t i = 0; i < 6; ++i) tag = tag && name[i] >= 'A' && name[i] <= 'Z';
    if (tag) return name.substr(7);
  }
  return name;
}

bool FindNamedFace(const std::string& base, std::string* file, int32_t* index) {
  if (base.empty() || base.size() > kMostNameBytes) return false;
  // A name the platform knows as a standard font goes to that file at index 0 before the catalogue
  // is asked.
  const std::string standard = platform::StandardFontFile(base);
  if (!standard.empty()) {
    *file = standard;
    *index = 0;
    return true;
  }
  // The whole name, then its family before a style (",Bold", "-BoldMT").
  const std::string name = WithoutSubsetTag(base);
  const size_t comma = name.find(',');
  // Three tries in turn: the whole name, the part before the first comma, the part before the
  // first hyphen. A cut of npos keeps the whole name, so "Arial-BoldMT" tries "Arial-BoldMT"
  // twice, then "Arial".
  for (const size_t cut : {std::string::npos, comma, name.find('-')}) {
    // A name that starts with a comma or hyphen would leave an empty family, so that try is
    // skipped.
    if (cut == 0) continue;
    std::u16string wide;
    // Text that does not convert ends the search at once, with no later try.
    if (!platform::Utf8ToUtf16(name.substr(0, cut), &wide)) return false;
    if (!platform::FindCatalogueFaceFile(wide, file, index)) continue;
    // A system font's style after the comma, as the host names the fonts it
    // makes, stands on the family's real styled face when it has one.
    if (cut == comma && comma != std::string::npos) {
      // The comma test keeps out the whole-name try, whose npos cut equals comma when there is no
      // comma. For "Arial,Bold", with "Arial" in the catalogue, ",Bold" matches StyleSuffix(true,
      // false) and the styled face is asked for; a style such as ",Black" keeps the family's face.
      const std::string style = name.substr(comma);
      for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
          if ((bold || italic) && style == StyleSuffix(bold, italic)) {
            platform::FindStyledFaceFile(wide, bold, italic, file, index);
          }
        }
      }
    }
    return true;
  }
  return false;
}

// Only simple fonts reach this, and BuiltIn is handled before it is called; any other value falls
// to WinAnsi.
platform::SimpleEncoding TableOf(FontEncoding encoding) {
  switch (encoding) {
    case FontEncoding::Standard: return platform::SimpleEncoding::Standard;
    case FontEncoding::MacRoman: return platform::SimpleEncoding::MacRoman;
    default: return platform::SimpleEncoding::WinAnsi;
  }
}

std::u16string Utf16Of(uint32_t unicode) {
  std::u16string text;
  // Zero, values past U+10FFFF and surrogate values give empty text, which callers read as no
  // Unicode.
  if (unicode == 0 || unicode > 0x10FFFF || (unicode >= 0xD800 && unicode <= 0xDFFF)) return text;
  if (unicode < 0x10000) {
    text.push_back(static_cast<char16_t>(unicode));
  } else {
    // A surrogate pair: for U+1F600, 0xF600 remains; its high ten bits 0x3D give 0xD83D and its
    // low ten bits 0x200 give 0xDE00.
    text.push_back(static_cast<char16_t>(0xD800 + ((unicode - 0x10000) >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + ((unicode - 0x10000) & 0x3FF)));
  }
  return text;
}

// ---- Reading the table

bool Fail(std::string* error, const std::string& field, const std::string& what) {
  *error = field + ": " + what;
  return false;
}

bool ReadCodes(const json& entry, const std::string& key, const std::string& path, uint32_t most,
               std::set<uint32_t>* out, std::string* error) {
  // An absent or null list leaves the set as it was.
  if (!entry.contains(key) || entry.at(key).is_null()) return true;
  const json& list = entry.at(key);
  const std::string field = path + "." + key;
  if (!list.is_array()) return Fail(error, field, "must be a list of codes");
  if (list.size() > kMostListedCodes) return Fail(error, field, "lists more than 65536 codes");
  for (const json& code : list) {
    // Each code must be a JSON integer from 0 to most; one float, string or negative fails the
    // whole list. A code listed twice is one member of the set.
    if (!code.is_number_integer() || code.get<int64_t>() < 0 || code.get<int64_t>() > most ||
        (code.is_number_unsigned() && code.get<uint64_t>() > most)) {
      return Fail(error, field, "must hold codes from 0 to " + std::to_string(most));
    }
    out->insert(static_cast<uint32_t>(code.get<int64_t>()));
  }
  return true;
}

bool ReadBool(const json& entry, const std::string& key, const std::string& path, bool* out, std::string* error) {
  if (!entry.contains(key) || entry.at(key).is_null()) return true;
  if (!entry.at(key).is_boolean()) return Fail(error, path + "." + key, "must be true or false");
  *out = entry.at(key).get<bool>();
  return true;
}

// The first bad field stops the read and is named in *error as path plus the field. Switches,
// charset and the code sets left out keep what desc held, and listed codes are added to its sets.
bool ReadEntry(const std::string& name, const json& entry, const std::string& path, FontDesc* desc,
               std::string* error) {
  if (!entry.is_object()) return Fail(error, path, "must be an object");
  static const char* const kKnown[] = {"base",     "type",    "encoding", "embedded", "symbolic",
                                       "charset",  "missing", "inkless",  "noWidths", "noToUnicode"};
  // A misspelt field is reported, not ignored.
  for (const auto& [key, value] : entry.items()) {
    bool known = false;
    for (const char* k : kKnown) known = known || key == k;
    if (!known) return Fail(error, path + "." + key, "is no field of a font");
  }
  // The table key is the default base; ReadFontDesc passes an empty name, so there base must be
  // given.
  desc->base = name;
  if (entry.contains("base") && !entry.at("base").is_null()) {
    if (!entry.at("base").is_string()) return Fail(error, path + ".base", "must be a string");
    desc->base = entry.at("base").get<std::string>();
  }
  if (desc->base.empty() || desc->base.size() > kMostNameBytes) {
    return Fail(error, path + ".base", "must be a font name of 1 to 127 bytes");
  }
  std::string type = "simple";
  if (entry.contains("type") && !entry.at("type").is_null()) {
    if (!entry.at("type").is_string()) return Fail(error, path + ".type", "must be \"simple\" or \"composite\"");
    type = entry.at("type").get<std::string>();
  }
  if (type != "simple" && type != "composite") {
    return Fail(error, path + ".type", "must be \"simple\" or \"composite\"");
  }
  desc->kind = type == "simple" ? FontKind::Simple : FontKind::Composite;
  // The base name gives the default, an explicit "symbolic" overrides it, and the encoding default
  // below depends on the result.
  desc->symbolic = platform::IsStandardSymbolFont(desc->base);
  if (!ReadBool(entry, "symbolic", path, &desc->symbolic, error)) return false;
  if (!ReadBool(entry, "embedded", path, &desc->embedded, error)) return false;
  if (!ReadBool(entry, "noWidths", path, &desc->no_widths, error)) return false;
  if (!ReadBool(entry, "noToUnicode", path, &desc->no_to_unicode, error)) return false;
  if (entry.contains("charset") && !entry.at("charset").is_null()) {
    const json& charset = entry.at("charset");
    if (!charset.is_number_integer() || charset.get<int64_t>() < 0 || charset.get<int64_t>() > 255) {
      return Fail(error, path + ".charset", "must be a whole number from 0 to 255");
    }
    desc->charset = static_cast<int32_t>(charset.get<int64_t>());
  }
  const bool simple = desc->kind == FontKind::Simple;
  // A symbolic simple font defaults to its built-in encoding, any other simple font to WinAnsi, a
  // composite font to Identity-H; an encoding of the other kind is refused below.
  desc->encoding = simple ? (desc->symbolic ? FontEncoding::BuiltIn : FontEncoding::WinAnsi) : FontEncoding::IdentityH;
  if (entry.contains("encoding") && !entry.at("encoding").is_null()) {
    const json& value = entry.at("encoding");
    const std::string known = simple ? "\"StandardEncoding\", \"WinAnsiEncoding\" or \"MacRomanEncoding\""
                                     : "\"Identity-H\" or \"Identity-V\"";
    if (!value.is_string()) return Fail(error, path + ".encoding", "must be " + known);
    const std::string encoding = value.get<std::string>();
    if (simple && encoding == "StandardEncoding") {
      desc->encoding = FontEncoding::Standard;
    } else if (simple && encoding == "WinAnsiEncoding") {
      desc->encoding = FontEncoding::WinAnsi;
    } else if (simple && encoding == "MacRomanEncoding") {
      desc->encoding = FontEncoding::MacRoman;
    } else if (simple && encoding == "BuiltInEncoding") {
      desc->encoding = FontEncoding::BuiltIn;
    } else if (!simple && encoding == "Identity-H") {
      desc->encoding = FontEncoding::IdentityH;
    } else if (!simple && encoding == "Identity-V") {
      desc->encoding = FontEncoding::IdentityV;
    } else {
      return Fail(error, path + ".encoding", "must be " + known + " for a " + type + " font");
    }
  }
  // Simple codes are one byte and composite codes two, so "missing": [256] fails on a simple font.
  const uint32_t most_code = simple ? 0xFF : 0xFFFF;
  return ReadCodes(entry, "missing", path, most_code, &desc->missing, error) &&
         ReadCodes(entry, "inkless", path, most_code, &desc->inkless, error);
}

}  // namespace

std::string StyleSuffix(bool bold, bool italic) {
  if (bold && italic) return ",BoldItalic";
  if (bold) return ",Bold";
  if (italic) return ",Italic";
  return "";
}

FontDesc DefaultFontDesc(const std::string& name) {
  FontDesc desc;
  desc.base = name;
  desc.symbolic = platform::IsStandardSymbolFont(name);
  desc.encoding = desc.symbolic ? FontEncoding::BuiltIn : FontEncoding::WinAnsi;
  return desc;
}

const FontDesc* FontTable::Find(const std::string& name) const {
  for (const Entry& entry : entries) {
    if (entry.name == name) return &entry.desc;
  }
  return nullptr;
}

bool ReadFontTable(const json& value, FontTable* table, std::string* error) {
  // When an entry fails, the entries read before it stay in the table.
  table->entries.clear();
  if (!value.is_object()) return Fail(error, "fonts", "must be an object of fonts by name");
  for (const auto& [name, entry] : value.items()) {
    const std::string path = "fonts." + name;
    if (name.empty() || name.size() > kMostNameBytes) {
      return Fail(error, path, "a font's name must hold 1 to 127 bytes");
    }
    FontTable::Entry read;
    read.name = name;
    if (!ReadEntry(name, entry, path, &read.desc, error)) return false;
    // Writing back uses this JSON as read, not the filled-in defaults.
    read.source = entry;
    table->entries.push_back(std::move(read));
  }
  return true;
}

json FontTableToJson(const FontTable& table) {
  json out = json::object();
  for (const FontTable::Entry& entry : table.entries) out[entry.name] = entry.source;
  return out;
}

bool ReadFontDesc(const json& value, const std::string& path, FontDesc* desc, std::string* error) {
  if (!value.is_object() || !value.contains("base")) return Fail(error, path + ".base", "missing");
  return ReadEntry(std::string(), value, path, desc, error);
}

json FontDescToJson(const FontDesc& desc) {
  // Indexed by the FontEncoding value, so this list must keep the enum's order. The face file and
  // index are not written out.
  static const char* const kEncodings[] = {"StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding",
                                           "BuiltInEncoding",  "Identity-H",      "Identity-V"};
  json out;
  out["base"] = desc.base;
  out["type"] = desc.kind == FontKind::Simple ? "simple" : "composite";
  out["encoding"] = kEncodings[static_cast<int>(desc.encoding)];
  out["embedded"] = desc.embedded;
  out["symbolic"] = desc.symbolic;
  out["charset"] = desc.charset;
  out["missing"] = desc.missing;
  out["inkless"] = desc.inkless;
  out["noWidths"] = desc.no_widths;
  out["noToUnicode"] = desc.no_to_unicode;
  return out;
}

// Unlike the JSON form, this also compares the chosen face file and index.
bool SameFontDesc(const FontDesc& a, const FontDesc& b) {
  return a.base == b.base && a.kind == b.kind && a.encoding == b.encoding && a.embedded == b.embedded &&
         a.symbolic == b.symbolic && a.charset == b.charset && a.missing == b.missing && a.inkless == b.inkless &&
         a.no_widths == b.no_widths && a.no_to_unicode == b.no_to_unicode && a.file == b.file &&
         a.index == b.index;
}

// ---- The font

HostFont::HostFont(FontDesc desc) : desc_(std::move(desc)) {
  std::string file;
  int32_t index = 0;
  std::string why;
  // If the chosen file cannot be opened, the search by name follows and its note replaces this
  // one.
  if (!desc_.file.empty()) {
    face_ = OpenFace(desc_.file, desc_.index, &why);
    face_note_ = face_ ? desc_.file : why;
    if (face_) return;
  }
  if (FindNamedFace(desc_.base, &file, &index)) {
    face_ = OpenFace(file, index, &why);
    face_note_ = face_ ? file : why;
  } else {
    why = "no face named \"" + desc_.base + "\"";
  }
  if (face_) return;
  // A font whose face the system lacks is shown with the system's face for
  // its charset, as a reader substitutes a font that is not embedded.
  std::u16string fallback = platform::FontCatalogue::System().FallbackFace(static_cast<uint8_t>(desc_.charset));
  if (!fallback.empty() && platform::FindCatalogueFaceFile(fallback, &file, &index)) {
    face_ = OpenFace(file, index, &why);
  }
  // Last comes the standard Helvetica file; if even that fails, face_ stays null and the metric
  // and glyph methods answer 0, empty or -1.
  if (!face_) face_ = OpenFace(platform::StandardFontFile("Helvetica"), 0, &why);
  // The note keeps why the font's own face was not used, then the substitute's path.
  face_note_ = face_ ? why + ", substituted by " + face_->path() : why + ", and no substitute could be read";
}

int32_t HostFont::Thousandths(int64_t units) const {
  return face_ ? platform::FontUnitsToThousandths(units, face_->units_per_em()) : 0;
}

int32_t HostFont::Ascent() const { return face_ ? Thousandths(face_->ascender()) : 0; }
int32_t HostFont::Descent() const { return face_ ? Thousandths(face_->descender()) : 0; }

HostFontBox HostFont::BBox() const {
  if (!face_) return HostFontBox{};
  const platform::FaceBox b = face_->box();
  return HostFontBox{Thousandths(b.left), Thousandths(b.top), Thousandths(b.right), Thousandths(b.bottom)};
}

// A composite code is written high byte first: 0x0123 gives 0x01, 0x23. A code too large for the
// kind writes nothing and returns 0.
int32_t HostFont::Encode(uint32_t code, char out[2]) const {
  if (desc_.kind == FontKind::Simple) {
    if (code > 0xFF) return 0;
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code > 0xFFFF) return 0;
  out[0] = static_cast<char>(code >> 8);
  out[1] = static_cast<char>(code & 0xFF);
  return 2;
}

// Called only with face_ set. A built-in encoding tries the face's own table, then the code as
// Unicode; the other encodings go code to glyph name by the table, name to glyph, then the name's
// Unicode value to glyph.
uint32_t HostFont::SimpleGlyph(uint32_t code) const {
  if (desc_.encoding == FontEncoding::BuiltIn) {
    const uint32_t glyph = face_->GlyphOfBuiltInCode(code);
    // A face without an encoding of its own takes the codes as Unicode.
    return glyph != 0 ? glyph : face_->GlyphOfUnicode(code);
  }
  const char* name = platform::EncodingGlyphName(TableOf(desc_.encoding), code);
  if (name == nullptr) return 0;
  const uint32_t glyph = face_->GlyphOfName(name);
  return glyph != 0 ? glyph : face_->GlyphOfUnicode(platform::UnicodeOfGlyphName(name));
}

int32_t HostFont::Glyph(uint32_t code) const {
  // Codes listed as missing have no glyph whatever the face holds.
  if (!face_ || desc_.missing.count(code) != 0) return -1;
  if (desc_.kind == FontKind::Simple) {
    if (code > 0xFF) return -1;
    const uint32_t glyph = SimpleGlyph(code);
    return glyph != 0 ? static_cast<int32_t>(glyph) : -1;
  }
  // A composite code is the glyph index itself, valid from 1 to below the face's glyph count.
  return code != 0 && code <= 0xFFFF && code < face_->glyph_count() ? static_cast<int32_t>(code) : -1;
}

int32_t HostFont::CharWidth(uint32_t code) const {
  // With no_widths every width is 0, though MeasureText still measures from the face.
  if (desc_.no_widths) return 0;
  const int32_t glyph = Glyph(code);
  return glyph > 0 ? Thousandths(face_->Advance(static_cast<uint32_t>(glyph))) : 0;
}

int32_t HostFont::MeasureText(const char* bytes, int32_t length) const {
  if (bytes == nullptr || length <= 0) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes);
  const int32_t step = desc_.kind == FontKind::Simple ? 1 : 2;
  int64_t total = 0;
  // A composite string's trailing odd byte is skipped, so length 5 measures two codes; codes
  // without a glyph add nothing.
  for (int32_t i = 0; i + step <= length; i += step) {
    const uint32_t code = step == 1 ? b[i] : (static_cast<uint32_t>(b[i]) << 8) | b[i + 1];
    const int32_t glyph = Glyph(code);
    if (glyph > 0) total += Thousandths(face_->Advance(static_cast<uint32_t>(glyph)));
  }
  // Summed in 64 bits, then clamped to the int32 range.
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, total)));
}

HostFontBox HostFont::CharBBox(uint32_t code) const {
  const int32_t glyph = Glyph(code);
  platform::FaceBox b;
  // An inkless code keeps its glyph and width but gives an empty box, as does a code whose box the
  // face cannot give.
  if (glyph <= 0 || desc_.inkless.count(code) != 0 || !face_->GlyphBox(static_cast<uint32_t>(glyph), &b)) {
    return HostFontBox{};
  }
  return HostFontBox{Thousandths(b.left), Thousandths(b.top), Thousandths(b.right), Thousandths(b.bottom)};
}

// Built-in: the glyph's name gives the value, else the face's map from glyph back to Unicode.
// Other encodings: the table's glyph name alone gives it.
uint32_t HostFont::SimpleUnicode(uint32_t code) const {
  if (code > 0xFF) return 0;
  if (desc_.encoding == FontEncoding::BuiltIn) {
    const uint32_t glyph = SimpleGlyph(code);
    if (glyph == 0) return 0;
    const uint32_t unicode = platform::UnicodeOfGlyphName(face_->GlyphName(glyph));
    return unicode != 0 ? unicode : face_->UnicodeOfGlyph(glyph);
  }
  const char* name = platform::EncodingGlyphName(TableOf(desc_.encoding), code);
  return name != nullptr ? platform::UnicodeOfGlyphName(name) : 0;
}

uint32_t HostFont::MapCharCode(uint32_t unicode) const {
  if (!face_ || unicode == 0) return 0;
  if (desc_.kind == FontKind::Composite) return desc_.no_to_unicode ? 0 : face_->GlyphOfUnicode(unicode);
  // Built once, on the first call, even with concurrent first callers. Walking from 0xFF down to 1
  // lets a lower code overwrite a higher: if 0x41 and 0xC1 both gave U+0041, 0x41 is kept. Code 0
  // is never entered.
  std::call_once(codes_made_, [this] {
    for (uint32_t code = 0xFF; code >= 1; --code) {
      if (const uint32_t value = SimpleUnicode(code)) codes_[value] = code;
    }
  });
  const auto found = codes_.find(unicode);
  return found != codes_.end() ? found->second : 0;
}

std::u16string HostFont::CharText(uint32_t code) const {
  if (!face_ || desc_.no_to_unicode) return std::u16string();
  if (desc_.kind == FontKind::Simple) return Utf16Of(SimpleUnicode(code));
  // A composite code is looked up as a glyph index in the face's map back to Unicode.
  return code <= 0xFFFF ? Utf16Of(face_->UnicodeOfGlyph(code)) : std::u16string();
}

// These two read the face's cmap directly and ignore no_to_unicode.
uint32_t HostFont::CharMapToGlyph(uint32_t unicode) const { return face_ ? face_->GlyphOfUnicode(unicode) : 0; }

std::u16string HostFont::CharMapToUnicode(uint32_t code) const {
  return face_ && code <= 0xFFFF ? Utf16Of(face_->UnicodeOfGlyph(code)) : std::u16string();
}

}  // namespace hostsim
