// The text region decoding procedure, the symbol ID Huffman table, and the
// handler of text region segments.
#include "codec/jbig2/jbig2_text_region.h"

#include <algorithm>
#include <cstring>

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_refinement_region.h"
#include "codec/jbig2/jbig2_symbol_dict.h"

namespace {

// Positions are 32-bit values that the data may push past their range; they
// wrap explicitly (composition then draws nothing that far away).
inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Wraps the same way as Add. DecodeText uses it for DT times SBSTRIPS, which the data can make as
// large as it likes.
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// Finds a symbol by its Huffman code: the codes sorted by length, then value.
class SymbolCodeMatcher {
 public:
  explicit SymbolCodeMatcher(CJBig2_Module* module) : module_(module) {}
  ~SymbolCodeMatcher() { module_->Free(order_); }
  SymbolCodeMatcher(const SymbolCodeMatcher&) = delete;
  SymbolCodeMatcher& operator=(const SymbolCodeMatcher&) = delete;

  // Counting sort of the usable codes by prefix length. The loop counts codes per length, prefix
  // sums give each length a start in order_, and a second pass drops the symbol indices into their
  // buckets. Each bucket is then sorted by code value so Read can binary search it. The codes are
  // not copied: codes_ keeps pointing at the caller's array. Example: lengths {2,1,2,0} give
  // order_ = [1,0,2], with start_[1]=0, start_[2]=1, start_[3]=3.
  bool Build(const JBig2SymbolCode* codes, uint32_t count) {
    codes_ = codes;
    uint32_t sizes[kMaxLength + 2] = {};
    for (uint32_t i = 0; i < count; ++i) {
      if (Usable(codes[i])) ++sizes[codes[i].PREFLEN];
    }
    uint32_t total = 0;
    for (int32_t length = 0; length <= kMaxLength; ++length) {
      start_[length] = total;
      total += sizes[length];
    }
    // The end of the last bucket, so the bucket for kMaxLength has a bound like the others.
    start_[kMaxLength + 1] = total;
    // No usable code: order_ stays null, every bucket is empty, and Read never matches.
    if (total == 0) return true;
    order_ = static_cast<uint32_t*>(module_->AllocateArray(total, sizeof(uint32_t)));
    if (!order_) return false;
    // Write cursors, one per length, starting at each bucket's start.
    uint32_t next[kMaxLength + 1];
    std::memcpy(next, start_, sizeof(next));
    for (uint32_t i = 0; i < count; ++i) {
      if (Usable(codes[i])) order_[next[codes[i].PREFLEN]++] = i;
    }
    // Assigned codes already rise with the symbol index within a length.
    for (int32_t length = 1; length <= kMaxLength; ++length) {
      // Length 0 is never counted (Usable rejects it), so sorting starts at length 1.
      std::sort(order_ + start_[length], order_ + start_[length + 1],
                [codes](uint32_t a, uint32_t b) { return codes[a].code < codes[b].code; });
    }
    return true;
  }

  // Reads bits until they form a code: 0 with the symbol, -1 when the data
  // ends first or no code can match any more.
  int32_t Read(CJBig2_BitReader* reader, uint32_t* symbol) const {
    // Bits gather MSB first. After L bits the value is searched only in the bucket of length L, so
    // with a prefix code the first match is the only one. Example: codes 0, 10 and 11, bits 1 then
    // 1: length 1 has value 1 with no match, length 2 has value 3 and matches 11.
    uint64_t value = 0;
    for (int32_t length = 1; length <= kMaxLength; ++length) {
      uint32_t bit = 0;
      if (reader->ReadBit(&bit) != 0) return -1;
      value = (value << 1) | bit;
      const uint32_t* first = order_ + start_[length];
      const uint32_t* last = order_ + start_[length + 1];
      // lower_bound relies on the per-length sort done in Build.
      const uint32_t* found =
          std::lower_bound(first, last, value, [this](uint32_t i, uint64_t v) { return codes_[i].code < v; });
      if (found != last && codes_[*found].code == value) {
        *symbol = *found;
        return 0;
      }
    }
    // kMaxLength bits read and no code of any length matched.
    return -1;
  }

 private:
  static constexpr int32_t kMaxLength = CJBig2_CodeTable::kMaxPrefixLength;
  // A PREFLEN of 0 marks a symbol with no code, so it can never be read. Lengths above kMaxLength
  // are left out as well.
  static bool Usable(const JBig2SymbolCode& code) { return code.PREFLEN > 0 && code.PREFLEN <= kMaxLength; }

