// The font mapper: which font program draws a font a page asks for by name:
// a built-in standard font, a face the system has (read back through the
// system font info), a face of an installed font file, or one of the two
// built-in substitutes that imitate weight and width. It fills a
// substitution record that tells the glyph outlines what to imitate.
#pragma once

#include <cstdint>

#include "core/lock.h"
#include "core/memory.h"
#include "core/string8.h"
#include "core/string_array.h"
#include "core/string_map.h"
#include "core/unit_array.h"
#include "graphics/subst_record.h"
#include "graphics/system_font_info.h"

typedef struct FT_FaceRec_* FT_Face;
class CZV_FontRepository;
class IZV_FileRead;
class IZV_FontFileProvider;
struct ZV_InstalledFont;

// PDF font flags the mapper reads.
enum : uint32_t {
  ZV_PDFFONT_FIXED_PITCH = 0x01,
  ZV_PDFFONT_SERIF = 0x02,
  ZV_PDFFONT_SYMBOLIC = 0x04,
  ZV_PDFFONT_SCRIPT = 0x08,
  ZV_PDFFONT_ITALIC = 0x40,
  ZV_PDFFONT_WEIGHT_VALID = 0x80000,  // the weight and italic angle arguments hold
};

class IZV_FontMapper : public CZV_LockObject {
 public:
  virtual ~IZV_FontMapper() = default;
  virtual FT_Face FindSubstitute(CZV_String8View name, bool vertical, uint32_t pdf_flags, int32_t weight,
                                 int32_t italic_angle, int32_t code_page, ZV_SubstRecord* record) = 0;
};

class CZV_FontMapper final : public IZV_FontMapper {
 public:
  explicit CZV_FontMapper(CZV_FontRepository* repository);
  ~CZV_FontMapper() override;
  CZV_FontMapper(const CZV_FontMapper&) = delete;
  CZV_FontMapper& operator=(const CZV_FontMapper&) = delete;

  // The face that draws the font (null when none could be made); the face
  // belongs to the repository's face cache or to the mapper, never to the
  // caller. The record says what to imitate.
  FT_Face FindSubstitute(CZV_String8View name, bool vertical, uint32_t pdf_flags, int32_t weight,
                         int32_t italic_angle, int32_t code_page, ZV_SubstRecord* record) override;

  // Takes the info over, releasing the one held; null changes nothing.
  void SetSystemFontInfo(IZV_SystemFontInfo* info);
  IZV_SystemFontInfo* GetSystemFontInfo() const { return system_font_info_; }
  // Runs the system enumeration once.
  void EnsureEnumerated();
  bool IsEnumerated() const { return enumerated_ != 0; }
  // One face the enumeration reports with one of its charsets.
  void AddFont(CZV_String8View face, int32_t charset);
  // The font's PostScript name (name record 6, Mac Roman); empty when none.
  CZV_String8 GetPostScriptName(ZV_SystemFont font);
  // The installed face whose normalised name is the argument, searched from
  // the last reported; empty when none.
  CZV_String8 FindInstalledFace(CZV_String8View normalized_name);
  // A built-in face: standard font `index` below 12, else a substitute that
  // imitates the weight and slant.
  FT_Face SubstituteBuiltIn(ZV_SubstRecord* record, int32_t index, int32_t italic_angle, int32_t weight,
                            int32_t pitch_family);

  const CZV_StringArrayOf<CZV_String8>& GetInstalledNames() const { return installed_names_; }
  int32_t GetCharsetCount() const { return charsets_.GetSize(); }
  int32_t GetCharsetAt(int32_t index) const { return charsets_[index]; }
  const CZV_String8& GetFirstFaceAt(int32_t index) const { return first_faces_[index]; }
  IZV_FontEnumObserver* GetEnumObserver() const { return enum_observer_; }
  void SetEnumObserver(IZV_FontEnumObserver* observer) { enum_observer_ = observer; }

  // ---- Installed font files
  // Not owned; null detaches.
  void SetFontFileProvider(IZV_FontFileProvider* provider);
  // Scans the provider's files when it holds more than were added; false
  // without a provider.
  bool RefreshFontFiles();
  void ScanFontFiles();
  void AddFontFile(IZV_FileRead* file);
  void AddInstalledFont(IZV_FileRead* file, int32_t file_size, int32_t face_offset);
  // The best scoring record (with its face opened), or null below 45.
  ZV_InstalledFont* FindBestInstalledFont(int32_t weight, bool italic, int32_t charset, int32_t pitch_family,
                                          CZV_String8View name);
  const CZV_String8Map& GetInstalledFonts() const { return installed_fonts_; }

 private:
  // Standard face `index` (0-13), loaded on first use; null when it cannot be.
  FT_Face StandardFace(int32_t index);
  // The step that turns a system font into a face of the repository's cache.
  FT_Face FaceOfFont(ZV_SystemFont font, CZV_String8& name, int32_t charset, int32_t weight, bool italic,
                     int32_t italic_angle, ZV_SubstRecord* record);
  void FreeInstalledFonts();

  CZV_FontRepository* repository_;
  CZV_StringArrayOf<CZV_String8> installed_names_;
  // The installed names' normalised forms, kept beside them.
  CZV_StringArrayOf<CZV_String8> normalized_names_;
  uint32_t enumerated_ = 0;
  FT_Face sans_substitute_ = nullptr;
  FT_Face serif_substitute_ = nullptr;
  CZV_String8 last_added_face_;
  CZV_ArrayOf<int32_t> charsets_;
  CZV_StringArrayOf<CZV_String8> first_faces_;
  IZV_FontFileProvider* provider_ = nullptr;
  CZV_String8Map installed_fonts_{10};
  int32_t provider_count_ = 0;
  IZV_SystemFontInfo* system_font_info_ = nullptr;
  FT_Face standard_faces_[14] = {};
  IZV_FontEnumObserver* enum_observer_ = nullptr;
};
