// The symbol dictionary decoding procedure and the handler of symbol
// dictionary segments.
#include "codec/jbig2/jbig2_symbol_dict.h"

#include <algorithm>
#include <cstring>

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_generic_region.h"
#include "codec/jbig2/jbig2_refinement_region.h"
#include "codec/jbig2/jbig2_text_region.h"

namespace {

// Height classes and symbol widths stay within 16 bits.
constexpr int64_t kMaxSymbolSize = 65535;

// The symbols a dictionary works with: its input symbols, then its new
// symbols as they are decoded (refinements and aggregates refer to both).
// Owns the new symbols until they are exported.
class SymbolTable {
 public:
  // The table reads SDNUMINSYMS, SDNUMNEWSYMS and SDINSYMS from the procedure each time it is
  // used, so these fields must stay unchanged for as long as the table lives.
  explicit SymbolTable(const CJBig2_SymbolDictProc& p) : p_(p), module_(p.GetModule()) {}
  ~SymbolTable() {
    // Only the slots from SDNUMINSYMS onward are owned by the table. Export nulls each new symbol
    // it moves into the set, and input bitmaps belong to the dictionaries they came from, so
    // neither is freed here.
    for (uint32_t i = 0; i < decoded_; ++i) CJBig2_Bitmap::Destroy(all_[p_.SDNUMINSYMS + i]);
    module_->Free(all_);
  }
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  bool Init() {
    const uint32_t total = p_.SDNUMINSYMS + p_.SDNUMNEWSYMS;
    // With no symbols at all, all_ stays null. Export then runs no loop and returns an empty set.
    if (total == 0) return true;
    all_ = static_cast<CJBig2_Bitmap**>(module_->AllocateArray(total, sizeof(CJBig2_Bitmap*)));
    if (!all_) return false;
    // New slots start null. A symbol of zero width or height therefore stays null, and so does a
    // slot that Add(nullptr) reserved and no later cut filled.
    std::memset(all_, 0, static_cast<size_t>(total) * sizeof(CJBig2_Bitmap*));
    // Only the pointers are copied here; the input bitmaps are borrowed.
    if (p_.SDNUMINSYMS) std::memcpy(all_, p_.SDINSYMS, static_cast<size_t>(p_.SDNUMINSYMS) * sizeof(CJBig2_Bitmap*));
    return true;
  }

  uint32_t Decoded() const { return decoded_; }
  // Input symbols and the new symbols decoded so far.
  uint32_t Known() const { return p_.SDNUMINSYMS + decoded_; }
  CJBig2_Bitmap* const* All() const { return all_; }
  // The caller must keep decoded_ below SDNUMNEWSYMS. Both decoders check this before each Add and
  // fail with NSYMSDECODED >= SDNUMNEWSYMS, because without that check Add would write past the
  // array.
  void Add(CJBig2_Bitmap* symbol) { all_[p_.SDNUMINSYMS + decoded_++] = symbol; }
  // The slot is returned by reference so the Huffman path can fill, after the height class ends, a
  // slot it reserved earlier with Add(nullptr).
  CJBig2_Bitmap*& New(uint32_t index) { return all_[p_.SDNUMINSYMS + index]; }

