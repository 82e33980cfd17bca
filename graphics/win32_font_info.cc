/*
 * Connects a font mapper to the system's GDI fonts. It enumerates installed faces into a
 * CZV_FontMapper, creates system fonts for a requested weight, style, charset and face, and reads
 * table bytes, face names and charsets back from created fonts. A single memory device context
 * owned by the object serves every query: each query selects the font for a scope through
 * Selected, which restores the previous font. The mapper pointer is stored by EnumerateFonts and
 * later used by the enumeration callback and by the installed-name search behind the Chinese
 * fallbacks. MapFont creates the requested face, compares it with the face GDI actually chose, and
 * on a mismatch recreates the font with a substitute chosen by charset.
 */
#include "graphics/win32_font_info.h"

#include <cstring>
#include <iterator>
#include <new>

#include "graphics/font_mapper.h"
#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/gdi_font.h"

namespace {

// The standard names the system serves with its own faces.
const struct {
  // MapFont matches name exactly, then replaces the face, sets italic from the row and sets weight
  // to 700 or 400 from bold.
  const char* name;
  const char* face;
  bool bold;
  bool italic;
} kStandardFaces[12] = {
    {"Courier", "Courier New", false, false},
    {"Courier-Bold", "Courier New", true, false},
    {"Courier-BoldOblique", "Courier New", true, true},
    {"Courier-Oblique", "Courier New", false, true},
    {"Helvetica", "Arial", false, false},
    {"Helvetica-Bold", "Arial", true, false},
    {"Helvetica-BoldOblique", "Arial", true, true},
    {"Helvetica-Oblique", "Arial", false, true},
    {"Times-Roman", "Times New Roman", false, false},
    {"Times-Bold", "Times New Roman", true, false},
    {"Times-BoldItalic", "Times New Roman", true, true},
    {"Times-Italic", "Times New Roman", false, true},
};

// A request for this face is satisfied by the face of this UTF-16 name.
constexpr const char* kAcceptedName = "DFKai-SB";
// Compared with the UTF-16 conversion of the face GDI chose, because that name comes back in the
// ANSI code page.
constexpr const char16_t kAcceptedFace[] = u"\u6A19\u6977\u9AD4";

// Sorted, searched without regard to case.
const struct {
  // Keep new rows in order after lower-casing, or the binary search in JapaneseFace will miss
  // entries.
  const char* name;
  const char* face;
} kJapanesePrintNames[2] = {{"Heiseimin-W3", "MS Mincho"}, {"Jun101-Light", "MS Gothic"}};

constexpr uint8_t kShiftJisCharset = 128;
// The roman family bit, tested by both the Japanese and the Chinese fallbacks when choosing a
// face.
constexpr int32_t kFamilyRoman = 0x10;

// FindText gives a negative index when bytes is absent, so this is a substring test anywhere in
// name.
bool Has(const CZV_String8& name, const char* bytes) { return name.FindText(bytes) >= 0; }

// GDI takes a table tag with its first letter in the low byte.
uint32_t GdiTableOrder(uint32_t tag) {
  // Reverses the byte order, e.g. 0x11223344 becomes 0x44332211; tag 0 stays 0.
  return (tag & 0xFF) << 24 | (tag >> 8 & 0xFF) << 16 | (tag >> 16 & 0xFF) << 8 | tag >> 24;
}

// The font selected into the context for the length of a scope.
class Selected {
 public:
  // SelectFont returns the font it replaced; a null result means selection failed, and the
  // destructor then leaves the context alone.
  Selected(platform::GdiContext* dc, ZV_SystemFont font)
      : dc_(dc), old_(dc->SelectFont(static_cast<platform::GdiFont*>(font))) {}
  ~Selected() {
    if (old_) dc_->SelectFont(old_);
  }
  bool ok() const { return old_ != nullptr; }

 private:
  platform::GdiContext* dc_;
  platform::GdiFont* old_;
};

}  // namespace

// Returns null when the memory context could not be created, so an object returned here always has
// a context.
CWin32FontInfo* CWin32FontInfo::CreateDefault() {
  CWin32FontInfo* info = new CWin32FontInfo;
  if (info && !info->dc_) {
    delete info;
    return nullptr;
  }
  return info;
}

