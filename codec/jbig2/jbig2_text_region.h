// The text region decoding procedure of T.88 6.4, arithmetic and Huffman:
// symbol instances placed strip by strip into a region bitmap, each
// optionally refined. Symbol dictionaries run the same procedure for their
// aggregate symbols.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_huffman.h"
#include "codec/jbig2/jbig2_module_interface.h"

// REFCORNER (T.88 7.4.3.1.1).
enum JBig2RefCorner : int32_t {
  JBIG2_CORNER_BOTTOMLEFT = 0,
  JBIG2_CORNER_TOPLEFT = 1,
  JBIG2_CORNER_BOTTOMRIGHT = 2,
  JBIG2_CORNER_TOPRIGHT = 3,
};

// One symbol ID Huffman code (SBSYMCODES): prefix length (0: the symbol has
// no code) and the code assigned to it.
struct JBig2SymbolCode {
  int32_t PREFLEN;
  uint64_t code;
};

// The integer decoders of an arithmetic text region. A symbol dictionary
// lends its own to the aggregate symbols it decodes, so their statistics
// carry over from one symbol to the next.
struct CJBig2_TextDecoders {
  // All of them, the symbol-ID decoder for `code_length` bits; false (and
  // none held) when memory runs out.
  bool Create(CJBig2_Module* module, uint8_t code_length);
  void Release();

  CJBig2_IntDecoder* IADT = nullptr;
  CJBig2_IntDecoder* IAFS = nullptr;
  CJBig2_IntDecoder* IADS = nullptr;
  CJBig2_IntDecoder* IAIT = nullptr;
  CJBig2_IntDecoder* IARI = nullptr;
  CJBig2_IntDecoder* IARDW = nullptr;
  CJBig2_IntDecoder* IARDH = nullptr;
  CJBig2_IntDecoder* IARDX = nullptr;
  CJBig2_IntDecoder* IARDY = nullptr;
  CJBig2_SymbolIdDecoder* IAID = nullptr;
};

class CJBig2_TextRegionProc : public CJBig2_Object {
 public:
  explicit CJBig2_TextRegionProc(CJBig2_Module* module) : CJBig2_Object(module) {}

  // The region bitmap, or null when the region cannot be decoded. `decoders`
  // null: the procedure makes its own (symbol IDs of SBSYMCODELEN bits).
  CJBig2_Bitmap* DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* refinement_contexts,
                             CJBig2_TextDecoders* decoders);
  CJBig2_Bitmap* DecodeHuffman(CJBig2_BitReader* reader, CJBig2_ArithContext* refinement_contexts);

  bool SBHUFF = false;
  bool SBREFINE = false;
  int32_t SBW = 0;
  int32_t SBH = 0;
  uint32_t SBNUMINSTANCES = 0;
  uint32_t SBSTRIPS = 1;  // 1, 2, 4 or 8
  uint32_t SBNUMSYMS = 0;
  // Huffman: SBNUMSYMS codes; null means fixed-length codes of SBSYMCODELEN
  // bits, symbol i having code i (the aggregate symbols of a dictionary).
  const JBig2SymbolCode* SBSYMCODES = nullptr;
  uint8_t SBSYMCODELEN = 0;
  CJBig2_Bitmap* const* SBSYMS = nullptr;  // SBNUMSYMS symbols, not owned; null entries have no bitmap
  int32_t SBDEFPIXEL = 0;
  int32_t SBCOMBOP = JBIG2_COMPOSE_OR;
  bool TRANSPOSED = false;
  int32_t REFCORNER = JBIG2_CORNER_TOPLEFT;
  int32_t SBDSOFFSET = 0;
  const CJBig2_CodeTable* SBHUFFFS = nullptr;
  const CJBig2_CodeTable* SBHUFFDS = nullptr;
  const CJBig2_CodeTable* SBHUFFDT = nullptr;
  const CJBig2_CodeTable* SBHUFFRDW = nullptr;
  const CJBig2_CodeTable* SBHUFFRDH = nullptr;
  const CJBig2_CodeTable* SBHUFFRDX = nullptr;
  const CJBig2_CodeTable* SBHUFFRDY = nullptr;
  const CJBig2_CodeTable* SBHUFFRSIZE = nullptr;
  uint8_t SBRTEMPLATE = 0;
  int8_t SBRAT[4] = {};
  // When set, a bitmap of SBW x SBH (or narrower: clipped) of white pixels
  // under the region, such as a view of the page: with SBDEFPIXEL 0 and
  // SBCOMBOP OR, instances are drawn straight into it and the procedure
  // returns it, sparing a region bitmap and its composition.
  CJBig2_Bitmap* target = nullptr;
};

// The smallest n for which 2^n is at least `count` (0 for 0 and 1).
uint8_t JBig2_CodeLength(uint64_t count);