  CJBig2_Module* module_;
  const JBig2SymbolCode* codes_ = nullptr;
  uint32_t* order_ = nullptr;
  // Bucket L is order_[start_[L]] up to order_[start_[L+1]].
  uint32_t start_[kMaxLength + 2] = {};
};

// The refinement of one instance (T.88 6.4.11.3): the symbol (no bitmap
// reads as all 0) refined to its width + RDW and height + RDH. Null when
// the size is negative or the refinement fails.
CJBig2_Bitmap* RefineInstance(const CJBig2_TextRegionProc& p, const CJBig2_Bitmap* symbol, const int32_t* rd,
                              CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts, const char* size_error) {
  // Widened to 64 bits so width plus RDW cannot overflow. Example: width 10 and RDW -12 give -2,
  // which is rejected.
  const int64_t width = static_cast<int64_t>(symbol ? symbol->width : 0) + rd[0];
  const int64_t height = static_cast<int64_t>(symbol ? symbol->height : 0) + rd[1];
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) {
    p.GetModule()->ReportError("%s", size_error);
    return nullptr;
  }
  CJBig2_RefinementRegionProc refine(p.GetModule());
  refine.GRW = static_cast<int32_t>(width);
  refine.GRH = static_cast<int32_t>(height);
  refine.GRTEMPLATE = p.SBRTEMPLATE;
  refine.GRREFERENCE = symbol;
  // Half of RDW rounded down, plus RDX. Example: RDW 5 and RDX 1 give 3, and RDW -3 with RDX 0
  // gives -2.
  refine.GRREFERENCEDX = Add(rd[0] >> 1, rd[2]);
  refine.GRREFERENCEDY = Add(rd[1] >> 1, rd[3]);
  refine.TPGRON = false;
  std::copy(p.SBRAT, p.SBRAT + 4, refine.GRAT);
  // The contexts are shared by every refined instance of the region. The caller owns the returned
  // bitmap.
  return refine.Decode(decoder, contexts);
}

// Where the values come from: the arithmetic integer decoders.
class ArithSource {
 public:
  // A strip may not place more instances than remain.
  static constexpr bool kStopAtCount = true;

  ArithSource(const CJBig2_TextRegionProc& p, CJBig2_MQDecoder* decoder, CJBig2_TextDecoders* decoders,
              CJBig2_ArithContext* contexts)
      : p_(p), decoder_(decoder), d_(decoders), contexts_(contexts) {}

  // Out-of-band values count as 0 (Decode leaves 0 for them).
  bool DT(int32_t* v) { return Int(d_->IADT, v); }
  bool FS(int32_t* v) { return Int(d_->IAFS, v); }
  // Returns the decoder's own result, which DecodeText reads as 1 for out-of-band (the strip ends)
  // and negative for failure.
  int32_t DS(int32_t* v) { return d_->IADS->Decode(decoder_, v); }
  bool IT(int32_t* v) { return Int(d_->IAIT, v); }
  // Never fails here; DecodeText checks the id against SBNUMSYMS.
  bool ID(uint32_t* id) {
    *id = d_->IAID->Decode(decoder_);
    return true;
  }
  bool RI(int32_t* v) { return Int(d_->IARI, v); }
  bool RefinementDeltas(int32_t* rd) {
    // The order W, H, X, Y fills rd in the layout RefineInstance reads: rd[0] and rd[1] change the
    // size, rd[2] and rd[3] the offset.
    return Int(d_->IARDW, rd) && Int(d_->IARDH, rd + 1) && Int(d_->IARDX, rd + 2) && Int(d_->IARDY, rd + 3);
  }
  CJBig2_Bitmap* Refine(const CJBig2_Bitmap* symbol, const int32_t* rd) {
    return RefineInstance(p_, symbol, rd, decoder_, contexts_,
                          "text region decoding procedure (arith): Invalid RDWI or RDHI value.");
  }
  // One more strip or instance; false once the data is exhausted or the
  // loop runs on far past it.
  bool Step() {
    if (decoder_->IsExhausted()) return false;
    // Steps taken after the decoder has run past its data are counted for the whole region, not
    // per strip. Up to kMaxStepsPastData of them are allowed.
    return !decoder_->IsPastData() || ++steps_past_data_ <= CJBig2_MQDecoder::kMaxStepsPastData;
  }
  void ReportIdOutOfRange(uint32_t id) {
    // Both values are cast for the %d conversions.
    p_.GetModule()->ReportError("text region decoding procedure (arith): symbol id out of range.(%d/%d)",
                                static_cast<int32_t>(id), static_cast<int32_t>(p_.SBNUMSYMS));
  }
  // DecodeText's fail path calls this; the arithmetic source has no message for it.
  void ReportTooShort() {}

