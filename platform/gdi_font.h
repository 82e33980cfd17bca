// Fonts of the GDI stand-in: logical fonts (what CreateFontA and
// CreateFontIndirectA make), realised over the system's font catalogue
// (platform/font_catalogue.h) when a context needs them, the face chosen, its
// metrics and its font data, the enumeration of the font families, and the
// two font-memory entry points of GDI32.
//
// Realising follows what the system's font mapper does where callers rely on
// it: a face the catalogue has (its Windows name or its own, in any letter
// case) is taken when it covers the charset asked for (DEFAULT_CHARSET takes
// any); with OUT_TT_ONLY_PRECIS only TrueType faces count; otherwise the
// catalogue's fallback face of the charset stands in. A bold request (weight
// above 550) or an italic one reads the style's own file of the face's family
// where fontconfig has one, as the system picks "Arial Bold" for a bold Arial.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/font_catalogue.h"
#include "platform/gdi.h"

namespace platform {

inline constexpr uint32_t kGdiError = 0xFFFFFFFF;

// LOGFONT's precision and pitch-and-family values, GDI's numbers.
enum : uint8_t {
  kOutDefaultPrecision = 0,
  kOutStrokePrecision = 3,
  kOutTrueTypeOnlyPrecision = 7,
};
enum : uint8_t {
  kDefaultPitch = 0,
  kFixedPitch = 1,
  kVariablePitch = 2,
  kFamilyRoman = 0x10,
  kFamilySwiss = 0x20,
  kFamilyModern = 0x30,
  kFamilyScript = 0x40,
};

// What a logical font asks for (LOGFONTA); the face name is in the system's
// ANSI code page, at most 31 bytes.
struct GdiFontRequest {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strike_out = 0;
  uint8_t charset = 0;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 0;
  uint8_t pitch_and_family = 0;
  std::string face;
};

// The part of TEXTMETRIC the callers read.
struct FontMetrics {
  int32_t height = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t pitch_and_family = 0;
  uint8_t charset = 0;
};

// The face a logical font was realised as.
struct RealizedFont {
  std::u16string face;  // empty: the stock system font, which has no data
  uint8_t charset = 0;
  FontType type = FontType::TrueType;
  std::string file;
  int32_t index = 0;
  std::shared_ptr<const std::vector<uint8_t>> data;  // a memory font's bytes
};

class GdiFont : public GdiObject {
 public:
  // CreateFontIndirectA.
  static GdiFont* Create(const GdiFontRequest& request);
  // SYSTEM_FONT, what a context has selected until a font is; never deleted.
  static GdiFont* Stock();

  const GdiFontRequest& request() const { return request_; }
  // Realised on first need and kept, as the system keeps a realised font.
  const RealizedFont& Realized() const;

 private:
  explicit GdiFont(const GdiFontRequest& request);
  GdiFontRequest request_;
  mutable std::unique_ptr<RealizedFont> realized_;
};

// CreateFontA's fourteen arguments.
GdiFont* CreateFontA(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                     uint8_t italic, uint8_t underline, uint8_t strike_out, uint8_t charset, uint8_t out_precision,
                     uint8_t clip_precision, uint8_t quality, uint8_t pitch_and_family, const char* face);

// EnumFontFamiliesExA on a context: the filter's face name (empty: all) and
// charset (DEFAULT_CHARSET: all) as the catalogue enumerates them. The
// callback gets each face's LOGFONTA and font type and answers whether to go
// on (non-zero); the answer is the last callback's (1 when none ran).
int32_t EnumFontFamiliesEx(const GdiContext& dc, const GdiFontRequest& filter,
                           const std::function<int32_t(const GdiFontRequest&, FontType)>& callback);

// GDI32's AddFontMemResourceEx and RemoveFontMemResourceEx: the fonts of the
// bytes (each face of a collection) become private faces of the process,
// named by their family; the handle, or null when FreeType reads no face.
void* AddFontMemResource(const void* data, uint32_t size, void* reserved, uint32_t* count);
int32_t RemoveFontMemResource(void* handle);

// Forgets the realisations and file bytes kept for fonts (after a test
// changed what fontconfig reports).
void ClearFontFileCache();

}  // namespace platform
