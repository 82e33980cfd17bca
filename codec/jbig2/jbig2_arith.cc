/*
 * Provides the Qe probability table, zeroed context blocks, MQ decoder start-up, and creation and
 * decoding for the integer and symbol-ID decoders; each decoder owns its contexts, freeing them in
 * its destructor or here when its own allocation fails.
 */
#include "codec/jbig2/jbig2_arith.h"

#include <cstring>

// T.88 Table E.1: Qe, NMPS, NLPS, SWITCH.
const JBig2QeEntry kJBig2QeTable[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

CJBig2_ArithContext* JBig2_NewContexts(CJBig2_Module* module, uint32_t count) {
  auto* contexts =
      static_cast<CJBig2_ArithContext*>(module->AllocateArray(count, sizeof(CJBig2_ArithContext)));
  // Zero-filling starts every context with MPS 0 at table index 0, as initial decoding requires.
  if (contexts) std::memset(contexts, 0, static_cast<size_t>(count) * sizeof(CJBig2_ArithContext));
  return contexts;
}

CJBig2_MQDecoder::CJBig2_MQDecoder(CJBig2_Module* module, CJBig2_BitReader* reader, uint32_t fill_limit)
    : CJBig2_Object(module), reader_(reader), fill_limit_(fill_limit) {
  State& s = state_;
  s.data = reader->GetData();
  s.size = reader->GetSize();
  s.pos = reader->GetByteOffset();
  s.fill = 0;
  // A reader already at or past the end yields 0xFF, so the ByteIn below feeds fill instead of
  // reading out of bounds.
  s.b = s.pos < s.size ? s.data[s.pos] : 0xFF;
  s.c = (s.b ^ 0xFF) << 16;
  s.ct = 0;
  // ByteIn adds the next byte below the complemented first one; the shift by 7 and A of 0x8000
  // complete INITDEC.
  ByteIn(s);
  s.c <<= 7;
  s.ct -= 7;
  s.a = 0x8000;
}

CJBig2_IntDecoder* CJBig2_IntDecoder::Create(CJBig2_Module* module) {
  CJBig2_ArithContext* contexts = JBig2_NewContexts(module, 512);
  if (!contexts) return nullptr;
  CJBig2_IntDecoder* decoder = JBig2_New<CJBig2_IntDecoder>(module, contexts);
  if (!decoder) module->Free(contexts);
  return decoder;
}

// Each bit's context is the running prefix in prev; past 255, only its low 7 bits are kept with
// bit 8 set, so indices stay in 256 to 511. For example, prev 300 and bit 1 give 0x58 | 0x100 | 1
// = 345.
int32_t CJBig2_IntDecoder::Decode(CJBig2_MQDecoder* decoder, int32_t* value) {
  decoder->CountValue();
  CJBig2_MQDecoder::State& s = decoder->GetState();
  uint32_t prev = 1;
  auto bit = [&]() -> uint32_t {
    const auto d = static_cast<uint32_t>(CJBig2_MQDecoder::DecodeBit(s, contexts_ + prev));
    prev = prev < 256 ? (prev << 1) | d : (((prev & 0x7F) << 1) | 0x100 | d);
    return d;
  };
  // T.88 A.2: the sign, then a prefix choosing how many value bits follow.
  static const struct {
    uint32_t bits;
    uint32_t offset;
  } kRanges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};
  const uint32_t sign = bit();
  size_t range = 0;
  while (range < 5 && bit() == 1) ++range;
  uint32_t bits = 0;
  for (uint32_t i = 0; i < kRanges[range].bits; ++i) bits = (bits << 1) | bit();
  const uint64_t magnitude = static_cast<uint64_t>(bits) + kRanges[range].offset;
  // A negative zero is the out-of-band signal.
  if (sign && magnitude == 0) {
    *value = 0;
    return 1;
  }
  // A 32-bit field plus its offset can pass 32 bits: the value wraps.
  const auto low = static_cast<uint32_t>(magnitude);
  *value = static_cast<int32_t>(sign ? 0u - low : low);
  return 0;
}

CJBig2_SymbolIdDecoder* CJBig2_SymbolIdDecoder::Create(CJBig2_Module* module, uint8_t code_length) {
  // Up to 30 keeps 1u << code_length in range; Decode indexes contexts only below 2^code_length,
  // and subtracting that bit leaves the code_length decoded bits.
  if (code_length > 30) return nullptr;
  CJBig2_ArithContext* contexts = JBig2_NewContexts(module, 1u << code_length);
  if (!contexts) return nullptr;
  CJBig2_SymbolIdDecoder* decoder = JBig2_New<CJBig2_SymbolIdDecoder>(module, contexts, code_length);
  if (!decoder) module->Free(contexts);
  return decoder;
}