CWin32FontInfo::CWin32FontInfo() : dc_(platform::GdiContext::CreateMemory()) {}

CWin32FontInfo::~CWin32FontInfo() { delete dc_; }

// The object deletes itself, so it must have been allocated with new, as CreateDefault does.
void CWin32FontInfo::Release() { delete this; }

bool CWin32FontInfo::EnumerateFonts(CZV_FontMapper* mapper) {
  mapper_ = mapper;
  platform::GdiFontRequest filter;
  filter.charset = ZV_CHARSET_DEFAULT;
  // The callback returns 1 on every face so that enumeration continues through all of them.
  platform::EnumFontFamiliesEx(*dc_, filter, [this](const platform::GdiFontRequest& logfont, platform::FontType type) {
    OnEnumeratedFace(logfont, type);
    return 1;
  });
  if (mapper_ && mapper_->GetEnumObserver()) mapper_->GetEnumObserver()->OnEnumerationEnd();
  return true;
}

// The observer sees every face, including '@' faces, before any of them is filtered out.
void CWin32FontInfo::OnEnumeratedFace(const platform::GdiFontRequest& logfont, platform::FontType type) {
  if (mapper_ && mapper_->GetEnumObserver())
    mapper_->GetEnumObserver()->OnFace(logfont.face.c_str(), logfont.charset);
  const CZV_String8 face(logfont.face.c_str(), static_cast<int32_t>(logfont.face.size()));
  if (face.GetLength() > 0 && face[0] == '@') return;
  // The same face arriving again (e.g. once for each charset) is added with the new charset
  // without creating a font again; last_face_ changes only for faces that were accepted.
  if (face == last_face_.GetView()) {
    if (mapper_) mapper_->AddFont(face, logfont.charset);
    return;
  }
  // Device fonts count only if they carry a readable font program; every other type is dropped.
  const bool usable = type == platform::FontType::TrueType ||
                      (type == platform::FontType::Device && HasFontProgram(logfont));
  if (!usable) return;
  if (mapper_) mapper_->AddFont(face, logfont.charset);
  last_face_ = face;
}

bool CWin32FontInfo::HasFontProgram(const platform::GdiFontRequest& logfont) {
  platform::GdiFont* font = platform::GdiFont::Create(logfont);
  if (!font) return false;
  uint8_t head[4] = {};
  // Table 0 asks for the font from its start; with a null buffer the call returns the total size.
  const uint32_t size = GetFontData(font, 0, nullptr, 0);
  const bool read = size >= 4 && GetFontData(font, 0, head, 4) == 4;
  // Deleted before the result is checked, so the temporary font is freed on both paths.
  DeleteFont(font);
  if (!read) return false;
  static const uint8_t kSignatures[5][4] = {
      {0, 1, 0, 0}, {0, 2, 0, 0}, {'O', 'T', 'T', 'O'}, {'t', 'r', 'u', 'e'}, {'t', 't', 'c', 'f'}};
  for (const auto& signature : kSignatures)
    if (std::memcmp(head, signature, 4) == 0) return true;
  // Accepted when the first four bytes match one of the five signatures, or when the first two
  // bytes match either two-byte prefix.
  return (head[0] == 0x80 && head[1] == 0x01) || (head[0] == '%' && head[1] == '!');
}

ZV_SystemFont CWin32FontInfo::Create(int32_t weight, bool italic, int32_t charset, int32_t pitch_family,
                                     const CZV_String8& face) {
  // Only weight, italic, charset, pitch and face vary; the other arguments, including
  // TrueType-only precision, are fixed.
  return platform::CreateFontA(-10, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, static_cast<uint8_t>(charset),
                               platform::kOutTrueTypeOnlyPrecision, 0, 0, static_cast<uint8_t>(pitch_family),
                               face.c_str());
}

