// Logical fonts as GDI makes them (CreateFontW, CreateFontIndirectW) and
// describes them back (GetObjectW into a LOGFONTW). A logical font is only a
// request: no face is matched when it is made, so its description reads back
// exactly as it was asked for, and which face serves it is decided where text
// is drawn or a document font is made from the description.
//
// This is the wide form (CreateFontW, LOGFONTW: the face in UTF-16), which
// the plug-in's document fonts are made from; the GDI stand-in's own fonts
// (gdi_font.h) are the ANSI form that the render drivers select into
// contexts. The precision, pitch and family values are gdi_font.h's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The LOGFONTW fields, with GDI's values (0 for the defaults).
inline constexpr size_t kLogFontFaceSize = 32;  // LF_FACESIZE, the terminating zero included
inline constexpr int32_t kFontWeightNormal = 400;
inline constexpr int32_t kFontWeightBold = 700;

struct LogicalFontDescription {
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
  std::u16string face_name;  // at most kLogFontFaceSize - 1 characters

  bool operator==(const LogicalFontDescription& other) const;
  bool operator!=(const LogicalFontDescription& other) const { return !(*this == other); }
};

class LogicalFont {
 public:
  // The font for the description. The face name is a C string: it ends at
  // its first zero and is cut to kLogFontFaceSize - 1 characters, as the
  // system copies it. Null for an empty face name: a font that names no face
  // is refused, so a caller never makes a document font of nothing.
  static std::unique_ptr<LogicalFont> Create(const LogicalFontDescription& description);
  ~LogicalFont();
  LogicalFont(const LogicalFont&) = delete;
  LogicalFont& operator=(const LogicalFont&) = delete;

  // GetObjectW: the description as made.
  const LogicalFontDescription& description() const { return description_; }

 private:
  explicit LogicalFont(const LogicalFontDescription& description);
  LogicalFontDescription description_;
};

// Logical fonts made and not yet deleted, in the whole process.
int32_t LiveLogicalFonts();

}  // namespace platform
