// The pattern dictionary decoding procedure and the handler of pattern
// dictionary segments.
#include "codec/jbig2/jbig2_pattern_dict.h"

#include <cstring>

#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_generic_region.h"

// Allocates the set, then an array of count pattern pointers. A count of 0 gets no array from
// AllocateArray, so it also gives null. On failure the half-made set goes through Destroy, whose
// destructor sees count 0.
CJBig2_PatternSet* CJBig2_PatternSet::Create(CJBig2_Module* module, uint32_t count) {
  CJBig2_PatternSet* set = JBig2_New<CJBig2_PatternSet>(module);
  if (!set) return nullptr;
  set->patterns = static_cast<CJBig2_Bitmap**>(module->AllocateArray(count, sizeof(CJBig2_Bitmap*)));
  if (!set->patterns) {
    Destroy(set);
    return nullptr;
  }
  // Zeroed so that slots Cut has not filled hold null.
  std::memset(set->patterns, 0, static_cast<size_t>(count) * sizeof(CJBig2_Bitmap*));
  set->count = count;
  return set;
}

CJBig2_PatternSet::~CJBig2_PatternSet() {
  for (uint32_t i = 0; i < count; ++i) CJBig2_Bitmap::Destroy(patterns[i]);
  GetModule()->Free(patterns);
}

// Takes ownership of collective and destroys it in every case; either every pattern from 0 to
// GRAYMAX is cut or null is returned. Example: HDPW 4, HDPH 2, GRAYMAX 3 gives a 16 x 2 collective
// cut at x 0, 4, 8 and 12.
CJBig2_PatternSet* CJBig2_PatternDictProc::Cut(CJBig2_Bitmap* collective) {
  // T.88 6.7.5: pattern g is the HDPW x HDPH block at (g * HDPW, 0).
  CJBig2_PatternSet* set = nullptr;
  if (collective && collective->HasPixels()) set = CJBig2_PatternSet::Create(GetModule(), GRAYMAX + 1);
  for (uint32_t g = 0; set && g <= GRAYMAX; ++g) {
    // g * HDPW is at most 65535 * 255, well inside int32_t.
    CJBig2_Bitmap* pattern = collective->SubImage(static_cast<int32_t>(g * HDPW), 0, HDPW, HDPH);
    // One pattern without pixels discards the whole set, the patterns cut so far included.
    if (!pattern || !pattern->HasPixels()) {
      CJBig2_Bitmap::Destroy(pattern);
      CJBig2_PatternSet::Destroy(set);
      set = nullptr;
      break;
    }
    set->patterns[g] = pattern;
  }
  CJBig2_Bitmap::Destroy(collective);
  return set;
}

CJBig2_PatternSet* CJBig2_PatternDictProc::DecodeArith(CJBig2_MQDecoder* decoder, CJBig2_ArithContext* contexts) {
  // Refused before any allocation, since a zero dimension leaves no collective bitmap to cut.
  if (HDPW == 0 || HDPH == 0) return nullptr;
  CJBig2_GenericRegionProc generic(GetModule());
  // At most 255 * 65536 = 16711680 pixels wide, because the segment handler limits GRAYMAX to
  // 65535.
  generic.GBW = static_cast<int32_t>(HDPW * (GRAYMAX + 1));
  generic.GBH = HDPH;
  generic.GBTEMPLATE = HDTEMPLATE;
  // A1 reaches one pattern back; 16 bits hold -HDPW.
  const int16_t at[8] = {static_cast<int16_t>(-HDPW), 0, -3, -1, 2, -2, -2, -2};
  // The other three pairs are the fixed A2 to A4 positions.
  std::memcpy(generic.GBAT, at, sizeof(at));
  // Decode's bitmap, or its null, goes to Cut, which owns it from here.
  return Cut(generic.Decode(decoder, contexts));
}

CJBig2_PatternSet* CJBig2_PatternDictProc::DecodeMMR(CJBig2_BitReader* reader) {
  if (HDPW == 0 || HDPH == 0) return nullptr;
  CJBig2_GenericRegionProc generic(GetModule());
  generic.MMR = true;
  generic.GBW = static_cast<int32_t>(HDPW * (GRAYMAX + 1));
  generic.GBH = HDPH;
  CJBig2_Bitmap* collective = nullptr;
  // Only a completed MMR decode reaches Cut; the caller aligns the reader afterwards.
  if (generic.DecodeMMR(&collective, reader) != JBIG2_STATUS_DONE) return nullptr;
  return Cut(collective);
}

// Reads the flags byte, HDPW, HDPH and a 4-byte GRAYMAX, decodes the collective bitmap by MMR or
// arithmetic coding, and stores the pattern set as the segment's result, which owns it from then
// on.
int32_t CJBig2_DocDecoder::ParsePatternDictSegment(CJBig2_SegmentRecord* segment) {
  // T.88 7.4.4.
  CJBig2_Module* module = GetModule();
  uint8_t flags = 0;
  CJBig2_PatternDictProc proc(module);
  if (reader_->ReadByte(&flags) != 0 || reader_->ReadByte(&proc.HDPW) != 0 || reader_->ReadByte(&proc.HDPH) != 0 ||
      reader_->ReadInteger(&proc.GRAYMAX) != 0) {
    module->ReportError("pattern dictionary segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  // The bound keeps GRAYMAX + 1 and the collective width inside 32 bits.
  if (proc.GRAYMAX > 65535) {
    module->ReportError("pattern dictionary segment : too max gray max.");
    return JBIG2_ERROR_LIMIT;
  }
  // Bit 0 picks MMR, bits 1 and 2 the template, which MMR decoding does not use.
  proc.HDMMR = flags & 1;
  proc.HDTEMPLATE = (flags >> 1) & 3;
  CJBig2_PatternSet* set = nullptr;
  if (proc.HDMMR) {
    set = proc.DecodeMMR(reader_);
    if (!set) return JBIG2_ERROR_FATAL;
    reader_->AlignByte();
  } else {
    // One context block sized for HDTEMPLATE, freed whether or not decoding succeeds.
    CJBig2_ArithContext* contexts = JBig2_NewContexts(module, JBig2_GenericContextCount(proc.HDTEMPLATE));
    if (!contexts) return JBIG2_ERROR_FATAL;
    CJBig2_MQDecoder decoder(module, reader_);
    set = proc.DecodeArith(&decoder, contexts);
    module->Free(contexts);
    if (!set) return JBIG2_ERROR_FATAL;
    // The reader moves past the arithmetic data taken only after a successful decode.
    decoder.UpdateReader();
  }
  segment->SetResult(JBIG2_RESULT_PATTERN_SET, set);
  return JBIG2_SUCCESS;
}
