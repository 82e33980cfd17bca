// One loaded face as the engine sees it: a FreeType face, the substitution
// record that says what to imitate, the style queries and the glyph outlines.
#pragma once

#include <cstdint>

#include "core/data_buffer.h"
#include "core/memory.h"
#include "core/stream.h"
#include "core/string8.h"
#include "graphics/subst_record.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_StreamRec_* FT_Stream;
class CZV_Path;

// The read routine of a face opened over a file: count bytes at offset into
// the buffer through IZV_FileRead::ReadBlockAt (the stream's descriptor). A
// count of 0 (FreeType's seek) reads nothing and answers 0; otherwise the
// count on success, 0 on failure.
unsigned long FontStream_Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count);
// The close routine of such a stream: the file belongs to the caller.
void ZV_EmptyRoutine(FT_Stream stream);

class CZV_FontFace : public CZV_Object {
 public:
  CZV_FontFace();
  ~CZV_FontFace();
  CZV_FontFace(const CZV_FontFace&) = delete;
  CZV_FontFace& operator=(const CZV_FontFace&) = delete;

  // Opens face 0 of the file through a stream of our own, at a pixel size of
  // 0 x 64. The file must outlive the face. False when FreeType refuses it.
  bool LoadFromFile(IZV_FileRead* file);

  // Without a FreeType face the style queries answer false (no external font
  // handler is installed in this system) and the family is the substitution
  // record's.
  bool IsSfnt() const;
  bool IsItalic() const;
  bool IsBold() const;
  bool IsFixedWidth() const;
  CZV_String8 GetFamilyName() const;

  // The outline of one glyph in em units (1.0 is one em), imitating the
  // substitution record: slant, emboldening, or the weight and width of the
  // built-in substitutes. Null when the glyph has none. The caller owns it.
  CZV_Path* GetGlyphPath(uint32_t glyph_index, int32_t width);
  // Sets the design coordinates of a variable face (axis 0 weight, axis 1
  // width, whole design units) to the weight and to the width coordinate at
  // which the glyph's advance is `width` thousandths of an em. Weight 0 is
  // the weight axis' default, width 0 the width axis' default. Left alone
  // for a face of fewer than two axes or without units per em.
  void AdjustMultipleMaster(uint32_t glyph_index, int32_t width, int32_t weight);

  FT_Face GetFace() const { return face_; }
  // The face's FreeType face; a cached one belongs to the repository's face
  // cache and is handed back to it at destruction.
  void SetFace(FT_Face face, bool cached) {
    face_ = face;
    cached_face_ = cached ? 1 : 0;
  }
  ZV_SubstRecord* GetSubstRecord() const { return subst_record_; }
  // Takes the record over (freed with the face).
  void SetSubstRecord(ZV_SubstRecord* record);
  // Takes over a block of the core memory manager (freed with the face).
  void SetFontData(uint8_t* data);
  CZV_DataBuffer& GetDataBuffer() { return data_buffer_; }
  void SetOwnFace(bool own) { own_face_ = own ? 1 : 0; }
  bool IsVertical() const { return vertical_ != 0; }
  void SetVertical(bool vertical) { vertical_ = vertical ? 1 : 0; }
  void SetExternal(bool external) { external_ = external ? 1 : 0; }
  // A number no other face of the process has, now or later: a freed face's
  // address can come back, its serial cannot.
  uint64_t GetSerial() const { return serial_; }

 private:
  FT_Stream OpenStream(IZV_FileRead* file);
  // The outlines' pixel size, 0 x 64; false when FreeType could not set it.
  // The font lock is held.
  bool SetOutlineSize();

  FT_Face face_ = nullptr;
  ZV_SubstRecord* subst_record_ = nullptr;
  uint8_t* font_data_ = nullptr;
  CZV_DataBuffer data_buffer_;
  uint32_t own_face_ = 0;
  uint32_t vertical_ = 0;
  uint32_t external_ = 0;
  FT_Stream stream_ = nullptr;
  uint32_t cached_face_ = 0;
  // The scales the face had after this face last set the outline size.
  long outline_x_scale_ = 0;
  long outline_y_scale_ = 0;
  uint64_t serial_;
};
