// Fonts of the GDI stand-in over the font catalogue, fontconfig and FreeType.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/codepage.h"
#include "platform/fontconfig_config.h"
#include "platform/gdi_font.h"
#include "platform/unicode.h"

namespace platform {
namespace {

constexpr uint32_t kTagCollection = 0x66637474;  // "ttcf" with the first letter in the low byte
// Upper bound of 256 MiB (256 << 20 bytes), used both for a font file read from disk and for the
// size given to AddFontMemResource. A file over the limit is treated as unreadable and cached as
// null.
constexpr size_t kMaxFontFile = size_t{256} << 20;
// A collection's faces beyond this many are not read (memory fonts).
constexpr uint32_t kMaxCollectionFaces = 256;

// One mutex guards both FileCache and StyleCache. These are function-local statics, so each exists
// from its first use whatever the order of static initialisation.
std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// Maps a path to its bytes. A failed read is stored as null too, so an unreadable path is not
// tried again until ClearFontFileCache empties the map.
std::map<std::string, Bytes>& FileCache() {
  static std::map<std::string, Bytes> files;
  return files;
}

// A face file and its index inside a collection, as fontconfig reports them. An empty file means
// fontconfig's best match belonged to another family.
struct StyledFile {
  std::string file;
  int32_t index = 0;
};
// Keyed by the family's UTF-8 name followed by ",B" or ",R" and then "I" or "N". A bold upright
// request therefore ends in ",BN".
std::map<std::string, StyledFile>& StyleCache() {
  static std::map<std::string, StyledFile> styles;
  return styles;
}

// Both loads are big-endian, the byte order of sfnt tables. Callers must first check that the four
// or two bytes lie inside the data.
uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The file's bytes, read once; null when it cannot be read.
Bytes FileBytes(const std::string& path) {
  // An empty path reads nothing and is never cached. This is the case for the stock system font
  // and for a face without a file.
  if (path.empty()) return nullptr;
  // The lock is held across the whole read, so two threads asking for the same path read it only
  // once.
  std::lock_guard<std::mutex> guard(CacheLock());
  auto it = FileCache().find(path);
  if (it != FileCache().end()) return it->second;
  // The file is opened at its end, so tellg gives its size before the seek back to the start.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes bytes;
  if (in) {
    const std::streamoff size = in.tellg();
    // A negative tellg means the size is unknown. Either that or a size over kMaxFontFile leaves
    // bytes null.
    if (size >= 0 && static_cast<uint64_t>(size) <= kMaxFontFile) {
      auto data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
      in.seekg(0);
      // A short read also leaves bytes null, so a partly read file is never handed out.
      if (in.read(reinterpret_cast<char*>(data->data()), size)) bytes = data;
    }
  }
  // Stored even when null, so a later call answers from the map without touching the disk.
  FileCache()[path] = bytes;
  return bytes;
}

// The Debian family a face name stands on: its Windows name's, else its own.
std::u16string DebianFamily(const std::u16string& face) {
  // The comparison ignores ASCII case, so a request in any letter case finds its Windows name.
  // Names that are not in kWindowsFontNames are passed through unchanged.
  for (const WindowsFontName& entry : kWindowsFontNames)
    if (EqualsIgnoreAsciiCase(face, entry.name)) return entry.face;
  return face;
}

// The file fontconfig has for the family in that style; empty when its best
// match is another family's.
StyledFile StyleFile(const std::u16string& family, bool bold, bool italic) {
  // fontconfig takes UTF-8 family names. The key includes the style, so bold, italic and regular
  // lookups of one family are cached separately.
  const std::string name = Utf8FromUtf16(family);
  const std::string key = name + (bold ? ",B" : ",R") + (italic ? "I" : "N");
  {
    // The lock is released before fontconfig is queried. Two threads missing the same key can both
    // query, and each stores its own answer.
    std::lock_guard<std::mutex> guard(CacheLock());
    auto it = StyleCache().find(key);
    if (it != StyleCache().end()) return it->second;
  }
  StyledFile found;
  // Without a process configuration no pattern is made, and the empty result is still cached
  // below.
  FcConfig* config = ProcessFontConfiguration();
  FcPattern* pattern = config ? FcPatternCreate() : nullptr;
  if (pattern) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Configuration substitution runs before default substitution, the order FcFontMatch expects
    // of a pattern it is given.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
      bool same_family = false;
      FcChar8* value = nullptr;
      // A match can list several family names. Any one of them equal to the request, ignoring
      // ASCII case, counts. Otherwise the nearest match of another family would lend its styled
      // file to this face.
      for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &value) == FcResultMatch; ++n) {
        if (EqualsIgnoreAsciiCase(Utf16FromUtf8(reinterpret_cast<const char*>(value)), family)) same_family = true;
      }
      FcChar8* file = nullptr;
      int index = 0;
      if (same_family && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found.file = reinterpret_cast<const char*>(file);
        // FC_INDEX may be absent from the match, in which case the index stays 0.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found.index = index;
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  std::lock_guard<std::mutex> guard(CacheLock());
  // Cached even when empty, so a family without that style is not asked about again.
  StyleCache()[key] = found;
  return found;
}

// DEFAULT_CHARSET is covered by every face, including one whose charset list is empty.
bool Covers(const FontFace& face, uint8_t charset) {
  return charset == kCharsetDefault ||
         std::find(face.charsets.begin(), face.charsets.end(), charset) != face.charsets.end();
}

// A null face, meaning a name the catalogue does not know, is never usable. With
// OUT_TT_ONLY_PRECIS only TrueType faces pass.
bool Usable(const FontFace* face, const GdiFontRequest& request) {
  if (!face || !Covers(*face, request.charset)) return false;
  return request.out_precision != kOutTrueTypeOnlyPrecision || face->type == FontType::TrueType;
}

RealizedFont Realize(const GdiFontRequest& request) {
  RealizedFont realized;
  const FontCatalogue& catalogue = FontCatalogue::System();
  // The request's face name is converted from the ANSI code page. Candidates are tried in this
  // order: that face, then the catalogue's fallback face for the charset, then the first usable
  // face in catalogue order.
  const FontFace* face = catalogue.FindFace(AnsiToUtf16(request.face));
  if (!Usable(face, request)) {
    face = catalogue.FindFace(catalogue.FallbackFace(request.charset));
    if (!Usable(face, request)) {
      // No fallback of that charset: the first face that serves.
      face = nullptr;
      for (const FontFace& known : catalogue.faces()) {
        if (Usable(&known, request)) {
          face = &known;
          break;
        }
      }
    }
  }
  // With no usable face at all, the result stays default-constructed: empty face, charset 0 and no
  // file. GetTextFace then reports "System".
  if (!face) return realized;  // the system font
  realized.face = face->name;
  realized.type = face->type;
  // A specific charset the face covers is echoed back. Otherwise the result is ANSI when the face
  // covers it or lists no charsets, else the face's first charset. For example, DEFAULT_CHARSET on
  // a face listing only Greek yields Greek.
  if (request.charset != kCharsetDefault && Covers(*face, request.charset)) {
    realized.charset = request.charset;
  } else {
    realized.charset = face->charsets.empty() || Covers(*face, kCharsetAnsi) ? uint8_t{kCharsetAnsi} : face->charsets[0];
  }
  realized.data = face->data;
  realized.file = face->file;
  realized.index = face->index;
  // Memory faces keep their own shared bytes. Only faces backed by catalogue files look for a
  // styled file.
  if (!face->data) {
    // Weights from 551 up count as bold. A weight of 700 reads the bold file, while 550 and 0 (the
    // default) read the regular one.
    const bool bold = request.weight > 550;
    const StyledFile styled = StyleFile(DebianFamily(face->name), bold, request.italic != 0);
    // When fontconfig has no same-family file for the style, the catalogue's regular file and
    // index stay.
    if (!styled.file.empty()) {
      realized.file = styled.file;
      realized.index = styled.index;
    }
  }
  return realized;
}

// The face's table directory in the data: the collection's offset for its
// index, else 0. Past the data (or past the collection's count): npos.
size_t FaceStart(const std::vector<uint8_t>& data, int32_t index) {
  // Data that is not a collection holds a single face at offset 0, so only index 0 is valid there.
  // The constant is kTagCollection's bytes in file order, as Load32 reads them.
  if (data.size() < 12 || Load32(data.data()) != 0x74746366) return index == 0 ? 0 : std::string::npos;
  // The face count sits at offset 8 of the collection header, and 4-byte offsets follow from
  // offset 12. Index 2, for example, reads its offset at 20.
  const uint32_t count = Load32(data.data() + 8);
  if (index < 0 || static_cast<uint32_t>(index) >= count) return std::string::npos;
  const size_t at = 12 + 4 * static_cast<size_t>(index);
  if (at + 4 > data.size()) return std::string::npos;
  const uint32_t offset = Load32(data.data() + at);
  // The offset is only checked to lie inside the data. GetFontData bounds-checks the table
  // directory found there.
  return offset < data.size() ? offset : std::string::npos;
}

bool IsSfntVersion(const uint8_t* p) {
  // The first word of a table directory must be one of three accepted sfnt version values, or no
  // table is looked up.
  const uint32_t version = Load32(p);
  return version == 0x00010000 || version == 0x4F54544F || version == 0x74727565;
}

// Charsets of a memory face from its OS/2 code-page bits.
std::vector<uint8_t> MemoryFaceCharsets(FT_Face face) {
  // Maps ulCodePageRange1 bit numbers to GDI charsets. Bits not listed add nothing.
  static const std::pair<int, uint8_t> kBits[] = {
      {0, kCharsetAnsi},    {1, kCharsetEastEurope}, {2, kCharsetRussian},     {3, kCharsetGreek},
      {4, kCharsetTurkish}, {5, kCharsetHebrew},     {6, kCharsetArabic},      {7, kCharsetBaltic},
      {8, kCharsetVietnamese}, {16, kCharsetThai},   {17, kCharsetShiftJis},   {18, kCharsetGb2312},
      {19, kCharsetHangul}, {20, kCharsetChineseBig5}, {31, kCharsetSymbol}};
  std::vector<uint8_t> charsets;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType sets version to 0xFFFF when the font has no real OS/2 table. Its code-page bits are
  // then not read.
  if (os2 && os2->version != 0xFFFF) {
    for (const auto& [bit, charset] : kBits)
      if (os2->ulCodePageRange1 >> bit & 1) charsets.push_back(charset);
  }
  // When no bit gave a charset, a face with a selected charmap is taken as ANSI and one without as
  // Symbol. The list is therefore never empty.
  if (charsets.empty()) charsets.push_back(face->charmap ? kCharsetAnsi : kCharsetSymbol);
  return charsets;
}

// The memory fonts by the handle handed out: the catalogue's handles of
// their faces.
std::map<uintptr_t, std::vector<uintptr_t>>& MemoryFonts() {
  // Maps each handle handed out to the catalogue handles of its faces. An entry leaves only
  // through RemoveFontMemResource.
  static std::map<uintptr_t, std::vector<uintptr_t>> fonts;
  return fonts;
}
// Handles start at a fixed nonzero value and grow by one per successful add, so a handle is never
// reused. Neither this counter nor MemoryFonts is guarded by a lock.
uintptr_t g_next_memory_font = 0x4D00;

}  // namespace

