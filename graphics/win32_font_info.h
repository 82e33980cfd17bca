// The system font info over GDI: enumeration of the installed families,
// system fonts made with CreateFontA (checking which face GDI chose), their
// font data, and the substitution rules of the standard PDF font names and
// of Japanese, Korean and Chinese requests.
#pragma once

#include "core/memory.h"
#include "core/string8.h"
#include "graphics/system_font_info.h"

namespace platform {
class GdiContext;
struct GdiFontRequest;
enum class FontType : uint32_t;
}  // namespace platform

class CWin32FontInfo final : public IZV_SystemFontInfo, public CZV_Object {
 public:
  // Null when it cannot be made.
  static CWin32FontInfo* CreateDefault();

  void Release() override;
  bool EnumerateFonts(CZV_FontMapper* mapper) override;
  ZV_SystemFont MapFont(int32_t weight, bool italic, int32_t charset, int32_t pitch_family, const char* face,
                        int32_t* exact) override;
  ZV_SystemFont GetFontByFace(const char*) override { return nullptr; }
  uint32_t GetFontData(ZV_SystemFont font, uint32_t table, uint8_t* buffer, uint32_t size) override;
  bool GetFaceName(ZV_SystemFont font, CZV_String8& name) override;
  bool GetFontCharset(ZV_SystemFont font, int32_t& charset) override;
  int32_t GetFaceIndex(ZV_SystemFont) override { return 0; }
  void DeleteFont(ZV_SystemFont font) override;
  uint32_t GetSubstRecordValue(ZV_SystemFont) override { return 0; }

  // The installed face whose name (or PostScript name) starts with the text;
  // the text itself without a mapper, empty when none does.
  CZV_String8 FindInstalledFaceStarting(CZV_String8View text) const;

  // The faces found for KaiTi and FangSong requests (empty until needed).
  const CZV_String8& GetKaiTiFace() const { return kaiti_face_; }
  const CZV_String8& GetFangSongFace() const { return fangsong_face_; }

 private:
  CWin32FontInfo();
  ~CWin32FontInfo();

  // One face the enumeration reports.
  void OnEnumeratedFace(const platform::GdiFontRequest& logfont, platform::FontType type);
  // A device font's data is a font program.
  bool HasFontProgram(const platform::GdiFontRequest& logfont);
  ZV_SystemFont Create(int32_t weight, bool italic, int32_t charset, int32_t pitch_family, const CZV_String8& face);
  CZV_String8 JapaneseFace(const CZV_String8& name, int32_t weight, int32_t pitch_family) const;
  CZV_String8 ChineseFace(const CZV_String8& name, int32_t weight, int32_t pitch_family);

  platform::GdiContext* dc_ = nullptr;
  CZV_FontMapper* mapper_ = nullptr;
  CZV_String8 last_face_;
  CZV_String8 kaiti_face_;
  CZV_String8 fangsong_face_;
};
