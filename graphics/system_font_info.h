// What the font mapper asks of the system's fonts: the installed faces, a
// system font for a request, and the font programs behind it.
#pragma once

#include <cstdint>

#include "core/string8.h"

class CZV_FontMapper;

// A system font: opaque to the mapper (a GDI font for the Windows info).
typedef void* ZV_SystemFont;

// Font table tags travel as big-endian numbers of their four letters.
constexpr uint32_t ZV_FontTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint8_t>(d);
}
constexpr uint32_t ZV_TAG_NAME = ZV_FontTag('n', 'a', 'm', 'e');
constexpr uint32_t ZV_TAG_TTCF = ZV_FontTag('t', 't', 'c', 'f');

// Charsets the mapper names.
enum : int32_t {
  ZV_CHARSET_ANSI = 0,
  ZV_CHARSET_DEFAULT = 1,
  ZV_CHARSET_SYMBOL = 2,
  ZV_CHARSET_HANGUL = 129,
  ZV_CHARSET_GB2312 = 134,
  ZV_CHARSET_BIG5 = 136,
};

class IZV_SystemFontInfo {
 public:
  virtual void Release() = 0;
  // Reports every usable installed face to the mapper (CZV_FontMapper::AddFont).
  virtual bool EnumerateFonts(CZV_FontMapper* mapper) = 0;
  // A system font for the request, or null. `exact` is set to 1 when the
  // name was a standard one served by its own face.
  virtual ZV_SystemFont MapFont(int32_t weight, bool italic, int32_t charset, int32_t pitch_family,
                                const char* face, int32_t* exact) = 0;
  virtual ZV_SystemFont GetFontByFace(const char* face) = 0;
  // The font's bytes of the table (0: the font file, ZV_TAG_TTCF: the whole
  // collection) into the buffer, or the size with a null buffer; 0 when
  // there is no such data.
  virtual uint32_t GetFontData(ZV_SystemFont font, uint32_t table, uint8_t* buffer, uint32_t size) = 0;
  virtual bool GetFaceName(ZV_SystemFont font, CZV_String8& name) = 0;
  virtual bool GetFontCharset(ZV_SystemFont font, int32_t& charset) = 0;
  virtual int32_t GetFaceIndex(ZV_SystemFont font) = 0;
  virtual void DeleteFont(ZV_SystemFont font) = 0;
  virtual uint32_t GetSubstRecordValue(ZV_SystemFont font) = 0;

 protected:
  ~IZV_SystemFontInfo() = default;
};

// Told of each face the enumeration reports, and of its end; nothing in the
// system attaches one.
class IZV_FontEnumObserver {
 public:
  virtual void OnFace(const char* face, int32_t charset) = 0;
  virtual void OnEnumerationEnd() = 0;

 protected:
  ~IZV_FontEnumObserver() = default;
};