GdiFont::GdiFont(const GdiFontRequest& request) : GdiObject(GdiObjectKind::Font), request_(request) {
  // LOGFONTA's face field holds 31 bytes before its terminator, so longer names are cut to 31
  // bytes here. Create's log therefore shows the cut name.
  if (request_.face.size() > 31) request_.face.resize(31);
}

const RealizedFont& GdiFont::Realized() const {
  // Realisation happens once, on first need. Later catalogue changes, such as added or removed
  // memory fonts, do not alter a font already realised. The stock font never realises and stays
  // the empty system font.
  if (!realized_) {
    realized_ = std::make_unique<RealizedFont>(this == Stock() ? RealizedFont{} : Realize(request_));
  }
  return *realized_;
}

GdiFont* CreateFontA(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                     uint8_t italic, uint8_t underline, uint8_t strike_out, uint8_t charset, uint8_t out_precision,
                     uint8_t clip_precision, uint8_t quality, uint8_t pitch_and_family, const char* face) {
  GdiFontRequest request;
  request.height = height;
  request.width = width;
  request.escapement = escapement;
  request.orientation = orientation;
  request.weight = weight;
  request.italic = italic;
  request.underline = underline;
  request.strike_out = strike_out;
  request.charset = charset;
  request.out_precision = out_precision;
  request.clip_precision = clip_precision;
  request.quality = quality;
  request.pitch_and_family = pitch_and_family;
  // A null face pointer becomes an empty name.
  request.face = face ? face : "";
  return GdiFont::Create(request);
}