  // T.88 6.5.10: runs of EXRUNLENGTH symbols, alternately not exported and
  // exported, over all symbols. `next_run` gives one run length (false when
  // the data ends). Runs may not be negative and there may be at most one
  // more run than symbols, so a run of 0 cannot repeat forever.
  template <class NextRun>
  CJBig2_SymbolSet* Export(NextRun next_run) {
    CJBig2_SymbolSet* set = CJBig2_SymbolSet::Create(module_, p_.SDNUMEXSYMS);
    if (!set) return nullptr;
    auto fail = [&](bool invalid) -> CJBig2_SymbolSet* {
      if (invalid) module_->ReportError("symbol dictionary decoding procedure (arith): Invalid EXRUNLENGTH value.");
      CJBig2_SymbolSet::Destroy(set);
      return nullptr;
    };
    const uint64_t total = static_cast<uint64_t>(p_.SDNUMINSYMS) + p_.SDNUMNEWSYMS;
    uint64_t index = 0;
    uint64_t runs = 0;
    // The first run is never exported. For example, with 5 symbols and runs 2, 3, symbols 0 and 1
    // are skipped and symbols 2, 3 and 4 are exported.
    bool exported = false;
    while (index < total) {
      int32_t run = 0;
      if (!next_run(&run)) return fail(false);
      // Each run must fit within the remaining symbols. With 5 symbols, runs 2 then 4 fail because
      // 2 + 4 > 5. The run counter also caps runs of 0 at 6 in total.
      if (run < 0 || index + static_cast<uint64_t>(run) > total || ++runs > total + 1) return fail(true);
      // For a run that is not exported, this loop does not iterate; only index advances and the
      // flag flips.
      for (uint64_t i = index; exported && i < index + static_cast<uint64_t>(run); ++i) {
        // The break only ends the copying. Export still reads and checks every run until all
        // symbols are covered.
        if (set->count == p_.SDNUMEXSYMS) break;  // exports beyond SDNUMEXSYMS are ignored
        CJBig2_Bitmap*& slot = set->symbols[set->count];
        if (i < p_.SDNUMINSYMS) {
          // An input symbol belongs to its own dictionary: the set gets a copy.
          const CJBig2_Bitmap* input = all_[i];
          // A null input symbol leaves its slot null, from the zeroing in Create, yet still counts
          // as exported.
          if (input && !(slot = CJBig2_Bitmap::Copy(input))) return fail(false);
        } else {
          // Ownership of a new symbol moves to the set. The table's slot is nulled so that its
          // destructor does not free the bitmap again.
          slot = all_[i];
          all_[i] = nullptr;
        }
        // count rises only after the slot is filled. If a copy fails, destroying the set frees
        // only the symbols already counted, including new symbols that already moved.
        ++set->count;
      }
      index += static_cast<uint64_t>(run);
      exported = !exported;
    }
    return set;
  }

 private:
  const CJBig2_SymbolDictProc& p_;
  CJBig2_Module* module_;
  CJBig2_Bitmap** all_ = nullptr;
  uint32_t decoded_ = 0;
};

// A symbol refined from a known one (REFAGGNINST 1, T.88 6.5.8.2.2).
CJBig2_Bitmap* RefineSymbol(const CJBig2_SymbolDictProc& p, const CJBig2_Bitmap* reference, int32_t width,
                            int32_t height, int32_t rdx, int32_t rdy, CJBig2_MQDecoder* decoder,
                            CJBig2_ArithContext* contexts) {
  CJBig2_RefinementRegionProc refine(p.GetModule());
  refine.GRW = width;
  refine.GRH = height;
  refine.GRTEMPLATE = p.SDRTEMPLATE;
  std::copy(p.SDRAT, p.SDRAT + 4, refine.GRAT);
  // Typical prediction is always off for symbol refinement.
  refine.TPGRON = false;
  refine.GRREFERENCE = reference;
  refine.GRREFERENCEDX = rdx;
  refine.GRREFERENCEDY = rdy;
  return refine.Decode(decoder, contexts);
}

// The text region an aggregate symbol is (REFAGGNINST above 1, T.88 Table 17).
void SetUpAggregate(CJBig2_TextRegionProc& text, const CJBig2_SymbolDictProc& p, const SymbolTable& symbols,
                    int32_t width, int32_t height, uint32_t instances) {
  text.SBW = width;
  text.SBH = height;
  text.SBNUMINSTANCES = instances;
  text.SBREFINE = true;
  text.SBSTRIPS = 1;
  text.SBDEFPIXEL = 0;
  text.SBCOMBOP = JBIG2_COMPOSE_OR;
  text.TRANSPOSED = false;
  text.REFCORNER = JBIG2_CORNER_TOPLEFT;
  text.SBDSOFFSET = 0;
  text.SBRTEMPLATE = p.SDRTEMPLATE;
  std::copy(p.SDRAT, p.SDRAT + 4, text.SBRAT);
  // The aggregate may only use input symbols and the new symbols decoded before it, because
  // Known() grows as each symbol is added.
  text.SBNUMSYMS = symbols.Known();
  text.SBSYMS = symbols.All();
}

// The next height class height or symbol width: false (after the text)
// when it leaves 0 .. 65535.
bool InRange(CJBig2_Module* module, int64_t value, const char* error) {
  // For example, a running height of 10 with a delta of -12 gives -2. This is rejected before the
  // value is cast to int32_t for a bitmap size.
  if (value >= 0 && value <= kMaxSymbolSize) return true;
  module->ReportError("%s", error);
  return false;
}

}  // namespace