 private:
  bool Int(CJBig2_IntDecoder* decoder, int32_t* v) {
    // The return value is ignored, so an out-of-band value leaves whatever Decode stored.
    decoder->Decode(decoder_, v);
    return true;
  }

  const CJBig2_TextRegionProc& p_;
  CJBig2_MQDecoder* decoder_;
  CJBig2_TextDecoders* d_;
  CJBig2_ArithContext* contexts_;
  // Never reset: the allowance past the data covers the whole region.
  uint32_t steps_past_data_ = 0;
};

// Where the values come from: Huffman tables and plain bits.
class HuffmanSource {
 public:
  // A strip runs on until its out-of-band IDS.
  static constexpr bool kStopAtCount = false;

  // Reads through reader_ and builds the table reader over the same reader, so Huffman values and
  // plain bits share one bit position.
  HuffmanSource(const CJBig2_TextRegionProc& p, CJBig2_BitReader* reader, const SymbolCodeMatcher* matcher,
                CJBig2_ArithContext* contexts)
      : p_(p), reader_(reader), huffman_(p.GetModule(), reader), matcher_(matcher), contexts_(contexts) {
    while ((1u << log_strips_) < p.SBSTRIPS) ++log_strips_;
  }

  // Out-of-band values fail where none may come.
  bool DT(int32_t* v) { return huffman_.Decode(p_.SBHUFFDT, v) == 0; }
  bool FS(int32_t* v) { return huffman_.Decode(p_.SBHUFFFS, v) == 0; }
  // Passes on the raw result: 0 for a value, 1 for out-of-band (the end of the strip), negative
  // for an error.
  int32_t DS(int32_t* v) { return huffman_.Decode(p_.SBHUFFDS, v); }
  bool IT(int32_t* v) {
    uint32_t bits = 0;
    // CURT is read as log_strips_ plain bits, not Huffman coded.
    if (reader_->ReadBits(log_strips_, &bits) != 0) return false;
    *v = static_cast<int32_t>(bits);
    return true;
  }
  bool ID(uint32_t* id) {
    // The matcher was built over SBNUMSYMS codes, so any index it yields is below SBNUMSYMS.
    if (matcher_) return matcher_->Read(reader_, id) == 0;
    // Fixed-length codes: one that names no symbol can never match.
    return reader_->ReadBits(p_.SBSYMCODELEN, id) == 0 && *id < p_.SBNUMSYMS;
  }
  bool RI(int32_t* v) {
    uint32_t bit = 0;
    // RI is a single plain bit.
    if (reader_->ReadBit(&bit) != 0) return false;
    *v = static_cast<int32_t>(bit);
    return true;
  }
  bool RefinementDeltas(int32_t* rd) {
    // Each delta must be a real value; out-of-band fails the instance.
    return huffman_.Decode(p_.SBHUFFRDW, rd) == 0 && huffman_.Decode(p_.SBHUFFRDH, rd + 1) == 0 &&
           huffman_.Decode(p_.SBHUFFRDX, rd + 2) == 0 && huffman_.Decode(p_.SBHUFFRDY, rd + 3) == 0;
  }
  // BMSIZE, then the refinement's own arithmetic data, which must take
  // exactly BMSIZE bytes (with its closing marker).
  CJBig2_Bitmap* Refine(const CJBig2_Bitmap* symbol, const int32_t* rd) {
    int32_t size = 0;
    // Reports here and returns null. DecodeText then fails without a second report.
    if (huffman_.Decode(p_.SBHUFFRSIZE, &size) != 0) {
      ReportTooShort();
      return nullptr;
    }
    return JBig2_DecodeSizedRefinement(
        reader_, size,
        "text region decoding procedure (huffman):bytes processed by generic refinement region decoding procedure "
        "doesn't equal SBHUFFRSIZE.",
        [&](CJBig2_MQDecoder* decoder) {
          // Runs inside the sized call, so the captured symbol and rd are still alive.
          return RefineInstance(p_, symbol, rd, decoder, contexts_,
                                "text region decoding procedure (huffman): Invalid RDWI or RDHI value.");
        });
  }
  // Every value takes bits: the data bounds the loops.
  bool Step() { return true; }
  // The Huffman source gives out-of-range ids the "too short" message.
  void ReportIdOutOfRange(uint32_t) { ReportTooShort(); }
  void ReportTooShort() { p_.GetModule()->ReportError("text region decoding procedure (huffman): too short."); }