std::string GdiContext::GetTextFace() const {
  // A context with no font selected answers for the stock font, whose empty realised face reads
  // back as "System".
  const GdiFont* font = font_ ? font_ : GdiFont::Stock();
  const RealizedFont& realized = font->Realized();
  const std::string face = realized.face.empty() ? std::string("System") : Utf16ToAnsi(realized.face);
  Log("GetTextFaceA = \"" + face + "\"");
  return face;
}

bool GdiContext::GetTextMetrics(FontMetrics* metrics) const {
  if (!metrics) return false;
  const GdiFont* font = font_ ? font_ : GdiFont::Stock();
  const RealizedFont& realized = font->Realized();
  // A negative height (character height) and a positive one (cell height) both report their
  // magnitude, so -12 reports 12.
  metrics->height = font->request().height < 0 ? -font->request().height : font->request().height;
  // Weight 0 (don't care) reports 400. Only the charset below comes from the realised face; the
  // other fields echo the request.
  metrics->weight = font->request().weight ? font->request().weight : 400;
  metrics->italic = font->request().italic;
  metrics->pitch_and_family = font->request().pitch_and_family;
  metrics->charset = realized.charset;
  Log("GetTextMetricsA charset " + std::to_string(realized.charset));
  return true;
}

uint32_t GdiContext::GetFontData(uint32_t table, uint32_t offset, void* buffer, uint32_t size) const {
  const GdiFont* font = font_ ? font_ : GdiFont::Stock();
  const RealizedFont& realized = font->Realized();
  // Memory faces use the bytes they hold. File faces go through FileCache, so repeated calls read
  // the file only once.
  const Bytes bytes = realized.data ? realized.data : FileBytes(realized.file);
  uint32_t answer = kGdiError;
  size_t from = 0, length = 0;
  bool found = false;
  if (bytes) {
    const std::vector<uint8_t>& data = *bytes;
    const size_t start = FaceStart(data, realized.index);
    if (start != std::string::npos) {
      // Table 0 asks for the face from its table directory to the end of the data.
      if (table == 0) {
        from = start;
        length = data.size() - start;
        found = true;
      } else if (table == kTagCollection) {
        if (data.size() >= 4 && Load32(data.data()) == 0x74746366) {
          length = data.size();
          found = true;
        }
      } else if (start + 12 <= data.size() && IsSfntVersion(data.data() + start)) {
        // GDI's order back to the tag's letters.
        const uint32_t tag = (table & 0xFF) << 24 | (table >> 8 & 0xFF) << 16 | (table >> 16 & 0xFF) << 8 | table >> 24;
        // numTables is read at offset 4. Each 16-byte directory entry follows the 12-byte header
        // and holds the tag, checksum, offset and length. Entry offsets count from the start of
        // the file, which is why `at` is not added to `start`.
        const size_t count = Load16(data.data() + start + 4);
        for (size_t i = 0; i < count; ++i) {
          const size_t entry = start + 12 + 16 * i;
          if (entry + 16 > data.size()) break;
          if (Load32(data.data() + entry) != tag) continue;
          const size_t at = Load32(data.data() + entry + 8), len = Load32(data.data() + entry + 12);
          // The table must lie wholly inside the data. An entry that does not ends the search with
          // the table not found.
          if (at <= data.size() && len <= data.size() - at) {
            from = at;
            length = len;
            found = true;
          }
          // Only the first entry with the tag is considered, whether or not it passed the bounds
          // check.
          break;
        }
      }
    }
    // An offset equal to the length yields 0 bytes rather than an error. An offset past the end,
    // or a table not found, answers kGdiError.
    if (found && offset <= length) {
      const size_t left = length - offset;
      // A null buffer or zero size asks for the byte count left after the offset, without copying.
      if (!buffer || size == 0) {
        answer = static_cast<uint32_t>(left);
      } else {
        const size_t n = std::min<size_t>(size, left);
        if (n) std::memcpy(buffer, data.data() + from + offset, n);
        answer = static_cast<uint32_t>(n);
      }
    }
  }
  // The tag is printed in the caller's order, low byte first.
  char tag_text[5] = {static_cast<char>(table & 0xFF), static_cast<char>(table >> 8 & 0xFF),
                      static_cast<char>(table >> 16 & 0xFF), static_cast<char>(table >> 24), 0};
  Log(std::string("GetFontData ") + (table ? tag_text : "0") + " " + std::to_string(offset) + " " +
      std::to_string(buffer ? size : 0) + " = " + std::to_string(static_cast<int64_t>(static_cast<int32_t>(answer))));
  return answer;
}

