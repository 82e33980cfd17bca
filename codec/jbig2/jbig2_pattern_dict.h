// Pattern dictionaries (T.88 6.7 and 7.4.4): GRAYMAX + 1 patterns of equal
// size cut from one collective bitmap, for halftone regions to draw.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_module_interface.h"

class CJBig2_PatternSet : public CJBig2_Object {
 public:
  // A set of `count` null patterns (count at least 1), or null when memory
  // runs out.
  static CJBig2_PatternSet* Create(CJBig2_Module* module, uint32_t count);
  static void Destroy(CJBig2_PatternSet* set) { JBig2_Free(set); }

  explicit CJBig2_PatternSet(CJBig2_Module* module) : CJBig2_Object(module) {}
  ~CJBig2_PatternSet();
  CJBig2_PatternSet(const CJBig2_PatternSet&) = delete;
  CJBig2_PatternSet& operator=(const CJBig2_PatternSet&) = delete;

  uint32_t count = 0;
  CJBig2_Bitmap** patterns = nullptr;
};

class CJBig2_PatternDictProc : public CJBig2_Object {
 public:
  explicit CJBig2_PatternDictProc(CJBig2_Module* module) : CJBig2_Object(module) {}

  // The patterns, or null when the collective bitmap cannot be decoded (a
  // pattern width or height of 0 included).
  CJBig2_PatternSet* DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts);
  CJBig2_PatternSet* DecodeMMR(CJBig2_BitReader* reader);

  bool HDMMR = false;
  uint8_t HDPW = 0;
  uint8_t HDPH = 0;
  uint32_t GRAYMAX = 0;  // at most 65535
  uint8_t HDTEMPLATE = 0;

 private:
  CJBig2_PatternSet* Cut(CJBig2_Bitmap* collective);
};