 private:
  const CJBig2_TextRegionProc& p_;
  CJBig2_BitReader* reader_;
  CJBig2_CodeTableReader huffman_;
  const SymbolCodeMatcher* matcher_;
  CJBig2_ArithContext* contexts_;
  // The number of bits per CURT, set in the constructor.
  uint32_t log_strips_ = 0;
};

// T.88 6.4.5.
template <class Source>
CJBig2_Bitmap* DecodeText(const CJBig2_TextRegionProc& p, Source& src) {
  // A negative size fails without any report.
  if (p.SBW < 0 || p.SBH < 0) return nullptr;
  // Decoding straight into the target only when the region would start white and be OR-ed. OR-ing
  // each instance into the target then gives the same pixels as OR-ing a finished region onto it.
  const bool into_target = p.target && p.SBDEFPIXEL == 0 && p.SBCOMBOP == JBIG2_COMPOSE_OR;
  // When into_target holds, the result is p.target itself, and the caller must not destroy it
  // twice.
  CJBig2_Bitmap* region = into_target ? p.target : CJBig2_Bitmap::Create(p.GetModule(), p.SBW, p.SBH);
  if (!region) return nullptr;
  // A region of positive size that cannot be had cannot be decoded.
  if (p.SBW > 0 && p.SBH > 0 && !region->HasPixels()) {
    if (!into_target) CJBig2_Bitmap::Destroy(region);
    return nullptr;
  }
  if (p.SBDEFPIXEL) region->Fill(p.SBDEFPIXEL);  // a new block is white already
  // Destroys only a bitmap made here, never the target.
  auto fail = [&](bool too_short) -> CJBig2_Bitmap* {
    if (too_short) src.ReportTooShort();
    if (!into_target) CJBig2_Bitmap::Destroy(region);
    return nullptr;
  };
  const auto strips = static_cast<int32_t>(p.SBSTRIPS);
  int32_t dt = 0;
  // The first DT sets STRIPT to -DT times SBSTRIPS. Example: DT 2 with 4 strips gives -8.
  if (!src.DT(&dt)) return fail(true);
  int32_t stript = Mul(-dt, strips);
  int32_t firsts = 0;
  uint32_t ninstances = 0;
  // Each pass of this loop is one strip. Instances are counted across all strips.
  while (ninstances < p.SBNUMINSTANCES) {
    if (!src.Step()) return fail(false);
    if (!src.DT(&dt)) return fail(true);
    // Continuing the example: DT 3 adds 12, so STRIPT becomes 4.
    stript = Add(stript, Mul(dt, strips));
    int32_t curs = 0;
    for (bool first = true;; first = false) {
      if (first) {
        int32_t dfs = 0;
        if (!src.FS(&dfs)) return fail(true);
        // FIRSTS carries over from strip to strip, and the strip's first instance starts at it.
        firsts = Add(firsts, dfs);
        curs = firsts;
      } else {
        int32_t ids = 0;
        const int32_t r = src.DS(&ids);
        if (r < 0) return fail(true);
        if (r == 1) break;  // out-of-band: the strip ends
        // With the arithmetic source, decoding stops mid-strip once SBNUMINSTANCES are placed.
        // With Huffman, the strip runs on to its out-of-band DS.
        if (Source::kStopAtCount && ninstances >= p.SBNUMINSTANCES) return region;
        if (!src.Step()) return fail(false);
        // SBDSOFFSET is the signed 5-bit value from the segment flags, from -16 to 15.
        curs = Add(curs, Add(ids, p.SBDSOFFSET));
      }
      int32_t curt = 0;
      // With a single strip nothing is read and CURT stays 0.
      if (p.SBSTRIPS != 1 && !src.IT(&curt)) return fail(true);
      const int32_t ti = Add(stript, curt);
      uint32_t id = 0;
      if (!src.ID(&id)) return fail(true);
      if (id >= p.SBNUMSYMS) {
        src.ReportIdOutOfRange(id);
        return fail(false);
      }
      // This entry may be null: a symbol without a bitmap.
      const CJBig2_Bitmap* symbol = p.SBSYMS[id];
      int32_t ri = 0;
      if (p.SBREFINE && !src.RI(&ri)) return fail(true);
      CJBig2_Bitmap* refined = nullptr;
      // The refined bitmap is owned here and destroyed right after it is drawn.
      if (ri) {
        int32_t rd[4] = {};
        if (!src.RefinementDeltas(rd)) return fail(true);
        refined = src.Refine(symbol, rd);
        if (!refined) return fail(false);
        symbol = refined;
      }
      // A symbol without a bitmap is 0 x 0: it draws nothing.
      const int32_t wi = symbol ? symbol->width : 0;
      const int32_t hi = symbol ? symbol->height : 0;
      const int32_t corner = p.REFCORNER;
      if (!p.TRANSPOSED && (corner == JBIG2_CORNER_TOPRIGHT || corner == JBIG2_CORNER_BOTTOMRIGHT)) {
        // For right-hand corners CURS moves to the instance's far edge before placing it; for
        // left-hand corners it moves after. Either way CURS ends on the instance's last column.
        // Example: a width of 5 at CURS 10 leaves CURS at 14, whether the corner is TOPLEFT or
        // TOPRIGHT.
        curs = Add(curs, wi - 1);
      } else if (p.TRANSPOSED && (corner == JBIG2_CORNER_BOTTOMLEFT || corner == JBIG2_CORNER_BOTTOMRIGHT)) {
        curs = Add(curs, hi - 1);
      }
      // The reference corner of the instance lies at (CURS, TI), transposed
      // at (TI, CURS); the top-left corner follows from it.
      const bool right = corner == JBIG2_CORNER_TOPRIGHT || corner == JBIG2_CORNER_BOTTOMRIGHT;
      const bool bottom = corner == JBIG2_CORNER_BOTTOMLEFT || corner == JBIG2_CORNER_BOTTOMRIGHT;
      int32_t x = p.TRANSPOSED ? ti : curs;
      int32_t y = p.TRANSPOSED ? curs : ti;
      // Example: TOPRIGHT, CURS moved from 10 to 14 and a width of 5 gives x = 14 + 1 - 5 = 10.
      if (right) x = Add(x, 1 - wi);
      if (bottom) y = Add(y, 1 - hi);
      if (symbol) symbol->ComposeTo(region, x, y, p.SBCOMBOP);
      CJBig2_Bitmap::Destroy(refined);
      // The work budget is checked once per instance, so a huge SBNUMINSTANCES cannot run
      // unchecked.
      if (p.GetModule()->IsWorkExhausted()) return fail(false);
      if (!p.TRANSPOSED && (corner == JBIG2_CORNER_TOPLEFT || corner == JBIG2_CORNER_BOTTOMLEFT)) {
        curs = Add(curs, wi - 1);
      } else if (p.TRANSPOSED && (corner == JBIG2_CORNER_TOPLEFT || corner == JBIG2_CORNER_TOPRIGHT)) {
        curs = Add(curs, hi - 1);
      }
      ++ninstances;
    }
  }
  // Either a new bitmap owned by the caller, or p.target.
  return region;
}

}  // namespace

