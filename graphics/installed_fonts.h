// Installed font files: faces the font mapper takes from a font-file
// provider and chooses among by a score. Nothing in the system attaches a
// provider; tests attach one over a folder of font files.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/stream.h"
#include "core/string8.h"

typedef struct FT_FaceRec_* FT_Face;
class CZV_FontFace;

class IZV_FontFileProvider {
 public:
  virtual int32_t GetFileCount() = 0;
  // The file at the index (null allowed); it stays the provider's.
  virtual IZV_FileRead* GetFile(int32_t index) = 0;

 protected:
  ~IZV_FontFileProvider() = default;
};

// One face of a provider file.
struct ZV_InstalledFont : CZV_Object {
  IZV_FileRead* file = nullptr;  // not owned
  FT_Face face = nullptr;        // opened on first choice
  CZV_String8 family;            // with the style appended unless "Regular"
  uint32_t charset_bits = 0;     // OS/2 code-page bits; 0x200000 the Latin default
  int32_t file_size = 0;
  int32_t face_offset = 0;  // of the face's table directory in the file
  int32_t weight = 400;
  uint32_t italic = 0;
  uint32_t fixed_pitch = 0;
  CZV_String8 table_directory;  // raw, of an SFNT face
};

// Code-page bits.
enum : uint32_t {
  ZV_CPBIT_JAPANESE = 0x20000,
  ZV_CPBIT_CHINESE_SIMPLIFIED = 0x40000,
  ZV_CPBIT_KOREAN = 0x80000,
  ZV_CPBIT_CHINESE_TRADITIONAL = 0x100000,
  ZV_CPBIT_LATIN_DEFAULT = 0x200000,
  ZV_CPBIT_SYMBOL = 0x80000000,
};

// The record's key in the mapper's map.
CZV_String8 ZV_InstalledFontKey(const ZV_InstalledFont& font);
uint32_t ZV_CharsetToCodePageBit(int32_t charset);
// The count x 16 bytes of the table directory after the 12-byte header at
// face_offset; empty when they do not lie within the file.
CZV_String8 ZV_ReadTableDirectory(IZV_FileRead* file, int32_t face_offset, uint32_t count);
// The table of that tag, read whole; empty when absent or when its entry
// points outside the file.
CZV_String8 ZV_ReadSfntTable(IZV_FileRead* file, const CZV_String8& directory, uint32_t tag);
uint32_t ZV_CharsetBitsFromCharmaps(FT_Face face);
