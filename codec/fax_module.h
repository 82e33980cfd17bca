// The CCITT fax module: row decoders of T.4 (one- and two-dimensional) and
// T.6 (Group 4) coded data, the T.6 encoder of the PostScript writer, and the
// G4 row decoder that the JBIG2 module uses for MMR regions.
//
// Inside the codec a 1 bit is white and a 0 bit black; bit 7 of byte 0 is the
// first pixel (and the first bit of coded data).
#pragma once

#include <cstdint>

#include "core/memory.h"

class ICodec_ScanlineDecoder;

class ICodec_FaxModule : public CZV_Object {
 public:
  virtual ~ICodec_FaxModule() = default;
  // A row decoder of CCITTFaxDecode data. K < 0 is pure two-dimensional
  // (Group 4) coding, K = 0 one-dimensional, K > 0 mixed with a tag bit before
  // each row. `end_of_line` skips an EOL after each row; `byte_align` moves to
  // the next byte after each row while the skipped bits are zero;
  // `black_is_1` inverts the rows (1 = black). Columns and Rows 0 take the
  // width and the height. Rows are ((Columns + 31) / 32) × 4 bytes. Null for a
  // size that is not positive or whose rows cannot be allocated.
  virtual ICodec_ScanlineDecoder* CreateDecoder(const uint8_t* source, uint32_t size, int32_t width, int32_t height,
                                                int32_t k, bool end_of_line, bool byte_align, bool black_is_1,
                                                int32_t columns, int32_t rows) = 0;
  // T.6 coding of `height` rows of `width` pixels (1 bit per pixel, 1 = white,
  // rows `pitch` bytes apart), with no EOL or end-of-block code, into a new
  // buffer (free with ZV_Release). False, with *out null and *out_size 0, for
  // unusable parameters or when memory runs out.
  virtual bool EncodeG4(const uint8_t* source, int32_t width, int32_t height, int32_t pitch, uint8_t** out,
                        uint32_t* out_size) = 0;
};

class CCodec_FaxModule : public ICodec_FaxModule {
 public:
  ICodec_ScanlineDecoder* CreateDecoder(const uint8_t* source, uint32_t size, int32_t width, int32_t height, int32_t k,
                                        bool end_of_line, bool byte_align, bool black_is_1, int32_t columns,
                                        int32_t rows) override;
  bool EncodeG4(const uint8_t* source, int32_t width, int32_t height, int32_t pitch, uint8_t** out,
                uint32_t* out_size) override;
};

// Decodes height G4 rows into dest (pitch 0 means (width + 7) / 8), each row against the
// previous one (the first against an all-white row); leaves 1 = white; advances *bit_position.
// False when the parameters are unusable (nothing written then).
bool FaxG4Decode(const uint8_t* src, uint32_t src_size, int64_t* bit_position, uint8_t* dest,
                 int width, int height, int pitch);
