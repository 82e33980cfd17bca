// The system's font catalogue, as font enumeration over the screen's device
// context reports it (EnumFontFamiliesExW): each face once for each charset
// it covers, the "@" names of the vertical forms of CJK faces, and each
// face's type (TrueType for sfnt files, device for Type 1 files, raster for
// bitmap fonts).
//
// The faces come from fontconfig over the machine's fonts. A face covers a
// charset when fontconfig finds any of its files covering the charset's
// language (kCharsetLanguages); a face that covers none is a symbol face
// (charset 2). Beside them stand the Windows names the system's programs
// expect, each over a Debian face (kWindowsFontNames): the Latin ones with the
// charsets of their face, the CJK ones with their own charset and charset 0.
// This catalogue and its one table of Windows names serve every part of the
// project that asks what fonts the system has.
//
// Tests set it: faces added or taken away, the fallback face of a charset,
// and memory faces added and removed at run time (AddFontMemResourceEx),
// which, as on the system, are private to the process and not enumerated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Charsets (the LOGFONT byte).
enum : uint8_t {
  kCharsetAnsi = 0,
  kCharsetDefault = 1,
  kCharsetSymbol = 2,
  kCharsetShiftJis = 128,
  kCharsetHangul = 129,
  kCharsetGb2312 = 134,
  kCharsetChineseBig5 = 136,
  kCharsetGreek = 161,
  kCharsetTurkish = 162,
  kCharsetVietnamese = 163,
  kCharsetHebrew = 177,
  kCharsetArabic = 178,
  kCharsetBaltic = 186,
  kCharsetRussian = 204,
  kCharsetThai = 222,
  kCharsetEastEurope = 238,
};

// The font types of the enumeration callback (RASTER_, DEVICE_, TRUETYPE_FONTTYPE).
enum class FontType : uint32_t { Raster = 1, Device = 2, TrueType = 4 };

struct CharsetLanguage {
  uint8_t charset;
  const char* language;  // fontconfig's language tag
};
extern const CharsetLanguage kCharsetLanguages[14];

struct WindowsFontName {
  const char16_t* name;
  const char16_t* face;  // the Debian family it stands on
  uint8_t charset;       // a CJK name's own charset; 0: the face's charsets
};
extern const WindowsFontName kWindowsFontNames[16];

struct FontFace {
  std::u16string name;
  std::vector<uint8_t> charsets;  // in enumeration order, no repeats
  FontType type = FontType::TrueType;
  std::string file;  // empty for a face without a file
  int32_t index = 0;  // in a collection file
  std::shared_ptr<const std::vector<uint8_t>> data;  // a memory face's bytes
};

struct EnumeratedFont {
  std::u16string face;
  uint8_t charset;
  FontType type;
};

// Whether a face is of a CJK charset, and so has an "@" vertical name.
bool HasVerticalForms(const FontFace& face);

class FontCatalogue {
 public:
  // The process's catalogue, read from fontconfig on first use.
  static FontCatalogue& System();

  FontCatalogue() = default;

  // EnumFontFamiliesExW with a LOGFONTW holding this face name and charset:
  // an empty name gives every face, kCharsetDefault every charset. Face names
  // compare without regard to ASCII case. The callback answers whether to
  // go on; the answer is that of the last callback (1 when none was made).
  int32_t Enumerate(const std::u16string& face, uint8_t charset,
                    const std::function<bool(const EnumeratedFont&)>& callback) const;
  // The face of that name (its "@" form too), memory faces included; null
  // when none.
  const FontFace* FindFace(const std::u16string& name) const;
  const std::vector<FontFace>& faces() const { return faces_; }

  // The face the system falls back on for a charset (its default GUI face
  // for the script).
  std::u16string FallbackFace(uint8_t charset) const;
  // The faces whose file has a glyph for the character, as fontconfig's
  // coverage of the files gives it: in catalogue order, one name a file,
  // then the faces whose bold or italic file alone has it, named with the
  // style ("DejaVu Serif,Bold"); at most `most`. Memory faces are not asked.
  // Answers are kept per character until the faces change.
  std::vector<std::u16string> FacesShowing(char32_t character, size_t most) const;

  // ---- Setting it (tests, and the system's own reading)
  // Adds or replaces the face of that name.
  void AddFace(FontFace face);
  bool RemoveFace(const std::u16string& name);
  void SetFallbackFace(uint8_t charset, std::u16string face);
  // AddFontMemResourceEx and RemoveFontMemResourceEx: a handle (never 0),
  // and whether the handle named a face.
  uintptr_t AddMemoryFace(FontFace face);
  bool RemoveMemoryFace(uintptr_t handle);
  size_t memory_face_count() const { return memory_faces_.size(); }
  // Forgets every face and fallback.
  void Clear();
  // Back to the faces fontconfig reports, with the Windows names.
  void LoadSystemFaces();

 private:
  std::vector<FontFace> faces_;
  std::map<uint8_t, std::u16string> fallbacks_;
  std::map<uintptr_t, FontFace> memory_faces_;
  uintptr_t next_memory_handle_ = 1;
  // FacesShowing's answers, every face that shows each character asked.
  mutable std::map<char32_t, std::vector<std::u16string>> showing_;
};

}  // namespace platform
