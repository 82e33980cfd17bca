// The PostScript page writer: turns drawing calls into PostScript text for a
// printer. Short operator names come from a prolog; the graphics state is
// saved with a stack of clip boxes; stroke parameters and colours are cached
// so that repeats are not written; images are written in ASCII85 (1-bit ones
// raw or CCITT G4, colour ones raw, RunLength, flate or DCT) and text as
// Type 3 fonts whose glyph procedures are the glyph outlines.
#pragma once

#include <cstdint>
#include <vector>

#include "core/data_buffer.h"
#include "core/geometry.h"
#include "graphics/path.h"

class CZV_DIBSource;
class CZV_FontFace;
class CZV_GlyphCacheStore;
struct IccTransform;

// Where the writer's text goes.
class IZV_PSOutput {
 public:
  // A negative length means the text runs to its terminating zero.
  virtual void WriteBlock(const char* text, int32_t length) = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IZV_PSOutput() = default;
};

// One glyph of a run (11 words): the glyph, its origin in text space, the
// width key of its outline, and the adjust matrix applied to its outline
// when the flag is set. The last two words are not read by the writer.
struct ZV_GlyphPos {
  uint32_t glyph_index;
  float origin_x;
  float origin_y;
  int32_t width;
  int32_t adjust;
  float adjust_a;
  float adjust_b;
  float adjust_c;
  float adjust_d;
  int32_t reserved[2];
};
static_assert(sizeof(ZV_GlyphPos) == 44, "a glyph position is 11 words");

// Image flag: colour images as JPEG (DCTDecode).
constexpr uint32_t ZV_PS_JPEG_IMAGES = 0x1000;

class CZV_PSPageWriter {
 public:
  CZV_PSPageWriter() = default;
  ~CZV_PSPageWriter();
  CZV_PSPageWriter(const CZV_PSPageWriter&) = delete;
  CZV_PSPageWriter& operator=(const CZV_PSPageWriter&) = delete;

  // The level chooses the compression of colour images (flate from 3 on,
  // RunLength below); it is this writer's for its life, whatever other
  // devices later set as the process-wide level.
  void Init(IZV_PSOutput* output, int32_t level, int32_t width, int32_t height, bool cmyk);
  // Writes the prolog once; every drawing call starts with it.
  bool Start();
  // Closes the page's text when started. Its restore takes back the saved
  // states, clips, colours and fonts: a page started again writes them anew.
  void End();
  void SaveState();
  // Without a saved state nothing is written and the clip box stays: a "Q"
  // there would pop the job's own state.
  void RestoreState(bool keep_saved);

  // False (nothing written) for a path or matrix with NaN or infinity.
  bool SetClipPathFill(const CZV_Path* path, const CZV_Transform* matrix, int32_t fill_mode);
  bool SetClipPathStroke(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style);
  // False (nothing written) for partly transparent colours, nothing to
  // paint, or coordinates that are not finite.
  bool DrawPath(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style, uint32_t fill_colour,
                uint32_t stroke_colour, int32_t fill_mode, uint32_t alpha_flag, IccTransform* icc);
  // The bitmap mapped onto the unit square's image under the matrix (its
  // first row at y = 1). False for bitmaps with alpha, masks that are not
  // 1-bit and opaque, sizes past 0x7FFFFFFF bytes, a matrix that is not
  // finite, and data that cannot be prepared; nothing is written then.
  bool DrawBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_Transform* matrix, uint32_t flags,
                  uint32_t alpha_flag, IccTransform* icc);
  bool SetDIBits(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top, uint32_t alpha_flag,
                 IccTransform* icc);
  bool StretchDIBits(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top, int32_t width,
                     int32_t height, uint32_t flags, uint32_t alpha_flag, IccTransform* icc);
  // The glyphs' outlines (from the store, or the graphics module's) as
  // Type 3 fonts of 256 glyphs, defined on first use and reused after.
  bool DrawText(int32_t count, const ZV_GlyphPos* glyphs, CZV_FontFace* font, CZV_GlyphCacheStore* store,
                const CZV_Transform* matrix, float font_size, uint32_t colour, uint32_t alpha_flag,
                IccTransform* icc);

  // Both start the page first: their operators are the prolog's.
  void SetGraphState(const CZV_StrokeStyle* style);
  void SetColour(uint32_t colour, uint32_t alpha_flag, IccTransform* icc);
  const CZV_IntRect& GetClipBox() const { return clip_box_; }
  int32_t GetLevel() const { return level_; }
  bool IsStarted() const { return started_; }

 private:
  struct GlyphEntry {
    uint64_t font;  // the face's serial number: a freed face's address may come back
    uint32_t glyph_index;
    int32_t adjust;
    float a, b, c, d;
  };
  struct FontRecord {
    GlyphEntry entries[256];
    int32_t count = 0;
  };

  void Write(const CZV_TextBuffer8& text);
  void Write(const char* text);
  // The path's points as text; false (the text is then of no use) when one
  // is not finite after the matrix.
  bool AppendPath(CZV_TextBuffer8& text, const CZV_Path* path, const CZV_Transform* matrix);
  void OutputPath(const CZV_Path* path, const CZV_Transform* matrix);
  void AppendColour(CZV_TextBuffer8& text, uint32_t colour, uint32_t alpha_flag, IccTransform* icc);
  // The font number and code of a glyph, defining it on first use.
  bool FindGlyph(class CZV_FaceGlyphCache* cache, CZV_FontFace* font, const ZV_GlyphPos& glyph, int32_t& font_number,
                 int32_t& code);
  // Replaces the data by its flate (level 3 and above) or RunLength form when
  // that is smaller; the filter text, or null for raw data.
  const char* CompressData(std::vector<uint8_t>& data) const;
  // The ASCII85 text of an image's rows (3 components in R, G, B order),
  // compressed as CompressData would, into `text`; the filter through
  // `filter`. False when a row cannot be read or the text cannot be made.
  bool EncodeRows(const class CZV_DIBSource* image, int32_t components, const char** filter,
                  class CCodec_Ascii85Stream& text) const;
  void WriteData(const uint8_t* text, size_t size);

  IZV_PSOutput* output_ = nullptr;
  int32_t level_ = 0;
  CZV_StrokeStyle stroke_;
  bool stroke_valid_ = false;
  bool cmyk_ = false;
  bool colour_valid_ = false;
  uint32_t last_colour_ = 0;
  CZV_IntRect clip_box_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<FontRecord*> fonts_;
  std::vector<CZV_IntRect> clip_stack_;
  bool started_ = false;
};

// The prolog and the Type 3 font header, byte for byte.
extern const char kZV_PSProlog[];
extern const char kZV_PSType3Header[];