// The smallest length whose power of two covers count, that is ceil(log2(count)). Example: 0 and 1
// give 0, 8 gives 3, 9 gives 4.
uint8_t JBig2_CodeLength(uint64_t count) {
  uint8_t length = 0;
  while ((uint64_t{1} << length) < count) ++length;
  return length;
}

// Makes the nine integer decoders, then the symbol ID decoder with code_length bits. If any
// creation fails, Release drops the ones already made and false is returned.
bool CJBig2_TextDecoders::Create(CJBig2_Module* module, uint8_t code_length) {
  CJBig2_IntDecoder** all[] = {&IADT, &IAFS, &IADS, &IAIT, &IARI, &IARDW, &IARDH, &IARDX, &IARDY};
  for (CJBig2_IntDecoder** decoder : all) {
    *decoder = CJBig2_IntDecoder::Create(module);
    if (!*decoder) {
      Release();
      return false;
    }
  }
  IAID = CJBig2_SymbolIdDecoder::Create(module, code_length);
  if (!IAID) {
    Release();
    return false;
  }
  return true;
}

// Destroys every decoder and resets each pointer to null.
void CJBig2_TextDecoders::Release() {
  for (CJBig2_IntDecoder** decoder : {&IADT, &IAFS, &IADS, &IAIT, &IARI, &IARDW, &IARDH, &IARDX, &IARDY}) {
    CJBig2_IntDecoder::Destroy(*decoder);
    *decoder = nullptr;
  }
  CJBig2_SymbolIdDecoder::Destroy(IAID);
  IAID = nullptr;
}

