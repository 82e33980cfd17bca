// The row decoder of CCITTFaxDecode data: T.4 one-dimensional (K = 0), mixed
// one- and two-dimensional (K > 0, a tag bit before each row) and T.6 (K < 0)
// coding, with optional EOLs after the rows, byte-aligned rows and inverted
// output. One component of one bit.
//
// EOLs are always accepted, with any fill before them, whether EndOfLine asks
// for them or not (PDF CCITTFaxDecode); EncodedByteAlign aligns the start of
// each row's data, after its EOL. With aligned rows, the zeros that pad a row
// to its byte and the leading zeros of the next row's first code can look
// like an EOL: they are taken for one only where EOLs are in use (asked for,
// or met before in the pass, as G3 writers put one before the first row). The coded data ends at its end, at two EOLs
// in a row (T.4 RTC, T.6 EOFB; in mixed coding an EOL right after a tag bit),
// or where a row decodes no whole code before the data runs out: rows asked
// for from there on are null.
#pragma once

#include <cstdint>

#include "codec/fax_row_decoder.h"
#include "codec/scanline_decoder.h"

class CCodec_FaxDecoder : public CCodec_ScanlineDecoder {
 public:
  CCodec_FaxDecoder(const uint8_t* source, uint32_t size) : bits_(source, size) {}
  ~CCodec_FaxDecoder() override;

  // See ICodec_FaxModule::CreateDecoder; false when the size is refused or
  // memory runs out.
  bool Create(int32_t width, int32_t height, int32_t k, bool end_of_line, bool byte_align, bool black_is_1,
              int32_t columns, int32_t rows);

  // min(source size, (bit position + 7) / 8).
  int32_t GetSourceOffset() override;

 protected:
  bool Rewind() override;
  const uint8_t* ReadNextLine() override;
  void OnOutputSizeChanged(int32_t, int32_t) override {}

 private:
  int32_t k_ = 0;
  bool end_of_line_ = false;
  bool byte_align_ = false;  // as asked; cleared for the image by fill bits holding a 1
  bool black_is_1_ = false;
  int64_t bit_position_ = 0;
  FaxBits bits_;
  uint8_t* row_ = nullptr;  // pitch bytes
  FaxChangeRows changes_;   // the reference row and the row being decoded
  bool asked_byte_align_ = false;
  bool ended_ = false;          // the end of the coded data was met
  bool eol_after_row_ = false;  // the last row was followed by an EOL
  bool eols_in_use_ = false;    // EOLs are asked for, or were met in this pass

  // Moves to the next byte boundary, unless the bits skipped hold a 1: then
  // alignment is off for the rest of the pass.
  void AlignRow();
};