CJBig2_SymbolSet* CJBig2_SymbolSet::Create(CJBig2_Module* module, uint32_t capacity) {
  CJBig2_SymbolSet* set = JBig2_New<CJBig2_SymbolSet>(module);
  // A capacity of 0 gives a set with no symbols array, which Export never indexes because count
  // already equals SDNUMEXSYMS.
  if (!set || capacity == 0) return set;
  set->symbols = static_cast<CJBig2_Bitmap**>(module->AllocateArray(capacity, sizeof(CJBig2_Bitmap*)));
  if (!set->symbols) {
    Destroy(set);
    return nullptr;
  }
  // Zeroed so that an exported null input symbol reads as null.
  std::memset(set->symbols, 0, static_cast<size_t>(capacity) * sizeof(CJBig2_Bitmap*));
  return set;
}

CJBig2_SymbolSet::~CJBig2_SymbolSet() {
  // Only the first count slots hold bitmaps the set owns. The context blocks are freed with the
  // set once they have been handed over by ParseSymbolDictSegment.
  for (uint32_t i = 0; i < count; ++i) CJBig2_Bitmap::Destroy(symbols[i]);
  GetModule()->Free(symbols);
  GetModule()->Free(generic_contexts);
  GetModule()->Free(refinement_contexts);
}

CJBig2_SymbolSet* CJBig2_SymbolDictProc::DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* generic_contexts,
                                                     CJBig2_ArithContext* refinement_contexts) {
  // T.88 6.5.5 with SDHUFF 0.
  CJBig2_Module* module = GetModule();
  SymbolTable symbols(*this);
  CJBig2_TextDecoders decoders;
  CJBig2_IntDecoder* IADH = CJBig2_IntDecoder::Create(module);
  CJBig2_IntDecoder* IADW = CJBig2_IntDecoder::Create(module);
  CJBig2_IntDecoder* IAEX = CJBig2_IntDecoder::Create(module);
  CJBig2_IntDecoder* IAAI = CJBig2_IntDecoder::Create(module);
  CJBig2_SymbolSet* set = nullptr;
  auto finish = [&]() {
    CJBig2_IntDecoder::Destroy(IADH);
    CJBig2_IntDecoder::Destroy(IADW);
    CJBig2_IntDecoder::Destroy(IAEX);
    CJBig2_IntDecoder::Destroy(IAAI);
    decoders.Release();
    return set;
  };
  if (!IADH || !IADW || !IAEX || !IAAI || !symbols.Init() ||
      !decoders.Create(module, JBig2_CodeLength(static_cast<uint64_t>(SDNUMINSYMS) + SDNUMNEWSYMS))) {
    // set is still null here, so finish only frees what was created and returns null.
    return finish();
  }
  int64_t hcheight = 0;
  uint32_t steps_past_data = 0;
  // steps_past_data is not reset between height classes. It bounds the total number of classes
  // read after the data ends, because a class that is only an out-of-band code adds no symbol and
  // could otherwise repeat forever.
  while (symbols.Decoded() < SDNUMNEWSYMS) {
    // Height classes without symbols cost no data once it has ended.
    if (decoder->IsExhausted() ||
        (decoder->IsPastData() && ++steps_past_data > CJBig2_MQDecoder::kMaxStepsPastData)) {
      return finish();
    }
    int32_t dh = 0;
    IADH->Decode(decoder, &dh);
    // The height is cumulative across classes and kept in 64 bits, so a long run of deltas cannot
    // overflow before InRange sees it.
    hcheight += dh;
    if (!InRange(module, hcheight, "symbol dictionary decoding procedure (arith): invalid HCHEIGHT value.")) {
      return finish();
    }
    // Widths restart at 0 in each class. For example, width deltas 5 then 2 give symbols 5 and 7
    // wide.
    int64_t symwidth = 0;
    for (;;) {
      int32_t dw = 0;
      if (IADW->Decode(decoder, &dw) == 1) break;  // out-of-band: the class ends
      if (symbols.Decoded() >= SDNUMNEWSYMS) {
        module->ReportError("symbol dictionary decoding procedure (arith): NSYMSDECODED >= SDNUMNEWSYMS.");
        return finish();
      }
      symwidth += dw;
      if (!InRange(module, symwidth, "symbol dictionary decoding procedure (arith): invalid SYMWIDTH value.")) {
        return finish();
      }
      const auto width = static_cast<int32_t>(symwidth);
      const auto height = static_cast<int32_t>(hcheight);
      CJBig2_Bitmap* symbol = nullptr;
      // A symbol of zero width or height reads no bitmap data and is stored as null, but it still
      // takes its index.
      if (width > 0 && height > 0) {
        if (!SDREFAGG) {
          CJBig2_GenericRegionProc generic(module);
          generic.GBW = width;
          generic.GBH = height;
          generic.GBTEMPLATE = SDTEMPLATE;
          std::copy(SDAT, SDAT + 8, generic.GBAT);
          symbol = generic.Decode(decoder, generic_contexts);
          if (!symbol) return finish();
        } else {
          int32_t instances = 0;
          IAAI->Decode(decoder, &instances);
          // With an instance count of 0, symbol stays null and is added like an empty symbol.
          if (instances < 0) return finish();
          if (instances == 1) {
            const uint32_t id = decoders.IAID->Decode(decoder);
            int32_t rdx = 0;
            int32_t rdy = 0;
            decoders.IARDX->Decode(decoder, &rdx);
            decoders.IARDY->Decode(decoder, &rdy);
            // The reference must be a symbol decoded already, with a bitmap.
            if (id >= symbols.Known() || !symbols.All()[id]) {
              module->ReportError("symbol dictionary decoding procedure (arith): refinement references unknown symbol %d",
                                  static_cast<int32_t>(id));
              return finish();
            }
            symbol = RefineSymbol(*this, symbols.All()[id], width, height, rdx, rdy, decoder, refinement_contexts);
            if (!symbol) return finish();
          } else if (instances > 1) {
            CJBig2_TextRegionProc text(module);
            SetUpAggregate(text, *this, symbols, width, height, static_cast<uint32_t>(instances));
            symbol = text.DecodeArith(decoder, refinement_contexts, &decoders);
            if (!symbol) return finish();
          }
        }
      }
      // Every symbol is added in decoding order, so index SDNUMINSYMS + n in the table is the n-th
      // new symbol.
      symbols.Add(symbol);
    }
  }
  set = symbols.Export([&](int32_t* run) {
    // Arithmetic decoding keeps yielding values after the data ends, so this callback never
    // reports short data.
    IAEX->Decode(decoder, run);
    return true;
  });
  // finish returns set, which is captured by reference and so carries the Export result, or null
  // if Export failed.
  return finish();
}

