// The grey-scale image decoding procedure of T.88 Annex C: GSBPP bit planes,
// Gray-coded, decoded by the generic region procedure and summed into one
// value a grid point.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_module_interface.h"

class CJBig2_GrayScaleProc : public CJBig2_Object {
 public:
  // Bit planes beyond this many are refused (a halftone region needs 16 at most).
  static constexpr uint8_t kMaxPlanes = 32;

  explicit CJBig2_GrayScaleProc(CJBig2_Module* module) : CJBig2_Object(module) {}

  // GSVALS: GSW x GSH values, row by row, in a block from the module (free
  // it with the module's Free); null when a plane cannot be decoded.
  uint32_t* DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts);
  uint32_t* DecodeMMR(CJBig2_BitReader* reader);

  bool GSMMR = false;
  bool GSUSESKIP = false;
  uint8_t GSBPP = 0;
  uint32_t GSW = 0;
  uint32_t GSH = 0;
  uint8_t GSTEMPLATE = 0;
  const CJBig2_Bitmap* GSKIP = nullptr;  // not owned

 private:
  uint32_t* Decode(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts, CJBig2_BitReader* reader);
};