int32_t EnumFontFamiliesEx(const GdiContext&, const GdiFontRequest& filter,
                           const std::function<int32_t(const GdiFontRequest&, FontType)>& callback) {
  LogGdiCall("EnumFontFamiliesExA \"" + filter.face + "\" charset " + std::to_string(filter.charset));
  return FontCatalogue::System().Enumerate(
      AnsiToUtf16(filter.face), filter.charset, [&](const EnumeratedFont& font) {
        // Every enumerated face reports the same fixed height, weight, precision and pitch. Only
        // the charset and face name come from the catalogue entry.
        GdiFontRequest logfont;
        logfont.height = 16;
        logfont.weight = 400;
        logfont.charset = font.charset;
        logfont.out_precision = kOutStrokePrecision;
        logfont.pitch_and_family = kVariablePitch;
        logfont.face = Utf16ToAnsi(font.face);
        // The face name is cut to 31 bytes, as GdiFont's constructor cuts a request.
        if (logfont.face.size() > 31) logfont.face.resize(31);
        // A non-zero answer from the callback lets the enumeration go on.
        return callback(logfont, font.type) != 0;
      });
}

void* AddFontMemResource(const void* data, uint32_t size, void* reserved, uint32_t* count) {
  // Zeroed first, so every failure path reports a count of 0.
  if (count) *count = 0;
  // The reserved argument must be null, and empty or oversized input is refused before anything is
  // copied.
  if (!data || size == 0 || reserved || size > kMaxFontFile) return nullptr;
  // The caller's bytes are copied into one shared buffer held by every face added from it. The
  // caller may free its memory after the call, and the buffer lives as long as any face or
  // realised font holds it.
  auto bytes = std::make_shared<const std::vector<uint8_t>>(static_cast<const uint8_t*>(data),
                                                            static_cast<const uint8_t*>(data) + size);
  FT_Library library = nullptr;
  // Each call uses its own FreeType library, released before returning. The faces are only read
  // here, never kept open.
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  std::vector<uintptr_t> handles;
  FT_Long faces = 1;
  // faces starts at 1 and becomes num_faces after the first open. A single font therefore runs
  // once and a collection of n faces runs n times, capped at kMaxCollectionFaces.
  for (FT_Long index = 0; index < faces && index < static_cast<FT_Long>(kMaxCollectionFaces); ++index) {
    FT_Face face = nullptr;
    // A face FreeType cannot open ends the loop, but faces added before it stay added.
    if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), index, &face) != 0) break;
    faces = face->num_faces;
    // Faces with no family name, or not in sfnt format, are skipped while the loop goes on. Every
    // face added is typed TrueType.
    if (face->family_name && *face->family_name && FT_IS_SFNT(face)) {
      FontFace added;
      added.name = Utf16FromUtf8(face->family_name);
      added.charsets = MemoryFaceCharsets(face);
      added.type = FontType::TrueType;
      added.index = static_cast<int32_t>(index);
      added.data = bytes;
      handles.push_back(FontCatalogue::System().AddMemoryFace(std::move(added)));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  LogGdiCall("AddFontMemResourceEx " + std::to_string(size) + " = " + std::to_string(handles.size()) + " faces");
  // When no face was added there is no handle, and the count stays 0.
  if (handles.empty()) return nullptr;
  if (count) *count = static_cast<uint32_t>(handles.size());
  const uintptr_t handle = g_next_memory_font++;
  MemoryFonts()[handle] = std::move(handles);
  return reinterpret_cast<void*>(handle);
}

int32_t RemoveFontMemResource(void* handle) {
  auto it = MemoryFonts().find(reinterpret_cast<uintptr_t>(handle));
  LogGdiCall(std::string("RemoveFontMemResourceEx = ") + (it == MemoryFonts().end() ? "0" : "1"));
  if (it == MemoryFonts().end()) return 0;
  // The handle's faces leave the catalogue. GdiFonts already realised over them keep their
  // RealizedFont and its shared bytes.
  for (uintptr_t face : it->second) FontCatalogue::System().RemoveMemoryFace(face);
  MemoryFonts().erase(it);
  return 1;
}

void ClearFontFileCache() {
  std::lock_guard<std::mutex> guard(CacheLock());
  // The next GetFontData on a file face reads its file afresh. The next realisation asks
  // fontconfig again for styled files.
  FileCache().clear();
  StyleCache().clear();
}

}  // namespace platform