CJBig2_SymbolSet* CJBig2_SymbolDictProc::DecodeHuffman(CJBig2_BitReader* reader,
                                                       CJBig2_ArithContext* refinement_contexts) {
  // T.88 6.5.5 with SDHUFF 1.
  CJBig2_Module* module = GetModule();
  auto too_short = [module]() -> CJBig2_SymbolSet* {
    module->ReportError("symbol dictionary decoding procedure (huffman): too short.");
    return nullptr;
  };
  SymbolTable symbols(*this);
  if (!symbols.Init()) return nullptr;
  CJBig2_CodeTableReader huffman(module, reader);
  CJBig2_StandardTables standard(module);
  // Widths of the symbols of the current height class (without SDREFAGG
  // they are cut from one collective bitmap at the end of the class).
  uint32_t* widths = nullptr;
  if (!SDREFAGG && SDNUMNEWSYMS) {
    widths = static_cast<uint32_t*>(module->AllocateArray(SDNUMNEWSYMS, sizeof(uint32_t)));
    if (!widths) return nullptr;
  }
  struct FreeWidths {
    CJBig2_Module* module;
    uint32_t* widths;
    ~FreeWidths() { module->Free(widths); }
  } free_widths{module, widths};

  const uint32_t total = SDNUMINSYMS + SDNUMNEWSYMS;
  int64_t hcheight = 0;
  while (symbols.Decoded() < SDNUMNEWSYMS) {
    int32_t dh = 0;
    // A result other than 0, including an out-of-band code, is taken as short data, since a height
    // class must begin with a height delta.
    if (huffman.Decode(SDHUFFDH, &dh) != 0) return too_short();
    hcheight += dh;
    if (!InRange(module, hcheight, "symbol dictionary decoding procedure (huffman): invalid HCHEIGHT value.")) {
      return nullptr;
    }
    // The index of the class's first symbol, where cutting of the collective bitmap starts.
    const uint32_t first = symbols.Decoded();
    int64_t symwidth = 0;
    int64_t totwidth = 0;
    for (;;) {
      int32_t dw = 0;
      const int32_t r = huffman.Decode(SDHUFFDW, &dw);
      if (r < 0) return too_short();
      if (r == 1) break;  // out-of-band: the class ends
      if (symbols.Decoded() >= SDNUMNEWSYMS) {
        module->ReportError("symbol dictionary decoding procedure (huffman): NSYMSDECODED >= SDNUMNEWSYMS.");
        return nullptr;
      }
      symwidth += dw;
      if (!InRange(module, symwidth, "symbol dictionary decoding procedure (huffman): invalid SYMWIDTH value.")) {
        return nullptr;
      }
      const auto width = static_cast<int32_t>(symwidth);
      const auto height = static_cast<int32_t>(hcheight);
      if (!SDREFAGG) {
        widths[symbols.Decoded()] = static_cast<uint32_t>(width);
        // The 64-bit sum is checked against INT32_MAX before it becomes a bitmap width.
        totwidth += width;
        symbols.Add(nullptr);  // cut out at the end of the class
        continue;
      }
      CJBig2_Bitmap* symbol = nullptr;
      if (width > 0 && height > 0) {
        int32_t instances = 0;
        if (huffman.Decode(SDHUFFAGGINST, &instances) != 0) return too_short();
        if (instances < 0) return nullptr;
        if (instances == 1) {
          // T.88 6.5.8.2.2: the ID in fixed-length bits, the offsets, the
          // size of the refinement's own arithmetic data, then that data.
          uint32_t id = 0;
          int32_t rdx = 0;
          int32_t rdy = 0;
          int32_t size = 0;
          // Never less than 1 bit, so even a single-symbol dictionary reads an ID field.
          const uint8_t id_bits = std::max<uint8_t>(JBig2_CodeLength(total), 1);
          const CJBig2_CodeTable* b15 = standard.Get(15);
          const CJBig2_CodeTable* b1 = standard.Get(1);
          if (!b15 || !b1) return nullptr;
          if (reader->ReadBits(id_bits, &id) != 0 || id >= total) return too_short();
          if (huffman.Decode(b15, &rdx) != 0 || huffman.Decode(b15, &rdy) != 0 || huffman.Decode(b1, &size) != 0) {
            return too_short();
          }
          if (id >= symbols.Known() || !symbols.All()[id]) {
            module->ReportError(
                "symbol dictionary decoding procedure (huffman): refinement references unknown symbol %d",
                static_cast<int32_t>(id));
            return nullptr;
          }
          // The refinement's arithmetic data takes the number of bytes just decoded from table
          // B.1. The lambda decodes against the reference found above, which was already checked.
          symbol = JBig2_DecodeSizedRefinement(
              reader, size,
              "symbol dictionary decoding procedure (huffman):bytes processed by generic refinement region decoding "
              "procedure doesn't equal SBHUFFRSIZE.",
              [&](CJBig2_MQDecoder* decoder) {
                return RefineSymbol(*this, symbols.All()[id], width, height, rdx, rdy, decoder, refinement_contexts);
              });
          if (!symbol) return nullptr;
        } else if (instances > 1) {
          CJBig2_TextRegionProc text(module);
          SetUpAggregate(text, *this, symbols, width, height, static_cast<uint32_t>(instances));
          text.SBHUFF = true;
          // Codes as wide as for all the dictionary's symbols (T.88
          // 6.5.8.2.2), not only those decoded so far.
          text.SBSYMCODELEN = std::max<uint8_t>(JBig2_CodeLength(total), 1);
          // These are the standard tables B.6, B.8, B.11, B.15 and B.1 for the aggregate's text
          // region. Any of them may come back null.
          text.SBHUFFFS = standard.Get(6);
          text.SBHUFFDS = standard.Get(8);
          text.SBHUFFDT = standard.Get(11);
          text.SBHUFFRDW = text.SBHUFFRDH = text.SBHUFFRDX = text.SBHUFFRDY = standard.Get(15);
          text.SBHUFFRSIZE = standard.Get(1);
          // The three other refinement tables share the SBHUFFRDW pointer, so checking it covers
          // them too.
          if (!text.SBHUFFFS || !text.SBHUFFDS || !text.SBHUFFDT || !text.SBHUFFRDW || !text.SBHUFFRSIZE) {
            return nullptr;
          }
          symbol = text.DecodeHuffman(reader, refinement_contexts);
          if (!symbol) return nullptr;
        }
      }
      symbols.Add(symbol);
    }
    // With refinement or aggregation every symbol already has its bitmap, and no collective bitmap
    // follows the class.
    if (SDREFAGG) continue;

    // T.88 6.5.9: the height class's collective bitmap, uncompressed or MMR.
    int32_t bmsize = 0;
    if (huffman.Decode(SDHUFFBMSIZE, &bmsize) != 0) return too_short();
    if (bmsize < 0) return nullptr;
    // The collective bitmap starts on a byte boundary; bitmap_start is measured from there.
    reader->AlignByte();
    const uint32_t bitmap_start = reader->GetByteOffset();
    bool any = false;  // whether a symbol of the class has pixels to cut
    // When every width in the class is 0 or the height is 0, nothing is built, but the coded bytes
    // are still skipped.
    for (uint32_t i = first; i < symbols.Decoded(); ++i) any |= widths[i] > 0 && hcheight > 0;
    const auto height = static_cast<int32_t>(hcheight);
    CJBig2_Bitmap* collective = nullptr;
    if (bmsize == 0) {
      // For example, a total width of 13 and a height of 2 give 2 bytes per row and 4 bytes in
      // all.
      const uint64_t row_bytes = (static_cast<uint64_t>(totwidth) + 7) / 8;
      const uint64_t bytes = row_bytes * static_cast<uint64_t>(hcheight);
      // Checked before any copy, so the row copies below stay within the data.
      if (bytes > reader->BytesLeft()) return too_short();
      if (any) {
        if (totwidth > INT32_MAX) return nullptr;
        collective = CJBig2_Bitmap::Create(module, static_cast<int32_t>(totwidth), height);
        if (!collective || !collective->HasPixels()) {
          CJBig2_Bitmap::Destroy(collective);
          return nullptr;
        }
        const uint8_t* data = reader->GetPointer();
        for (int32_t y = 0; y < height; ++y) {
          uint8_t* row = collective->Row(y);
          std::memcpy(row, data + static_cast<size_t>(y) * row_bytes, row_bytes);
          // Bits past the width are padding, kept 0 in every bitmap.
          if (totwidth & 7) row[row_bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - (totwidth & 7)));
        }
      }
      // The uncompressed data is skipped whether or not a bitmap was built from it.
      reader->Advance(bytes);
    } else {
      if (any) {
        if (totwidth > INT32_MAX) return nullptr;
        CJBig2_GenericRegionProc generic(module);
        generic.MMR = true;
        generic.GBW = static_cast<int32_t>(totwidth);
        generic.GBH = height;
        if (generic.DecodeMMR(&collective, reader) != JBIG2_STATUS_DONE || !collective) return nullptr;
      }
      // The coded bitmap takes BMSIZE bytes, whatever the MMR decoder read
      // of them (an end-of-block code it leaves unread, T.88 6.5.9).
      reader->SetOffset(static_cast<uint64_t>(bitmap_start) + static_cast<uint32_t>(bmsize));
    }
    int64_t x = 0;
    for (uint32_t i = first; i < symbols.Decoded(); ++i) {
      // For example, widths 3, 0 and 5 cut symbols at x 0 and x 3. The zero-width symbol keeps its
      // null slot, and x ends at 8.
      if (collective && widths[i] > 0) {
        CJBig2_Bitmap* symbol =
            collective->SubImage(static_cast<int32_t>(x), 0, static_cast<int32_t>(widths[i]), height);
        // Symbols cut earlier are already in the table, so its destructor frees them. Only the
        // collective bitmap is local and has to be freed here.
        if (!symbol || !symbol->HasPixels()) {
          CJBig2_Bitmap::Destroy(symbol);
          CJBig2_Bitmap::Destroy(collective);
          return nullptr;
        }
        symbols.New(i) = symbol;
      }
      x += widths[i];
    }
    // The cut symbols outlive the collective bitmap, which is freed once per class.
    CJBig2_Bitmap::Destroy(collective);
  }
  const CJBig2_CodeTable* b1 = standard.Get(1);
  if (!b1) return nullptr;
  bool short_data = false;
  // In Huffman mode the export runs come from table B.1.
  CJBig2_SymbolSet* set = symbols.Export([&](int32_t* run) {
    if (huffman.Decode(b1, run) == 0) return true;
    short_data = true;
    return false;
  });
  // short_data tells running out of data apart from an invalid run, which Export reports itself.
  // In both cases Export has already destroyed the set.
  if (short_data) return too_short();
  return set;
}