ZV_SystemFont CWin32FontInfo::MapFont(int32_t weight, bool italic, int32_t charset, int32_t pitch_family,
                                      const char* face_name, int32_t* exact) {
  CZV_String8 face(face_name);
  for (const auto& row : kStandardFaces) {
    if (face == CZV_String8View(row.name)) {
      face = row.face;
      italic = row.italic;
      weight = row.bold ? 700 : 400;
      // *exact is written only for standard names; otherwise the caller's value is left unchanged.
      if (exact) *exact = 1;
      break;
    }
  }
  // Turning ANSI and symbol into default also means that a mismatch on them later returns null.
  if (charset == ZV_CHARSET_ANSI || charset == ZV_CHARSET_SYMBOL) charset = ZV_CHARSET_DEFAULT;
  int32_t create_pitch = pitch_family;
  // Only the creation pitch is overridden; the caller's pitch_family still reaches the fallbacks.
  if (charset == kShiftJisCharset) create_pitch = kFamilyRoman;
  else if (charset == ZV_CHARSET_HANGUL || charset == ZV_CHARSET_GB2312 || charset == ZV_CHARSET_BIG5)
    create_pitch = 0;
  ZV_SystemFont font = Create(weight, italic, charset, create_pitch, face);
  if (!font) return nullptr;
  CZV_String8 chosen;
  {
    // The scope ends before any DeleteFont call, so the font is deselected before it is deleted.
    Selected selected(dc_, font);
    const std::string text = dc_->GetTextFace();
    chosen = CZV_String8(text.c_str(), static_cast<int32_t>(text.size() < 99 ? text.size() : 99));
  }
  if (chosen.EqualNoCase(face)) return font;
  // A request for kAcceptedName also succeeds when the chosen face converts to kAcceptedFace.
  if (face == CZV_String8View(kAcceptedName) &&
      platform::AnsiToUtf16(std::string(chosen.c_str(), static_cast<size_t>(chosen.GetLength()))) == kAcceptedFace)
    return font;
  DeleteFont(font);
  // For example, a Hangul request whose face GDI replaced is recreated with "Gulim"; charsets not
  // listed here retry with the same face.
  switch (charset) {
    case ZV_CHARSET_DEFAULT:
      return nullptr;
    case kShiftJisCharset:
      face = JapaneseFace(face, weight, pitch_family);
      break;
    case ZV_CHARSET_HANGUL:
      face = "Gulim";
      break;
    case ZV_CHARSET_GB2312:
      face = ChineseFace(face, weight, pitch_family);
      break;
    case ZV_CHARSET_BIG5:
      face = Has(face, "MSung") ? "MingLiU" : "PMingLiU";
      break;
    default:
      break;
  }
  return Create(weight, italic, charset, create_pitch, face);
}

// Checks run in order: Gothic names, with proportional variants checked before plain ones, then
// Mincho names, then the table, then a final choice by pitch and weight.
CZV_String8 CWin32FontInfo::JapaneseFace(const CZV_String8& name, int32_t weight, int32_t pitch_family) const {
  if (Has(name, "Gothic") || Has(name, "\x83\x53\x83\x56\x83\x62\x83\x4E")) {
    if (Has(name, "PGothic") || Has(name, "\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E")) return "MS PGothic";
    if (Has(name, "UI Gothic")) return "MS UI Gothic";
    if (Has(name, "HGSGothicM") || Has(name, "HGMaruGothicMPRO")) return "MS PGothic";
    return "MS Gothic";
  }
  if (Has(name, "Mincho") || Has(name, "\x96\xBE\x92\xA9"))
    return Has(name, "PMincho") || Has(name, "\x82\x6F\x96\xBE\x92\xA9") ? "MS PMincho" : "MS Mincho";
  CZV_String8 lower(name);
  lower.MakeLower();
  // Case-insensitive binary search, e.g. "JUN101-LIGHT" lowers to match the second row and yields
  // "MS Gothic".
  int32_t low = 0, high = static_cast<int32_t>(std::size(kJapanesePrintNames)) - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    CZV_String8 key(kJapanesePrintNames[middle].name);
    key.MakeLower();
    const int order = lower.Compare(key);
    if (order == 0) return kJapanesePrintNames[middle].face;
    if (order < 0) high = middle - 1;
    else low = middle + 1;
  }
  // Weight 700 without the roman bit gives "MS PGothic"; weight 400 gives "MS PMincho".
  return (pitch_family & kFamilyRoman) || weight <= 400 ? "MS PMincho" : "MS PGothic";
}