// Uses the caller's decoders when given, and leaves them to the caller. Otherwise it makes its own
// set with SBSYMCODELEN bits for the ID and releases them once the region is decoded.
CJBig2_Bitmap* CJBig2_TextRegionProc::DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* refinement_contexts,
                                                  CJBig2_TextDecoders* decoders) {
  CJBig2_TextDecoders own;
  if (!decoders) {
    if (!own.Create(GetModule(), SBSYMCODELEN)) return nullptr;
    decoders = &own;
  }
  ArithSource source(*this, decoder, decoders, refinement_contexts);
  CJBig2_Bitmap* region = DecodeText(*this, source);
  own.Release();
  return region;
}

CJBig2_Bitmap* CJBig2_TextRegionProc::DecodeHuffman(CJBig2_BitReader* reader, CJBig2_ArithContext* refinement_contexts) {
  SymbolCodeMatcher matcher(GetModule());
  // Without SBSYMCODES no matcher is built, and HuffmanSource reads fixed-length SBSYMCODELEN-bit
  // ids.
  if (SBSYMCODES && !matcher.Build(SBSYMCODES, SBNUMSYMS)) return nullptr;
  // The matcher lives only for this call, and the source keeps a pointer to it.
  HuffmanSource source(*this, reader, SBSYMCODES ? &matcher : nullptr, refinement_contexts);
  return DecodeText(*this, source);
}

JBig2SymbolCode* CJBig2_DocDecoder::DecodeSymbolIdTable(CJBig2_BitReader* reader, uint32_t count) {
  // T.88 7.4.3.1.7: the run code lengths, then the code lengths run-coded.
  constexpr uint32_t kRunCodes = 35;
  JBig2SymbolCode run_codes[kRunCodes];
  for (JBig2SymbolCode& run : run_codes) {
    uint32_t length = 0;
    // Each of the 35 run code lengths is 4 bits, so from 0 to 15.
    if (reader->ReadBits(4, &length) != 0) return nullptr;
    run = JBig2SymbolCode{static_cast<int32_t>(length), 0};
  }
  JBig2_AssignPrefixCodes(run_codes, kRunCodes);
  CJBig2_Module* module = reader->GetModule();
  SymbolCodeMatcher runs(module);
  if (!runs.Build(run_codes, kRunCodes)) return nullptr;
  // At least one entry is allocated, so a count of 0 still returns a non-null table. The caller
  // frees it with module->Free.
  auto* codes = static_cast<JBig2SymbolCode*>(module->AllocateArray(std::max(count, 1u), sizeof(JBig2SymbolCode)));
  if (!codes) return nullptr;
  auto fail = [&]() -> JBig2SymbolCode* {
    module->Free(codes);
    return nullptr;
  };
  uint32_t known = 0;
  while (known < count) {
    uint32_t run = 0;
    if (runs.Read(reader, &run) != 0) return fail();
    int32_t length = 0;
    uint32_t repeat = 1;
    uint32_t extra = 0;
    // Run codes 0 to 31 are the length itself. Code 32 repeats the previous length 3 to 6 times (2
    // more bits). Code 33 gives 3 to 10 zeros (3 bits). Code 34 gives 11 to 138 zeros (7 bits).
    // Example: code 34 with extra 5 sets 16 lengths to 0.
    if (run < 32) {
      length = static_cast<int32_t>(run);
    } else if (run == 32) {
      if (reader->ReadBits(2, &extra) != 0) return fail();
      // With no previous length, a repeat repeats 0.
      length = known > 0 ? codes[known - 1].PREFLEN : 0;
      repeat = 3 + extra;
    } else if (run == 33) {
      if (reader->ReadBits(3, &extra) != 0) return fail();
      repeat = 3 + extra;
    } else {
      if (reader->ReadBits(7, &extra) != 0) return fail();
      repeat = 11 + extra;
    }
    // A run that would pass count fails the whole table. Here count - known is at least 1, so it
    // cannot wrap.
    if (repeat > count - known) return fail();
    for (uint32_t i = 0; i < repeat; ++i) codes[known++] = JBig2SymbolCode{length, 0};
  }
  // Prefix codes are assigned only once every length is known.
  JBig2_AssignPrefixCodes(codes, count);
  return codes;
}