bool CJBig2_DocDecoder::GatherSymbols(const CJBig2_SegmentRecord* segment, uint32_t* count,
                                      CJBig2_Bitmap*** symbols, const CJBig2_SymbolSet** last) {
  *count = 0;
  *symbols = nullptr;
  *last = nullptr;
  uint64_t total = 0;
  // First pass: check every referred segment and total the symbols. Segments of other types, such
  // as tables, are skipped, and last ends on the last dictionary in reference order.
  for (uint32_t i = 0; i < segment->referred_count; ++i) {
    const CJBig2_SegmentRecord* referred = FindSegment(segment->referred[i]);
    if (!referred) return false;
    if (referred->GetType() != JBIG2_SYMBOL_DICTIONARY) continue;
    const CJBig2_SymbolSet* set = referred->GetSymbolSet();
    // A referred dictionary whose result is absent fails the whole gather, so a dictionary can
    // only use dictionaries that were decoded before it.
    if (!set) return false;  // not decoded (yet)
    total += set->count;
    *last = set;
  }
  // With no input symbols, no array is allocated and the outputs stay zero and null.
  if (total == 0) return true;
  // The total is summed in 64 bits so that a count too large for uint32_t is rejected rather than
  // wrapped.
  if (total > UINT32_MAX) return false;
  auto* all = static_cast<CJBig2_Bitmap**>(GetModule()->AllocateArray(static_cast<uint32_t>(total), sizeof(CJBig2_Bitmap*)));
  if (!all) return false;
  uint32_t next = 0;
  // Second pass: the pointers are concatenated in reference order. For example, dictionaries of 3
  // and 4 symbols give indices 0 to 2 and 3 to 6. FindSegment is not rechecked because the first
  // pass found every segment.
  for (uint32_t i = 0; i < segment->referred_count; ++i) {
    const CJBig2_SegmentRecord* referred = FindSegment(segment->referred[i]);
    if (referred->GetType() != JBIG2_SYMBOL_DICTIONARY) continue;
    const CJBig2_SymbolSet* set = referred->GetSymbolSet();
    for (uint32_t j = 0; j < set->count; ++j) all[next++] = set->symbols[j];
  }
  *count = static_cast<uint32_t>(total);
  *symbols = all;
  return true;
}

