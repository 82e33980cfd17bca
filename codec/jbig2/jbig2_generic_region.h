// The generic region decoding procedure of T.88 6.2: arithmetic decoding
// with templates 0 to 3, typical prediction (TPGDON), adaptive template
// pixels and skipped pixels, whole or row by row with pauses; and MMR
// decoding through the fax module's G4 decoder.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_module_interface.h"
#include "codec/scanline_decoder.h"

// Progressive status values.
enum JBig2DecodeStatus : int32_t {
  JBIG2_STATUS_WORKING = 2,
  JBIG2_STATUS_PAUSED = 3,
  JBIG2_STATUS_DONE = 4,
  JBIG2_STATUS_FAILED = -1,
};

// Context block sizes by GBTEMPLATE: 65536, 8192, 1024, 1024.
uint32_t JBig2_GenericContextCount(uint8_t gbtemplate);

class CJBig2_GenericRegionProc : public CJBig2_Object {
 public:
  // The work (CJBig2_Module::Spend) of decoding a pixel: by the byte-wise
  // variants, and by the pixel-by-pixel ones (AT pixels elsewhere than
  // nominal, skipped pixels), which take several times as long. Charged a
  // row at a time; a row the work cannot pay for fails the region.
  static constexpr uint64_t kFastPixelWork = 2;
  static constexpr uint64_t kSlowPixelWork = 8;

  explicit CJBig2_GenericRegionProc(CJBig2_Module* module) : CJBig2_Object(module) {}

  // The whole region in one call, or null when it could not be decoded (no
  // pixel block for a positive size, or the arithmetic data was exhausted).
  // GBW or GBH 0 gives a bitmap without a pixel block.
  CJBig2_Bitmap* Decode(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts);
  // Decodes into *region (created when null; filled with 0) from row 0,
  // asking the pause object after each row. Status 3 paused, 4 done, -1
  // failed (*region is then destroyed and cleared). GBW or GBH 0: 4, no bitmap.
  int32_t StartDecode(CJBig2_Bitmap** region, CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts,
                      IZV_PauseCheck* pause);
  // Goes on after status 3; any other status is returned unchanged.
  int32_t ContinueDecode(IZV_PauseCheck* pause);
  // GBW x GBH rows of MMR (T.6) data at the reader's bit position into a new
  // *region, 1 = black; the reader moves past the data taken. 4 or -1.
  int32_t DecodeMMR(CJBig2_Bitmap** region, CJBig2_BitReader* reader);

  // Rows decoded by the last step: left 0, right GBW, top the row the step
  // began at, bottom the row it ended at.
  const JBig2Rect& GetBand() const { return band_; }
  int32_t GetStatus() const { return status_; }

  bool MMR = false;
  int32_t GBW = 0;
  int32_t GBH = 0;
  uint8_t GBTEMPLATE = 0;
  bool TPGDON = false;
  bool USESKIP = false;
  const CJBig2_Bitmap* SKIP = nullptr;  // not owned
  // A1x, A1y, ... A4x, A4y; templates 1 to 3 use A1 only. Wider than the
  // 8 bits a segment header gives them: a pattern dictionary puts A1 at
  // (-HDPW, 0) with HDPW up to 255.
  int16_t GBAT[8] = {};

 private:
  bool HasNominalAt() const;
  void DecodeRows(IZV_PauseCheck* pause);

  int32_t row_ = 0;
  int32_t status_ = 0;
  CJBig2_Bitmap** region_ = nullptr;
  CJBig2_MQDecoder* decoder_ = nullptr;
  CJBig2_ArithContext* contexts_ = nullptr;
  int32_t LTP_ = 0;
  JBig2Rect band_ = {0, 0, 0, 0};
};