int32_t CJBig2_DocDecoder::ParseTextRegionSegment(CJBig2_SegmentRecord* segment) {
  // T.88 7.4.3.
  CJBig2_Module* module = GetModule();
  auto too_short = [module] {
    module->ReportError("text region segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  JBig2RegionInfo info;
  uint16_t flags = 0;
  // Region info, then the two-byte text region flags.
  if (ParseRegionInfo(&info) != JBIG2_SUCCESS || reader_->ReadShort(&flags) != 0) return too_short();
  CJBig2_TextRegionProc proc(module);
  const bool immediate = segment->GetType() != JBIG2_INTERMEDIATE_TEXT_REGION;
  if (immediate && info.width > 0 && info.height > 0 && segment->data_length != 0xFFFFFFFF) {
    // Rows below the page are never drawn: the region is not made that high
    // (instances are placed by their strips, not by the region's height).
    info.height = RowsOnPage(info);
    // No row of the region falls on the page: nothing is decoded and the segment's data is not
    // read.
    if (info.height == 0) return JBIG2_SUCCESS;
  }
  proc.SBW = info.width;
  proc.SBH = info.height;
  // The flag bits are: 0 SBHUFF, 1 SBREFINE, 2-3 log2 of SBSTRIPS, 4-5 REFCORNER, 6 TRANSPOSED,
  // 7-8 SBCOMBOP, 9 SBDEFPIXEL, 10-14 SBDSOFFSET, 15 SBRTEMPLATE.
  proc.SBHUFF = flags & 1;
  proc.SBREFINE = (flags >> 1) & 1;
  proc.SBSTRIPS = 1u << ((flags >> 2) & 3);
  proc.REFCORNER = (flags >> 4) & 3;
  proc.TRANSPOSED = (flags >> 6) & 1;
  proc.SBCOMBOP = (flags >> 7) & 3;
  proc.SBDEFPIXEL = (flags >> 9) & 1;
  proc.SBDSOFFSET = (flags >> 10) & 0x1F;
  // Sign-extends the 5-bit offset. Example: 0x1E is 30, which becomes -2.
  if (proc.SBDSOFFSET & 0x10) proc.SBDSOFFSET -= 32;
  proc.SBRTEMPLATE = (flags >> 15) & 1;
  uint16_t huffman_flags = 0;
  if (proc.SBHUFF && reader_->ReadShort(&huffman_flags) != 0) return too_short();
  // AT pixels are present only for refinement template 0.
  if (proc.SBREFINE && proc.SBRTEMPLATE == 0 && !ReadAtPixels(proc.SBRAT, 4)) return too_short();
  if (reader_->ReadInteger(&proc.SBNUMINSTANCES) != 0) return too_short();

  CJBig2_Bitmap** symbols = nullptr;
  const CJBig2_SymbolSet* last = nullptr;
  // The symbols of the referred-to dictionaries, in one array that finish frees.
  if (!GatherSymbols(segment, &proc.SBNUMSYMS, &symbols, &last)) {
    module->ReportError("text region segment : can't find refered to segments");
    return JBIG2_ERROR_FATAL;
  }
  proc.SBSYMS = symbols;
  CJBig2_StandardTables standard(module);
  JBig2SymbolCode* codes = nullptr;
  CJBig2_ArithContext* contexts = nullptr;
  CJBig2_Bitmap* region = nullptr;
  // Every exit after this point goes through finish, which frees what was made. The region is
  // destroyed unless it was set to null first.
  auto finish = [&](int32_t result) {
    module->Free(symbols);
    module->Free(codes);
    module->Free(contexts);
    CJBig2_Bitmap::Destroy(region);
    return result;
  };
  if (proc.SBHUFF) {
    codes = DecodeSymbolIdTable(reader_, proc.SBNUMSYMS);
    if (!codes) {
      module->ReportError("text region segment: symbol ID huffman table decode failure!");
      return finish(JBIG2_ERROR_FATAL);
    }
    // The symbol ID table ends on a byte boundary before the region data.
    reader_->AlignByte();
    proc.SBSYMCODES = codes;
    // Two bits per table selection, and one bit for RSIZE.
    const uint32_t fs = huffman_flags & 3;
    const uint32_t ds = (huffman_flags >> 2) & 3;
    const uint32_t dt = (huffman_flags >> 4) & 3;
    const uint32_t rdw = (huffman_flags >> 6) & 3;
    const uint32_t rdh = (huffman_flags >> 8) & 3;
    const uint32_t rdx = (huffman_flags >> 10) & 3;
    const uint32_t rdy = (huffman_flags >> 12) & 3;
    const uint32_t rsize = (huffman_flags >> 14) & 1;
    if (fs == 2 || rdw == 2 || rdh == 2 || rdx == 2 || rdy == 2) {
      module->ReportError(
          "text region segment : SBHUFFFS=2 or SBHUFFRDW=2 or SBHUFFRDH=2 or SBHUFFRDX=2 or SBHUFFRDY=2 is not "
          "permitted");
      return finish(JBIG2_ERROR_FATAL);
    }
    // Each field takes a standard table by its value, or the next of the
    // referred-to tables segments; every field is set up, refinement or not.
    const TableField fields[] = {
        {&proc.SBHUFFFS, true, fs, 3, {6, 7, 0}, "text region segment : SBHUFFFS can't find user supplied table"},
        {&proc.SBHUFFDS, true, ds, 3, {8, 9, 10}, "text region segment : SBHUFFDS can't find user supplied table"},
        {&proc.SBHUFFDT, true, dt, 3, {11, 12, 13}, "text region segment : SBHUFFDT can't find user supplied table"},
        {&proc.SBHUFFRDW, true, rdw, 3, {14, 15, 0}, "text region segment : SBHUFFRDW can't find user supplied table"},
        {&proc.SBHUFFRDH, true, rdh, 3, {14, 15, 0}, "text region segment : SBHUFFRDH can't find user supplied table"},
        {&proc.SBHUFFRDX, true, rdx, 3, {14, 15, 0}, "text region segment : SBHUFFRDX can't find user supplied table"},
        {&proc.SBHUFFRDY, true, rdy, 3, {14, 15, 0}, "text region segment : SBHUFFRDY can't find user supplied table"},
        {&proc.SBHUFFRSIZE, true, rsize, 1, {1, 0, 0},
         "text region segment : SBHUFFRSIZE can't find user supplied table"},
    };
    if (!SelectTables(segment, fields, sizeof(fields) / sizeof(fields[0]), &standard)) {
      return finish(JBIG2_ERROR_FATAL);
    }
  } else {
    // Arithmetic ids take ceil(log2(SBNUMSYMS)) bits.
    proc.SBSYMCODELEN = JBig2_CodeLength(proc.SBNUMSYMS);
  }
  if (proc.SBREFINE) {
    // One context set, sized for SBRTEMPLATE and shared by every refinement in the region.
    contexts = JBig2_NewContexts(module, JBig2_RefinementContextCount(proc.SBRTEMPLATE));
    if (!contexts) return finish(JBIG2_ERROR_FATAL);
  }
  // A region OR-ed onto the page at its left edge, within the page, whose
  // instances are OR-ed onto white: the instances go straight into the page
  // (the same pixels, one page-sized bitmap fewer to fill and compose).
  CJBig2_Bitmap* page_view = nullptr;
  if (immediate && page_ && page_->HasPixels() && proc.SBDEFPIXEL == 0 && proc.SBCOMBOP == JBIG2_COMPOSE_OR &&
      info.ComposeOp() == JBIG2_COMPOSE_OR && info.x == 0 && info.width > 0 && info.height > 0 && info.y >= 0 &&
      info.y <= CJBig2_Bitmap::kMaxOffset && info.height <= page_->height - info.y) {
    // The view starts at page row info.y, keeps the page's stride, and is no wider than the page.
    page_view = CJBig2_Bitmap::Wrap(module, std::min(info.width, page_->width), info.height, page_->stride,
                                    page_->Row(info.y));
    proc.target = page_view;
  }
  if (proc.SBHUFF) {
    region = proc.DecodeHuffman(reader_, contexts);
    // Huffman region data ends on a byte boundary.
    reader_->AlignByte();
  } else {
    CJBig2_MQDecoder decoder(module, reader_);
    region = proc.DecodeArith(&decoder, contexts, nullptr);
    // Hands the arithmetic decoder's position back to reader_ for the next segment.
    decoder.UpdateReader();
  }
  if (page_view) {
    const bool decoded = region != nullptr;
    // Here a decoded region is page_view itself, so it must not reach finish's Destroy as well.
    region = nullptr;  // the view: drawn into the page already
    CJBig2_Bitmap::Destroy(page_view);
    return finish(decoded ? JBIG2_SUCCESS : JBIG2_ERROR_FATAL);
  }
  if (!region) return finish(JBIG2_ERROR_FATAL);
  if (segment->GetType() == JBIG2_INTERMEDIATE_TEXT_REGION) {
    // An intermediate region becomes the segment's result, and the segment takes ownership.
    segment->SetResult(JBIG2_RESULT_BITMAP, region);
    region = nullptr;
    return finish(JBIG2_SUCCESS);
  }
  // Composed onto the page by the region info; finish then destroys it.
  return finish(ComposeRegion(region, info) ? JBIG2_SUCCESS : JBIG2_ERROR_FATAL);
}
