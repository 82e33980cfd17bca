// The generic refinement region decoding procedure of T.88 6.3: a bitmap
// decoded against a reference bitmap, templates 0 and 1, with typical
// prediction (TPGRON).
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_module_interface.h"

// Context block sizes by GRTEMPLATE: 8192 and 1024.
inline uint32_t JBig2_RefinementContextCount(uint8_t grtemplate) { return grtemplate ? 1024 : 8192; }

class CJBig2_RefinementRegionProc : public CJBig2_Object {
 public:
  explicit CJBig2_RefinementRegionProc(CJBig2_Module* module) : CJBig2_Object(module) {}

  // The refined bitmap; GRW or GRH 0 gives one without a pixel block. Null
  // when a bitmap of positive size cannot be had or the arithmetic data was
  // exhausted.
  CJBig2_Bitmap* Decode(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts);

  int32_t GRW = 0;
  int32_t GRH = 0;
  uint8_t GRTEMPLATE = 0;
  const CJBig2_Bitmap* GRREFERENCE = nullptr;  // not owned; null reads as all 0
  int32_t GRREFERENCEDX = 0;
  int32_t GRREFERENCEDY = 0;
  bool TPGRON = false;
  int8_t GRAT[4] = {};  // GRAT1 x, y (in the new bitmap), GRAT2 x, y (in the reference); template 0 only
};

// A refinement whose arithmetic data sits inside Huffman-coded data (T.88
// 6.4.11.3 and 6.5.8.2.2): it starts at the next whole byte and must take
// exactly `size` bytes with its closing marker. `refine` decodes it with the
// decoder it is given. Null when it fails, or (after reporting `size_error`)
// when it took another number of bytes.
template <class Refine>
CJBig2_Bitmap* JBig2_DecodeSizedRefinement(CJBig2_BitReader* reader, int32_t size, const char* size_error,
                                           Refine refine) {
  reader->AlignByte();
  const uint32_t start = reader->GetByteOffset();
  CJBig2_MQDecoder decoder(reader->GetModule(), reader);
  CJBig2_Bitmap* refined = refine(&decoder);
  if (!refined) return nullptr;
  decoder.UpdateReader();
  if (reader->GetByteOffset() - start != static_cast<uint32_t>(size)) {
    CJBig2_Bitmap::Destroy(refined);
    reader->GetModule()->ReportError("%s", size_error);
    return nullptr;
  }
  return refined;
}