// The KaiTi and FangSong lookups are cached in members, so the installed names are scanned at most
// once per object unless the result is empty; the weight threshold here is 550, not 400.
CZV_String8 CWin32FontInfo::ChineseFace(const CZV_String8& name, int32_t weight, int32_t pitch_family) {
  if (Has(name, "KaiTi") || Has(name, "\xBF\xAC")) {
    if (kaiti_face_.IsEmpty()) {
      kaiti_face_ = FindInstalledFaceStarting("KaiTi");
      if (kaiti_face_.IsEmpty()) kaiti_face_ = "SimSun";
    }
    return kaiti_face_;
  }
  if (Has(name, "FangSong") || Has(name, "\xB7\xC2\xCB\xCE")) {
    if (fangsong_face_.IsEmpty()) {
      fangsong_face_ = FindInstalledFaceStarting("FangSong");
      if (fangsong_face_.IsEmpty()) fangsong_face_ = "SimSun";
    }
    return fangsong_face_;
  }
  if (Has(name, "SimSun") || Has(name, "\xCB\xCE")) return "SimSun";
  if (Has(name, "SimHei") || Has(name, "\xBA\xDA")) return "SimHei";
  return (pitch_family & kFamilyRoman) || weight <= 550 ? "SimSun" : "SimHei";
}

// Finds the first entry whose bytes start with text, compared case-sensitively. Returns empty when
// nothing matches, or text itself when there is no mapper.
CZV_String8 CWin32FontInfo::FindInstalledFaceStarting(CZV_String8View text) const {
  if (!mapper_) return CZV_String8(text);
  const auto& names = mapper_->GetInstalledNames();
  auto starts = [&](CZV_String8View entry) {
    return entry.GetLength() >= text.GetLength() &&
           std::memcmp(entry.GetPtr(), text.GetPtr(), static_cast<size_t>(text.GetLength())) == 0;
  };
  for (int32_t i = 0; i < names.GetSize(); ++i) {
    const CZV_String8& entry = names[i];
    if (entry.GetLength() > 0 && entry[0] == ' ') {
      // A PostScript name recorded for the face that follows.
      if (starts(CZV_String8View(entry.c_str() + 1, entry.GetLength() - 1)) && i + 1 < names.GetSize())
        return names[i + 1];
      continue;
    }
    if (starts(entry)) return entry;
  }
  return CZV_String8();
}

uint32_t CWin32FontInfo::GetFontData(ZV_SystemFont font, uint32_t table, uint8_t* buffer, uint32_t size) {
  if (!font) return 0;
  Selected selected(dc_, font);
  if (!selected.ok()) return 0;
  // The offset is always 0; a null font, a failed selection and a GDI error all return 0, the same
  // as an empty result.
  const uint32_t answer = dc_->GetFontData(GdiTableOrder(table), 0, buffer, size);
  return answer == platform::kGdiError ? 0 : answer;
}

bool CWin32FontInfo::GetFaceName(ZV_SystemFont font, CZV_String8& name) {
  if (!font) return false;
  Selected selected(dc_, font);
  const std::string text = dc_->GetTextFace();
  if (text.empty()) return false;
  // An empty face counts as failure; longer names are cut to 99 bytes.
  name = CZV_String8(text.c_str(), static_cast<int32_t>(text.size() < 99 ? text.size() : 99));
  return true;
}

bool CWin32FontInfo::GetFontCharset(ZV_SystemFont font, int32_t& charset) {
  if (!font) return false;
  Selected selected(dc_, font);
  platform::FontMetrics metrics;
  // Returns true without checking whether the metrics call succeeded.
  dc_->GetTextMetrics(&metrics);
  charset = metrics.charset;
  return true;
}

void CWin32FontInfo::DeleteFont(ZV_SystemFont font) {
  if (font) platform::DeleteGdiObject(static_cast<platform::GdiFont*>(font));
}