int32_t CJBig2_DocDecoder::ParseSymbolDictSegment(CJBig2_SegmentRecord* segment) {
  // T.88 7.4.2.
  CJBig2_Module* module = GetModule();
  auto too_short = [module] {
    module->ReportError("symbol dictionary segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  uint16_t flags = 0;
  if (reader_->ReadShort(&flags) != 0) return too_short();
  CJBig2_SymbolDictProc proc(module);
  proc.SDHUFF = flags & 1;
  proc.SDREFAGG = (flags >> 1) & 1;
  const uint32_t dh_selection = (flags >> 2) & 3;
  const uint32_t dw_selection = (flags >> 4) & 3;
  const uint32_t bmsize_selection = (flags >> 6) & 1;
  const uint32_t agginst_selection = (flags >> 7) & 1;
  const bool context_used = (flags >> 8) & 1;
  const bool context_retained = (flags >> 9) & 1;
  proc.SDTEMPLATE = (flags >> 10) & 3;
  // Any nonzero value in the two-bit field selects refinement template 1.
  proc.SDRTEMPLATE = ((flags >> 12) & 3) ? 1 : 0;
  // AT pixels are present only in arithmetic mode: 4 pairs for template 0, otherwise 1 pair.
  if (!proc.SDHUFF && !ReadAtPixels(proc.SDAT, proc.SDTEMPLATE == 0 ? 8 : 2)) return too_short();
  // Refinement AT pixels are present only with refinement or aggregation and refinement template
  // 0.
  if (proc.SDREFAGG && proc.SDRTEMPLATE == 0 && !ReadAtPixels(proc.SDRAT, 4)) return too_short();
  if (reader_->ReadInteger(&proc.SDNUMEXSYMS) != 0 || reader_->ReadInteger(&proc.SDNUMNEWSYMS) != 0) {
    return too_short();
  }
  // Both counts are capped at 65535 before any table is sized from them.
  if (proc.SDNUMEXSYMS > 65535 || proc.SDNUMNEWSYMS > 65535) {
    module->ReportError("symbol dictionary segment : too many export/new symbols.");
    return JBIG2_ERROR_LIMIT;
  }

  CJBig2_Bitmap** inputs = nullptr;
  const CJBig2_SymbolSet* last = nullptr;
  if (!GatherSymbols(segment, &proc.SDNUMINSYMS, &inputs, &last)) {
    module->ReportError("symbol dictionary segment : can't find refered to segments");
    return JBIG2_ERROR_FATAL;
  }
  proc.SDINSYMS = inputs;
  CJBig2_StandardTables standard(module);
  CJBig2_ArithContext* generic_contexts = nullptr;
  CJBig2_ArithContext* refinement_contexts = nullptr;
  auto finish = [&](int32_t result) {
    // Only the pointer array is freed. Context blocks handed to the set were nulled before this
    // point, so they are not freed here.
    module->Free(inputs);
    module->Free(generic_contexts);
    module->Free(refinement_contexts);
    return result;
  };
  if (proc.SDHUFF) {
    // For both the height and width tables, selection value 2 is rejected before any table is
    // looked up.
    if (dh_selection == 2 || dw_selection == 2) {
      module->ReportError("symbol dictionary segment : SDHUFFDH=2 or SDHUFFDW=2 is not permitted.");
      return finish(JBIG2_ERROR_FATAL);
    }
    const TableField fields[] = {
        {&proc.SDHUFFDH, true, dh_selection, 3, {4, 5, 0}, "symbol dictionary segment : SDHUFFDH can't find user supplied table."},
        {&proc.SDHUFFDW, true, dw_selection, 3, {2, 3, 0}, "symbol dictionary segment : SDHUFFDW can't find user supplied table."},
        {&proc.SDHUFFBMSIZE, true, bmsize_selection, 1, {1, 0, 0},
         "symbol dictionary segment : SDHUFFBMSIZE can't find user supplied table."},
        {&proc.SDHUFFAGGINST, proc.SDREFAGG, agginst_selection, 1, {1, 0, 0},
         "symbol dictionary segment : SDHUFFAGGINST can't find user supplied table."},
    };
    if (!SelectTables(segment, fields, sizeof(fields) / sizeof(fields[0]), &standard)) {
      return finish(JBIG2_ERROR_FATAL);
    }
  }
  // Coding contexts, fresh or those the last referred-to dictionary kept. A
  // kept block of another size (a dictionary of another template) is not
  // taken: the copy must fit.
  const bool reuse = context_used && last && last->contexts_retained;
  const uint32_t generic_count = JBig2_GenericContextCount(proc.SDTEMPLATE);
  const uint32_t refinement_count = JBig2_RefinementContextCount(proc.SDRTEMPLATE);
  // Huffman mode uses no generic contexts, so that block stays null.
  if (!proc.SDHUFF) {
    generic_contexts = JBig2_NewContexts(module, generic_count);
    if (!generic_contexts) return finish(JBIG2_ERROR_FATAL);
    if (reuse && last->generic_contexts && last->generic_context_count == generic_count) {
      std::memcpy(generic_contexts, last->generic_contexts, generic_count * sizeof(CJBig2_ArithContext));
    }
  }
  if (proc.SDREFAGG) {
    refinement_contexts = JBig2_NewContexts(module, refinement_count);
    if (!refinement_contexts) return finish(JBIG2_ERROR_FATAL);
    if (reuse && last->refinement_contexts && last->refinement_context_count == refinement_count) {
      std::memcpy(refinement_contexts, last->refinement_contexts, refinement_count * sizeof(CJBig2_ArithContext));
    }
  }
  CJBig2_SymbolSet* set = nullptr;
  if (proc.SDHUFF) {
    set = proc.DecodeHuffman(reader_, refinement_contexts);
    // The Huffman data may end inside a byte; the reader is aligned before the next segment.
    reader_->AlignByte();
  } else {
    CJBig2_MQDecoder decoder(module, reader_);
    set = proc.DecodeArith(&decoder, generic_contexts, refinement_contexts);
    decoder.UpdateReader();
  }
  if (!set) return finish(JBIG2_ERROR_FATAL);
  if (context_retained) {
    // The set takes ownership of the contexts. Nulling the locals keeps finish from freeing them,
    // and a count of 0 marks a block that was never created.
    set->contexts_retained = true;
    set->generic_contexts = generic_contexts;
    set->generic_context_count = generic_contexts ? generic_count : 0;
    set->refinement_contexts = refinement_contexts;
    set->refinement_context_count = refinement_contexts ? refinement_count : 0;
    generic_contexts = nullptr;
    refinement_contexts = nullptr;
  }
  // SetResult frees any earlier result this segment held.
  segment->SetResult(JBIG2_RESULT_SYMBOL_SET, set);
  return finish(JBIG2_SUCCESS);
}
