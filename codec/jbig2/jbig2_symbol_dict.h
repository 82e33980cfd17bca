// Symbol dictionaries (T.88 6.5 and 7.4.2): new symbol bitmaps decoded
// height class by height class, arithmetic or Huffman, optionally as
// refinements or aggregates of symbols already known, and the exported
// subset that text regions and later dictionaries refer to.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_arith.h"
#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_huffman.h"
#include "codec/jbig2/jbig2_module_interface.h"

// A dictionary's exported symbols, and the coding contexts it retained for
// a later dictionary.
class CJBig2_SymbolSet : public CJBig2_Object {
 public:
  // A set with room for `capacity` symbols, all null; null when memory runs out.
  static CJBig2_SymbolSet* Create(CJBig2_Module* module, uint32_t capacity);
  static void Destroy(CJBig2_SymbolSet* set) { JBig2_Free(set); }

  explicit CJBig2_SymbolSet(CJBig2_Module* module) : CJBig2_Object(module) {}
  // Destroys the symbols and the retained contexts.
  ~CJBig2_SymbolSet();
  CJBig2_SymbolSet(const CJBig2_SymbolSet&) = delete;
  CJBig2_SymbolSet& operator=(const CJBig2_SymbolSet&) = delete;

  uint32_t count = 0;
  CJBig2_Bitmap** symbols = nullptr;  // count entries; null for a symbol of no width or height
  bool contexts_retained = false;
  CJBig2_ArithContext* generic_contexts = nullptr;  // with their sizes, so reuse can check them
  uint32_t generic_context_count = 0;
  CJBig2_ArithContext* refinement_contexts = nullptr;
  uint32_t refinement_context_count = 0;
};

class CJBig2_SymbolDictProc : public CJBig2_Object {
 public:
  explicit CJBig2_SymbolDictProc(CJBig2_Module* module) : CJBig2_Object(module) {}

  // The exported symbols, or null when the dictionary cannot be decoded.
  CJBig2_SymbolSet* DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* generic_contexts,
                                CJBig2_ArithContext* refinement_contexts);
  CJBig2_SymbolSet* DecodeHuffman(CJBig2_BitReader* reader, CJBig2_ArithContext* refinement_contexts);

  bool SDHUFF = false;
  bool SDREFAGG = false;
  uint32_t SDNUMINSYMS = 0;
  CJBig2_Bitmap* const* SDINSYMS = nullptr;  // not owned
  uint32_t SDNUMNEWSYMS = 0;
  uint32_t SDNUMEXSYMS = 0;
  const CJBig2_CodeTable* SDHUFFDH = nullptr;  // Huffman tables, not owned
  const CJBig2_CodeTable* SDHUFFDW = nullptr;
  const CJBig2_CodeTable* SDHUFFBMSIZE = nullptr;
  const CJBig2_CodeTable* SDHUFFAGGINST = nullptr;
  uint8_t SDTEMPLATE = 0;
  int8_t SDAT[8] = {};
  uint8_t SDRTEMPLATE = 0;
  int8_t SDRAT[4] = {};
};
