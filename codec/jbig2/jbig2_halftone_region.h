// Halftone regions (T.88 6.6 and 7.4.5): a grid of grey values, each drawn
// as the pattern of that value from a pattern dictionary.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_module_interface.h"

class CJBig2_HalftoneRegionProc : public CJBig2_Object {
 public:
  explicit CJBig2_HalftoneRegionProc(CJBig2_Module* module) : CJBig2_Object(module) {}

  // The region bitmap, or null when the region cannot be decoded.
  CJBig2_Bitmap* DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts);
  CJBig2_Bitmap* DecodeMMR(CJBig2_BitReader* reader);

  // The most grid cells whose pattern (HPW x HPH) can touch a `width` x
  // `height` area, on a grid of spacing HRX, HRY; a grid of more cells is
  // out of all proportion to what it can draw. Saturates at UINT64_MAX.
  static uint64_t MaxCellsTouching(int64_t width, int64_t height, uint32_t pattern_width, uint32_t pattern_height,
                                   uint16_t hrx, uint16_t hry);

  // Where grid point (ng, mg) lies (T.88 6.6.5.2), exactly: the data can
  // push HGX + mg * HRY + ng * HRX past 32 bits.
  int64_t GridX(uint32_t mg, uint32_t ng) const {
    return (static_cast<int64_t>(HGX) + static_cast<int64_t>(mg) * HRY + static_cast<int64_t>(ng) * HRX) >> 8;
  }
  int64_t GridY(uint32_t mg, uint32_t ng) const {
    return (static_cast<int64_t>(HGY) + static_cast<int64_t>(mg) * HRX - static_cast<int64_t>(ng) * HRY) >> 8;
  }

  int32_t HBW = 0;
  int32_t HBH = 0;
  bool HMMR = false;
  uint8_t HTEMPLATE = 0;
  uint32_t HNUMPATS = 0;
  CJBig2_Bitmap* const* HPATS = nullptr;  // HNUMPATS patterns, not owned
  int32_t HDEFPIXEL = 0;
  uint8_t HCOMBOP = JBIG2_COMPOSE_OR;  // 5 to 7 compose as OR
  bool HENABLESKIP = false;
  uint32_t HGW = 0;
  uint32_t HGH = 0;
  int32_t HGX = 0;
  int32_t HGY = 0;
  uint16_t HRX = 0;
  uint16_t HRY = 0;
  uint8_t HPW = 0;
  uint8_t HPH = 0;

 private:
  CJBig2_Bitmap* Decode(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts, CJBig2_BitReader* reader);
};
